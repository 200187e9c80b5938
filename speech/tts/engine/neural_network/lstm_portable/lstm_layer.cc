/*
 * Runs an LSTM over a batch of sequences, optionally projecting its output, and trains it by
 * backpropagation through time. SetUp checks the spec, creates the weights and sizes the matrices;
 * ForwardPass fills them step by step, BackwardPass walks back storing deltas, and UpdateWeights
 * turns those into weight changes. Activation matrices hold one block of batch_size_ columns per
 * step, block 0 being the state before the sequence. ResetForNewSequence clears that block, and
 * UpdateSequence or SetState fills it. Net input and deltas stack output gate, cell input, forget
 * gate and input gate in this row order, which all slicing relies on.
 */
#include "speech/tts/engine/neural_network/lstm_portable/lstm_layer.h"

#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

namespace lstm_portable {

namespace {

// Each value below -limit becomes -limit, else each above +limit becomes
// +limit; a NaN stays NaN.
void Clamp(float limit, Matrix* m) {
  // Both comparisons are false for a NaN, which is why it passes through unchanged.
  float* v = m->data();
  for (Eigen::Index k = 0; k < m->size(); ++k) {
    if (v[k] < -limit) {
      v[k] = -limit;
    } else if (v[k] > limit) {
      v[k] = limit;
    }
  }
}

}  // namespace

// Copies the LSTM part of the spec and nothing more: activations, weights and matrices are made by
// SetUp, which has to run before any pass.
LSTMLayer::LSTMLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(LSTMLayerSpec::ext));
  lstm_spec_ = spec.GetExtension(LSTMLayerSpec::ext);
}

void LSTMLayer::SetUp() {
  num_cells_ = spec_.num_units();
  num_recurrent_units_ = lstm_spec_.num_recurrent_units();
  // Refuse does not leave the function, so the count is set to 0 to keep the code below on the
  // path without projection. The activation check still runs and can report its own reason.
  if (num_recurrent_units_ < 0) {
    Refuse("num_recurrent_units " + std::to_string(num_recurrent_units_) +
           " is negative");
    num_recurrent_units_ = 0;
  }
  cell_limit_ = lstm_spec_.cell_limit();
  cell_error_limit_ = lstm_spec_.cell_gradient_limit();
  gate_activation_.reset(Activation::Create(lstm_spec_.gate_activation()));
  cell_input_activation_.reset(Activation::Create(lstm_spec_.cell_input_activation()));
  cell_output_activation_.reset(Activation::Create(lstm_spec_.cell_output_activation()));
  projection_activation_.reset(Activation::Create(lstm_spec_.projection_activation()));
  if (gate_activation_ == nullptr || cell_input_activation_ == nullptr ||
      cell_output_activation_ == nullptr ||
      projection_activation_ == nullptr) {
    Refuse("an LSTM activation type has no activation function");
  }
  // A refused layer stops here, with no weights added by SetUp and no matrices sized. This also
  // covers a refusal made earlier by the base class.
  if (!valid()) return;
  const int n = num_cells_;
  const int p = num_recurrent_units_;
  // Width of what is fed back into the next step: the projection if there is one, else the cell
  // outputs. With 4 cells and 2 recurrent units d is 2 and the stacked matrix is 16 x 2.
  const int d = p > 0 ? p : n;
  if (nn_ != nullptr && nn_->has_writable_model()) {
    AddStackedRecurrentWeights(d);
    if (p > 0) {
      const std::string name = param_name() + "_w_ph";
      // The projection can have its own random spec; without one, AddParameter applies the layer's
      // weights spec.
      if (lstm_spec_.has_recurrent_weights_spec()) {
        if (nn_->AdmitParameter(name, p, n)) nn_->AddParam(name,
                      RandomWeights(p, n, lstm_spec_.recurrent_weights_spec()));
      } else {
        AddParameter(name, p, n);
      }
    }
    // These three hold one weight per cell instead of a full matrix: a gate sees the state of its
    // own cell and no other.
    AddParameter(param_name() + "_w_lc", n, 1);
    AddParameter(param_name() + "_w_oc", n, 1);
    AddParameter(param_name() + "_w_fc", n, 1);
  }
  // Length 0 selects the model's batch and step counts, so the matrices exist before the first
  // sequence arrives.
  ResetForNewSequence(0);
}

