// A layer of long short-term memory cells with peepholes, a clamped cell
// state and an optional recurrent projection.
//
// Every connection into the layer delivers a 4n-row block (n cells), rows
//   [0, n) output gate, [n, 2n) cell input, [2n, 3n) forget gate,
//   [3n, 4n) input gate.
// Per step t (y is the projection r when num_recurrent_units p > 0, else m):
//   a = x_t + w_mh y_{t-1}
//   i = G(a_i + w_lc . c_{t-1})     f = G(a_f + w_fc . c_{t-1})
//   g = Ci(a_g)                     c = clamp(f . c_{t-1} + i . g, limit)
//   h = Co(c)                       o = G(a_o + w_oc . c)
//   m = o . h                       r = Pr(w_ph m)
// Parameters: P_w_mh (4n x (p or n)), P_w_ph (p x n), P_w_lc, P_w_fc, P_w_oc
// (n x 1); biases come from the network's bias layer. Endpoints: "defaultOut"
// (m), "recurrent" (r), "state" (c), "state_activation" (h); the gates
// ("forget_gate", "input_gate", "output_gate") can be read but not
// connected. Training back-propagates through time, the cell error clamped
// to cell_gradient_limit when that is positive.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LSTM_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LSTM_LAYER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class LSTMLayer : public Layer {
 public:
  // The layer description must carry the LSTMLayerSpec extension (a fatal check).
  LSTMLayer(const LayerSpec& spec, NeuralNetwork* network);

  // Sizes, limits, activations and internal parameters from the specs. A
  // negative num_recurrent_units or a gate activation without a function
  // refuses the layer (valid() false) and adds no parameter.
  void SetUp();

  int num_input_units() const override { return 4 * num_cells_; }
  int num_output_units(const std::string& endpoint) const override;
  // "defaultOut", "state", "state_activation", and "recurrent" with p > 0.
  bool HasOutputEndpoint(const std::string& endpoint) const override;
  std::vector<ParameterShape> InternalParameterShapes() const override;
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
  void RequestParameters(
      const std::map<Connection, const SparseMatrix*>& sparse_inputs,
      const SparseMatrix* sparse_target) override;

  int num_cells() const { return num_cells_; }
  int num_recurrent_units() const { return num_recurrent_units_; }

 private:
  // Block t (batch_size_ columns) of a state sequence.
  Eigen::Block<Matrix, Eigen::Dynamic, Eigen::Dynamic, true> Step(
      Matrix* m, int t) const {
    return m->middleCols(static_cast<Eigen::Index>(t) * batch_size_,
                         batch_size_);
  }
  // Steps 1..T of a state sequence.
  Matrix Steps(const Matrix& m) const {
    return m.middleCols(batch_size_,
                        static_cast<Eigen::Index>(bptt_steps_) * batch_size_);
  }
  // The sequence the recurrence feeds back (r or m).
  const Matrix& recurrent_outputs() const {
    return num_recurrent_units_ > 0 ? projections_ : cell_outputs_;
  }
  void AddStackedRecurrentWeights(int d);

  LSTMLayerSpec lstm_spec_;
  int num_cells_ = 0;
  int num_recurrent_units_ = 0;
  float cell_limit_ = 10.0f;
  float cell_error_limit_ = 10.0f;
  std::unique_ptr<Activation> gate_activation_;
  std::unique_ptr<Activation> cell_input_activation_;
  std::unique_ptr<Activation> cell_output_activation_;
  std::unique_ptr<Activation> projection_activation_;
  Matrix cell_states_;
  Matrix cell_activations_;
  Matrix input_gates_;
  Matrix output_gates_;
  Matrix forget_gates_;
  Matrix cell_inputs_;
  Matrix cell_outputs_;
  Matrix projections_;
  Matrix cell_errors_;
  Matrix input_deltas_;
  Matrix projection_errors_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LSTM_LAYER_H_
