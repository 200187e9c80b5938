/*
 * Turns an `lstm` model into a chain of layers, checking its structure, activations and matrix
 * shapes on the way. A walk follows the connections from the input layer to the output layer and
 * picks each layer's kind by the extension its spec carries. Each kind lists its matrices in a
 * table, and one shared loader matches the table against an index of the model's matrices by name.
 * InitChecked walks twice, first with null targets to report problems and then to build through
 * the virtual Add methods, where a failed check is fatal.
 */
#include "speech/lstm/lstm_network_data.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "speech/portable/compat/logging.h"

namespace portable_lstm {
namespace {

// Layer widths above this are refused before anything is sized from them.
constexpr int64_t kMaxUnits = int64_t{1} << 24;

// One row of a layer kind's matrix table: a matrix of this name must hold
// `columns` column vectors of `rows` values and goes to `set`; a row without
// a setter names a matrix that is reported and ignored.
template <typename Target>
struct MatrixRow {
  std::string name;
  int columns;
  int rows;
  // An absent optional matrix is passed over, but one that is present and has a setter must still
  // fit the shape.
  bool required;
  // A member pointer lets one loader serve the different layer classes.
  void (Target::*set)(const lstm::WeightMatrix&);
  const char* columns_text;
  const char* rows_text;  // names column_vector(0)
};

// "...column_vector(0)..." with the column's index in place of 0.
std::string ColumnText(const char* text, int column) {
  std::string out = text;
  const std::string zero = "column_vector(0)";
  const size_t at = out.find(zero);
  if (at != std::string::npos && column != 0) {
    out.replace(at, zero.size(), "column_vector(" + std::to_string(column) + ")");
  }
  return out;
}

// For each matrix of the model, in file order, the first row of its name:
// checks its shape, column by column, and hands it to `target` when there is
// one. Then every required row must have been matched.
// For each row, the matrices of its name in file order: checks each one's
// shape, column by column, and hands it to `target` when there is one. A
// required row must match some matrix.
template <typename Target>
bool LoadTable(const MatrixIndex& matrices, const std::vector<MatrixRow<Target>>& rows,
               ModelCheck* check, Target* target) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const MatrixRow<Target>& row = rows[i];
    // A name an earlier row takes is not this row's.
    bool taken = false;
    // Names are assembled from layer names, so two rows can collide: an input layer called "bias"
    // makes the input row and the bias row of layer h both ask for "h_bias".
    for (size_t k = 0; k < i; ++k) taken = taken || rows[k].name == row.name;
    if (taken) {
      // The earlier row has claimed the matrix, so a required row of the same name counts as
      // unmatched and the load fails.
      if (row.required) return check->That(false, "the model has no matrix " + row.name);
      continue;
    }
    const std::vector<const lstm::WeightMatrix*>& found = matrices.Find(row.name);
    if (found.empty() && row.required) {
      return check->That(false, "the model has no matrix " + row.name);
    }
    for (const lstm::WeightMatrix* matrix : found) {
      // This test precedes the shape checks because a row without a setter carries placeholder
      // sizes and texts.
      if (row.set == nullptr) {
        LOG(WARNING) << "Ignoring input transformation of convolution layer: " << matrix->name();
        continue;
      }
      const int columns = matrix->column_vector_size();
      if (!check->Compare(row.columns == columns, row.columns_text, row.columns, "==", columns)) {
        return false;
      }
      // Each column has its own length in the model, so checking the first alone would let a short
      // later column through.
      for (int c = 0; c < columns; ++c) {
        const int length = matrix->column_vector(c).value_size();
        if (!check->Compare(row.rows == length, ColumnText(row.rows_text, c), row.rows,
                            "==", length)) {
          return false;
        }
      }
      // With a null target the table is checked in full and nothing is stored, which is how the
      // reporting pass uses it. A matrix is handed over after its whole shape has passed; if a
      // name occurs twice, the setter is called for both in file order.
      if (target != nullptr) (target->*row.set)(*matrix);
    }
  }
  return true;
}