// Creates the recurrent weights of all three gates and the cell input as one 4n x d matrix, so
// that ForwardPass needs a single product per step. The matrix is drawn as a whole, or block by
// block when the blocks may have specs of their own.
void LSTMLayer::AddStackedRecurrentWeights(int d) {
  const int n = num_cells_;
  const std::string name = param_name() + "_w_mh";
  if (!spec_.has_weights_spec() && !lstm_spec_.has_output_gate_weights_spec()) {
    AddParameter(name, 4 * n, d);
    return;
  }
  // A parameter that is already there keeps its values. The row count is widened to 64 bits before
  // multiplying, so that a huge cell count reaches AdmitParameter without overflowing int.
  if (nn_->HasParam(name) || !nn_->AdmitParameter(name, 4 * int64_t{n}, d)) return;
  // A local copy that the table below points into, so it has to outlive the loop that draws the
  // blocks.
  const RandomMatrixSpec fallback = weights_spec();
  const RandomMatrixSpec* blocks[4] = {
      lstm_spec_.has_output_gate_weights_spec()
          ? &lstm_spec_.output_gate_weights_spec() : &fallback,
      lstm_spec_.has_input_weights_spec() ? &lstm_spec_.input_weights_spec()
                                          : &fallback,
      lstm_spec_.has_forget_gate_weights_spec()
          ? &lstm_spec_.forget_gate_weights_spec() : &fallback,
      lstm_spec_.has_input_gate_weights_spec()
          ? &lstm_spec_.input_gate_weights_spec() : &fallback};
  Matrix stacked(4 * n, d);
  // Block k fills rows k * n to k * n + n - 1: with n = 4 the forget gate, k = 2, gets rows 8 to
  // 11. The table order must match the slices taken in ForwardPass.
  for (int k = 0; k < 4; ++k) {
    stacked.middleRows(k * n, n) = RandomWeights(n, d, *blocks[k]);
  }
  nn_->AddParam(name, stacked);
}

int LSTMLayer::num_output_units(const std::string& endpoint) const {
  if (endpoint == kDefaultOutputEndpoint) return num_cells_;
  // This is 0 without a projection, in which case HasOutputEndpoint denies the endpoint.
  if (endpoint == "recurrent") return num_recurrent_units_;
  if (endpoint == "state" || endpoint == "state_activation") return num_cells_;
  LOG(FATAL) << "Unknown endpoint: " << endpoint;
  return 0;
}

bool LSTMLayer::HasOutputEndpoint(const std::string& endpoint) const {
  return endpoint == kDefaultOutputEndpoint || endpoint == "state" ||
         endpoint == "state_activation" ||
         (endpoint == "recurrent" && num_recurrent_units_ > 0);
}

// These shapes have to agree with what SetUp creates. For 4 cells and 2 recurrent units they are
// 16 x 2, three times 4 x 1, and 2 x 4 for the projection.
std::vector<Layer::ParameterShape> LSTMLayer::InternalParameterShapes() const {
  const int n = num_cells_;
  const int p = num_recurrent_units_;
  const std::string prefix = param_name() + "_";
  std::vector<ParameterShape> shapes = {{prefix + "w_mh", 4 * n, p > 0 ? p : n},
                                        {prefix + "w_lc", n, 1},
                                        {prefix + "w_oc", n, 1},
                                        {prefix + "w_fc", n, 1}};
  if (p > 0) shapes.push_back({prefix + "w_ph", p, n});
  return shapes;
}

