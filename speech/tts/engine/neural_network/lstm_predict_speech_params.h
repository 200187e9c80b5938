// The LSTM speech-parameter predictors: the vocoder parameters of every
// acoustic frame (output 0 of the parametric synthesis data) from the
// features of the frame's specification and the frame's extra inputs (the
// coarse code of its position in the specification and the logistic of the
// specification's duration).
//
// An output column is split by the frame configuration, each block present
// only when its spec is set: amplitude (dimensionality values), aperiodicity
// (dimensionality values), log F0 (dimensionality values, the last one
// kept) and one voicing value (voiced when >= 0). StoreVocoderParam replaces
// the frame's amplitude and aperiodicity lists, so that a second run gives
// the same frames as the first.
//
// LstmPredictSpeechParams runs the layer-graph network,
// PortableLstmPredictSpeechParams the CPU chain; both are one template.
//
//   Init: the statistics, the network, an output count equal to the
//     frame configuration's ("Inconsistent output size: ..." fails), and a
//     trial frame of mean inputs whose outputs are in range.
//   Every run: outputs out of range (LstmPredictCommon::OutputsInRange)
//     fail it before any frame is written.
//   Run: all frames as one sequence with a network of its own; an output
//     without frames succeeds without a network.
//   RunBatch: Run's prediction on a given network. A specification's frames
//     are counted as the frames were made: the frames of all its durations,
//     as one run whose duration is their sum. Columns that no specification
//     reaches are zero. Frames are written only once everything succeeded.
//   RunFrames: frames [first, first + count) of the output as RunBatch
//     would make them, on a network that runs them as one chunk of the
//     utterance's sequence: first 0 starts it, a later chunk goes on from
//     the chunk before on the same network (RunsInChunks, a causal
//     network; otherwise only the whole output at once).
//   RunOneStep: frame t of a specification of NumFrames(durations(0))
//     frames, continuing the network's sequence (the streaming synthesizer).
//
// Failures are ERROR lines and false.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_SPEECH_PARAMS_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_SPEECH_PARAMS_H_

#include "speech/tts/engine/neural_network/lstm_predict_base.h"
#include "speech/tts/engine/utterance/parametric_synthesis_data.pb.h"
#include "speech/tts/engine/utterance/specification.pb.h"

namespace speech {
namespace tts {

// The values a frame configuration asks of one network output column.
int ExpectedOutputSize(const AcousticFrameConfig& frame_config);

template <typename Base>
class SpeechParamsPredictor : public Base {
 public:
  using Network = typename Base::Network;
  using AcousticFrame = ParametricSynthesisOutput_AcousticFrame;
  using VocoderParam = ParametricSynthesisOutput_AcousticFrame_VocoderParam;

  // Keeps a pointer to `frame_config`, which must outlive the predictor.
  SpeechParamsPredictor(const typename Base::Model* model, const AcousticFrameConfig& frame_config,
                        bool apply_voicemod, int frame_position_code_length);

  bool Init() const override;
  bool Run(Utterance* utterance) const override;
  bool RunBatch(Network* network, Utterance* utterance) const override;
  bool RunsInChunks() const;
  bool RunFrames(Network* network, Utterance* utterance, int first, int count) const;
  // `buffers` (may be null) are the caller's, reused from step to step.
  // The CPU chain only; the layer-graph twin fails ("Base::kSteps").
  bool RunOneStep(const Specification& spec, int t, Network* network, AcousticFrame* frame,
                  typename Base::StepBuffers* buffers = nullptr) const;
  // Splits one output column into `param`; false when the column is shorter
  // than the frame configuration's layout.
  bool StoreVocoderParam(const Eigen::Ref<const Eigen::VectorXf>& column,
                         VocoderParam* param) const;

 private:
  // Frames [first, first + count) (count -1: to the end, one whole
  // sequence when first is 0).
  bool RunRange(Network* network, Utterance* utterance, int first, int count) const;

  const AcousticFrameConfig* frame_config_;
  int output_index_ = 0;
};

class LstmPredictSpeechParams : public SpeechParamsPredictor<LstmPredictBase> {
 public:
  using SpeechParamsPredictor::SpeechParamsPredictor;
};

class PortableLstmPredictSpeechParams
    : public SpeechParamsPredictor<PortableLstmPredictBase> {
 public:
  using SpeechParamsPredictor::SpeechParamsPredictor;
};

extern template class SpeechParamsPredictor<LstmPredictBase>;
extern template class SpeechParamsPredictor<PortableLstmPredictBase>;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_SPEECH_PARAMS_H_