// Zero is allowed and so is the limit itself. The limit also keeps later int arithmetic in range:
// 4 * 16777216 is 2^26, which still fits.
bool CheckUnits(int64_t units, const std::string& layer, const char* what, ModelCheck* check) {
  if (0 <= units && units <= kMaxUnits) return true;
  return check->That(false, "layer " + layer + ": " + what + " " + std::to_string(units) +
                                " out of range [0, " + std::to_string(kMaxUnits) + "]");
}

// Accepts one fixed set of activations and stops at the first that differs. The prefix is the
// spec's variable name in the caller, so the message reads "spec." from CheckSpec and "lstm_spec."
// from the walk.
bool CheckLstmActivations(const lstm::LSTMLayerSpec& spec, const char* prefix, ModelCheck* check) {
  const std::string p = prefix;
  return check->Compare(spec.gate_activation() == lstm::ACTIVATION_LOGISTIC,
                        p + "gate_activation()==lstm::ACTIVATION_LOGISTIC", spec.gate_activation(),
                        "==", lstm::ACTIVATION_LOGISTIC) &&
         check->Compare(spec.cell_input_activation() == lstm::ACTIVATION_TANH,
                        p + "cell_input_activation()==lstm::ACTIVATION_TANH",
                        spec.cell_input_activation(), "==", lstm::ACTIVATION_TANH) &&
         check->Compare(spec.cell_output_activation() == lstm::ACTIVATION_TANH,
                        p + "cell_output_activation()==lstm::ACTIVATION_TANH",
                        spec.cell_output_activation(), "==", lstm::ACTIVATION_TANH) &&
         check->Compare(spec.projection_activation() == lstm::ACTIVATION_LINEAR,
                        p + "projection_activation()==lstm::ACTIVATION_LINEAR",
                        spec.projection_activation(), "==", lstm::ACTIVATION_LINEAR);
}

}  // namespace

// The index stores pointers into `model`, so the model must outlive it and stay unchanged.
// Matrices that share a name are kept together in file order.
MatrixIndex::MatrixIndex(const lstm::SerializedModel& model) {
  for (const lstm::WeightMatrix& matrix : model.parameters().weight_matrix()) {
    by_name_[matrix.name()].push_back(&matrix);
  }
}

// Returns a reference to a member in both cases, an empty list for an unknown name, so the result
// is valid as long as the index is.
const std::vector<const lstm::WeightMatrix*>& MatrixIndex::Find(const std::string& name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? none_ : found->second;
}

void LayerData::Init(const lstm::SerializedModel& model, const std::string& name,
                     const std::string& input_name) {
  ModelCheck fatal(ModelCheck::kFatal);
  // The temporary index lives until Load returns. With the fatal mode a mismatch ends the process,
  // so there is no result to pass on.
  Load(MatrixIndex(model), name, input_name, &fatal);
}

bool ModelCheck::That(bool condition, const std::string& text) {
  if (condition) return true;
  // A failure is remembered in ok_ and a later success does not clear it.
  ok_ = false;
  if (mode_ == kFatal) {
    // LOG(FATAL) does not return, so callers see false just in reporting mode.
    LOG(FATAL) << "Check failed: " << text;
  } else {
    LOG(ERROR) << "Check failed: " << text;
  }
  return false;
}

// Counts the places a filter fits along the input: width 10 and filter 3 give 10 - 3 + 1 = 8. A
// missing dimension gives 0 instead of reading an absent element; a filter wider than the input
// gives 0 or less, which CheckSpec refuses.
int NumConvolutions(const lstm::ConvolutionLayerSpec& spec) {
  if (spec.input_dimension_size() == 0 || spec.filter_dimension_size() == 0) return 0;
  return spec.input_dimension(0) - spec.filter_dimension(0) + 1;
}

// LSTM.

LstmLayerData::LstmLayerData(int input_count, int num_units, const lstm::LSTMLayerSpec& spec)
    : LayerData(input_count, OutputCount(num_units, spec)),
      n_cells_(num_units),
      cell_limit_(spec.cell_limit()) {
  // A layer constructed directly gets the same checks as one from the walk, but here a bad spec
  // ends the process.
  ModelCheck fatal(ModelCheck::kFatal);
  CheckSpec(spec, &fatal);
}

