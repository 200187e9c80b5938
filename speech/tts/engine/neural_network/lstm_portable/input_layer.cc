/*
 * Keeps the latest data in either a dense or a sparse matrix and empties the other, so that Output
 * can choose by the size of the dense one. Both setters finish with the same repeat step, which
 * reads the step flags as they are at that moment; flags changed afterwards have no effect until
 * data is set again.
 */
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"

#include "speech/portable/compat/logging.h"

namespace lstm_portable {

InputLayer::InputLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(InputLayerSpec::ext));
  input_spec_ = spec.GetExtension(InputLayerSpec::ext);
  // Frames of no value have no shape the layers after them could take.
  if (spec.num_units() == 0) Refuse("an input layer needs at least one unit");
}

Oneof InputLayer::Output(const std::string& endpoint) const {
  CHECK_EQ(endpoint, (Layer::kDefaultOutputEndpoint));
  // An empty dense value falls through to the sparse matrix, which SetOutput has emptied as well,
  // so the caller gets a 0 by 0 input.
  if (dense_input_.size() > 0) return Oneof(dense_input_);
  return Oneof(sparse_input_);
}

Matrix InputLayer::InputError(const std::string&) const {
  LOG(FATAL) << "Should not be called";
  return Matrix();
}

void InputLayer::SetOutput(const std::string& endpoint, const Matrix& value) {
  CHECK_EQ(endpoint, kDefaultOutputEndpoint);
  sparse_input_.resize(0, 0);
  matrix::Assign(&dense_input_, value);
  RepeatFlaggedSteps();
}

void InputLayer::SetSparseOutput(const std::string& endpoint,
                                 const SparseMatrix& value) {
  CHECK_EQ(endpoint, kDefaultOutputEndpoint);
  sparse_input_ = value;
  dense_input_.resize(0, 0);
  RepeatFlaggedSteps();
}

void InputLayer::RepeatFlaggedSteps() {
  if (!spec_.constant_activation() || step_flags == nullptr) return;
  const std::vector<bool>& flags = *step_flags;
  if (dense_input_.size() > 0) {
    for (Eigen::Index c = 1; c < dense_input_.cols(); ++c) {
      // Columns past the end of the flags count as unflagged. Going from left to right lets a run
      // repeat one value: with flags 0, 1, 1, columns 1 and 2 both end up equal to column 0.
      if (static_cast<size_t>(c) < flags.size() && flags[c]) {
        dense_input_.col(c) = dense_input_.col(c - 1);
      }
    }
    return;
  }
  // With fewer than two columns there is no earlier one to repeat; column 0 keeps its data even
  // when flagged.
  if (sparse_input_.cols() < 2) return;
  // Rebuilt column by column: a flagged column takes the entries of the
  // (already rebuilt) previous one.
  std::vector<Eigen::Triplet<float>> entries;
  std::vector<std::vector<std::pair<int, float>>> columns(sparse_input_.cols());
  for (int c = 0; c < sparse_input_.outerSize(); ++c) {
    if (c > 0 && static_cast<size_t>(c) < flags.size() && flags[c]) {
      columns[c] = columns[c - 1];
      continue;
    }
    for (SparseMatrix::InnerIterator it(sparse_input_, c); it; ++it) {
      columns[c].emplace_back(static_cast<int>(it.row()), it.value());
    }
  }
  for (size_t c = 0; c < columns.size(); ++c) {
    for (const auto& entry : columns[c]) {
      entries.emplace_back(entry.first, static_cast<int>(c), entry.second);
    }
  }
  SparseMatrix repeated(sparse_input_.rows(), sparse_input_.cols());
  repeated.setFromTriplets(entries.begin(), entries.end());
  sparse_input_.swap(repeated);
}

}  // namespace lstm_portable
