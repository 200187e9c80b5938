// The bases of the LSTM predictors, one per network runtime:
// LstmPredictBase runs the layer-graph network (lstm_portable::NeuralNetwork
// over a shared lstm_portable::Model), PortableLstmPredictBase the CPU layer
// chain (portable_lstm::LstmNetworkCpu over a parsed lstm::SerializedModel).
//
// A base keeps the voice's frame shift, the model (not owned), views of the
// model's normalisation statistics (input_size_ and output_size_ are the
// lengths of the mean lists), the input-frame builder and the frame
// bookkeeping. Inference normalises a matrix of input columns in place, runs
// the network over it (one column per time step) and writes the
// de-normalised outputs.
//
// Init (in the derived predictors) checks the statistics (CheckMeansStdDevs)
// and the network (CheckNetwork): it must build, with one input layer whose
// width is input_size_ and an output of output_size_ values, so that
// Inference never reads or writes outside a column. Init then runs one
// trial frame of mean inputs (TrialFrame): a network that builds but cannot
// run, or whose outputs are not finite or lie far outside its own output
// statistics, is refused there rather than at a request. Failures are
// ERROR lines and false. A predictor is read-only after Init; per-sequence
// state lives in the network a caller passes.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_BASE_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_BASE_H_

#include <memory>
#include <vector>

#include "Eigen/Core"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/lstm/model.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/neural_network/neural_network_utils.h"
#include "speech/tts/engine/neural_network/parametric_synthesis_utils.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// What both bases share: the statistics, the two utilities and the checks.
class LstmPredictCommon {
 public:
  using Frames = Eigen::Ref<Eigen::MatrixXf>;
  using StatsView = Eigen::Map<const Eigen::VectorXf>;

  // The matrices of one-step calls. A caller that streams keeps one per
  // network and passes it to every step, so that steps allocate nothing.
  struct StepBuffers {
    Eigen::MatrixXf input, output;
    std::vector<float> extra_features;
  };

  virtual ~LstmPredictCommon() = default;

  // The statistics lists have equal lengths and every standard deviation is
  // above 0 (NaN fails); otherwise an ERROR line and false.
  bool CheckMeansStdDevs() const;

  // How far (in standard deviations of the output statistics) an output
  // may lie from its mean: at the trial frame of mean inputs, and at any
  // frame of a request. The trained voice stays within 4 at the trial and
  // reaches 6.2 on ordinary speech; a damaged model (a changed output
  // bias) does not stay inside, and its frames would be noise or silence.
  static constexpr float kMaxTrialStdDevs = 8.0f;
  static constexpr float kMaxOutputStdDevs = 16.0f;
  // True when every value of the de-normalised outputs `y` (output_size_
  // rows) is finite and within `limit` deviations of its mean; else an
  // ERROR line naming the first that is not, and false.
  bool OutputsInRange(const Eigen::Ref<const Eigen::MatrixXf>& y,
                      float limit = kMaxOutputStdDevs) const;
  // One column of mean inputs (all zero once normalised).
  Eigen::MatrixXf MeanInput() const { return Eigen::MatrixXf(input_means_); }

  int input_size() const { return input_size_; }
  int output_size() const { return output_size_; }
  float frame_shift() const { return frame_shift_; }

 protected:
  LstmPredictCommon(const AcousticFrameConfig& frame_config, bool apply_voicemod,
                    int frame_position_code_length, StatsView input_means,
                    StatsView input_std_devs, StatsView output_means, StatsView output_std_devs);

  // x = (x - mean) / std_dev row by row; y = mean + std_dev * y.
  void Normalize(Frames x) const;
  void Denormalize(Frames y) const;
  // Sizes the buffers for one step of this predictor, zeroing them.
  void PrepareStep(StepBuffers* buffers) const;
  // The network's input and output widths against the statistics.
  bool CheckCounts(int network_inputs, int network_outputs) const;

  float frame_shift_;
  int input_size_;
  int output_size_;
  StatsView input_means_;
  StatsView input_std_devs_;
  StatsView output_means_;
  StatsView output_std_devs_;
  NeuralNetworkUtils nn_utils_;
  ParametricSynthesisUtils utils_;
  bool apply_voicemod_;
};