bool LstmLayerData::CheckSpec(const lstm::LSTMLayerSpec& spec, ModelCheck* check) {
  const float cell_limit = spec.cell_limit();
  // A limit of zero or below is refused, and so is NaN, for which the comparison is false.
  return check->Compare(cell_limit > 0.0f, "cell_limit_>0.0f", cell_limit, ">", 0.0f) &&
         CheckLstmActivations(spec, "spec.", check);
}

int LstmLayerData::OutputCount(int num_units, const lstm::LSTMLayerSpec& spec) {
  // The presence of the field decides, not its value: 5 cells with 3 recurrent units give 3
  // outputs, and without the field they give 5.
  return spec.has_num_recurrent_units() ? spec.num_recurrent_units() : num_units;
}

// Static, with sizes as parameters, so that the reporting pass can check a layer's matrices before
// any layer object exists.
bool LstmLayerData::LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                                 const std::string& input_name, int input_count, int cells,
                                 int output_count, ModelCheck* check, LstmLayerData* target) {
  using L = LstmLayerData;
  const char* k4n = "4 * n_cells_==matrix.column_vector(0).value_size()";
  const char* kN = "n_cells_==matrix.column_vector(0).value_size()";
  // Sizes for 6 inputs, 5 cells and 3 outputs: the input matrix has 6 columns of 20, the recurrent
  // one 3 columns of 20, the projection 5 columns of 3, and each peephole row is one column of 5.
  // The projection is required when outputs and cells differ; otherwise it is optional, but still
  // loaded if the model has one.
  const std::vector<MatrixRow<L>> rows = {
      {name + "_" + input_name, input_count, 4 * cells, true, &L::SetInputMatrix,
       "GetInputCount()==matrix.column_vector_size()", k4n},
      {name + "_bias", 1, 4 * cells, true, &L::SetBiases, "1==matrix.column_vector_size()", k4n},
      {name + "_w_mh", output_count, 4 * cells, true, &L::SetRecurrentMatrix,
       "GetOutputCount()==matrix.column_vector_size()", k4n},
      {name + "_w_ph", cells, output_count, output_count != cells, &L::SetProjection,
       "n_cells_==matrix.column_vector_size()",
       "GetOutputCount()==matrix.column_vector(0).value_size()"},
      {name + "_w_lc", 1, cells, true, &L::SetIcMatrix, "1==matrix.column_vector_size()", kN},
      {name + "_w_fc", 1, cells, true, &L::SetFcMatrix, "1==matrix.column_vector_size()", kN},
      {name + "_w_oc", 1, cells, true, &L::SetOcMatrix, "1==matrix.column_vector_size()", kN},
  };
  return LoadTable(matrices, rows, check, target);
}

bool LstmLayerData::Load(const MatrixIndex& matrices, const std::string& name,
                         const std::string& input_name, ModelCheck* check) {
  return LoadMatrices(matrices, name, input_name, GetInputCount(), n_cells_, GetOutputCount(),
                      check, this);
}

void LstmLayerData::SetProjection(const lstm::WeightMatrix& matrix) {
  SetOutputMatrix(matrix);
  // Set on loading the matrix, so the flag also becomes true for an optional projection whose
  // output count equals the cell count.
  has_projection_ = true;
}

// Convolution.

ConvolutionLayerData::ConvolutionLayerData(int input_count, const lstm::ConvolutionLayerSpec& spec)
    : LayerData(input_count,
                [&] {
                  // The spec is checked inside the base-class initialiser because OutputCount and
                  // the members after it read element 0 of the dimension lists and divide by the
                  // pooling width.
                  ModelCheck fatal(ModelCheck::kFatal);
                  CheckSpec(input_count, spec, &fatal);
                  return OutputCount(spec);
                }()),
      filter_dimension_(spec.filter_dimension(0)),
      num_filters_(spec.num_filters()),
      pooling_dimension_(spec.pooling_dimension(0)),
      convolution_count_(NumConvolutions(spec)) {}

