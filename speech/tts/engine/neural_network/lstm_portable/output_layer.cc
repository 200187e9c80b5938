/*
 * Turns a layer's output and a stored target into an error for training, and into label error
 * counts and hits for evaluation. The setters keep one kind of target at a time, so the methods
 * pick their source by testing which matrix has cells. BackwardPass needs a finished output in y_
 * and leaves the error in dy_; with weighted labels it also rescales columns of y_, so it should
 * run once per output. The local helpers reduce columns to labels in two ways: in one, unstored
 * sparse cells compete as zeros, in the other only stored cells count.
 */
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace {

// Tests the dimensions, not the contents: a 3x2 matrix of zeros, or a sized sparse matrix storing
// nothing, still counts as set.
bool IsEmpty(const Matrix& m) { return m.rows() * m.cols() < 1; }
bool IsEmpty(const SparseMatrix& m) { return m.rows() * m.cols() < 1; }

// The row of the largest value of column c (the first on ties), with the
// value; a sparse column reads as dense with zeros where nothing is stored.
// -1 for a column without rows.
int ColumnArgmax(const Oneof& m, int c, float* largest) {
  int best = -1;
  float best_value = 0.0f;
  auto consider = [&](int row, float value) {
    // The first candidate is taken whatever its sign, so a column of -3, -1, -2 yields row 1 and
    // not -1. Ties go to the lower row explicitly because the unstored zero is offered last, after
    // stored rows that may lie below it.
    if (best < 0 || value > best_value ||
        (value == best_value && row < best)) {
      best = row;
      best_value = value;
    }
  };
  if (m.is_dense()) {
    for (int r = 0; r < m.rows(); ++r) consider(r, m.dense()(r, c));
  } else {
    // One unstored row is enough to stand for all the implicit zeros, and the first wins ties.
    // With rows 0, 1 and 3 stored, the step to row 3 finds 2 expected, so row 2 is the candidate.
    int expected = 0;
    int first_unstored = -1;
    for (SparseMatrix::InnerIterator it(m.sparse(), c); it; ++it) {
      if (first_unstored < 0 && it.row() != expected) first_unstored = expected;
      expected = static_cast<int>(it.row()) + 1;
      consider(static_cast<int>(it.row()), it.value());
    }
    // No gap between stored rows, so the first zero follows the last of them; a column storing
    // nothing gives row 0.
    if (first_unstored < 0 && expected < m.rows()) first_unstored = expected;
    if (first_unstored >= 0) consider(first_unstored, 0.0f);
  }
  *largest = best_value;
  return best;
}

// Per column the row of its largest value, leaving out columns whose largest
// value is exactly 0, with runs of equal labels merged.
std::vector<int> LabelSequence(const Oneof& m) {
  std::vector<int> labels;
  for (int c = 0; c < m.cols(); ++c) {
    float largest;
    const int label = ColumnArgmax(m, c, &largest);
    // A skipped column leaves labels.back() alone, so equal labels on both sides of it still
    // merge: 1, zero column, 1 gives just {1}.
    if (label < 0 || largest == 0.0f) continue;
    if (labels.empty() || labels.back() != label) labels.push_back(label);
  }
  return labels;
}

// Levenshtein distance with unit costs over two rows.
template <typename T>
int Levenshtein(const std::vector<T>& reference,
                const std::vector<T>& hypothesis) {
  const size_t n = hypothesis.size() + 1;
  std::vector<int> previous(n), current(n);
  // Against an empty reference, j hypothesis labels cost j edits. This row is also the final
  // answer when the reference is empty.
  for (size_t j = 0; j < n; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= reference.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j < n; ++j) {
      const int substitution =
          previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
      // The cheapest of matching or substituting, dropping a reference label, and inserting a
      // hypothesis label. {0, 1, 2} against {0, 2} ends at 1.
      current[j] =
          std::min(substitution, std::min(previous[j], current[j - 1]) + 1);
    }
    // The finished row becomes `previous`, which is why the result is read from there after the
    // loop.
    previous.swap(current);
  }
  return previous[n - 1];
}

// The row of the largest stored value of column c (the first on ties); -1
// when the column stores nothing.
int StoredArgmax(const SparseMatrix& m, int c) {
  // Unlike ColumnArgmax, unstored zeros do not compete: a column storing only -1 at row 2 gives 2.
  int best = -1;
  float best_value = 0.0f;
  for (SparseMatrix::InnerIterator it(m, c); it; ++it) {
    if (best < 0 || it.value() > best_value) {
      best = static_cast<int>(it.row());
      best_value = it.value();
    }
  }
  return best;
}

}  // namespace

