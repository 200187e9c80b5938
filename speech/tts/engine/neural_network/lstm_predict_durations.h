// The LSTM duration predictors: every PARAMETRIC_SYNTHESIS specification of
// an utterance gets its duration in seconds, predicted from its linguistic
// features (one network input column per specification, no extra inputs),
// then replaced by its word's pause length when the word has one, scaled by
// the word's duration factor when apply_voicemod is set, and floored at one
// frame shift ("Overwriting duration from <d> to <shift>." at ERROR). A
// duration that is not finite or lasts longer than kMaxSegmentSeconds
// (request_bounds.h) fails the utterance; Init refuses a model whose trial
// frame of mean features predicts less than one frame or more than that.
//
// LstmPredictDurations runs the layer-graph network, PortableLstmPredictDurations
// the CPU chain; both are one template over their base. Duration networks
// take no frame-position code whatever the resource's code length says.
//
//   Init: the statistics, the network, and exactly one output.
//   Run: predicts all specifications as one sequence with a network of its
//     own, appends one duration to each, then adds the acoustic frames.
//   RunBatch: the prediction of Run on a given network, without the frames.
//     On a causal layer-graph network a sequence of more than kCancelChunk
//     specifications runs in chunks that carry the network's state (the
//     same durations), and a request cancelled in between
//     (mirel::Cancelled) fails quietly, storing nothing.
//   RunOneStep: one specification, continuing the network's sequence (the
//     streaming synthesizer's CPU chain).
//
// The word of a specification is reached through its phoneme and syllable
// `parent` links; a link outside its level, or a word without a valid
// `own_index`, fails the utterance with an ERROR line. Every failure is an
// ERROR line and false, and leaves the specifications' durations unchanged.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_DURATIONS_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_DURATIONS_H_

#include <vector>

#include "speech/tts/engine/neural_network/lstm_predict_base.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// The word index (its own_index) of the phoneme -> syllable -> word chain
// above `spec`, or false after an ERROR line on a broken link.
bool WordOfSpecification(const Utterance& utterance, const Specification& spec,
                         int* word_index);

template <typename Base>
class DurationPredictor : public Base {
 public:
  using Network = typename Base::Network;

  // `frame_position_code_length` is ignored: duration networks get no code.
  DurationPredictor(const typename Base::Model* model, const AcousticFrameConfig& frame_config,
                    bool apply_voicemod, int frame_position_code_length);

  // The specifications a cancel may wait for (about 1 ms of the English
  // voice's network).
  static constexpr int kCancelChunk = 64;

  bool Init() const override;
  bool Run(Utterance* utterance) const override;
  bool RunBatch(Network* network, Utterance* utterance) const override;
  // `buffers` (may be null) are the caller's, reused from step to step.
  // The CPU chain only; the layer-graph twin fails ("Base::kSteps").
  bool RunOneStep(Network* network, Utterance* utterance, Specification* spec,
                  typename Base::StepBuffers* buffers = nullptr) const;
  // `duration`, or the frame shift (logged) when it is below it.
  float FloorDuration(float duration) const;

 private:
  // The stored value for a prediction of the specification's word in
  // *duration; false after an ERROR line when it lies beyond the bound.
  bool Adjust(const Utterance& utterance, float predicted, int word_index,
              float* duration) const;
  // Appends the adjusted output(0, i) to specification i; false (nothing
  // stored) when one lies beyond the bound.
  bool Store(Utterance* utterance, const Eigen::MatrixXf& output,
             const std::vector<int>& words) const;
};

class LstmPredictDurations : public DurationPredictor<LstmPredictBase> {
 public:
  using DurationPredictor::DurationPredictor;
};

class PortableLstmPredictDurations : public DurationPredictor<PortableLstmPredictBase> {
 public:
  using DurationPredictor::DurationPredictor;
};

extern template class DurationPredictor<LstmPredictBase>;
extern template class DurationPredictor<PortableLstmPredictBase>;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_DURATIONS_H_