bool ConvolutionLayerData::CheckSpec(int input_count, const lstm::ConvolutionLayerSpec& spec,
                                     ModelCheck* check) {
  // The list sizes come first, since the checks that follow read element 0 of each list.
  if (!check->Compare(1 == spec.input_dimension_size(), "1==spec.input_dimension_size()", 1,
                      "==", spec.input_dimension_size()) ||
      !check->Compare(1 == spec.filter_dimension_size(), "1==spec.filter_dimension_size()", 1,
                      "==", spec.filter_dimension_size()) ||
      !check->Compare(1 == spec.pooling_dimension_size(), "1==spec.pooling_dimension_size()", 1,
                      "==", spec.pooling_dimension_size())) {
    return false;
  }
  // Widths that leave no filter position, or a pooling of nothing, would
  // size the layer's buffers negative or divide by zero.
  const int filter = spec.filter_dimension(0);
  const int pooling = spec.pooling_dimension(0);
  if (!check->Compare(0 < filter, "0<spec.filter_dimension(0)", 0, "<", filter) ||
      !check->Compare(filter <= spec.input_dimension(0),
                      "spec.filter_dimension(0)<=spec.input_dimension(0)", filter,
                      "<=", spec.input_dimension(0)) ||
      !check->Compare(0 < pooling, "0<spec.pooling_dimension(0)", 0, "<", pooling) ||
      !check->Compare(0 < spec.num_filters(), "0<spec.num_filters()", 0, "<", spec.num_filters())) {
    return false;
  }
  // The checks above ensure at least one position and a positive pooling width, so the remainder
  // is defined. Pooling must divide the positions evenly: 8 positions with pooling 4 pass, with
  // pooling 3 they fail.
  const int positions = NumConvolutions(spec);
  if (!check->Compare(0 == positions % pooling,
                      "0==GetConvolutionCount() % spec.pooling_dimension(0)", 0,
                      "==", positions % pooling) ||
      !check->Compare(input_count == spec.input_dimension(0),
                      "GetInputCount()==spec.input_dimension(0)", input_count,
                      "==", spec.input_dimension(0))) {
    return false;
  }
  // The patch and result matrices hold W and F values per position.
  const int64_t patches = int64_t{filter} * positions;
  const int64_t results = int64_t{spec.num_filters()} * positions;
  return check->Compare(patches <= kMaxUnits, "filter_dimension_ * GetConvolutionCount()<=16777216",
                        patches, "<=", kMaxUnits) &&
         check->Compare(results <= kMaxUnits, "num_filters_ * GetConvolutionCount()<=16777216",
                        results, "<=", kMaxUnits);
}

int ConvolutionLayerData::OutputCount(const lstm::ConvolutionLayerSpec& spec) {
  // With 2 filters, 8 positions and pooling 4 this is 2 * 8 / 4 = 4. The division is exact because
  // CheckSpec demands that pooling divides the positions.
  return spec.num_filters() * NumConvolutions(spec) / spec.pooling_dimension(0);
}

bool ConvolutionLayerData::LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                                        const std::string& input_name, int filter_dimension,
                                        int num_filters, ModelCheck* check,
                                        ConvolutionLayerData* target) {
  using C = ConvolutionLayerData;
  // Filters are stored with one column per filter tap and one row per filter, so 2 filters of
  // width 3 are 3 columns of 2. The input row has no setter: a matrix under that name draws a
  // warning and is not used.
  const std::vector<MatrixRow<C>> rows = {
      {name + "_" + input_name, 0, 0, false, nullptr, "", ""},
      {name + "_filters", filter_dimension, num_filters, true, &C::SetConvolutionFilters,
       "filter_dimension_==matrix.column_vector_size()",
       "num_filters_==matrix.column_vector(0).value_size()"},
      {name + "_bias", 1, num_filters, true, &C::SetBiasVector, "1==matrix.column_vector_size()",
       "num_filters_==matrix.column_vector(0).value_size()"},
  };
  return LoadTable(matrices, rows, check, target);
}