// Takes the net input of the computed steps, 4n rows with the steps side by side, and runs the
// recurrence from the state in block 0. Steps must go in ascending order, since each one reads the
// outputs and cell states that the step before has stored.
void LSTMLayer::ForwardPass(const Matrix& input) {
  const int n = num_cells_;
  const int p = num_recurrent_units_;
  const int b = batch_size_;
  CHECK_EQ(input.rows(), 4 * n);
  CHECK_EQ(input.cols(), static_cast<Eigen::Index>(bptt_steps_) * b);
  const Matrix& w_mh = internal_param("w_mh");
  const Matrix& w_lc = internal_param("w_lc");
  const Matrix& w_fc = internal_param("w_fc");
  const Matrix& w_oc = internal_param("w_oc");
  const Matrix* w_ph = p > 0 ? &internal_param("w_ph") : nullptr;
  const Activation& gate = *gate_activation_;
  for (int t = 1; t <= bptt_steps_; ++t) {
    // A flagged step repeats everything from the step before instead of computing it. Steps beyond
    // the end of the flags are computed as usual.
    if (spec_.constant_activation() && step_flags != nullptr &&
        static_cast<size_t>(t - 1) < step_flags->size() &&
        (*step_flags)[t - 1]) {
      // Step 1 has nothing to repeat: block 0 carries cell states and outputs between sequences,
      // but its gates and activations are just zeros.
      CHECK_GT(t, 1);
      for (Matrix* m : {&input_gates_, &forget_gates_, &cell_inputs_,
                        &cell_states_, &cell_activations_, &output_gates_,
                        &cell_outputs_}) {
        Step(m, t) = Step(m, t - 1);
      }
      if (p > 0) Step(&projections_, t) = Step(&projections_, t - 1);
      continue;
    }
    const Matrix& y = recurrent_outputs();
    // The same column offset means different steps in the two matrices. The input has no block 0
    // but the recurrent outputs do, so with b = 2 and t = 3, columns 4 and 5 are step 3 of the
    // input and step 2 of the recurrent outputs.
    Matrix a = input.middleCols(static_cast<Eigen::Index>(t - 1) * b, b) +
               w_mh * y.middleCols(static_cast<Eigen::Index>(t - 1) * b, b);
    const Matrix c_prev = Step(&cell_states_, t - 1);
    // The input and forget gates look at the cell state before this step; the output gate further
    // down looks at the new one, so it can only be computed after the cell.
    Step(&input_gates_, t) = gate.Forward(
        a.middleRows(3 * n, n) + (c_prev.array().colwise() * w_lc.col(0).array()).matrix());
    Step(&forget_gates_, t) = gate.Forward(
        a.middleRows(2 * n, n) + (c_prev.array().colwise() * w_fc.col(0).array()).matrix());
    Step(&cell_inputs_, t) = cell_input_activation_->Forward(a.middleRows(n, n));
    Matrix c = (Step(&forget_gates_, t).array() * c_prev.array() +
                Step(&input_gates_, t).array() * Step(&cell_inputs_, t).array())
                   .matrix();
    // Clamped before it is stored, so the output activation, the output gate and the next step all
    // work from the limited value.
    Clamp(cell_limit_, &c);
    Step(&cell_states_, t) = c;
    Step(&cell_activations_, t) = cell_output_activation_->Forward(c);
    Step(&output_gates_, t) = gate.Forward(
        a.middleRows(0, n) + (c.array().colwise() * w_oc.col(0).array()).matrix());
    Step(&cell_outputs_, t) =
        (Step(&output_gates_, t).array() * Step(&cell_activations_, t).array())
            .matrix();
    // The projection is what the next step receives, while the default output remains the
    // unprojected cell outputs.
    if (p > 0) {
      Step(&projections_, t) =
          projection_activation_->Forward(*w_ph * Step(&cell_outputs_, t));
    }
  }
}

