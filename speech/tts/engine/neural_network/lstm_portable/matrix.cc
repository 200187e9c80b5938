#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"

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

Matrix Multiply(const Matrix& w, const Oneof& x) {
  CHECK_EQ(w.cols(), x.rows()) << " (" << w.cols() << " vs " << x.rows()
                               << ")";
  if (x.is_dense()) return w * x.dense();
  const SparseMatrix& s = x.sparse();
  Matrix result = Matrix::Zero(w.rows(), s.cols());
  for (int j = 0; j < s.outerSize(); ++j) {
    for (SparseMatrix::InnerIterator it(s, j); it; ++it) {
      result.col(j) += w.col(it.row()) * it.value();
    }
  }
  return result;
}

}  // namespace matrix
}  // namespace lstm_portable
