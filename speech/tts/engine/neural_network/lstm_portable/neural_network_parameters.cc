// The network's access to its model: the parameter store, the symbol tables,
// the statistics and the architecture's fields. Building and running the
// network live in their own sources.
#include <cstdint>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

// Yields const_model_ after a null check that ends the process when it fails. It is a macro so
// that __FILE__ and __LINE__ name the accessor that was called, not a shared helper.
#define LSTM_CONST_MODEL()                                           \
  internal::CheckNotNull(__FILE__, __LINE__,                         \
                         "'const_model_' Must be non NULL", const_model_)
// Guards access that needs a writable model. It fails for a network built over a const Model too,
// even though const_model_ is set there.
#define LSTM_MODEL() \
  internal::CheckNotNull(__FILE__, __LINE__, "'model_' Must be non NULL", model_)

namespace lstm_portable {

// Leaves model_ null, which makes the network read-only: reads go through const_model_, while the
// accessors that use LSTM_MODEL end the process.
NeuralNetwork::NeuralNetwork(const Model* model)
    : const_model_(model), model_(nullptr) {}

// Both pointers name the same model, so a weight changed through model_ is seen at once by the
// const accessors.
NeuralNetwork::NeuralNetwork(Model* model)
    : const_model_(model), model_(model) {}

// The network owns its layers but not the model, which the caller must keep alive as long as the
// network is used.
NeuralNetwork::~NeuralNetwork() {
  for (Layer* layer : layers_) delete layer;
}

int NeuralNetwork::batch_size() const {
  CHECK(const_model_ != nullptr);
  return const_model_->batch_size();
}

int NeuralNetwork::bptt_steps() const {
  CHECK(const_model_ != nullptr);
  return const_model_->bptt_steps();
}

const fst::SymbolTable* NeuralNetwork::input_symbol_table() const {
  return LSTM_CONST_MODEL()->input_symbol_table();
}

const fst::SymbolTable* NeuralNetwork::output_symbol_table() const {
  return LSTM_CONST_MODEL()->output_symbol_table();
}

const fst::SymbolTable* NeuralNetwork::secondary_output_symbol_table() const {
  return LSTM_CONST_MODEL()->secondary_output_symbol_table();
}

const std::unordered_map<std::string, float>& NeuralNetwork::priors() const {
  return LSTM_CONST_MODEL()->priors();
}

const Eigen::VectorXf& NeuralNetwork::priors_vector() const {
  return LSTM_CONST_MODEL()->priors_vector();
}

Matrix& NeuralNetwork::param(const std::string& name) {
  return LSTM_MODEL()->param(name);
}

const Matrix& NeuralNetwork::const_param(const std::string& name) const {
  return LSTM_CONST_MODEL()->const_param(name);
}

// Does nothing over a constant model, so building code can call it in either case. A caller that
// needs the weight to exist has to check HasParam.
void NeuralNetwork::AddParam(const std::string& name, int rows, int cols) {
  if (model_ != nullptr) model_->AddParam(name, rows, cols);
}

void NeuralNetwork::AddParam(const std::string& name, const Matrix& value) {
  if (model_ != nullptr) model_->AddParam(name, value);
}

// Decides before a weight is allocated whether the model may take it. Without a writable model, or
// when the name is already stored, nothing would be added, so the answer is true whatever the
// shape.
bool NeuralNetwork::AdmitParameter(const std::string& name, int64_t rows, int64_t cols) {
  if (model_ == nullptr || model_->HasParam(name)) return true;
  // With an empty store, 32768x8192 gives a total of 268435456, above the limit of 67108864, and
  // is refused. A total equal to the limit still passes.
  const int64_t total = model_->NumParameters() + rows * cols;
  if (rows >= 0 && cols >= 0 && total <= Model::kMaxParameters) return true;
  // Keeps the first refusal only, so the message names the weight that first failed and not a
  // later one.
  if (parameter_refusal_.empty()) {
    parameter_refusal_ = "the weight " + name + " of " + std::to_string(rows) + "x" +
                         std::to_string(cols) + " would bring the model to " +
                         std::to_string(total) + " parameters, above the most a model may hold, " +
                         std::to_string(Model::kMaxParameters) + " (2^26)";
  }
  return false;
}

bool NeuralNetwork::HasParam(const std::string& name) const {
  return LSTM_CONST_MODEL()->HasParam(name);
}

void NeuralNetwork::RequestParameter(const std::string& name) {
  LSTM_MODEL()->RequestParameter(name);
}

void NeuralNetwork::RequestParameterColumn(const std::string& name,
                                           int column) {
  LSTM_MODEL()->RequestParameterColumn(name, column);
}

void NeuralNetwork::UpdateWeight(const std::string& name,
                                 const Matrix& gradient) {
  LSTM_MODEL()->UpdateWeight(name, gradient);
}

const std::vector<float>& NeuralNetwork::output_means() const {
  return LSTM_CONST_MODEL()->output_means();
}

const std::vector<float>& NeuralNetwork::output_std_devs() const {
  return LSTM_CONST_MODEL()->output_std_devs();
}

// Needs the writable model although the method is const, so it cannot be read from a network built
// for inference.
int64_t NeuralNetwork::training_time_step() const {
  return LSTM_MODEL()->training_time_step();
}

const ModelSpec& NeuralNetwork::model_spec() const {
  return LSTM_CONST_MODEL()->model_spec();
}

// Looks only at the names given to AddFrozenWeight. The set belongs to this network, not to the
// model, and UpdateWeight above does not consult it.
bool NeuralNetwork::ConstantWeights(const std::string& name) const {
  return frozen_weights_.count(name) != 0;
}

void NeuralNetwork::AddFrozenWeight(const std::string& name) {
  frozen_weights_.insert(name);
}

int NeuralNetwork::output_delay() const {
  return LSTM_CONST_MODEL()->architecture_spec().output_delay();
}

int NeuralNetwork::left_window_size() const {
  return LSTM_CONST_MODEL()->architecture_spec().left_window_size();
}

int NeuralNetwork::average_window_size() const {
  return LSTM_CONST_MODEL()->architecture_spec().average_window_size();
}

int NeuralNetwork::time_step() const {
  return LSTM_CONST_MODEL()->architecture_spec().time_step();
}

bool NeuralNetwork::bias() const {
  CHECK(const_model_ != nullptr);
  return const_model_->architecture_spec().bias();
}

}  // namespace lstm_portable
