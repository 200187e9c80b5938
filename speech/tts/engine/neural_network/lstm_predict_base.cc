/*
 * Puts two network runtimes behind the same cycle of normalising, running and de-normalising. Both
 * constructors pass views of the model's statistics to the common class, and CheckNetwork measures
 * a newly built network against their sizes. The layer graph takes all input columns as one
 * sequence, while the CPU chain computes column by column and keeps its state between calls unless
 * batch is set. The checks belong before the first Inference, because its copies and divisions
 * rely on what they establish.
 */
#include "speech/tts/engine/neural_network/lstm_predict_base.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

using StatsView = LstmPredictCommon::StatsView;

// The view points into the vector without copying, so the model must outlive the predictor and its
// lists must not be resized meanwhile.
StatsView View(const std::vector<float>& v) {
  return StatsView(v.data(), static_cast<Eigen::Index>(v.size()));
}

StatsView View(const google::protobuf::RepeatedField<float>& v) {
  return StatsView(v.data(), v.size());
}

}  // namespace

// Both sizes come from the mean lists alone; that the deviation lists match is not known until
// CheckMeansStdDevs has run.
LstmPredictCommon::LstmPredictCommon(const AcousticFrameConfig& frame_config,
                                     bool apply_voicemod, int frame_position_code_length,
                                     StatsView input_means, StatsView input_std_devs,
                                     StatsView output_means, StatsView output_std_devs)
    : frame_shift_(frame_config.frame_shift()),
      input_size_(static_cast<int>(input_means.size())),
      output_size_(static_cast<int>(output_means.size())),
      input_means_(input_means),
      input_std_devs_(input_std_devs),
      output_means_(output_means),
      output_std_devs_(output_std_devs),
      nn_utils_(frame_position_code_length),
      utils_(frame_config.frame_shift()),
      apply_voicemod_(apply_voicemod) {}

// Equal lengths are checked first, since later code indexes means and deviations together.
// Deviations above 0 keep the divisions in Normalize and OutputsInRange defined.
bool LstmPredictCommon::CheckMeansStdDevs() const {
  SOFT_CHECK_EQ(input_means_.size(), input_std_devs_.size(), false);
  SOFT_CHECK_EQ(output_means_.size(), output_std_devs_.size(), false);
  for (Eigen::Index i = 0; i < input_std_devs_.size(); ++i) {
    SOFT_CHECK_GT(input_std_devs_(i), 0.0, false);
  }
  for (Eigen::Index i = 0; i < output_std_devs_.size(); ++i) {
    SOFT_CHECK_GT(output_std_devs_(i), 0.0, false);
  }
  return true;
}

bool LstmPredictCommon::OutputsInRange(const Eigen::Ref<const Eigen::MatrixXf>& y,
                                       float limit) const {
  for (Eigen::Index t = 0; t < y.cols(); ++t) {
    for (Eigen::Index i = 0; i < y.rows() && i < output_means_.size(); ++i) {
      // With mean 2 and deviation 0.5, an output of 7 lies 10 deviations away: accepted under the
      // request limit of 16, rejected under the trial limit of 8.
      const float deviations = (y(i, t) - output_means_(i)) / output_std_devs_(i);
      if (std::isfinite(deviations) && std::fabs(deviations) <= limit) continue;
      LOG(ERROR) << "The acoustic model's output " << i << " of frame " << t << " is " << y(i, t)
                 << ", " << deviations << " standard deviations from its mean (at most "
                 << limit << " are taken): the model is damaged";
      return false;
    }
  }
  return true;
}

// Overwrites the caller's matrix, so a second call on the same data would normalise it twice. With
// mean 3 and deviation 2, an input of 7 becomes 2. Each column must have input_size_ rows.
void LstmPredictCommon::Normalize(Frames x) const {
  for (Eigen::Index t = 0; t < x.cols(); ++t) {
    x.col(t) = (x.col(t) - input_means_).cwiseQuotient(input_std_devs_);
  }
}

// Inverts the scaling with the output statistics; a normalised 0 becomes exactly the mean.
void LstmPredictCommon::Denormalize(Frames y) const {
  for (Eigen::Index t = 0; t < y.cols(); ++t) {
    y.col(t) = output_means_ + output_std_devs_.cwiseProduct(y.col(t));
  }
}

// Repeating this with unchanged sizes reuses the storage already held and only clears the values.
void LstmPredictCommon::PrepareStep(StepBuffers* buffers) const {
  buffers->input.setZero(input_size_, 1);
  buffers->output.setZero(output_size_, 1);
  buffers->extra_features.assign(static_cast<size_t>(nn_utils_.ExtraFeatureSize()), 0.0f);
}

