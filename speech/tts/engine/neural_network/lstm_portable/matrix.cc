#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"

#include <cmath>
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
  return dense_.sparseView(0.0f, 0.0f);
}

namespace matrix {
namespace {

// Frees the storage of *m unless it already holds `size` entries.
void ReleaseUnlessSized(Matrix* m, Eigen::Index size) {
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

namespace {

// The columns of a dense input as key columns and each other column's
// differences from its key (row, value minus the key's value).
struct KeyColumns {
  std::vector<Eigen::Index> keys;       // the key columns, in order
  std::vector<Eigen::Index> key_of;     // per column, its key's index in keys
  std::vector<Eigen::Index> offsets;    // per column, its differences' start
  std::vector<Eigen::Index> rows;
  std::vector<float> values;
};

// Finds the key columns of x; false when they would save too little (more
// than a quarter of the columns are keys, or there are fewer than 8
// columns), so the caller multiplies x as it is.
bool FindKeyColumns(const Matrix& x, KeyColumns* runs) {
  const Eigen::Index rows = x.rows();
  const Eigen::Index cols = x.cols();
  if (cols < 8 || rows < 16) return false;
  const Eigen::Index limit = rows / 16;
  const size_t max_keys = static_cast<size_t>(cols / 4);
  runs->keys.assign(1, 0);
  runs->key_of.assign(static_cast<size_t>(cols), 0);
  runs->offsets.assign(static_cast<size_t>(cols) + 1, 0);
  runs->rows.clear();
  runs->values.clear();
  Eigen::Index key = 0;
  for (Eigen::Index j = 1; j < cols; ++j) {
    const float* column = x.col(j).data();
    const float* key_column = x.col(key).data();
    const size_t start = runs->rows.size();
    for (Eigen::Index r = 0; r < rows; ++r) {
      // A NaN differs from everything, itself too; a column differing where its
      // key's value is not finite becomes a key.
      if (!(column[r] == key_column[r])) {
        // A key's value that is not finite would spoil its run's products.
        if (!std::isfinite(key_column[r])) {
          runs->rows.resize(start + static_cast<size_t>(limit) + 1, r);
          runs->values.resize(runs->rows.size(), 0.0f);
          break;
        }
        runs->rows.push_back(r);
        runs->values.push_back(column[r] - key_column[r]);
        if (static_cast<Eigen::Index>(runs->rows.size() - start) > limit) break;
      }
    }
    if (static_cast<Eigen::Index>(runs->rows.size() - start) > limit) {
      runs->rows.resize(start);
      runs->values.resize(start);
      key = j;
      runs->keys.push_back(j);
      if (runs->keys.size() > max_keys) return false;
    }
    runs->key_of[static_cast<size_t>(j)] = static_cast<Eigen::Index>(runs->keys.size() - 1);
    runs->offsets[static_cast<size_t>(j) + 1] = static_cast<Eigen::Index>(runs->rows.size());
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

}  // namespace

Matrix Multiply(const Matrix& w, const Oneof& x) {
  CHECK_EQ(w.cols(), x.rows()) << " (" << w.cols() << " vs " << x.rows()
                               << ")";
  if (x.is_dense()) {
    KeyColumns runs;
    if (!FindKeyColumns(x.dense(), &runs)) return w * x.dense();
    const Matrix key_products = w * KeyColumnsOf(x.dense(), runs);
    Matrix result(w.rows(), x.cols());
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
      result.col(j) = key_products.col(runs.key_of[static_cast<size_t>(j)]);
      for (Eigen::Index d = runs.offsets[static_cast<size_t>(j)];
           d < runs.offsets[static_cast<size_t>(j) + 1]; ++d) {
        result.col(j) += w.col(runs.rows[static_cast<size_t>(d)]) *
                         runs.values[static_cast<size_t>(d)];
      }
    }
    return result;
  }
  const SparseMatrix& s = x.sparse();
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
  if (!FindKeyColumns(x.dense(), &runs)) return e * x.dense().transpose();
  // Sum over j of e_j x_j^T = sum over keys of (their columns' e summed)
  // times the key, plus e_j times each difference of column j.
  Matrix summed = Matrix::Zero(e.rows(), static_cast<Eigen::Index>(runs.keys.size()));
  for (Eigen::Index j = 0; j < e.cols(); ++j) {
    summed.col(runs.key_of[static_cast<size_t>(j)]) += e.col(j);
  }
  Matrix result = summed * KeyColumnsOf(x.dense(), runs).transpose();
  for (Eigen::Index j = 0; j < e.cols(); ++j) {
    for (Eigen::Index d = runs.offsets[static_cast<size_t>(j)];
         d < runs.offsets[static_cast<size_t>(j) + 1]; ++d) {
      result.col(runs.rows[static_cast<size_t>(d)]) +=
          e.col(j) * runs.values[static_cast<size_t>(d)];
    }
  }
  return result;
}

}  // namespace matrix
}  // namespace lstm_portable
