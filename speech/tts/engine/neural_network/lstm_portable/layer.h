// The base of every layer of the layer-graph network, itself a complete
// fully connected layer: the weighted sum of its inputs through its
// activation.
//
// Layers meet at named endpoints ("defaultIn", "defaultOut" unless a kind
// names others). Parameters live in the network's store under names made
// from the layer's prefix (its shared_name, else its name):
//   internal parameter:           P + "_" + suffix               (l1_w_hh)
//   connection A.a -> B.b:        B [+ "." + b] + "_" + A [+ "." + a]
// where ".b" is left out for "defaultIn" and ".a" for "defaultOut"
// (out_l1, out_l1.recurrent, reg.second_l1).
//
// A layer computes ceil(steps / clock_period) steps; its input is sampled at
// every clock_period-th step and each output step is held for clock_period
// steps. A backwards layer runs over its input in reverse column order and
// returns its output in input order.
//
// Misuse by the network (a missing connection, endpoint or parameter, a
// shape mismatch) is a fatal check. A spec the layer cannot serve (an
// activation type without an activation function, a kind's invalid fields)
// is refused: the layer logs an ERROR line and valid() is false; the network
// must not run a layer that is not valid.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_H_

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/activation.h"
#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_portable {

class Model;
class NeuralNetwork;

class Layer {
 public:
  // (the other layer, the other layer's endpoint, this layer's endpoint).
  using Connection = std::tuple<Layer*, std::string, std::string>;

  static const char kDefaultInputEndpoint[];   // "defaultIn"
  static const char kDefaultOutputEndpoint[];  // "defaultOut"
  // The most units of one layer, its output width included (acoustic
  // models have hundreds): four times it still fits an int.
  static constexpr int kMaxUnits = 1 << 20;

  // `network` may be null (then the step counts stay 0 until
  // ResetForNewSequence with a length).
  Layer(const LayerSpec& spec, NeuralNetwork* network);
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  virtual std::string name() const;
  // shared_name when present, else name.
  virtual std::string param_name() const;
  virtual int num_input_units() const;
  virtual int num_output_units(const std::string& endpoint) const;
  // The internal endpoints a connection to `endpoint` feeds (fatal when the
  // endpoint is unknown).
  virtual const std::vector<std::string>& input_endpoints(
      const std::string& endpoint) const;
  virtual const Matrix& weights(const Connection& incoming) const;
  virtual const Matrix& out_weights(const Connection& outgoing) const;
  virtual const Matrix& connection_weights(
      const Layer* source, const std::string& source_endpoint,
      const Layer* target, const std::string& target_endpoint) const;
  virtual const Matrix& internal_param(const std::string& suffix) const;
  // The weight name of a connection from `source` into "defaultIn" (fatal
  // when the network lacks it).
  virtual std::vector<std::string> GetConnectionParameters(
      const Layer* source, const std::string& source_endpoint) const;
  // Adds the weights of a connection from `source` into `input_endpoint`.
  virtual void AddConnectionParameters(const Layer* source,
                                       const std::string& source_endpoint,
                                       const std::string& input_endpoint);
  // Training: initialises the weights of the connection from `source` with
  // those of a connection of another model (named after its ends `to` and
  // `from`), and with `copy_bias` this layer's bias weights with those of
  // the other connection's target. Missing parameters and shape mismatches
  // are fatal checks.
  virtual void TransferConnectionParameters(
      const Layer* source, const std::string& source_endpoint,
      const Model& source_model, const ConnectionSpec& source_connection,
      bool copy_bias);
  // Training: initialises every internal parameter with the one of the
  // same suffix of layer `source_layer` of another model.
  virtual void TransferInternalParameters(const Model& source_model,
                                          const std::string& source_layer);
  // Training: asks the store for every weight (for a sparse input only the
  // columns its stored entries touch).
  virtual void RequestParameters(
      const std::map<Connection, const SparseMatrix*>& sparse_inputs,
      const SparseMatrix* sparse_target);

  // ComputeInput into x_, then ForwardPass(x_).
  virtual void ForwardPass();
  // y_ = activation of the input.
  virtual void ForwardPass(const Matrix& input);
  // Training: dy_, the error at the net input, from the error arriving at
  // "defaultOut".
  virtual void BackwardPass();
  // Training: the gradient of every unfrozen incoming weight to the store.
  virtual void UpdateWeights();