bool ConvolutionLayerData::Load(const MatrixIndex& matrices, const std::string& name,
                                const std::string& input_name, ModelCheck* check) {
  return LoadMatrices(matrices, name, input_name, filter_dimension_, num_filters_, check, this);
}

void ConvolutionLayerData::SetBiasVector(const lstm::WeightMatrix& biases) {
  SetBiases(biases);
  // Records that biases were loaded, which the plain setter call alone would not show.
  has_biases_ = true;
}

// Dense and recurrent.

bool DnnLayerData::LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                                const std::string& input_name, int input_count, int output_count,
                                ModelCheck* check, DnnLayerData* target) {
  using D = DnnLayerData;
  // Weights hold one column per input and one row per output, so 3 inputs and 10 outputs need 3
  // columns of 10. The bias is required here too.
  const std::vector<MatrixRow<D>> rows = {
      {name + "_" + input_name, input_count, output_count, true, &D::SetWeights,
       "GetInputCount()==matrix.column_vector_size()",
       "GetOutputCount()==matrix.column_vector(0).value_size()"},
      {name + "_bias", 1, output_count, true, &D::SetBiases, "1==matrix.column_vector_size()",
       "GetOutputCount()==matrix.column_vector(0).value_size()"},
  };
  return LoadTable(matrices, rows, check, target);
}

bool DnnLayerData::Load(const MatrixIndex& matrices, const std::string& name,
                        const std::string& input_name, ModelCheck* check) {
  return LoadMatrices(matrices, name, input_name, GetInputCount(), GetOutputCount(), check, this);
}

bool RecurrentLayerData::LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                                      const std::string& input_name, int input_count,
                                      int output_count, ModelCheck* check,
                                      RecurrentLayerData* target) {
  using R = RecurrentLayerData;
  const char* kRows = "GetOutputCount()==matrix.column_vector(0).value_size()";
  // Same as the dense table plus a square matrix from the outputs back to themselves, named with
  // "_w_hh".
  const std::vector<MatrixRow<R>> rows = {
      {name + "_" + input_name, input_count, output_count, true, &R::SetWeights,
       "GetInputCount()==matrix.column_vector_size()", kRows},
      {name + "_bias", 1, output_count, true, &R::SetBiases, "1==matrix.column_vector_size()",
       kRows},
      {name + "_w_hh", output_count, output_count, true, &R::SetRecurrentWeights,
       "GetOutputCount()==matrix.column_vector_size()", kRows},
  };
  return LoadTable(matrices, rows, check, target);
}

bool RecurrentLayerData::Load(const MatrixIndex& matrices, const std::string& name,
                              const std::string& input_name, ModelCheck* check) {
  return LoadMatrices(matrices, name, input_name, GetInputCount(), GetOutputCount(), check, this);
}

// The walk.

void LstmNetworkData::Init(const lstm::SerializedModel& model) {
  ModelCheck fatal(ModelCheck::kFatal);
  Walk(model, /*build=*/true, &fatal);
}

bool LstmNetworkData::InitChecked(const lstm::SerializedModel& model) {
  ModelCheck report(ModelCheck::kReport);
  // The first pass creates no layers, so a refused model leaves the layer chain as it was and the
  // caller gets false instead of a crash.
  if (!Walk(model, /*build=*/false, &report)) return false;
  // The second pass repeats the checks in fatal mode while building; the model must not change
  // between the two.
  Init(model);
  return true;
}

