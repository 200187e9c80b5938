/*
 * Converts layer values between dense and sparse form and computes the two products of a
 * connection, w * x and e * x^T. A dense input that is large enough is first scanned into runs of
 * similar columns, each led by a key column; both products then multiply the keys alone and patch
 * in the entries that differ. A sparse input skips the scan. A KeyColumns holds indices and no
 * values, so it must be read together with the very matrix it was made from.
 */
#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "speech/portable/compat/logging.h"

namespace lstm_portable {

int Oneof::rows() const {
  return static_cast<int>(is_dense() ? dense_.rows() : sparse_.rows());
}

int Oneof::cols() const {
  return static_cast<int>(is_dense() ? dense_.cols() : sparse_.cols());
}

Matrix Oneof::ToDense() const {
  if (is_dense()) return dense_;
  return Matrix(sparse_);
}

SparseMatrix Oneof::ToSparse() const {
  if (!is_dense()) return sparse_;
  // Reference and epsilon of zero put the pruning threshold at zero: a tiny value such as 1e-30
  // stays stored, and only exact zeros go.
  return dense_.sparseView(0.0f, 0.0f);
}

namespace matrix {
namespace {

// Frees the storage of *m unless it already holds `size` entries.
void ReleaseUnlessSized(Matrix* m, Eigen::Index size) {
  // The swapped-out storage dies with the temporary at the end of this statement, before the
  // caller allocates. Only the entry count matters: a 2x6 matrix keeps its 12 entries when it
  // becomes 3x4.
  if (m->size() != size) Matrix().swap(*m);
}

}  // namespace

void Fill(Matrix* m, Eigen::Index rows, Eigen::Index cols, float value) {
  ReleaseUnlessSized(m, rows * cols);
  m->setConstant(rows, cols, value);
}

void Assign(Matrix* m, const Matrix& value) {
  if (m == &value) return;
  ReleaseUnlessSized(m, value.size());
  *m = value;
}

bool FindKeyColumns(const Matrix& x, size_t max_keys, KeyColumns* runs) {
  const Eigen::Index rows = x.rows();
  const Eigen::Index cols = x.cols();
  // Rounds down: 40 rows allow 2 changed rows, and fewer than 16 allow none.
  const size_t limit = static_cast<size_t>(rows / 16);
  runs->keys.clear();
  runs->key_of.assign(static_cast<size_t>(cols), 0);
  runs->offsets.assign(static_cast<size_t>(cols) + 1, 0);
  runs->changed_rows.clear();
  for (Eigen::Index j = 0; j < cols; ++j) {
    const size_t start = runs->changed_rows.size();
    bool key = runs->keys.empty();
    if (!key) {
      const float* column = x.col(j).data();
      const float* last = x.col(runs->keys.back()).data();
      for (Eigen::Index r = 0; r < rows; ++r) {
        // Comparing bits lets equal NaNs match, where == would not, and counts 0.0 against -0.0 as
        // a change.
        if (std::memcmp(&column[r], &last[r], sizeof(float)) == 0) continue;
        // A key's value that is not finite would spoil its run's products.
        if (runs->changed_rows.size() - start == limit || !std::isfinite(last[r])) {
          key = true;
          break;
        }
        runs->changed_rows.push_back(static_cast<int32_t>(r));
      }
    }
    if (key) {
      // Takes back the rows noted before this column turned out to be a key, so a key's own range
      // of changed rows is empty.
      runs->changed_rows.resize(start);
      runs->keys.push_back(static_cast<int32_t>(j));
      if (runs->keys.size() > max_keys) return false;
    }
    // Never -1, because column 0 finds no earlier key and becomes one.
    runs->key_of[static_cast<size_t>(j)] = static_cast<int32_t>(runs->keys.size() - 1);
    runs->offsets[static_cast<size_t>(j) + 1] = static_cast<int64_t>(runs->changed_rows.size());
  }
  return true;
}

Matrix KeyColumnsOf(const Matrix& x, const KeyColumns& runs) {
  Matrix keys(x.rows(), static_cast<Eigen::Index>(runs.keys.size()));
  for (size_t k = 0; k < runs.keys.size(); ++k) {
    keys.col(static_cast<Eigen::Index>(k)) = x.col(runs.keys[k]);
  }
  return keys;
}

namespace {

// The key columns of an input worth multiplying through them (see
// Multiply); false for one to multiply as it is.
bool KeyColumnsWorthTaking(const Matrix& x, KeyColumns* runs) {
  if (x.cols() < 8 || x.rows() < 16) return false;
  return FindKeyColumns(x, static_cast<size_t>(x.cols() / 4), runs);
}

// Calls change(j, row, x(row, j) minus its key's value) for every changed
// row of every column j, in order.
template <typename Change>
void ForEachChange(const Matrix& x, const KeyColumns& runs, const Change& change) {
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    // Two lookups: key_of gives a position in keys, and keys gives the column of x.
    const Eigen::Index key = runs.keys[static_cast<size_t>(runs.key_of[static_cast<size_t>(j)])];
    for (int64_t d = runs.offsets[static_cast<size_t>(j)];
         d < runs.offsets[static_cast<size_t>(j) + 1]; ++d) {
      const Eigen::Index r = runs.changed_rows[static_cast<size_t>(d)];
      change(j, r, x(r, j) - x(r, key));
    }
  }
}

}  // namespace

Matrix Multiply(const Matrix& w, const Oneof& x) {
  CHECK_EQ(w.cols(), x.rows()) << " (" << w.cols() << " vs " << x.rows()
                               << ")";
  if (x.is_dense()) {
    KeyColumns runs;
    if (!KeyColumnsWorthTaking(x.dense(), &runs)) return w * x.dense();
    const Matrix key_products = w * KeyColumnsOf(x.dense(), runs);
    Matrix result(w.rows(), x.cols());
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
      // Each column starts as its key's product; the changes are added afterwards.
      result.col(j) = key_products.col(runs.key_of[static_cast<size_t>(j)]);
    }
    ForEachChange(x.dense(), runs, [&](Eigen::Index j, Eigen::Index r, float change) {
      // Raising row r of a column by d raises its product by d times column r of w. With 3 in the
      // key and 5 here, twice that weight column is added.
      result.col(j) += w.col(r) * change;
    });
    return result;
  }
  const SparseMatrix& s = x.sparse();
  // Must start at zero, since a column without stored entries is never written below.
  Matrix result = Matrix::Zero(w.rows(), s.cols());
  for (int j = 0; j < s.outerSize(); ++j) {
    for (SparseMatrix::InnerIterator it(s, j); it; ++it) {
      result.col(j) += w.col(it.row()) * it.value();
    }
  }
  return result;
}