// Runs the steps in reverse and leaves the errors at the net input in input_deltas_, where
// InputError and UpdateWeights find them. It relies on the activations of the latest ForwardPass
// and on the errors of the layers it feeds.
void LSTMLayer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  const int n = num_cells_;
  const int p = num_recurrent_units_;
  const int b = batch_size_;
  const Eigen::Index columns = static_cast<Eigen::Index>(bptt_steps_) * b;
  Matrix output_error;
  // False means that no error arrives at this endpoint; zeros then stand in, as when only the
  // recurrent output is connected.
  if (!ComputeOutputError(kDefaultOutputEndpoint, &output_error)) {
    output_error = Matrix::Zero(n, columns);
  }
  Matrix recurrent_error;
  if (p > 0 && !ComputeOutputError("recurrent", &recurrent_error)) {
    recurrent_error = Matrix::Zero(p, columns);
  }
  const Matrix& w_mh = internal_param("w_mh");
  const Matrix& w_lc = internal_param("w_lc");
  const Matrix& w_fc = internal_param("w_fc");
  const Matrix& w_oc = internal_param("w_oc");
  const Matrix* w_ph = p > 0 ? &internal_param("w_ph") : nullptr;
  const Activation& gate = *gate_activation_;
  // The error matrices are made here, not with the sequence: a network
  // that only predicts never needs them.
  const Eigen::Index t_steps = bptt_steps_;
  matrix::Fill(&cell_errors_, n, (t_steps + 2) * b, 0);
  matrix::Fill(&input_deltas_, 4 * n, (t_steps + 2) * b, 0);
  matrix::Fill(&projection_errors_, p, (t_steps + 1) * b, 0);
  // Errors flowing into step t from step t + 1.
  Matrix dy_next = Matrix::Zero(p > 0 ? p : n, b);
  // Both errors start at zero because nothing flows in from beyond the last step. What remains in
  // them after step 1 is dropped, so training does not reach back before block 0.
  Matrix dc_next = Matrix::Zero(n, b);
  for (int t = bptt_steps_; t >= 1; --t) {
    const Eigen::Index at = static_cast<Eigen::Index>(t - 1) * b;
    Matrix dm = output_error.middleCols(at, b);
    // With a projection, the outside recurrent error and the next step's error meet at the
    // projection and reach the cell outputs through w_ph. Without one, the next step's error adds
    // directly to that of the cell outputs.
    if (p > 0) {
      const Matrix dr = recurrent_error.middleCols(at, b) + dy_next;
      Step(&projection_errors_, t) =
          projection_activation_->Backward(Step(&projections_, t), dr);
      dm += w_ph->transpose() * Step(&projection_errors_, t);
    } else {
      dm += dy_next;
    }
    const Matrix c = Step(&cell_states_, t);
    const Matrix c_prev = Step(&cell_states_, t - 1);
    // Backward is given the activation's stored output, not its input, so no net input has to be
    // kept from the forward pass.
    const Matrix delta_o = gate.Backward(
        Step(&output_gates_, t),
        (dm.array() * Step(&cell_activations_, t).array()).matrix());
    // Three paths lead out of the cell state: the output activation, the output gate's per-cell
    // weight, and the following step through dc_next.
    Matrix dc = cell_output_activation_->Backward(
                    Step(&cell_activations_, t),
                    (dm.array() * Step(&output_gates_, t).array()).matrix()) +
                (delta_o.array().colwise() * w_oc.col(0).array()).matrix() +
                dc_next;
    // The clamp passes no error where it held the cell at its limit.
    for (Eigen::Index k = 0; k < dc.size(); ++k) {
      // Written as a negated less-than so that a NaN cell, like one exactly at the limit, passes
      // no error back.
      if (!(std::abs(c.data()[k]) < cell_limit_)) dc.data()[k] = 0.0f;
    }
    // A limit of 0 or below turns this clamp off. When on, it bounds the error before the gate
    // deltas and the previous step are derived from it.
    if (cell_error_limit_ > 0) Clamp(cell_error_limit_, &dc);
    Step(&cell_errors_, t) = dc;
    const Matrix delta_i = gate.Backward(
        Step(&input_gates_, t),
        (dc.array() * Step(&cell_inputs_, t).array()).matrix());
    const Matrix delta_g = cell_input_activation_->Backward(
        Step(&cell_inputs_, t),
        (dc.array() * Step(&input_gates_, t).array()).matrix());
    const Matrix delta_f = gate.Backward(
        Step(&forget_gates_, t), (dc.array() * c_prev.array()).matrix());
    // A view into input_deltas_, so the assignments below write straight into the matrix, in the
    // row order of the net input.
    auto delta = Step(&input_deltas_, t);
    delta.middleRows(0, n) = delta_o;
    delta.middleRows(n, n) = delta_g;
    delta.middleRows(2 * n, n) = delta_f;
    delta.middleRows(3 * n, n) = delta_i;
    // The previous cell state influenced this step through the forget gate's product and through
    // the per-cell weights of the input and forget gates; the output gate is missing here because
    // it reads the current state.
    dc_next = (dc.array() * Step(&forget_gates_, t).array() +
               delta_i.array().colwise() * w_lc.col(0).array() +
               delta_f.array().colwise() * w_fc.col(0).array())
                  .matrix();
    dy_next = w_mh.transpose() * Step(&input_deltas_, t);
  }
}