  // y_ in input time order over every step (fatal for another endpoint).
  virtual Oneof Output(const std::string& endpoint) const;
  // dy_ in input time order over every step (fatal for another endpoint).
  virtual Matrix InputError(const std::string& endpoint) const;
  virtual void SetOutput(const std::string& endpoint, const Matrix& value);
  // Fatal: a plain layer always outputs a dense matrix.
  virtual void SetSparseOutput(const std::string& endpoint,
                               const SparseMatrix& value);
  virtual void UpdateSequence(int batch_index, bool reset);
  virtual void set_batch_size(int batch_size);
  // A length L > 0: one batch entry of L steps; 0: the network's training
  // batch size and unroll length.
  virtual void ResetForNewSequence(int sequence_length);
  virtual void GetState(std::map<std::string, Matrix>* state) const;
  virtual void SetState(const std::map<std::string, Matrix>& state);
  virtual std::vector<std::string> GetInternalParameters() const;
  // The layer's own weights_spec, else the network model's.
  virtual RandomMatrixSpec weights_spec() const;

  // Whether the layer description built a usable layer (see the header comment).
  bool valid() const { return valid_; }
  // Why the description was refused first ("" while valid).
  const std::string& refusal() const { return refusal_; }

  // Whether a connection may leave from this output endpoint ("defaultOut"
  // here) and arrive at this input endpoint; the network's checking build
  // asks before it connects.
  virtual bool HasOutputEndpoint(const std::string& endpoint) const {
    return endpoint == kDefaultOutputEndpoint;
  }
  bool HasInputEndpoint(const std::string& endpoint) const {
    return input_endpoints_.count(endpoint) != 0;
  }
  // The internal parameters with the shapes the layer needs (none here).
  struct ParameterShape {
    std::string name;
    int rows;
    int cols;
  };
  virtual std::vector<ParameterShape> InternalParameterShapes() const {
    return {};
  }

  // Adds a parameter to the network's store unless present: drawn from the
  // spec's weights_spec when it has one, else as the store draws it;
  // nothing when the network does not admit its size (AdmitParameter).
  void AddParameter(const std::string& name, int rows, int cols);
  // The weighted sum of the inputs, clocked and reversed as the layer runs.
  void ComputeInput(Matrix* x) const;
  // The error arriving at an output endpoint from every connection leaving
  // it, on the layer's computed steps; false when no connection leaves it.
  bool ComputeOutputError(const std::string& endpoint, Matrix* error) const;

  // Used by the network's Connect.
  void AddInConnection(const Connection& connection);
  void AddOutConnection(const Connection& connection);
  // Used by the network when it finalises the graph.
  void set_step_flags(const std::vector<bool>* flags) { step_flags = flags; }

  const std::vector<Connection>& in_connections() const {
    return in_connections_;
  }
  const std::vector<Connection>& out_connections() const {
    return out_connections_;
  }
  int batch_size() const { return batch_size_; }
  int bptt_steps() const { return bptt_steps_; }
  int sequence_steps() const { return num_steps; }
  const LayerSpec& spec() const { return spec_; }

  // The name of the weights of a connection from `source` (output endpoint
  // `source_endpoint`) into `target` (input endpoint `target_endpoint`).
  static std::string ConnectionName(const Layer* source,
                                    const std::string& source_endpoint,
                                    const Layer* target,
                                    const std::string& target_endpoint);

 protected:
  // Refuses the layer description: logs an ERROR line with `why` and clears valid().
  void Refuse(const std::string& why);
  // Output expansion: a matrix over the computed steps as one over every
  // step, in input time order.
  Matrix ExpandSteps(const Matrix& computed) const;
  // Error spreading: the adjoint of the sampling and reversal of
  // ComputeInput, from the computed steps onto every step.
  Matrix SpreadError(const Matrix& computed) const;
  // The adjoint of ExpandSteps: an error over every step, in input order,
  // onto the computed steps.
  Matrix FoldError(const Matrix& error) const;
  // Sets the weights of every incoming connection to the identity of their
  // shape (layers that pass their input on without weights).
  void SetIncomingWeightsToIdentity();
  // Copies `source_name` of `source_model` into this network's `name`.
  void TransferParameter(const std::string& name, const Model& source_model,
                         const std::string& source_name);
  // The activation; a fatal check when the layer was refused.
  const Activation& activation() const;

  LayerSpec spec_;
  int batch_size_ = 0;
  int num_steps = 0;
  int bptt_steps_ = 0;
  NeuralNetwork* nn_;
  std::unique_ptr<Activation> activation_;
  std::vector<Connection> out_connections_;
  std::vector<Connection> in_connections_;
  Matrix x_;
  Matrix y_;
  Matrix dy_;
  std::unordered_map<std::string, std::vector<std::string>> input_endpoints_;
  const std::vector<bool>* step_flags = nullptr;

 private:
  bool valid_ = true;
  std::string refusal_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_H_
