/*
 * Gathers weighted inputs, applies the activation, and turns the errors of the layers it feeds
 * into its own error and weight gradients. Forward, ComputeInput fills x_ and ForwardPass makes y_
 * from it, which Output shows to other layers; backward, BackwardPass collects their InputError
 * into dy_, from which UpdateWeights forms gradients. Matrices exchanged between layers cover
 * every step in time order, while x_, y_ and dy_ hold just the computed steps, mirrored for a
 * backwards layer. Weights live in the network under names built from both ends of a connection.
 * ResetForNewSequence must set the sizes before a pass.
 */
#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

namespace lstm_portable {

const char Layer::kDefaultInputEndpoint[] = "defaultIn";
const char Layer::kDefaultOutputEndpoint[] = "defaultOut";

namespace {

// The columns of `m` in reverse order (with batches this also mirrors the
// batch order inside a step, which the reverse reversal undoes).
Matrix Reversed(const Matrix& m) { return m.rowwise().reverse(); }

}  // namespace

// Bad settings are recorded rather than fatal, so construction runs to its end and a derived
// constructor can add refusals of its own. Without a network the sizes wait for a later
// ResetForNewSequence with a non-zero length.
Layer::Layer(const LayerSpec& spec, NeuralNetwork* network)
    : spec_(spec), nn_(network), activation_(Activation::Create(spec.activation())) {
  input_endpoints_[kDefaultInputEndpoint] = {kDefaultInputEndpoint};
  if (activation_ == nullptr) {
    Refuse("activation type " + std::to_string(spec.activation()) +
           " has no activation function");
  }
  if (spec_.num_units() < 0) {
    Refuse("num_units " + std::to_string(spec_.num_units()) + " is negative");
  }
  if (spec_.clock_period() < 1) {
    Refuse("clock_period " + std::to_string(spec_.clock_period()) +
           " is below 1");
    // ResetForNewSequence divides by the period, so even a refused layer needs a value of at least
    // 1 here.
    spec_.set_clock_period(1);
  }
  if (nn_ != nullptr) ResetForNewSequence(0);
}

Layer::~Layer() = default;

void Layer::Refuse(const std::string& why) {
  LOG(ERROR) << "Layer " << spec_.name() << " refused: " << why;
  // The first reason is the one kept; later ones are just logged.
  if (valid_) refusal_ = why;
  valid_ = false;
}

const Activation& Layer::activation() const {
  CHECK(activation_ != nullptr) << " layer " << spec_.name()
                                << " has no activation function";
  return *activation_;
}

std::string Layer::name() const { return spec_.name(); }

// Layers with the same shared name build the same parameter names for the same source, and so use
// the same matrices in the network.
std::string Layer::param_name() const {
  return spec_.has_shared_name() ? spec_.shared_name() : spec_.name();
}

int Layer::num_input_units() const { return spec_.num_units(); }

int Layer::num_output_units(const std::string&) const {
  return spec_.num_units();
}

const std::vector<std::string>& Layer::input_endpoints(
    const std::string& endpoint) const {
  return internal::FindOrDie(input_endpoints_, endpoint);
}

// The target comes first and default endpoints are left out: a connection from x to h is "h_x",
// and one into an endpoint called gate is "h.gate_x". Creation, lookup, update and transfer all go
// through this format, so changing it cuts the layer off from parameters stored under the old
// names.
std::string Layer::ConnectionName(const Layer* source,
                                  const std::string& source_endpoint,
                                  const Layer* target,
                                  const std::string& target_endpoint) {
  std::string name = target->param_name();
  if (target_endpoint != kDefaultInputEndpoint) name += "." + target_endpoint;
  name += "_" + source->param_name();
  if (source_endpoint != kDefaultOutputEndpoint) name += "." + source_endpoint;
  return name;
}

const Matrix& Layer::weights(const Connection& incoming) const {
  return connection_weights(std::get<0>(incoming), std::get<1>(incoming), this,
                            std::get<2>(incoming));
}

// An outgoing connection holds the far layer and its endpoint first and this layer's own endpoint
// last, so the arguments are in a different order from those in weights().
const Matrix& Layer::out_weights(const Connection& outgoing) const {
  return connection_weights(this, std::get<2>(outgoing), std::get<0>(outgoing),
                            std::get<1>(outgoing));
}

const Matrix& Layer::connection_weights(
    const Layer* source, const std::string& source_endpoint,
    const Layer* target, const std::string& target_endpoint) const {
  return nn_->const_param(
      ConnectionName(source, source_endpoint, target, target_endpoint));
}

const Matrix& Layer::internal_param(const std::string& suffix) const {
  return nn_->const_param(param_name() + "_" + suffix);
}

std::vector<std::string> Layer::GetConnectionParameters(
    const Layer* source, const std::string& source_endpoint) const {
  const std::string connection_name =
      ConnectionName(source, source_endpoint, this, kDefaultInputEndpoint);
  CHECK(nn_->HasParam(connection_name));
  return {connection_name};
}

void Layer::AddConnectionParameters(const Layer* source,
                                    const std::string& source_endpoint,
                                    const std::string& input_endpoint) {
  // One row per input unit and one column per source output, the shape ComputeInput needs to
  // multiply the weights by the source's output.
  AddParameter(ConnectionName(source, source_endpoint, this, input_endpoint),
               num_input_units(), source->num_output_units(source_endpoint));
}

void Layer::TransferParameter(const std::string& name,
                              const Model& source_model,
                              const std::string& source_name) {
  LOG(INFO) << "Transfer parameter: " << name << " <- " << source_name;
  Matrix& this_wm = nn_->param(name);
  const Matrix& source_wm = source_model.const_param(source_name);
  // Assigning an Eigen matrix resizes the destination, so a difference in shape has to be caught
  // before the copy.
  CHECK_EQ(this_wm.rows(), source_wm.rows());
  CHECK_EQ(this_wm.cols(), source_wm.cols());
  this_wm = source_wm;
}

void Layer::TransferConnectionParameters(const Layer* source,
                                         const std::string& source_endpoint,
                                         const Model& source_model,
                                         const ConnectionSpec& source_connection,
                                         bool copy_bias) {
  const std::string prefix = param_name();
  for (const std::string& name :
       GetConnectionParameters(source, source_endpoint)) {
    const size_t underscore = name.find('_');
    CHECK(underscore != std::string::npos) << " " << name;
    // Keeps what stands between the layer name and the underscore, and replaces the names on both
    // sides. With prefix "h", "h.gate_x" is read from "g.gate_y" when the source connection runs
    // from y to g; its bias "h.gate_bias" then comes from "g.gate_bias".
    std::string source_name = source_connection.to() +
                              name.substr(prefix.size(), underscore - prefix.size()) +
                              "_" + source_connection.from();
    TransferParameter(name, source_model, source_name);
    if (copy_bias) {
      const std::string bias = name.substr(0, underscore) + "_bias";
      const std::string source_bias =
          source_name.substr(0, source_name.find('_')) + "_bias";
      TransferParameter(bias, source_model, source_bias);
    }
  }
}

void Layer::TransferInternalParameters(const Model& source_model,
                                       const std::string& source_layer) {
  const std::string prefix = param_name();
  for (const std::string& name : GetInternalParameters()) {
    // Just the first occurrence of the layer's name is replaced: for layer h and source layer g,
    // "h_bias" is read from "g_bias".
    const size_t at = name.find(prefix);
    if (at == std::string::npos) {
      LOG(FATAL) << "Can't see " << prefix << " in " << name;
    }
    std::string source_name = name;
    source_name.replace(at, prefix.size(), source_layer);
    TransferParameter(name, source_model, source_name);
  }
}

void Layer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>& sparse_inputs,
    const SparseMatrix*) {
  for (const Connection& connection : in_connections_) {
    const std::string name =
        ConnectionName(std::get<0>(connection), std::get<1>(connection), this,
                       std::get<2>(connection));
    auto it = sparse_inputs.find(connection);
    // Without a known sparse input any column of the weights may be needed, so the whole matrix is
    // requested.
    if (it == sparse_inputs.end() || it->second == nullptr) {
      nn_->RequestParameter(name);
      continue;
    }
    const SparseMatrix& input = *it->second;
    for (int j = 0; j < input.outerSize(); ++j) {
      for (SparseMatrix::InnerIterator entry(input, j); entry; ++entry) {
        // An input entry in row r multiplies column r of the weights and no other, so the columns
        // of absent rows are not requested. A row that occurs at several steps is requested once
        // for each entry.
        nn_->RequestParameterColumn(name, static_cast<int>(entry.row()));
      }
    }
  }
}

