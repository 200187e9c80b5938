/*
 * The constructor settles the factor that the width query and both passes then read. The forward
 * pass copies input column i to block row i % k of output column i / k, and the backward pass
 * reads the error through the same pair of indices, so the two mappings must change together.
 */
#include "speech/tts/engine/neural_network/lstm_portable/stacking_layer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "speech/portable/compat/logging.h"

namespace lstm_portable {

StackingLayer::StackingLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(StackingLayerSpec::ext));
  if (spec.activation() != ACTIVATION_LINEAR) {
    Refuse("Check failed: spec.activation()==ACTIVATION_LINEAR " +
           std::to_string(spec.activation()) + "==" +
           std::to_string(ACTIVATION_LINEAR));
  }
  stacking_spec_ = spec.GetExtension(StackingLayerSpec::ext);
  stacking_factor_ = stacking_spec_.stacking_factor();
  // The constructor runs on after a refusal, so a bad factor falls back to 1 to keep i % k and i /
  // k defined. The product below is taken in 64 bits because 32768 times 1024 units is already
  // 2^25.
  if (stacking_factor_ < 1) {
    Refuse("stacking_factor " + std::to_string(stacking_factor_) +
           " is below 1");
    stacking_factor_ = 1;
  } else if (static_cast<int64_t>(stacking_factor_) * std::max(spec.num_units(), 1) >
             (1 << 24)) {
    // The output width must stay an int.
    Refuse("stacking_factor " + std::to_string(stacking_factor_) + " times " +
           std::to_string(spec.num_units()) + " units is above 2^24");
    stacking_factor_ = 1;
  }
}

StackingLayer::~StackingLayer() = default;

int StackingLayer::num_output_units(const std::string&) const {
  return num_input_units() * stacking_factor_;
}

void StackingLayer::ForwardPass(const Matrix& input) {
  CHECK_EQ(batch_size_, 1);
  CHECK_EQ(in_connections_.size(), 1);
  const Eigen::Index n = input.rows();
  const Eigen::Index k = stacking_factor_;
  const Eigen::Index frames = input.cols();
  // Rounds up: 5 frames with k = 2 give (5 + 1) / 2 = 3 columns. The zeros written here are the
  // padding of an incomplete group.
  y_ = Matrix::Zero(k * n, (frames + k - 1) / k);
  for (Eigen::Index i = 0; i < frames; ++i) {
    y_.block(n * (i % k), i / k, n, 1) = input.col(i);
  }
}

void StackingLayer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  SetIncomingWeightsToIdentity();
  Matrix error;
  ComputeOutputError(kDefaultOutputEndpoint, &error);
  const Eigen::Index n = x_.rows();
  const Eigen::Index k = stacking_factor_;
  // The block reads below rely on the error having exactly the shape of the forward output.
  CHECK_EQ(error.rows(), k * n);
  CHECK_EQ(error.cols(), (x_.cols() + k - 1) / k);
  dy_ = Matrix::Zero(x_.rows(), x_.cols());
  for (Eigen::Index i = 0; i < x_.cols(); ++i) {
    // With k = 2 and n = 3, frame 3 takes rows 3 to 5 of error column 1. Error rows that belong to
    // padding are never read, as no input frame produced them.
    dy_.col(i) = error.block(n * (i % k), i / k, n, 1);
  }
}

}  // namespace lstm_portable