OutputLayer::OutputLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(OutputLayerSpec::ext));
  output_spec_ = spec.GetExtension(OutputLayerSpec::ext);
  label_weights_.reserve(10);
  // Without a network there is no symbol table to search, so the weights stay empty and no label
  // is weighted.
  if (nn_ != nullptr && output_spec_.weighted_loss_size() > 0) {
    const fst::SymbolTable* symbols = nn_->output_symbol_table();
    for (const WeightedLoss& weighted : output_spec_.weighted_loss()) {
      for (const std::string& label : weighted.label()) {
        const int64_t id = symbols->Find(label);
        if (id == -1) {
          // The loop goes on after a refusal, so later labels are still checked. The range test
          // matters because BackwardPass uses these ids as row indices into the target.
          Refuse("Check failed: " + label);
        } else if (id < 0 || id >= spec_.num_units()) {
          Refuse("weighted label " + label + " has id " + std::to_string(id) +
                 ", not below num_units " + std::to_string(spec_.num_units()));
        } else if (!label_weights_.emplace(id, weighted.weight()).second) {
          Refuse(
              "Check failed: InsertIfNotPresent(collection, key, "
              "data)duplicate key: " +
              std::to_string(id));
        }
      }
    }
  }
  loss_multiplier_ = output_spec_.loss_multiplier();
}

OutputLayer::~OutputLayer() = default;

int OutputLayer::EditDistance(const std::vector<int>& reference,
                              const std::vector<int>& hypothesis) {
  return Levenshtein(reference, hypothesis);
}

int OutputLayer::EditDistance(const std::vector<std::string>& reference,
                              const std::vector<std::string>& hypothesis) {
  return Levenshtein(reference, hypothesis);
}

std::vector<std::pair<int, bool>> OutputLayer::SequenceHits(
    const std::vector<int>& reference, const std::vector<int>& hypothesis) {
  // Compares position by position without aligning: {1, 2, 3} against {2, 3} gives three misses
  // although the edit distance is 1.
  std::vector<std::pair<int, bool>> hits;
  for (size_t i = 0; i < reference.size(); ++i) {
    hits.emplace_back(reference[i],
                      i < hypothesis.size() && hypothesis[i] == reference[i]);
  }
  return hits;
}

SparseMatrix OutputLayer::SparseTarget() const {
  // Zero reference and zero tolerance drop exact zeros only, so very small target values stay
  // stored.
  return IsEmpty(dense_target_)
             ? sparse_target_
             : SparseMatrix(dense_target_.sparseView(0.0f, 0.0f));
}

int OutputLayer::BlankRow(int without_network) const {
  if (nn_ == nullptr) return without_network;
  const int64_t id = nn_->output_symbol_table()->Find("<epsilon>");
  if (id == -1) {
    LOG(WARNING) << "You are using CTC layer without <epsilon> in the output "
                    "symbol table. Will revert to the deprecated method of "
                    "using the the last index to be the CTC blank.";
    // With 5 units this is row 4.
    return spec_.num_units() - 1;
  }
  return static_cast<int>(id);
}

void OutputLayer::CheckTargetLabels(const std::vector<int>& labels) const {
  for (int label : labels) {
    CHECK(label < y_.rows()) << " target label " << label << " of a layer of "
                             << y_.rows() << " rows";
  }
}

void OutputLayer::ScaleOutputGradientsIntoError() {
  // Cells of dy_ without a stored gradient keep their old values, so the caller has to prepare
  // them. The multiplier is applied here, while BackwardPass copies the gradients unscaled.
  for (int c = 0; c < output_gradients_.outerSize(); ++c) {
    for (SparseMatrix::InnerIterator it(output_gradients_, c); it; ++it) {
      dy_(it.row(), c) = it.value() * output_spec_.loss_multiplier();
    }
  }
}

void OutputLayer::SetDenseTarget(const Matrix& target) {
  dense_target_ = target;
  sparse_target_.resize(0, 0);
  // BackwardPass looks at the gradients first, so leftovers from an earlier call would override
  // the new target.
  output_gradients_.resize(0, 0);
}

void OutputLayer::SetSparseTarget(const SparseMatrix& target) {
  sparse_target_ = target;
  dense_target_.resize(0, 0);
  output_gradients_.resize(0, 0);
}

void OutputLayer::SetOutputGradients(const SparseMatrix& gradients) {
  output_gradients_ = gradients;
  dense_target_.resize(0, 0);
  sparse_target_.resize(0, 0);
}