void Layer::AddParameter(const std::string& name, int rows, int cols) {
  // Nothing is drawn for a network that cannot add parameters, so building
  // for inference leaves the process's random stream alone.
  if (!nn_->has_writable_model()) return;
  // Admission comes before the draw, so a parameter that is turned down uses up no random numbers
  // here.
  if (!nn_->AdmitParameter(name, rows, cols)) return;
  if (spec_.has_weights_spec()) {
    nn_->AddParam(name, RandomWeights(rows, cols, spec_.weights_spec()));
  } else {
    nn_->AddParam(name, rows, cols);
  }
}

// Sums the weighted outputs of all sources into x, one column per computed step and batch entry.
// Sources deliver every step, and a slower clock picks out its own: with period 3 and 10 steps,
// steps 0, 3, 6 and 9 become columns 0 to 3 at batch size 1.
void Layer::ComputeInput(Matrix* x) const {
  CHECK_GT(in_connections_.size(), 0);
  const int c = spec_.clock_period();
  const Eigen::Index b = batch_size_;
  bool first = true;
  for (const Connection& connection : in_connections_) {
    const Layer* source = std::get<0>(connection);
    Matrix z =
        matrix::Multiply(weights(connection), source->Output(std::get<1>(connection)));
    if (c != 1) {
      CHECK_GE(z.cols(), num_steps * b);
      Matrix sampled = Matrix::Zero(z.rows(), bptt_steps_ * b);
      for (int i = 0; i < num_steps; i += c) {
        sampled.middleCols((i / c) * b, b) = z.middleCols(i * b, b);
      }
      z.swap(sampled);
    }
    // Reversal follows sampling, so the computed steps are what gets mirrored; SpreadError undoes
    // the two in the opposite order.
    if (spec_.backwards()) z = Reversed(z);
    if (first) {
      x->swap(z);
      first = false;
    } else {
      CHECK(x->rows() == z.rows() && x->cols() == z.cols())
          << " inputs of layer " << spec_.name() << " differ in shape";
      *x += z;
    }
  }
}

