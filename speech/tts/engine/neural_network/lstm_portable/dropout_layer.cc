/*
 * Forward, this copies the output of the one input connection into a dense matrix, scales it and
 * zeroes the masked entries; backward, it applies the same mask to the error. The stored mask
 * links the two passes, so it must stay unchanged between them.
 */
#include "speech/tts/engine/neural_network/lstm_portable/dropout_layer.h"

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

namespace lstm_portable {

DropoutLayer::DropoutLayer(const LayerSpec& spec, NeuralNetwork* network,
                           bool pass_through)
    : Layer(spec, network), pass_through(pass_through) {
  CHECK(spec.HasExtension(DropoutLayerSpec::ext));
  dropout_spec_ = spec.GetExtension(DropoutLayerSpec::ext);
  if (!(spec_.activation() == ACTIVATION_LINEAR)) {
    Refuse("Check failed: spec_.activation()==ACTIVATION_LINEAR");
  }
  if (!(dropout_spec_.probability() >= 0.0)) {
    Refuse("Check failed: dropout_spec_.probability()>=0.0");
  }
  if (!(dropout_spec_.probability() < 1.0)) {
    Refuse("Check failed: dropout_spec_.probability()<1.0");
  }
}

void DropoutLayer::ForwardPass() {
  CHECK_EQ(in_connections_.size(), 1);
  const Connection& connection = in_connections_[0];
  y_ = std::get<0>(connection)->Output(std::get<1>(connection)).ToDense();
  if (pass_through) return;
  const float p = dropout_spec_.probability();
  // With p = 0.2 the factor is 1.25, so an input of 2.0 becomes 2.5 if kept.
  y_ *= 1.0f / (1.0f - p);
  mask.resize(y_.rows(), y_.cols());
  for (Eigen::Index i = 0; i < mask.size(); ++i) {
    const float u = UniformDraw();
    mask.data()[i] = 1.0f - 2.0f * p + u <= 0.0f ? 0.0f : 1.0f;
  }
  y_.array() *= mask.array();
}

void DropoutLayer::BackwardPass() {
  // The forward pass reads its source without weights, so the weights must be the identity for the
  // source, which multiplies by their transpose, to receive the masked error unchanged.
  SetIncomingWeightsToIdentity();
  Layer::BackwardPass();
  CHECK(mask.rows() == dy_.rows() && mask.cols() == dy_.cols())
      << " dropout layer " << name()
      << " needs a training forward pass before its backward pass";
  dy_.array() *= mask.array();
}

}  // namespace lstm_portable