// Must follow BackwardPass, since ResetForNewSequence empties the deltas used here. Each gradient
// pairs a delta with the value its weight multiplied in the forward pass.
void LSTMLayer::UpdateWeights() {
  if (!spec_.constant_weights()) {
    const int n = num_cells_;
    const int p = num_recurrent_units_;
    const int b = batch_size_;
    const Eigen::Index columns = static_cast<Eigen::Index>(bptt_steps_) * b;
    const Matrix deltas = Steps(input_deltas_);
    const float rate = spec_.learning_rate_multiplier();
    const std::string prefix = param_name() + "_";
    // leftCols starts at block 0, so the delta of step t meets the recurrent output of step t - 1.
    // With 3 steps, deltas 1, 2, 3 go with outputs 0, 1, 2.
    Matrix w_mh_gradient =
        deltas * recurrent_outputs().leftCols(columns).transpose();
    w_mh_gradient *= rate * lstm_spec_.recurrent_learning_rate_multiplier();
    nn_->UpdateWeight(prefix + "w_mh", w_mh_gradient);
    if (p > 0) {
      // No shift here: the projection of a step is made from the cell outputs of that same step.
      Matrix w_ph_gradient =
          Steps(projection_errors_) * Steps(cell_outputs_).transpose();
      w_ph_gradient *= rate * lstm_spec_.projection_learning_rate_multiplier();
      nn_->UpdateWeight(prefix + "w_ph", w_ph_gradient);
    }
    // The input and forget gates read the previous state, hence the shifted copy; the output gate
    // is paired with the state of its own step. Summing along each row leaves one gradient per
    // cell.
    const Matrix c_prev = cell_states_.leftCols(columns);
    const Matrix c = Steps(cell_states_);
    Matrix w_lc_gradient =
        (deltas.middleRows(3 * n, n).array() * c_prev.array()).rowwise().sum();
    Matrix w_fc_gradient =
        (deltas.middleRows(2 * n, n).array() * c_prev.array()).rowwise().sum();
    Matrix w_oc_gradient =
        (deltas.middleRows(0, n).array() * c.array()).rowwise().sum();
    nn_->UpdateWeight(prefix + "w_lc", w_lc_gradient * rate);
    nn_->UpdateWeight(prefix + "w_oc", w_oc_gradient * rate);
    nn_->UpdateWeight(prefix + "w_fc", w_fc_gradient * rate);
  }
  // Outside the condition, so constant_weights holds back the recurrent weights above but not the
  // base class's update.
  Layer::UpdateWeights();
}

// Also serves the three gates, which HasOutputEndpoint does not list as endpoints for connections.
Oneof LSTMLayer::Output(const std::string& endpoint) const {
  const Matrix* m = nullptr;
  if (endpoint == kDefaultOutputEndpoint) {
    m = &cell_outputs_;
  } else if (endpoint == "recurrent") {
    m = &projections_;
  } else if (endpoint == "state") {
    m = &cell_states_;
  } else if (endpoint == "state_activation") {
    m = &cell_activations_;
  } else if (endpoint == "forget_gate") {
    m = &forget_gates_;
  } else if (endpoint == "input_gate") {
    m = &input_gates_;
  } else if (endpoint == "output_gate") {
    m = &output_gates_;
  } else {
    LOG(FATAL) << "Unknown endpoint: " << endpoint;
  }
  // Skips block 0, so the state from before the sequence is not part of the output, and then lays
  // the computed steps out over the input steps.
  return Oneof(ExpandSteps(
      m->middleCols(batch_size_, static_cast<Eigen::Index>(bptt_steps_) * batch_size_)));
}

// The layer has a single stacked input, so the endpoint name is not looked at. The deltas exist
// only after BackwardPass.
Matrix LSTMLayer::InputError(const std::string&) const {
  return SpreadError(Steps(input_deltas_));
}

void LSTMLayer::SetOutput(const std::string& endpoint, const Matrix& value) {
  Matrix* m = nullptr;
  if (endpoint == kDefaultOutputEndpoint) {
    m = &cell_outputs_;
  } else if (endpoint == "recurrent") {
    m = &projections_;
  } else {
    LOG(FATAL) << "Unknown endpoint: " << endpoint;
  }
  // The value must have one column per computed step and sequence. It goes in behind block 0,
  // which keeps the state from before.
  const Eigen::Index columns = static_cast<Eigen::Index>(bptt_steps_) * batch_size_;
  CHECK(value.rows() == m->rows() && value.cols() == columns);
  m->middleCols(batch_size_, columns) = value;
}

