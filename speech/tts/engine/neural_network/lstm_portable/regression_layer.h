// A training-only loss between two inputs, connected to the endpoints
// "first" and "second": with f and s the activation of each input, the loss
// is loss_multiplier * |f - s|^2 / 2, and the error of each input is the
// activation's backward function of its difference from the other.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_REGRESSION_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_REGRESSION_LAYER_H_

#include <map>
#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class RegressionLayer : public Layer {
 public:
  // The layer description must carry the RegressionLayerSpec extension (a fatal check).
  RegressionLayer(const LayerSpec& spec, NeuralNetwork* network);

  void ForwardPass() override;
  // Fatal: not implemented.
  void ForwardPass(const Matrix& input) override;
  Oneof Output(const std::string& endpoint) const override;
  void BackwardPass() override;
  // "first" or "second" (fatal otherwise).
  Matrix InputError(const std::string& endpoint) const override;
  void RequestParameters(const std::map<Connection, const SparseMatrix*>&,
                         const SparseMatrix*) override {}
  void UpdateWeights() override {}
  void UpdateSequence(int, bool) override {}

  // The activations of the two inputs after ForwardPass.
  const Matrix& first_input() const { return first_input_; }
  const Matrix& second_input() const { return second_input_; }

 private:
  RegressionLayerSpec regression_spec_;
  Matrix first_input_;
  Matrix second_input_;
  Matrix first_error;
  Matrix second_error;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_REGRESSION_LAYER_H_
