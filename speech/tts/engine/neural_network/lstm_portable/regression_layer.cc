/*
 * Compares two inputs passed through the same activation and gives each an error that pulls it
 * towards the other. ForwardPass stores both activations, BackwardPass turns their difference into
 * two errors, and InputError hands these out by endpoint name, so the calls must come in that
 * order. The layer ends the graph: it has no output and accepts no outgoing connections.
 */
#include "speech/tts/engine/neural_network/lstm_portable/regression_layer.h"

#include "speech/portable/compat/logging.h"

namespace lstm_portable {

RegressionLayer::RegressionLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(RegressionLayerSpec::ext));
  regression_spec_ = spec.GetExtension(RegressionLayerSpec::ext);
  input_endpoints_.clear();
  input_endpoints_["first"] = {"first"};
  input_endpoints_["second"] = {"second"};
}

void RegressionLayer::ForwardPass() {
  CHECK_EQ(in_connections_.size(), 2);
  // Inputs are picked by position, while InputError goes by name, so connection 0 has to be the
  // one into "first".
  const Connection& first = in_connections_[0];
  const Connection& second = in_connections_[1];
  first_input_ = activation().Forward(
      std::get<0>(first)->Output(std::get<1>(first)).ToDense());
  second_input_ = activation().Forward(
      std::get<0>(second)->Output(std::get<1>(second)).ToDense());
  CHECK_EQ(first_input_.rows(), second_input_.rows());
  CHECK_EQ(first_input_.cols(), second_input_.cols());
}

void RegressionLayer::ForwardPass(const Matrix&) {
  LOG(FATAL) << "not implemented";
}

Oneof RegressionLayer::Output(const std::string&) const {
  LOG(FATAL) << "not implemented";
  return Oneof(Matrix());
}

void RegressionLayer::BackwardPass() {
  CHECK_EQ(out_connections_.size(), 0);
  SetIncomingWeightsToIdentity();
  const float m = regression_spec_.loss_multiplier();
  // With activations 0.5 and 0.2 and a multiplier of 0.7, the differences are 0.21 and -0.21, each
  // sent back through the activation at its own input's value.
  first_error = activation().Backward(first_input_,
                                      (first_input_ - second_input_) * m);
  second_error = activation().Backward(second_input_,
                                       (second_input_ - first_input_) * m);
}

Matrix RegressionLayer::InputError(const std::string& endpoint) const {
  if (endpoint == "first") return SpreadError(first_error);
  if (endpoint == "second") return SpreadError(second_error);
  LOG(FATAL) << "Unknown endpoint, it must be 'first' or 'second'";
  return Matrix();
}

}  // namespace lstm_portable
