// LstmSynthesizerStream ("LstmSynthesizerStream"): the CPU-chain LSTM road
// in one stage. It takes an utterance whose phonemes are known, lays out its
// PARAMETRIC_SYNTHESIS specifications with the AddSpecificationResource of
// add_specification_ref, predicts durations and frames with the
// PortableLstmPredictDurationsResource of lstm_dur_model_ref and the
// PortableLstmPredictSpeechParamsResource of lstm_speech_model_ref, and
// vocodes the frames (VocodingStream, vocoding_ref).
//
// Without buffered mode, Run does each step over the whole utterance and the
// base sends one TTS_EVENT_AUDIO_FINISHED with all the audio. In buffered
// mode FillBuffer streams: features for one specification at a time, one
// duration step per specification and one acoustic step per frame on the
// stage's two networks, returning as soon as a frame gave audio, so that
// each TTS_EVENT_AUDIO_BUFFER_READY carries one frame's audio; after the
// last frame the vocoder's flush gives the tail, so N frames give N frame
// periods of audio in both modes. A new utterance starts from fresh state
// and cleared networks.
//
// Init: TTS_RUNTIME_ERROR "This stream expects resource reference params!";
// a lookup's status (RESOURCE_NOT_DEFINED, RESOURCE_TYPE_MISMATCH for a
// layer-graph resource); TTS_INITIALIZATION_ERROR when the two models' frame
// shifts differ; then the base's. A failed step logs its ERROR line and
// fails the read ("Failed to synthesize waveform!" or "Failed to fill
// buffer!"), as does an utterance whose specifications cannot be laid out.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_SYNTHESIZER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_SYNTHESIZER_STREAM_H_

#include <memory>
#include <vector>

#include "base/res.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/tts/engine/neural_network/parametric_synthesis_utils.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"
#include "speech/tts/engine/pipeline/vocoder/vocoding_stream.h"
#include "speech/tts/engine/utterance/parametric_synthesis_data.pb.h"

namespace speech {
namespace tts {

class LstmSynthesizerStream : public VocodingStream {
 public:
  LstmSynthesizerStream();
  ~LstmSynthesizerStream() override;

  Res Init(const mirel::Params& params) override;

 protected:
  bool Run() override;
  bool FillBuffer(bool* finished) override;

 private:
  // Back to the first specification with cleared networks.
  void ResetStream();
  // The last frame of the last specification is done.
  bool AtEnd(int num_specs) const;

  const AddSpecificationResource* add_specification_resource_ = nullptr;
  const PortableLstmPredictDurationsResource* lstm_dur_resource_ = nullptr;
  const PortableLstmPredictSpeechParamsResource* lstm_speech_resource_ = nullptr;
  portable_lstm::LstmNetworkCpu dur_net_;
  portable_lstm::LstmNetworkCpu speech_net_;
  std::unique_ptr<ParametricSynthesisUtils> utils_;
  int dur_index_ = 0;
  int spec_index_ = -1;
  int num_frames_ = 0;
  // Per-frame scratch, kept to avoid allocating each frame.
  ParametricSynthesisOutput_AcousticFrame frame_;
  std::vector<float> sample_;
  PortableLstmPredictBase::StepBuffers dur_buffers_;
  PortableLstmPredictBase::StepBuffers speech_buffers_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_SYNTHESIZER_STREAM_H_
