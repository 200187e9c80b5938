/*
 * Runs a simple recurrence over a batch of sequences and trains it by backpropagation through
 * time. Recurrence holds the output and delta blocks, each block being one column per batch entry;
 * the hidden layer and the output layer wrap it and differ mainly in where the error comes from. A
 * cycle is ForwardPass, BackwardPass, then UpdateWeights, which multiplies the stored deltas and
 * outputs. UpdateSequence afterwards prepares the initial state of the next cycle, while
 * ResetForNewSequence resizes and clears everything.
 */
#include "speech/tts/engine/neural_network/lstm_portable/recurrent_layer.h"

#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

namespace {
const char kWhh[] = "w_hh";
}  // namespace

// Outputs get one extra block for the initial state. Deltas get two: block 0 is unused padding
// that keeps the indices aligned, and block t + 1 stays zero so that the backward loops can read a
// "next" delta at the last step. With 3 steps and a batch of 2 that makes 8 and 10 columns.
void Recurrence::Reset(int num_units, int t, int b) {
  steps = t;
  batch = b;
  matrix::Fill(&outputs, num_units, static_cast<Eigen::Index>(t + 1) * b, 0);
  matrix::Fill(&deltas, num_units, static_cast<Eigen::Index>(t + 2) * b, 0);
}

void Recurrence::Forward(const Matrix& input, const Matrix& w_hh,
                         const Activation& activation,
                         bool constant_activation,
                         const std::vector<bool>* step_flags) {
  CHECK_EQ(input.rows(), outputs.rows());
  CHECK_EQ(input.cols(), static_cast<Eigen::Index>(steps) * batch);
  for (int t = 1; t <= steps; ++t) {
    // Input has no initial block, so it lags by one: with a batch of 2, step 1 reads input columns
    // 0-1 and state columns 0-1 and writes output columns 2-3.
    const Eigen::Index at = static_cast<Eigen::Index>(t) * batch;
    // Steps beyond the end of step_flags count as not flagged and are computed normally.
    if (constant_activation && step_flags != nullptr &&
        static_cast<size_t>(t - 1) < step_flags->size() &&
        (*step_flags)[t - 1]) {
      // A flagged step copies the output before it. Step 1 has just the initial state before it,
      // so flagging it is fatal.
      CHECK_GT(t, 1);
      outputs.middleCols(at, batch) = outputs.middleCols(at - batch, batch);
      continue;
    }
    outputs.middleCols(at, batch) = activation.Forward(
        input.middleCols(at - batch, batch) +
        w_hh * outputs.middleCols(at - batch, batch));
  }
}

Matrix Recurrence::Outputs() const {
  return outputs.middleCols(batch, static_cast<Eigen::Index>(steps) * batch);
}

Matrix Recurrence::Deltas() const {
  return deltas.middleCols(batch, static_cast<Eigen::Index>(steps) * batch);
}

// Multiplying the whole blocks sums delta_t times the transposed y_(t-1) over all steps and batch
// entries at once. The outputs start at block 0, one block earlier than the deltas; the last
// output block has no successor and is left out.
Matrix Recurrence::Gradient() const {
  return Deltas() *
         outputs.leftCols(static_cast<Eigen::Index>(steps) * batch).transpose();
}

// Forward never writes block 0, so without this call the next pass starts from the same initial
// state as the last one. With 3 steps, a batch of 2 and batch_index 1, column 7 is copied to
// column 1; other batch entries are untouched.
void Recurrence::UpdateSequence(int batch_index, bool reset) {
  CHECK(batch_index >= 0 && batch_index < batch);
  if (reset) {
    outputs.col(batch_index).setZero();
  } else {
    outputs.col(batch_index) =
        outputs.col(static_cast<Eigen::Index>(steps) * batch + batch_index);
  }
}

// ---------------------------------------------------------------------------

RecurrentLayer::RecurrentLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(RecurrentLayerSpec::ext));
  recurrent_spec_ = spec.GetExtension(RecurrentLayerSpec::ext);
}

void RecurrentLayer::SetUp() {
  const int n = spec_.num_units();
  // Without a network no parameter is registered, but the buffers are still sized.
  if (nn_ != nullptr) AddParameter(param_name() + "_" + kWhh, n, n);
  ResetForNewSequence(0);
}

void RecurrentLayer::ForwardPass(const Matrix& input) {
  recurrence_.Forward(input, internal_param(kWhh), activation(),
                      spec_.constant_activation(), step_flags);
}