// Both passes run through this one function so that they visit the same layers in the same order.
// With `build` false it calls only static checks; with `build` true it creates each layer and
// loads it at once. It returns false at the first failed check.
bool LstmNetworkData::Walk(const lstm::SerializedModel& model, bool build, ModelCheck* check) {
  const lstm::ArchitectureSpec& architecture = model.neural_network();
  if (!check->That(architecture.has_bias(), "model.neural_network().has_bias()")) return false;

  std::map<std::string, const lstm::LayerSpec*> layers;
  std::string input;
  std::string output;
  int input_count = 0;
  int output_count = 0;
  lstm::ActivationType output_activation = lstm::ACTIVATION_LOGISTIC;
  for (const lstm::LayerSpec& layer : architecture.layer()) {
    // The map points into the model. If two layers share a name, the later one replaces the
    // earlier.
    layers[layer.name()] = &layer;
    if (layer.HasExtension(lstm::InputLayerSpec::ext)) {
      if (!check->That(input.empty(), "input.empty()Multiple input layers are unsupported.")) {
        return false;
      }
      input = layer.name();
      input_count = layer.num_units();
    } else if (layer.HasExtension(lstm::OutputLayerSpec::ext)) {
      if (!check->That(output.empty(), "output.empty()Multiple output layers are unsupported.")) {
        return false;
      }
      output = layer.name();
      output_count = layer.num_units();
      output_activation = layer.activation();
    }
  }
  if (!CheckUnits(input_count, input, "num_units", check) ||
      !CheckUnits(output_count, output, "num_units", check)) {
    return false;
  }
  // Stored before any layer is added, because FinishInit sizes the input buffer from these counts.
  input_count_ = input_count;
  output_count_ = output_count;

  std::map<std::string, std::string> next_of;
  for (const lstm::ConnectionSpec& connection : architecture.connection()) {
    // One successor is kept per source, so a second connection from the same layer replaces the
    // first. The walk therefore follows a single chain without branches.
    next_of[connection.from()] = connection.to();
  }

  const MatrixIndex matrices(model);
  const lstm::LayerSpec empty_layer;
  // The input counts as visited from the start, so a connection leading back to it is caught as
  // well.
  std::set<std::string> visited = {input};
  std::string current = input;
  int width = input_count;
  for (;;) {
    const auto found_next = next_of.find(current);
    const std::string next = found_next == next_of.end() ? std::string() : found_next->second;
    if (next == output) break;
    // Without this a cycle among the connections would keep the loop running for ever. The set
    // holds plain layer names, without the ".recurrent" suffix.
    if (!visited.insert(next).second) {
      return check->That(false, "the chain visits layer " + next + " twice");
    }
    const auto found = layers.find(next);
    // A connection can lead to a name that no layer has. The empty spec gives the code below
    // something to read, and having no extension it is handled as a dense layer.
    const lstm::LayerSpec& layer_spec = found == layers.end() ? empty_layer : *found->second;
    const int units = layer_spec.num_units();
    if (!CheckUnits(units, next, "num_units", check)) return false;
    std::string suffix;
    int next_width = 0;
    if (layer_spec.HasExtension(lstm::LSTMLayerSpec::ext)) {
      const lstm::LSTMLayerSpec& lstm_spec = layer_spec.GetExtension(lstm::LSTMLayerSpec::ext);
      // Checked in both passes before the kinds of work split, so an unsupported activation is
      // found before a layer is created.
      if (!CheckLstmActivations(lstm_spec, "lstm_spec.", check)) return false;
      if (build) {
        LayerData* layer = AddLstmLayer(width, units, lstm_spec);
        // `current` is passed as the input name, including any suffix, because the input matrix is
        // named after both ends of the connection.
        if (!layer->Load(matrices, next, current, check)) return false;
        next_width = layer->GetOutputCount();
      } else {
        next_width = LstmLayerData::OutputCount(units, lstm_spec);
        // The output width can come from the recurrent unit count, which the check on num_units
        // does not cover, so it is bounded before table sizes are derived from it.
        if (!CheckUnits(next_width, next, "num_recurrent_units", check) ||
            !LstmLayerData::CheckSpec(lstm_spec, check) ||
            !LstmLayerData::LoadMatrices(matrices, next, current, width, units, next_width, check,
                                         nullptr)) {
          return false;
        }
      }
      // The next connection and the next layer's input matrix must then name this layer as, for
      // example, "h.recurrent".
      if (lstm_spec.has_num_recurrent_units()) suffix = ".recurrent";
    } else if (layer_spec.HasExtension(lstm::ConvolutionLayerSpec::ext)) {
      const lstm::ConvolutionLayerSpec& conv_spec =
          layer_spec.GetExtension(lstm::ConvolutionLayerSpec::ext);
      if (!check->That(layer_spec.activation() == lstm::ACTIVATION_RECTIFIED_LINEAR,
                       "layer_spec.activation() == lstm::ACTIVATION_RECTIFIED_LINEAR")) {
        return false;
      }
      if (build) {
        LayerData* layer = AddConvolutionLayer(width, conv_spec);
        if (!layer->Load(matrices, next, current, check)) return false;
        next_width = layer->GetOutputCount();
      } else {
        // Must precede OutputCount, which reads element 0 of the dimensions and divides by the
        // pooling width.
        if (!ConvolutionLayerData::CheckSpec(width, conv_spec, check)) return false;
        next_width = ConvolutionLayerData::OutputCount(conv_spec);
        if (!ConvolutionLayerData::LoadMatrices(matrices, next, current,
                                                conv_spec.filter_dimension(0),
                                                conv_spec.num_filters(), check, nullptr)) {
          return false;
        }
      }
    } else {
      const lstm::ActivationType activation = layer_spec.activation();
      // A hidden dense layer may be linear, rectified or softmax; other activations are refused
      // before a layer is added.
      if (!check->That(activation == lstm::ACTIVATION_LINEAR ||
                           activation == lstm::ACTIVATION_RECTIFIED_LINEAR ||
                           activation == lstm::ACTIVATION_SOFTMAX,
                       "layer_spec.activation() == lstm::ACTIVATION_LINEAR || "
                       "layer_spec.activation() == lstm::ACTIVATION_RECTIFIED_LINEAR || "
                       "layer_spec.activation() == lstm::ACTIVATION_SOFTMAX")) {
        return false;
      }
      if (build) {
        LayerData* layer = AddDnnLayer(width, units, activation);
        if (!layer->Load(matrices, next, current, check)) return false;
      } else if (!DnnLayerData::LoadMatrices(matrices, next, current, width, units, check,
                                             nullptr)) {
        return false;
      }
      next_width = units;
    }
    if (build) LOG(INFO) << "Created layer " << next << ".";
    // The width just produced becomes the input width that the next layer's matrices are checked
    // against.
    width = next_width;
    current = next + suffix;
  }

  const auto found_output = layers.find(output);
  // The loop also ends when the model has no output layer and the chain runs out, so the output is
  // looked up again and must really carry the output extension.
  const bool has_output = found_output != layers.end() &&
                          found_output->second->HasExtension(lstm::OutputLayerSpec::ext);
  if (!check->That(has_output, "layers[output].HasExtension(lstm::OutputLayerSpec::ext)")) {
    return false;
  }
  // The output layer is dense unless its output spec carries a nested recurrent extension.
  const bool recurrent = found_output->second->GetExtension(lstm::OutputLayerSpec::ext)
                             .HasExtension(lstm::RecurrentOutputLayerSpec::ext);
  if (recurrent) {
    // The recurrent layer computes only a linear output; refusing another
    // activation here keeps the network from failing in its first step.
    if (!check->Compare(output_activation == lstm::ACTIVATION_LINEAR,
                        "lstm::ACTIVATION_LINEAR==activation_", lstm::ACTIVATION_LINEAR,
                        "==", output_activation)) {
      return false;
    }
    if (build) {
      // `width` and `current` still describe the last hidden layer, or the input layer when the
      // chain has none in between.
      if (!AddRecurrentLayer(width, output_count, output_activation)
               ->Load(matrices, output, current, check)) {
        return false;
      }
    } else if (!RecurrentLayerData::LoadMatrices(matrices, output, current, width, output_count,
                                                 check, nullptr)) {
      return false;
    }
  } else if (build) {
    if (!AddDnnLayer(width, output_count, output_activation)
             ->Load(matrices, output, current, check)) {
      return false;
    }
  } else if (!DnnLayerData::LoadMatrices(matrices, output, current, width, output_count, check,
                                         nullptr)) {
    return false;
  }
  // Called last, once all layers are loaded and the counts are known; the reporting pass skips it,
  // so it allocates no input buffer.
  if (build) FinishInit();
  return true;
}

}  // namespace portable_lstm