// What a base adds for one runtime: its model (not owned) and network types
// and the calls every predictor implements.
template <typename ModelType, typename NetworkType>
class LstmPredictRuntime : public LstmPredictCommon {
 public:
  using Model = ModelType;
  using Network = NetworkType;

  virtual bool Init() const = 0;
  virtual bool Run(Utterance* utterance) const = 0;
  virtual bool RunBatch(Network* network, Utterance* utterance) const = 0;

 protected:
  LstmPredictRuntime(const Model* model, const AcousticFrameConfig& frame_config,
                     bool apply_voicemod, int frame_position_code_length,
                     StatsView input_means, StatsView input_std_devs, StatsView output_means,
                     StatsView output_std_devs)
      : LstmPredictCommon(frame_config, apply_voicemod, frame_position_code_length,
                          input_means, input_std_devs, output_means, output_std_devs),
        model_(model) {}

  const Model* model_;
};

class LstmPredictBase
    : public LstmPredictRuntime<lstm_portable::Model, lstm_portable::NeuralNetwork> {
 public:
  LstmPredictBase(const Model* model, const AcousticFrameConfig& frame_config,
                  bool apply_voicemod, int frame_position_code_length);

  // The network builds over the constant store (every weight there with its
  // shape) with one input layer of input_size_ units and an output of
  // output_size_ units.
  bool CheckNetwork() const;
  // A network for one utterance over the constant store (which the model
  // resource completed once, so nothing is added to it); null after an
  // ERROR line when it does not build.
  std::unique_ptr<Network> NewNetwork() const;
  // Sizes the network for a sequence of `length` steps.
  static void ResetForSequence(Network* network, int length) {
    network->ResetForNewSequence(length);
  }
  // A sequence run in chunks: the first chunk of `length` steps, then
  // each further one, carrying the state (a causal network only).
  static void StartSequence(Network* network, int length) {
    network->ResetForNewSequence(length);
  }
  static void ContinueSequence(Network* network, int length) {
    network->ContinueSequence(length);
  }
  // Whether the model's network is causal (lstm_portable::IsCausal).
  bool ContinuesSequences() const;
  // The text of a failed whole-utterance run, for the ERROR line.
  static const char* RunBatchText() { return "RunBatch(neural_network.get(), utterance)"; }
  // Whole sequences only: the one-step calls refuse to run.
  static constexpr bool kSteps = false;

  // Normalises x in place, runs the network over its columns (`batch`: the
  // columns are a whole sequence) and writes the de-normalised outputs to y
  // (output_size_ rows, as many columns as x).
  void Inference(bool batch, Network* network, Frames x, Frames y) const;
};

class PortableLstmPredictBase
    : public LstmPredictRuntime<lstm::SerializedModel, portable_lstm::LstmNetworkCpu> {
 public:
  PortableLstmPredictBase(const Model* model, const AcousticFrameConfig& frame_config,
                          bool apply_voicemod, int frame_position_code_length);

  // The chain passes its checking walk, and its input and output counts are
  // input_size_ and output_size_.
  bool CheckNetwork() const;
  // A one-slot, one-thread chain of the model; null after an ERROR line
  // when the walk fails.
  std::unique_ptr<Network> NewNetwork() const;
  static void ResetForSequence(Network*, int) {}
  static void StartSequence(Network* network, int) { network->ClearState(); }
  static void ContinueSequence(Network*, int) {}
  bool ContinuesSequences() const { return true; }
  static const char* RunBatchText() { return "RunBatch(&neural_network, utterance)"; }
  // The recurrent state carries over from one Inference to the next.
  static constexpr bool kSteps = true;

  // One Compute per column of x through slot 0; `batch` clears the state
  // after the last column, otherwise it carries over to the next call.
  void Inference(bool batch, Network* network, Frames x, Frames y) const;
};

// Runs one frame of mean inputs through a new network of `base` as a whole
// sequence; *output receives the de-normalised outputs (one column). False
// after an ERROR line when no network builds.
template <typename Base>
bool TrialFrame(const Base& base, Eigen::MatrixXf* output) {
  std::unique_ptr<typename Base::Network> network = base.NewNetwork();
  if (network == nullptr) return false;
  Eigen::MatrixXf input = base.MeanInput();
  output->setZero(base.output_size(), 1);
  Base::ResetForSequence(network.get(), 1);
  base.Inference(/*batch=*/true, network.get(), input, *output);
  return true;
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICT_BASE_H_