// Needs the outputs of the preceding ForwardPass. Steps run from last to first because the delta
// of step t includes the delta of step t + 1 sent back through the transposed w_hh.
void RecurrentLayer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  const int b = batch_size_;
  Matrix error;
  if (!ComputeOutputError(kDefaultOutputEndpoint, &error)) {
    // When no output error is available, zeros stand in, so every delta is computed from a zero
    // error.
    error = Matrix::Zero(spec_.num_units(),
                         static_cast<Eigen::Index>(bptt_steps_) * b);
  }
  const Matrix& w_hh = internal_param(kWhh);
  Matrix& deltas = recurrence_.deltas;
  const Matrix& outputs = recurrence_.outputs;
  for (int t = bptt_steps_; t >= 1; --t) {
    const Eigen::Index at = static_cast<Eigen::Index>(t) * b;
    deltas.middleCols(at, b) = activation().Backward(
        outputs.middleCols(at, b),
        error.middleCols(at - b, b) +
            w_hh.transpose() * deltas.middleCols(at + b, b));
  }
}

void RecurrentLayer::UpdateWeights() {
  if (!spec_.constant_weights()) {
    nn_->UpdateWeight(param_name() + "_" + kWhh,
                      recurrence_.Gradient() * spec_.learning_rate_multiplier());
  }
  Layer::UpdateWeights();
}

Oneof RecurrentLayer::Output(const std::string& endpoint) const {
  if (endpoint != kDefaultOutputEndpoint) {
    LOG(FATAL) << "Unknown endpoint: " << endpoint;
  }
  return Oneof(ExpandSteps(recurrence_.Outputs()));
}

Matrix RecurrentLayer::InputError(const std::string&) const {
  return SpreadError(recurrence_.Deltas());
}

void RecurrentLayer::SetOutput(const std::string& endpoint,
                               const Matrix& value) {
  if (endpoint != kDefaultOutputEndpoint) {
    LOG(FATAL) << "Unknown endpoint: " << endpoint;
  }
  const Eigen::Index columns =
      static_cast<Eigen::Index>(bptt_steps_) * batch_size_;
  CHECK(value.rows() == recurrence_.outputs.rows() && value.cols() == columns);
  // Replaces steps 1..T and leaves the initial state in block 0 alone.
  recurrence_.outputs.middleCols(batch_size_, columns) = value;
}

void RecurrentLayer::UpdateSequence(int batch_index, bool reset) {
  recurrence_.UpdateSequence(batch_index, reset);
}

// The base class goes first, because the recurrence is sized from bptt_steps_ and batch_size_ as
// they stand after that call. The carried state is cleared too.
void RecurrentLayer::ResetForNewSequence(int sequence_length) {
  Layer::ResetForNewSequence(sequence_length);
  recurrence_.Reset(spec_.num_units(), bptt_steps_, batch_size_);
}

// Saves block 0, the state the next ForwardPass starts from. To capture the end of a finished
// pass, UpdateSequence with reset false has to run before this.
void RecurrentLayer::GetState(std::map<std::string, Matrix>* state) const {
  (*state)[param_name() + ".h"] = recurrence_.outputs.leftCols(batch_size_);
}

// The saved state must match the current unit count and batch size, so the layer has to be sized
// before restoring.
void RecurrentLayer::SetState(const std::map<std::string, Matrix>& state) {
  const Matrix& h = internal::FindOrDie(state, param_name() + ".h");
  CHECK(h.rows() == recurrence_.outputs.rows() && h.cols() == batch_size_);
  recurrence_.outputs.leftCols(batch_size_) = h;
}

std::vector<std::string> RecurrentLayer::GetInternalParameters() const {
  return {param_name() + "_" + kWhh};
}

void RecurrentLayer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>& sparse_inputs,
    const SparseMatrix* sparse_target) {
  nn_->RequestParameter(param_name() + "_" + kWhh);
  Layer::RequestParameters(sparse_inputs, sparse_target);
}

// ---------------------------------------------------------------------------