// Holds each computed step until the next one: with period 3 and 10 steps the output shows
// computed steps 0, 0, 0, 1, 1, 1, 2, 2, 2, 3. A backwards layer mirrors this afterwards, giving
// 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, so a value is held towards earlier times.
Matrix Layer::ExpandSteps(const Matrix& computed) const {
  const int c = spec_.clock_period();
  const Eigen::Index b = batch_size_;
  Matrix result;
  if (c == 1) {
    result = computed;
  } else {
    const Matrix& input = computed;
    CHECK_EQ(input.cols(), bptt_steps_ * batch_size_);
    result.resize(computed.rows(), num_steps * b);
    for (int i = 0; i < num_steps; ++i) {
      result.middleCols(i * b, b) = computed.middleCols((i / c) * b, b);
    }
  }
  if (spec_.backwards()) result = Reversed(result);
  return result;
}

// The counterpart of the sampling in ComputeInput: the error returns to the steps that were read,
// and the steps in between stay zero because they had no influence on the result.
Matrix Layer::SpreadError(const Matrix& computed) const {
  const int c = spec_.clock_period();
  const Eigen::Index b = batch_size_;
  Matrix in_order = spec_.backwards() ? Reversed(computed) : computed;
  if (c == 1) return in_order;
  const Matrix& input = in_order;
  CHECK_EQ(input.cols(), bptt_steps_ * batch_size_);
  Matrix result = Matrix::Zero(computed.rows(), num_steps * b);
  for (int i = 0; i < num_steps; i += c) {
    result.middleCols(i * b, b) = in_order.middleCols((i / c) * b, b);
  }
  return result;
}

// The counterpart of ExpandSteps: one computed output was shown at up to c steps, so the errors of
// those steps add up. With period 3 and a forward layer, the errors at steps 3, 4 and 5 sum into
// computed step 1.
Matrix Layer::FoldError(const Matrix& error) const {
  const int c = spec_.clock_period();
  const Eigen::Index b = batch_size_;
  Matrix in_order = spec_.backwards() ? Reversed(error) : error;
  if (c == 1) return in_order;
  CHECK_EQ(in_order.cols(), num_steps * b);
  Matrix result = Matrix::Zero(error.rows(), bptt_steps_ * b);
  for (int i = 0; i < num_steps; ++i) {
    result.middleCols((i / c) * b, b) += in_order.middleCols(i * b, b);
  }
  return result;
}

// Adds up the error from each connection leaving `endpoint`. One target endpoint can stand for
// several input endpoints, each with its own weights and error, hence the inner loop. When no
// connection leaves the endpoint, the result is false and `error` is left untouched.
bool Layer::ComputeOutputError(const std::string& endpoint,
                               Matrix* error) const {
  bool matched = false;
  for (const Connection& connection : out_connections_) {
    if (std::get<2>(connection) != endpoint) continue;
    const Layer* target = std::get<0>(connection);
    for (const std::string& k :
         target->input_endpoints(std::get<1>(connection))) {
      const Matrix folded = FoldError(target->InputError(k));
      const Matrix& w = connection_weights(this, endpoint, target, k);
      CHECK_EQ(w.rows(), folded.rows());
      Matrix product = w.transpose() * folded;
      if (!matched) {
        error->swap(product);
        matched = true;
      } else {
        CHECK(error->rows() == product.rows() && error->cols() == product.cols());
        *error += product;
      }
    }
  }
  return matched;
}

