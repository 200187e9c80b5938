// The layer-graph network of the LSTM models.
//
// A network is a graph of layers (layer.h) over a Model (model.h), which it
// does not own. Everything the layers and the network read or write of the
// model goes through the operations below: read-only accesses go through the
// constant model, writes and training requests through the writable model,
// which is null for a network made over a constant model. A network without
// the model an access needs ends the process ("'const_model_' Must be non
// NULL", "'model_' Must be non NULL"); AddParam does nothing without a
// writable model.
//
// Building the graph (another source) must test every layer's valid() before
// connecting it: a layer refuses a spec it cannot serve with an ERROR line,
// and the network then refuses the model instead of running it.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_portable {

class InputLayer;
class Layer;
class OutputLayer;

class NeuralNetwork {
 public:
  // Over a constant model only reads are possible; over a writable one the
  // network may add and train parameters. The model outlives the network.
  explicit NeuralNetwork(const Model* model);
  explicit NeuralNetwork(Model* model);
  // Deletes the layers the network owns.
  virtual ~NeuralNetwork();
  NeuralNetwork(const NeuralNetwork&) = delete;
  NeuralNetwork& operator=(const NeuralNetwork&) = delete;

  // The model's training batch size and unroll length.
  virtual int batch_size() const;
  virtual int bptt_steps() const;
  virtual const fst::SymbolTable* input_symbol_table() const;
  virtual const fst::SymbolTable* output_symbol_table() const;
  virtual const fst::SymbolTable* secondary_output_symbol_table() const;
  virtual const std::unordered_map<std::string, float>& priors() const;
  virtual const Eigen::VectorXf& priors_vector() const;
  // The parameter of that name (writable model, constant model).
  virtual Matrix& param(const std::string& name);
  virtual const Matrix& const_param(const std::string& name) const;
  // Creates a parameter unless the model holds one of that name; nothing
  // without a writable model.
  virtual void AddParam(const std::string& name, int rows, int cols);
  virtual void AddParam(const std::string& name, const Matrix& value);
  virtual bool HasParam(const std::string& name) const;
  virtual void RequestParameter(const std::string& name);
  virtual void RequestParameterColumn(const std::string& name, int column);
  // One optimiser step on the parameter (training).
  virtual void UpdateWeight(const std::string& name, const Matrix& gradient);
  virtual const std::vector<float>& output_means() const;
  virtual const std::vector<float>& output_std_devs() const;
  virtual int64_t training_time_step() const;
  virtual const ModelSpec& model_spec() const;

  // Whether the parameter is frozen (never trained).
  bool ConstantWeights(const std::string& name) const;
  // Freezes a parameter (filled while building from the frozen connections).
  void AddFrozenWeight(const std::string& name);

  // Fields of the model's ArchitectureSpec.
  int output_delay() const;
  int left_window_size() const;
  int average_window_size() const;
  int time_step() const;
  bool bias() const;

 protected:
  const Model* const_model_;
  Model* model_;
  std::vector<InputLayer*> input_layers_;
  std::vector<OutputLayer*> output_layers_;
  // Every layer in the order it was added; owned.
  std::vector<Layer*> layers_;
  std::vector<Layer*> sorted_layers_;
  std::unordered_map<std::string, Layer*> layers_by_name_;
  int ctc_blank_index_ = -1;
  // One flag per input column; every layer holds a pointer to it.
  std::vector<bool> step_flags_;
  std::set<std::string> frozen_weights_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_