RecurrentOutputLayer::RecurrentOutputLayer(const LayerSpec& spec,
                                           NeuralNetwork* network)
    : OutputLayer(spec, network) {
  // BackwardPass depends on this pairing: for both accepted pairs the loss gradient by net input
  // is a plain difference of output and target, so it needs no activation derivative.
  if (!((spec_.activation() == ACTIVATION_LINEAR &&
         output_spec_.loss_function() == LOSS_SQUARED_ERROR) ||
        (spec_.activation() == ACTIVATION_SOFTMAX &&
         output_spec_.loss_function() == LOSS_CROSS_ENTROPY))) {
    Refuse(
        "Check failed: (spec_.activation() == ACTIVATION_LINEAR && "
        "output_spec_.loss_function() == LOSS_SQUARED_ERROR) || "
        "(spec_.activation() == ACTIVATION_SOFTMAX && "
        "output_spec_.loss_function() == LOSS_CROSS_ENTROPY)");
  }
  CHECK(output_spec_.HasExtension(RecurrentOutputLayerSpec::ext));
  recurrent_spec_ = output_spec_.GetExtension(RecurrentOutputLayerSpec::ext);
}

void RecurrentOutputLayer::SetUp() {
  const int n = spec_.num_units();
  if (nn_ != nullptr) AddParameter(param_name() + "_" + kWhh, n, n);
  ResetForNewSequence(0);
}

void RecurrentOutputLayer::ForwardPass(const Matrix& input) {
  recurrence_.Forward(input, internal_param(kWhh), activation(),
                      spec_.constant_activation(), step_flags);
  // Leaves out the initial state, so column 0 is step 1, the same alignment BackwardPass uses for
  // dy_.
  y_ = recurrence_.Outputs();
}

void RecurrentOutputLayer::BackwardPass() {
  CHECK_EQ(out_connections_.size(), 0);
  OutputLayer::BackwardPass();  // dy_: the loss gradient of every step
  const int b = batch_size_;
  const Matrix& w_hh = internal_param(kWhh);
  Matrix& deltas = recurrence_.deltas;
  const Matrix& outputs = recurrence_.outputs;
  const bool linear = spec_.activation() == ACTIVATION_LINEAR;
  if (!linear) CHECK(spec_.activation() == ACTIVATION_SOFTMAX);
  for (int t = bptt_steps_; t >= 1; --t) {
    const Eigen::Index at = static_cast<Eigen::Index>(t) * b;
    Matrix q = w_hh.transpose() * deltas.middleCols(at + b, b);
    // The error from the next step arrives with respect to y and still has to pass the activation.
    // A linear one leaves it unchanged. Softmax couples the units of a column, giving y * (q -
    // y.q): for y = (0.5, 0.5) and q = (1, 0), y.q is 0.5 and the result is (0.25, -0.25).
    if (!linear) {
      for (int j = 0; j < b; ++j) {
        const auto y = outputs.col(at + j);
        const float yq = y.dot(q.col(j));
        q.col(j) = (y.array() * (q.col(j).array() - yq)).matrix();
      }
    }
    // dy_ is added after the activation step, not before, because it already refers to the net
    // input.
    deltas.middleCols(at, b) = dy_.middleCols(at - b, b) + q;
  }
}

void RecurrentOutputLayer::UpdateWeights() {
  if (!spec_.constant_weights()) {
    nn_->UpdateWeight(param_name() + "_" + kWhh,
                      recurrence_.Gradient() * spec_.learning_rate_multiplier());
  }
  Layer::UpdateWeights();
}

Matrix RecurrentOutputLayer::InputError(const std::string&) const {
  return SpreadError(recurrence_.Deltas());
}

void RecurrentOutputLayer::UpdateSequence(int batch_index, bool reset) {
  recurrence_.UpdateSequence(batch_index, reset);
}

void RecurrentOutputLayer::ResetForNewSequence(int sequence_length) {
  OutputLayer::ResetForNewSequence(sequence_length);
  recurrence_.Reset(spec_.num_units(), bptt_steps_, batch_size_);
}

void RecurrentOutputLayer::GetState(
    std::map<std::string, Matrix>* state) const {
  (*state)[param_name() + ".h"] = recurrence_.outputs.leftCols(batch_size_);
}

void RecurrentOutputLayer::SetState(
    const std::map<std::string, Matrix>& state) {
  const Matrix& h = internal::FindOrDie(state, param_name() + ".h");
  CHECK(h.rows() == recurrence_.outputs.rows() && h.cols() == batch_size_);
  recurrence_.outputs.leftCols(batch_size_) = h;
}

std::vector<std::string> RecurrentOutputLayer::GetInternalParameters() const {
  return {param_name() + "_" + kWhh};
}

void RecurrentOutputLayer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>& sparse_inputs,
    const SparseMatrix* sparse_target) {
  nn_->RequestParameter(param_name() + "_" + kWhh);
  OutputLayer::RequestParameters(sparse_inputs, sparse_target);
}

}  // namespace lstm_portable