// Prepares one sequence of the batch for the next stretch of steps by moving its last step into
// block 0, or by clearing it when a new sequence begins. With a batch of 4, 3 steps and index 1,
// column 13 is copied to column 1.
void LSTMLayer::UpdateSequence(int batch_index, bool reset) {
  CHECK(batch_index >= 0 && batch_index < batch_size_);
  // Cell states and recurrent outputs are all that step 1 reads from block 0, so the gates need no
  // carrying over.
  std::vector<Matrix*> states = {&cell_states_, &cell_outputs_};
  if (num_recurrent_units_ > 0) states.push_back(&projections_);
  const Eigen::Index last =
      static_cast<Eigen::Index>(bptt_steps_) * batch_size_ + batch_index;
  for (Matrix* m : states) {
    if (reset) {
      m->col(batch_index).setZero();
    } else {
      m->col(batch_index) = m->col(last);
    }
  }
}

void LSTMLayer::ResetForNewSequence(int sequence_length) {
  // The base class goes first because it sets the batch and step counts that size everything
  // below.
  Layer::ResetForNewSequence(sequence_length);
  const int n = num_cells_;
  const int p = num_recurrent_units_;
  const Eigen::Index b = batch_size_;
  const Eigen::Index t = bptt_steps_;
  for (Matrix* m : {&cell_states_, &cell_activations_, &input_gates_,
                    &output_gates_, &cell_inputs_, &cell_outputs_}) {
    // One block more than there are steps, all zero. This wipes block 0 too, so a state to
    // continue from has to be set after the reset.
    matrix::Fill(m, n, (t + 1) * b, 0);
  }
  matrix::Fill(&forget_gates_, n, (t + 2) * b, 0);
  matrix::Fill(&projections_, p, (t + 1) * b, 0);
  // A new sequence's errors come with its backward pass.
  for (Matrix* m : {&cell_errors_, &input_deltas_, &projection_errors_}) Matrix().swap(*m);
}

// Saves block 0, not the last computed step: the end of a sequence is included only once
// UpdateSequence has moved it there. The key depends on whether there is a projection, and
// SetState chooses it by the same test.
void LSTMLayer::GetState(std::map<std::string, Matrix>* state) const {
  const std::string prefix = param_name() + ".";
  if (num_recurrent_units_ != 0) {
    (*state)[prefix + "b_p"] = projections_.leftCols(batch_size_);
  } else {
    (*state)[prefix + "cell_outputs"] = cell_outputs_.leftCols(batch_size_);
  }
  (*state)[prefix + "sc"] = cell_states_.leftCols(batch_size_);
}

void LSTMLayer::SetState(const std::map<std::string, Matrix>& state) {
  const std::string prefix = param_name() + ".";
  Matrix& recurrent = num_recurrent_units_ != 0 ? projections_ : cell_outputs_;
  const Matrix& saved = internal::FindOrDie(
      state, prefix + (num_recurrent_units_ != 0 ? "b_p" : "cell_outputs"));
  const Matrix& cells = internal::FindOrDie(state, prefix + "sc");
  // Both shapes are checked before either matrix is written, so a state saved with another batch
  // size or cell count ends the process instead of being half applied.
  CHECK(saved.rows() == recurrent.rows() && saved.cols() == batch_size_);
  CHECK(cells.rows() == cell_states_.rows() && cells.cols() == batch_size_);
  recurrent.leftCols(batch_size_) = saved;
  cell_states_.leftCols(batch_size_) = cells;
}

std::vector<std::string> LSTMLayer::GetInternalParameters() const {
  const std::string prefix = param_name() + "_";
  std::vector<std::string> names = {prefix + "w_mh", prefix + "w_lc",
                                    prefix + "w_oc", prefix + "w_fc"};
  // The projection weights are listed just when SetUp creates them, so that the list names no
  // parameter the layer does not have.
  if (num_recurrent_units_ > 0) names.push_back(prefix + "w_ph");
  return names;
}

void LSTMLayer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>& sparse_inputs,
    const SparseMatrix* sparse_target) {
  const std::string prefix = param_name() + "_";
  nn_->RequestParameter(prefix + "w_mh");
  if (num_recurrent_units_ > 0) nn_->RequestParameter(prefix + "w_ph");
  nn_->RequestParameter(prefix + "w_lc");
  nn_->RequestParameter(prefix + "w_oc");
  nn_->RequestParameter(prefix + "w_fc");
  // The layer's own parameters are requested first; the base class is then given the sparse inputs
  // and target.
  Layer::RequestParameters(sparse_inputs, sparse_target);
}

}  // namespace lstm_portable
