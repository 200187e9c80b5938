// Simple recurrent layers: the output of a step is fed back into the net
// input of the next one,
//   y_t = A(x_t + w_hh y_{t-1}),
// with the n x n parameter P_w_hh and no bias of their own (biases come from
// the network's bias layer). RecurrentLayer is a hidden layer;
// RecurrentOutputLayer ends the graph and trains on the output layer's loss
// (a linear activation with squared error, or softmax with cross entropy).
// Both carry their last output into the next call with UpdateSequence
// (reset false) and clear it with reset true.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RECURRENT_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RECURRENT_LAYER_H_

#include <map>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {

// The recurrence shared by both layers: the output and delta sequences of
// n rows, block 0 the initial state, block t the state after step t.
class Recurrence {
 public:
  void Reset(int num_units, int steps, int batch_size);
  // outputs: T + 1 blocks; the recurrence over the n x T·b net input.
  void Forward(const Matrix& input, const Matrix& w_hh,
               const Activation& activation, bool constant_activation,
               const std::vector<bool>* step_flags);
  // Steps 1..T of the outputs.
  Matrix Outputs() const;
  Matrix Deltas() const;
  // The w_hh gradient: deltas of steps 1..T times outputs of steps 0..T-1.
  Matrix Gradient() const;
  void UpdateSequence(int batch_index, bool reset);

  Matrix outputs;
  Matrix deltas;
  int steps = 0;
  int batch = 0;
};

class RecurrentLayer : public Layer {
 public:
  // The layer description must carry the RecurrentLayerSpec extension (a fatal check).
  RecurrentLayer(const LayerSpec& spec, NeuralNetwork* network);
  // Adds P_w_hh and sizes the layer for the network.
  void SetUp();

  void ForwardPass(const Matrix& input) override;
  using Layer::ForwardPass;
  void BackwardPass() override;
  void UpdateWeights() override;
  Oneof Output(const std::string& endpoint) const override;
  Matrix InputError(const std::string& endpoint) const override;
  void SetOutput(const std::string& endpoint, const Matrix& value) override;
  void UpdateSequence(int batch_index, bool reset) override;
  void ResetForNewSequence(int sequence_length) override;
  void GetState(std::map<std::string, Matrix>* state) const override;
  void SetState(const std::map<std::string, Matrix>& state) override;
  std::vector<std::string> GetInternalParameters() const override;
  std::vector<ParameterShape> InternalParameterShapes() const override {
    return {{param_name() + "_w_hh", spec_.num_units(), spec_.num_units()}};
  }
  void RequestParameters(
      const std::map<Connection, const SparseMatrix*>& sparse_inputs,
      const SparseMatrix* sparse_target) override;

 private:
  RecurrentLayerSpec recurrent_spec_;
  Recurrence recurrence_;
};

class RecurrentOutputLayer : public OutputLayer {
 public:
  // The output spec must carry the RecurrentOutputLayerSpec extension (a
  // fatal check); an activation and loss that do not pair (linear with
  // squared error, softmax with cross entropy) refuses the layer.
  RecurrentOutputLayer(const LayerSpec& spec, NeuralNetwork* network);
  void SetUp();

  void ForwardPass(const Matrix& input) override;
  using Layer::ForwardPass;
  void BackwardPass() override;
  void UpdateWeights() override;
  Matrix InputError(const std::string& endpoint) const override;
  void UpdateSequence(int batch_index, bool reset) override;
  void ResetForNewSequence(int sequence_length) override;
  void GetState(std::map<std::string, Matrix>* state) const override;
  void SetState(const std::map<std::string, Matrix>& state) override;
  std::vector<std::string> GetInternalParameters() const override;
  std::vector<ParameterShape> InternalParameterShapes() const override {
    return {{param_name() + "_w_hh", spec_.num_units(), spec_.num_units()}};
  }
  void RequestParameters(
      const std::map<Connection, const SparseMatrix*>& sparse_inputs,
      const SparseMatrix* sparse_target) override;

 private:
  RecurrentOutputLayerSpec recurrent_spec_;
  Recurrence recurrence_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RECURRENT_LAYER_H_