void OutputLayer::BackwardPass() {
  // Checked before the branch on supplied gradients, so those need a matching activation and loss
  // too.
  CHECK((spec_.activation() == ACTIVATION_SOFTMAX && output_spec_.loss_function() == LOSS_CROSS_ENTROPY) || (spec_.activation() == ACTIVATION_LINEAR && output_spec_.loss_function() == LOSS_SQUARED_ERROR) || (spec_.activation() == ACTIVATION_LOGISTIC && output_spec_.loss_function() == LOSS_CROSS_ENTROPY));  // NOLINT(whitespace/line_length)
  if (!IsEmpty(output_gradients_)) {
    dy_ = Matrix(output_gradients_);
    return;
  }
  // A dense copy, because the weighting below edits it and the stored target must keep its 1.0
  // entries.
  Matrix target =
      IsEmpty(dense_target_) ? Matrix(sparse_target_) : dense_target_;
  CHECK(target.rows() == y_.rows() && target.cols() == y_.cols())
      << " target " << target.rows() << "x" << target.cols() << " vs output "
      << y_.rows() << "x" << y_.cols();
  // Scaling both sides multiplies the error of a one-hot column by the weight. With y = 0.3,
  // weight 2 and multiplier 3, the target cell gets (0.6 - 2) * 3 = -4.2, twice the unweighted
  // -2.1. A target of 0.999 is left alone.
  for (const auto& entry : label_weights_) {
    const Eigen::Index id = entry.first;
    for (Eigen::Index c = 0; c < target.cols(); ++c) {
      if (target(id, c) == 1.0f) {
        target(id, c) = entry.second;
        y_.col(c) *= entry.second;
      }
    }
  }
  // For each pair admitted above, the derivative of the loss by the net input is y - T, so one
  // formula serves all three.
  dy_ = (y_ - target) * loss_multiplier_;
}

// Target columns 0, 1, 2 against output columns 0, 2, 2 compare {0, 1, 2} with {0, 2} and give (1,
// 3). Without a target the second number is 0, which matters to a caller that divides by it.
std::pair<int, int> OutputLayer::NumLabelErrors() {
  const std::vector<int> reference =
      IsEmpty(dense_target_) ? LabelSequence(Oneof(sparse_target_))
                             : LabelSequence(Oneof(dense_target_));
  const std::vector<int> hypothesis =
      LabelSequence(Output(kDefaultOutputEndpoint));
  return {EditDistance(reference, hypothesis),
          static_cast<int>(reference.size())};
}

std::pair<int, int> OutputLayer::NumGraphemeWordErrors() { return {0, 0}; }

float OutputLayer::CalculateMultiDistributionMetric() const { return 0.0f; }

float OutputLayer::CalculateLogLikelihood() { return 0.0f; }

std::vector<std::pair<int, bool>> OutputLayer::GetTargetsHits() {
  const SparseMatrix target = SparseTarget();
  const SparseMatrix output = Output(kDefaultOutputEndpoint).ToSparse();
  CHECK_EQ(output.rows(), target.rows()) << output.rows() << "==" << target.rows();
  CHECK_EQ(output.cols(), target.cols()) << output.cols() << "==" << target.cols();
  std::vector<std::pair<int, bool>> hits;
  for (int c = 0; c < target.outerSize(); ++c) {
    // Stored zeros do not make a column targeted; it needs at least one nonzero value.
    bool targeted = false;
    for (SparseMatrix::InnerIterator it(target, c); it; ++it) {
      if (it.value() != 0.0f) targeted = true;
    }
    if (!targeted) continue;
    const int label = StoredArgmax(target, c);
    int predicted = StoredArgmax(output, c);
    // An output column storing nothing counts as predicting row 1, so a target of 1 is then a hit
    // and any other label a miss.
    if (predicted < 0) predicted = 1;
    hits.emplace_back(label, predicted == label);
  }
  return hits;
}

// Works out one row of the product from the senders' current outputs, so they must be ready, but
// this layer needs no forward pass. The activation is not applied.
float OutputLayer::ComputeScore(int unit, ScoringScratchpad*) {
  float score = 0.0f;
  for (const Connection& connection : in_connections_) {
    const Matrix& w = weights(connection);
    CHECK(unit >= 0 && unit < w.rows());
    const Oneof x = std::get<0>(connection)->Output(std::get<1>(connection));
    CHECK_GT(x.cols(), 0);
    CHECK_EQ(x.rows(), w.cols());
    if (x.is_dense()) {
      score += w.row(unit).dot(x.dense().col(0));
    } else {
      for (SparseMatrix::InnerIterator it(x.sparse(), 0); it; ++it) {
        score += w(unit, it.row()) * it.value();
      }
    }
  }
  return score;
}

void OutputLayer::PopulateScoringScratchpad(ScoringScratchpad*) {}

void OutputLayer::DeactivateNonTargets() {
  if (!IsEmpty(dense_target_)) {
    for (Eigen::Index c = 0; c < dense_target_.cols() && c < y_.cols(); ++c) {
      // Columns past the shorter of target and output are left as they are.
      if ((dense_target_.col(c).array() == 0.0f).all()) y_.col(c).setZero();
    }
    return;
  }
  for (int c = 0; c < sparse_target_.outerSize() && c < y_.cols(); ++c) {
    SparseMatrix::InnerIterator it(sparse_target_, c);
    // Here storage decides: a column holding an explicit zero counts as targeted, unlike in the
    // dense branch. With no target set there are no columns to visit and the output is unchanged.
    if (!it) y_.col(c).setZero();
  }
}

}  // namespace lstm_portable