bool LstmPredictCommon::CheckCounts(int network_inputs, int network_outputs) const {
  SOFT_CHECK_EQ(network_inputs, input_size_, false);
  SOFT_CHECK_EQ(network_outputs, output_size_, false);
  return true;
}

// --- The layer-graph network.

LstmPredictBase::LstmPredictBase(const Model* model, const AcousticFrameConfig& frame_config,
                                 bool apply_voicemod, int frame_position_code_length)
    : LstmPredictRuntime(model, frame_config, apply_voicemod, frame_position_code_length,
                         View(model->input_means()), View(model->input_std_devs()),
                         View(model->output_means()), View(model->output_std_devs())) {}

std::unique_ptr<LstmPredictBase::Network> LstmPredictBase::NewNetwork() const {
  return Network::CreateChecked(model_->architecture_spec(), model_);
}

bool LstmPredictBase::ContinuesSequences() const {
  return lstm_portable::IsCausal(model_->architecture_spec());
}

// Builds a network just to measure it and then drops it. The layer counts are checked before the
// dimensions of input 0 and output 0 are asked for; further output layers are allowed but not
// measured.
bool LstmPredictBase::CheckNetwork() const {
  std::unique_ptr<Network> network = NewNetwork();
  SOFT_CHECK(network != nullptr, false);
  SOFT_CHECK_EQ(network->num_input_layers(), 1, false);
  SOFT_CHECK_GE(network->num_output_layers(), 1, false);
  return CheckCounts(network->input_dimension(0), network->output_dimension(0));
}

// The caller must already have sized the network for x.cols() steps, as TrialFrame does through
// ResetForSequence. On return x holds normalised values.
void LstmPredictBase::Inference(bool batch, Network* network, Frames x, Frames y) const {
  Normalize(x);
  network->SetInput(lstm_portable::Matrix(x));
  network->ForwardPass();
  network->UpdateSequence(0, batch);
  const lstm_portable::Matrix output = network->DenseOutput();
  // Only the part common to both matrices is copied. Cells of y that the network did not fill stay
  // 0 and leave Denormalize as the output mean: with 4 columns in y and 3 from the network, the
  // last column equals output_means_.
  const Eigen::Index rows = std::min<Eigen::Index>(y.rows(), output.rows());
  const Eigen::Index cols = std::min<Eigen::Index>(y.cols(), output.cols());
  y.setZero();
  y.topLeftCorner(rows, cols) = output.topLeftCorner(rows, cols);
  Denormalize(y);
}

// --- The CPU chain.

PortableLstmPredictBase::PortableLstmPredictBase(const Model* model,
                                                 const AcousticFrameConfig& frame_config,
                                                 bool apply_voicemod,
                                                 int frame_position_code_length)
    : LstmPredictRuntime(model, frame_config, apply_voicemod, frame_position_code_length,
                         View(model->input_mean_std_dev().mean()),
                         View(model->input_mean_std_dev().std_dev()),
                         View(model->output_mean_std_dev().mean()),
                         View(model->output_mean_std_dev().std_dev())) {}

std::unique_ptr<PortableLstmPredictBase::Network> PortableLstmPredictBase::NewNetwork() const {
  // One slot is enough, as Inference uses buffer 0 only.
  auto network = std::make_unique<Network>(/*max_batch_size=*/1, /*num_threads=*/1);
  if (!network->InitChecked(*model_)) return nullptr;
  return network;
}

bool PortableLstmPredictBase::CheckNetwork() const {
  std::unique_ptr<Network> network = NewNetwork();
  SOFT_CHECK(network != nullptr, false);
  return CheckCounts(network->GetInputCount(), network->GetOutputCount());
}

// Needs y to have output_size_ rows and at least as many columns as x. State left by an earlier
// call is not cleared on entry, so a new sequence on a used network has to begin with
// StartSequence.
void PortableLstmPredictBase::Inference(bool batch, Network* network, Frames x,
                                        Frames y) const {
  Normalize(x);
  // Init made the network's counts those of the statistics.
  for (Eigen::Index t = 0; t < x.cols(); ++t) {
    float* in = network->GetInputBuffer(0);
    std::copy(x.col(t).data(), x.col(t).data() + input_size_, in);
    // Each step's output is copied out before the next Compute, and the columns must run in time
    // order because the recurrent state passes from one to the next.
    network->Compute();
    const float* out = network->GetOutputBuffer(0);
    std::copy(out, out + output_size_, y.col(t).data());
  }
  // Clearing after the last column leaves the network ready for an unrelated sequence; without
  // batch, the next call continues this one.
  if (batch) network->ClearState();
  Denormalize(y);
}

}  // namespace tts
}  // namespace speech
