// LstmVocodingStream ("LstmVocodingStream"): the layer-graph LSTM road's
// acoustic model and vocoder in one stage, after "LstmPredictDurationsStream".
// It reads utterances whose frames the durations laid out, predicts their
// vocoder parameters with the LstmPredictSpeechParamsResource of
// lstm_speech_model_ref and vocodes them (VocodingStream, vocoding_ref).
//
// The frames are predicted chunk by chunk on the stage's network, its state
// carried from one chunk to the next. In buffered mode FillBuffer vocodes
// each chunk's frames as they come: the first audio waits for one short
// chunk, and no read does more than one chunk's prediction. Without
// buffered mode, Run predicts the same chunks, then vocodes the utterance
// whole: both modes give the same samples. A causal network (every layer
// runs forwards, step by step) gives in chunks the frames of one run over
// the whole sequence ("LstmPredictSpeechParamsStream" followed by a
// "VocodingStream") but for rounding: the matrix products over a chunk's
// columns add in another order (the English voice: audio within 1 of 32768,
// tested); a network that looks ahead (lstm_portable::IsCausal false) is
// predicted whole.
//
// Init: TTS_RUNTIME_ERROR "This stream expects resource reference params!";
// the lookup's status (RESOURCE_NOT_DEFINED, RESOURCE_TYPE_MISMATCH for a
// CPU-chain resource); TTS_INITIALIZATION_ERROR "Failed to initialize the
// LSTM network." when the model builds no network; then the base's. A
// failed prediction logs "Failed to predict speech parameters by LSTM" and
// fails the read ("Failed to synthesize waveform!" or "Failed to fill
// buffer!"); a buffered utterance then ends with the audio already made.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_VOCODING_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_VOCODING_STREAM_H_

#include <memory>
#include <vector>

#include "base/res.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource.h"
#include "speech/tts/engine/pipeline/vocoder/vocoding_stream.h"

namespace speech {
namespace tts {

class LstmVocodingStream : public VocodingStream {
 public:
  // Frames predicted by the first chunk of an utterance (its first audio
  // waits for them) and by every later one.
  static constexpr int kFirstChunkFrames = 8;
  static constexpr int kChunkFrames = 32;

  LstmVocodingStream();
  ~LstmVocodingStream() override;

  Res Init(const mirel::Params& params) override;

 protected:
  bool Run() override;
  bool FillBuffer(bool* done) override;
  // Predicts the next chunk when `frame` is past the predicted frames.
  bool BeforeFrame(int frame) override;

 private:
  // Predicts the frames from predicted_ on: the next chunk, or all of them
  // for a network that cannot run in chunks.
  bool PredictNextChunk(int num_frames);

  const LstmPredictSpeechParamsResource* resource_ = nullptr;  // the manager's
  std::unique_ptr<LstmPredictSpeechParams::Network> network_;
  bool chunks_ = false;
  // Frames of output_ whose vocoder parameters are predicted.
  int predicted_ = 0;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_VOCODING_STREAM_H_