void Layer::ForwardPass() {
  ComputeInput(&x_);
  ForwardPass(x_);
}

void Layer::ForwardPass(const Matrix& input) { y_ = activation().Forward(input); }

// Needs y_ from this layer's forward pass and the finished errors of the layers it feeds, so those
// must go backward first.
void Layer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  Matrix error;
  ComputeOutputError(kDefaultOutputEndpoint, &error);
  dy_ = activation().Backward(y_, error);
}

void Layer::UpdateWeights() {
  for (const Connection& connection : in_connections_) {
    const Layer* source = std::get<0>(connection);
    const std::string& source_endpoint = std::get<1>(connection);
    for (const std::string& k : input_endpoints(std::get<2>(connection))) {
      const std::string name = ConnectionName(source, source_endpoint, this, k);
      if (nn_->ConstantWeights(name)) continue;
      const Matrix error = InputError(k);
      const Oneof input = source->Output(source_endpoint);
      CHECK_EQ(error.cols(), input.cols());
      // Multiplying by the transposed input sums the products of error and input over all columns,
      // which gives one gradient for all steps and batch entries. Steps skipped by a slower clock
      // have zero error and add nothing.
      Matrix gradient = matrix::MultiplyTransposed(error, input);
      gradient *= spec_.learning_rate_multiplier();
      nn_->UpdateWeight(name, gradient);
    }
  }
}

Oneof Layer::Output(const std::string& endpoint) const {
  CHECK_EQ(endpoint, kDefaultOutputEndpoint);
  return Oneof(ExpandSteps(y_));
}

Matrix Layer::InputError(const std::string& endpoint) const {
  CHECK_EQ(endpoint, kDefaultInputEndpoint);
  return SpreadError(dy_);
}

void Layer::SetOutput(const std::string& endpoint, const Matrix& value) {
  CHECK_EQ(endpoint, kDefaultOutputEndpoint);
  // The value becomes y_ as it is, so it has to be in computed-step order; Output still expands
  // and mirrors it.
  matrix::Assign(&y_, value);
}

void Layer::SetSparseOutput(const std::string&, const SparseMatrix&) {
  LOG(FATAL) << "SetSparseOutput is not supported by layer " << name()
             << " since it is assumed to always output a dense matrix.";
}

void Layer::UpdateSequence(int, bool) {}

void Layer::set_batch_size(int batch_size) { batch_size_ = batch_size; }

void Layer::ResetForNewSequence(int sequence_length) {
  // A given length means a single sequence, so the batch size becomes 1; zero returns to the
  // network's own batch size and step count.
  if (sequence_length != 0) {
    set_batch_size(1);
    num_steps = sequence_length;
  } else {
    CHECK(nn_ != nullptr) << " layer " << spec_.name()
                          << " has no network to take its sizes from";
    set_batch_size(nn_->batch_size());
    num_steps = nn_->bptt_steps();
  }
  const int c = spec_.clock_period();
  // Rounds up so that a last, incomplete period still gets a computed step: 10 steps with period 3
  // give (10 + 2) / 3 = 4.
  bptt_steps_ = (num_steps + c - 1) / c;
}

void Layer::GetState(std::map<std::string, Matrix>*) const {}

void Layer::SetState(const std::map<std::string, Matrix>&) {}

std::vector<std::string> Layer::GetInternalParameters() const { return {}; }

// The layer's own setting wins over the model's, and a layer with neither gets a
// default-constructed one.
RandomMatrixSpec Layer::weights_spec() const {
  if (spec_.has_weights_spec()) return spec_.weights_spec();
  if (nn_ != nullptr) return nn_->model_spec().weights_spec();
  return RandomMatrixSpec();
}

void Layer::AddInConnection(const Connection& connection) {
  in_connections_.push_back(connection);
}

void Layer::AddOutConnection(const Connection& connection) {
  out_connections_.push_back(connection);
}

// Overwrites whatever the weights held, including earlier updates. A matrix that is not square
// gets ones on its main diagonal and zeros elsewhere.
void Layer::SetIncomingWeightsToIdentity() {
  for (const Connection& connection : in_connections_) {
    Matrix& w = nn_->param(ConnectionName(std::get<0>(connection),
                                          std::get<1>(connection), this,
                                          std::get<2>(connection)));
    w.setIdentity();
  }
}

}  // namespace lstm_portable
