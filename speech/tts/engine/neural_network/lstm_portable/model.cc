/*
 * Builds a parameter store from a parsed model file, hands out its matrices by name and applies
 * optimiser steps to them. The weights, the Adagrad accumulators and the momentum terms sit in
 * three maps under the same names. The optimiser state is created only when AddParam draws a new
 * parameter, according to the model spec at that moment, and UpdateWeight later looks it up. The
 * spec must therefore be set through mutable_model_spec before parameters are drawn.
 */
#include "speech/tts/engine/neural_network/lstm_portable/model.h"

#include <stdlib.h>

#include <cstdint>
#include <limits>
#include <sstream>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

namespace lstm_portable {

using internal::FindOrDie;
using internal::InsertOrDie;

// The counter is an ordinary entry of params_, so it is loaded and serialized like a weight and
// counts in NumParameters.
const char Model::kTrainingTimeStepString[] = "{training_time_step}";
const char Model::kMeansStdDevsKey[] = "means_stddevs_key";

namespace {

// Reads a symbol table from text; null when it does not parse.
std::unique_ptr<fst::SymbolTable> ParseSymbolTable(const std::string& text,
                                                   const std::string& name) {
  std::istringstream in(text);
  // ReadText returns a raw pointer that the caller owns; the unique_ptr takes it over, null
  // included.
  return std::unique_ptr<fst::SymbolTable>(
      fst::SymbolTable::ReadText(in, name));
}

// The matrix of a WeightMatrix, or false (after an ERROR line) when it has
// no column vectors, columns of unequal lengths or too many elements for a
// 32-bit count.
bool ReadWeightMatrix(const WeightMatrix& stored, Matrix* out) {
  const int cols = stored.column_vector_size();
  if (cols == 0) {
    LOG(ERROR) << "Weight matrix " << stored.name()
               << " has no column vectors";
    return false;
  }
  // Column 0 sets the length the others must match. Columns that are all empty pass and give a
  // matrix with zero rows.
  const int rows = stored.column_vector(0).value_size();
  for (int c = 1; c < cols; ++c) {
    if (stored.column_vector(c).value_size() != rows) {
      LOG(ERROR) << "Weight matrix " << stored.name() << ": column " << c
                 << " holds " << stored.column_vector(c).value_size()
                 << " values, column 0 holds " << rows;
      return false;
    }
  }
  // Widened before multiplying, as the product may not fit an int: 65536 x 32768 is 2147483648,
  // one above the limit.
  if (static_cast<int64_t>(rows) * cols >
      std::numeric_limits<int32_t>::max()) {
    LOG(ERROR) << "Weight matrix " << stored.name() << " of " << rows << "x"
               << cols << " is too large";
    return false;
  }
  // Reached only after every check, so a refused matrix leaves *out untouched.
  out->resize(rows, cols);
  for (int c = 0; c < cols; ++c) {
    const auto& values = stored.column_vector(c).value();
    for (int r = 0; r < rows; ++r) (*out)(r, c) = values.Get(r);
  }
  return true;
}

}  // namespace

// The tables start empty instead of null, so the accessors' checks pass on a model whose file
// brings no tables.
Model::Model()
    : input_symbol_table_(new fst::SymbolTable),
      output_symbol_table_(new fst::SymbolTable),
      secondary_output_symbol_table_(new fst::SymbolTable) {}

// Defined here because the header only forward-declares SymbolTable, and destroying the unique_ptr
// members needs the full type.
Model::~Model() = default;

void Model::InitializeParameters() { LOG(FATAL) << "Not supported"; }

void Model::RequestParameter(const std::string&) {}

void Model::RequestParameterColumn(const std::string&, int) {}

// The reference stays valid while other parameters are added, since a std::map does not move its
// entries.
Matrix& Model::param(const std::string& name) {
  return FindOrDie(params_, name);
}

const Matrix& Model::const_param(const std::string& name) const {
  return FindOrDie(params_, name);
}

void Model::AddParam(const std::string& name, int rows, int cols) {
  // A name already present keeps its matrix, whatever its shape; the requested shape is not
  // compared with it.
  if (params_.count(name) != 0) return;
  if (rows < 0 || cols < 0) {
    LOG(ERROR) << "The parameter " << name << " cannot be " << rows << "x" << cols;
    return;
  }
  // Computed in 64 bits and tested before anything is allocated. With 67000000 parameters held, a
  // 400x300 request makes 67120000, above the limit of 67108864, and is refused.
  const int64_t total = NumParameters() + static_cast<int64_t>(rows) * cols;
  if (total > kMaxParameters) {
    LOG(ERROR) << "The parameter " << name << " of " << rows << "x" << cols
               << " would bring the model to " << total
               << " parameters, above the most a model may hold, " << kMaxParameters;
    return;
  }
  Matrix value;
  const OptimizerSpec& optimizer = model_spec_.optimizer();
  if (model_spec_.has_weights_spec()) {
    value = RandomWeights(rows, cols, model_spec_.weights_spec());
  } else {
    // Uniform draws of the process-wide lrand48 stream, one per element in
    // storage order (see random_weights.h for who else uses the stream).
    value.resize(rows, cols);
    const float range = optimizer.weight_range();
    for (Eigen::Index i = 0; i < value.size(); ++i) {
      value.data()[i] = UniformDraw() * range;
    }
  }
  InsertOrDie(&params_, name, value);
  // The state gets the shape of the weight, which UpdateWeight checks against the gradient. Its
  // name cannot be taken already: state is inserted only here, together with a new parameter.
  if (optimizer.has_adagrad_options()) {
    InsertOrDie(&adagrad_accumulators_, name,
                Matrix::Constant(
                    rows, cols,
                    optimizer.adagrad_options().initial_accumulator_value()));
  }
  if (optimizer.has_momentum_options()) {
    InsertOrDie(&momentum_, name, Matrix::Zero(rows, cols));
  }
}

bool Model::AddParam(const std::string& name, const Matrix& value) {
  // No optimiser state is made here. An UpdateWeight on this name with Adagrad or momentum options
  // ends in the fatal lookup, and drawing the parameter later adds none, because the name is then
  // present.
  return params_.emplace(name, value).second;
}

bool Model::HasParam(const std::string& name) const {
  return params_.count(name) != 0;
}

bool Model::Serialize(const std::string&) const { return false; }

void Model::ReadInputSymbolTable(const std::string& path) {
  input_symbol_table_.reset(fst::SymbolTable::ReadText(path));
  CHECK(input_symbol_table_.get()) << path;
}

void Model::ReadOutputSymbolTable(const std::string& path) {
  output_symbol_table_.reset(fst::SymbolTable::ReadText(path));
  CHECK(output_symbol_table_.get()) << path;
}

void Model::ReadSecondaryOutputSymbolTable(const std::string& path) {
  secondary_output_symbol_table_.reset(fst::SymbolTable::ReadText(path));
  CHECK(secondary_output_symbol_table_.get()) << path;
}

const fst::SymbolTable* Model::input_symbol_table() const {
  CHECK(input_symbol_table_.get());
  // The store keeps ownership: the pointer dies with the model or when a newly read table replaces
  // this one.
  return input_symbol_table_.get();
}

const fst::SymbolTable* Model::output_symbol_table() const {
  CHECK(output_symbol_table_.get());
  return output_symbol_table_.get();
}

const fst::SymbolTable* Model::secondary_output_symbol_table() const {
  CHECK(secondary_output_symbol_table_.get());
  return secondary_output_symbol_table_.get();
}

bool Model::LoadInputStdDevs(const std::string& path) {
  if (path.empty()) return true;
  LOG(FATAL) << "Check failed: LoadFromTextFile(input_std_devs_file, "
                "&input_std_devs_)";
  return false;
}

int64_t Model::NumParameters() const {
  int64_t n = 0;
  for (const auto& entry : params_) n += entry.second.size();
  return n;
}

// The order of the steps matters. The gradient is clamped first, so the accumulator sums clamped
// squares; the L2 pull acts on the weight directly and never enters the accumulator or the
// momentum; the weight clamp comes last and so bounds the final value.
void Model::UpdateWeight(const std::string& name, const Matrix& gradient) {
  const OptimizerSpec& optimizer = model_spec_.optimizer();
  Matrix g = gradient;
  if (optimizer.gradient_limit() > 0) {
    g = g.cwiseMax(min_gradient_).cwiseMin(max_gradient_);
  }
  if (optimizer.has_adagrad_options()) {
    Matrix& accumulator = FindOrDie(adagrad_accumulators_, name);
    CHECK(accumulator.rows() == g.rows() && accumulator.cols() == g.cols());
    // The current gradient is added before the scaling: an accumulator of 7 and a gradient of 3
    // make 16, and the gradient becomes 3 / 4 = 0.75.
    accumulator.array() += g.array().square();
    g.array() *= accumulator.array().sqrt().inverse();
  }
  Matrix& w = param(name);
  CHECK(w.rows() == g.rows() && w.cols() == g.cols())
      << " " << name << ": " << w.rows() << "x" << w.cols() << " vs "
      << g.rows() << "x" << g.cols();
  if (optimizer.has_regularizer_options() &&
      optimizer.regularizer_options().l2_regularizer_rate() > 0) {
    const float a =
        optimizer.regularizer_options().l2_regularizer_rate() * learning_rate_;
    if (optimizer.regularizer_options().has_reference_model_path()) {
      CHECK(reference_model_ != nullptr)
          << " an L2 pull towards a reference model needs the model";
      const Matrix& reference = reference_model_->const_param(name);
      CHECK(reference.rows() == w.rows() && reference.cols() == w.cols());
      // Moves the weight the fraction a of its way to the reference: from 3 towards 1 with a = 0.1
      // it becomes 2.8. The plain pull below would give 2.7.
      w -= (w - reference) * a;
    } else {
      w -= a * w;
    }
  }
  if (optimizer.has_momentum_options()) {
    Matrix& v = FindOrDie(momentum_, name);
    CHECK(v.rows() == g.rows() && v.cols() == g.cols());
    // The learning rate is already inside v, so a later change of rate affects new gradients only.
    // With momentum 0.9, v = 1, rate 0.1 and g = 2, the new v is 0.9 + 0.2 = 1.1.
    v = optimizer.momentum_options().momentum() * v + learning_rate_ * g;
    w -= v;
  } else {
    w -= learning_rate_ * g;
  }
  if (optimizer.weight_limit() > 0) {
    w = w.cwiseMax(min_weight_).cwiseMin(max_weight_);
  }
}

void Model::IncrementTrainingTimeStep(int n) {
  param(kTrainingTimeStepString)(0, 0) += static_cast<float>(n);
}

int64_t Model::training_time_step() const {
  auto it = params_.find(kTrainingTimeStepString);
  // Uses find instead of the fatal lookup, so a model without a counter reads as step 0. The size
  // test guards element (0, 0), since a loaded matrix may have zero rows.
  if (it == params_.end() || it->second.size() == 0) return 0;
  return static_cast<int64_t>(it->second(0, 0));
}

void Model::SerializeParameter(const std::string& name,
                               Parameters* out) const {
  const Matrix& m = const_param(name);
  WeightMatrix* stored = out->add_weight_matrix();
  stored->set_name(name);
  // Written column by column, the layout ReadWeightMatrix expects, so values survive a round trip.
  for (Eigen::Index c = 0; c < m.cols(); ++c) {
    ColumnVector* column = stored->add_column_vector();
    column->mutable_value()->Reserve(static_cast<int>(m.rows()));
    for (Eigen::Index r = 0; r < m.rows(); ++r) column->add_value(m(r, c));
  }
}

void Model::set_reference_model(std::unique_ptr<Model> model) {
  // Takes ownership and destroys any earlier reference. UpdateWeight looks up the updated name in
  // it, so it must hold every parameter that is pulled, in the same shape.
  reference_model_ = std::move(model);
}

std::unique_ptr<Model> BuildModelFromSerialized(
    const SerializedModel& serialized) {
  // Held by a local unique_ptr, so each early null return below also frees the half-built model.
  std::unique_ptr<Model> model(new Model);
  model->architecture_spec_ = serialized.neural_network();
  struct TableField {
    bool present;
    const std::string* text;
    const char* source_name;
    std::unique_ptr<fst::SymbolTable>* table;
  };
  // The entries point into `serialized` and `model`, which both outlive the loop.
  const TableField tables[] = {
      {serialized.has_input_symbol_table(), &serialized.input_symbol_table(),
       "input.syms", &model->input_symbol_table_},
      {serialized.has_output_symbol_table(), &serialized.output_symbol_table(),
       "output.syms", &model->output_symbol_table_},
      {serialized.has_secondary_output_symbol_table(),
       &serialized.secondary_output_symbol_table(), "secondary_output.syms",
       &model->secondary_output_symbol_table_},
  };
  for (const TableField& field : tables) {
    // An absent field keeps the constructor's empty table, while a field that is present gets
    // parsed even if its text is empty.
    if (!field.present) continue;
    std::unique_ptr<fst::SymbolTable> table =
        ParseSymbolTable(*field.text, field.source_name);
    if (table == nullptr) return nullptr;
    *field.table = std::move(table);
  }
  for (const WeightMatrix& stored : serialized.parameters().weight_matrix()) {
    Matrix value;
    if (!ReadWeightMatrix(stored, &value)) return nullptr;
    // The result is ignored on purpose of the first-wins rule: AddParam returns false for a
    // repeated name and keeps the earlier matrix.
    model->AddParam(stored.name(), value);
  }
  // Without this message both input vectors stay empty; the output pair below behaves alike.
  if (serialized.has_input_mean_std_dev()) {
    const MeanStdDev& stats = serialized.input_mean_std_dev();
    model->input_means_.assign(stats.mean().begin(), stats.mean().end());
    model->input_std_devs_.assign(stats.std_dev().begin(),
                                  stats.std_dev().end());
  }
  if (serialized.has_output_mean_std_dev()) {
    const MeanStdDev& stats = serialized.output_mean_std_dev();
    model->output_means_.assign(stats.mean().begin(), stats.mean().end());
    model->output_std_devs_.assign(stats.std_dev().begin(),
                                   stats.std_dev().end());
  }
  return model;
}

}  // namespace lstm_portable