Matrix MultiplyTransposed(const Matrix& e, const Oneof& x) {
  CHECK_EQ(e.cols(), x.cols()) << " (" << e.cols() << " vs " << x.cols()
                               << ")";
  if (!x.is_dense()) return e * x.sparse().transpose();
  KeyColumns runs;
  if (!KeyColumnsWorthTaking(x.dense(), &runs)) return e * x.dense().transpose();
  // Sum over j of e_j x_j^T = sum over keys of (their columns' e summed)
  // times the key, plus e_j times each change of column j.
  Matrix summed = Matrix::Zero(e.rows(), static_cast<Eigen::Index>(runs.keys.size()));
  for (Eigen::Index j = 0; j < e.cols(); ++j) {
    // Columns sharing a key share one product: if columns 0 to 2 have key 0, (e0 + e1 + e2) * x0^T
    // replaces three products.
    summed.col(runs.key_of[static_cast<size_t>(j)]) += e.col(j);
  }
  Matrix result = summed * KeyColumnsOf(x.dense(), runs).transpose();
  ForEachChange(x.dense(), runs, [&](Eigen::Index j, Eigen::Index r, float change) {
    // The transpose turns row r of x into column r of the result, so here the change selects the
    // column written and j the column read, the reverse of Multiply.
    result.col(r) += e.col(j) * change;
  });
  return result;
}

}  // namespace matrix
}  // namespace lstm_portable
