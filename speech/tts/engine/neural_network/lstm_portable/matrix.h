// Matrix types of the layer-graph network and the value a layer offers at an
// output endpoint.
//
// Every activation, error, target and input matrix has one row per unit and
// one column per (time step, batch entry): batch entry j of step t is column
// j + t * batch size. Matrices are column-major single precision.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MATRIX_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MATRIX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

namespace lstm_portable {

using Matrix = Eigen::MatrixXf;
using SparseMatrix = Eigen::SparseMatrix<float, Eigen::ColMajor, int>;

// A layer's output: a dense or a sparse matrix (tag 1 dense, tag 2 sparse).
// The two cases are the only ones; every reader handles both.
class Oneof {
 public:
  enum Tag { kDense = 1, kSparse = 2 };

  explicit Oneof(Matrix dense) : tag_(kDense), dense_(std::move(dense)) {}
  explicit Oneof(SparseMatrix sparse)
      : tag_(kSparse), sparse_(std::move(sparse)) {}

  Tag tag() const { return tag_; }
  bool is_dense() const { return tag_ == kDense; }
  // The held value; the other accessor returns an empty matrix.
  const Matrix& dense() const { return dense_; }
  const SparseMatrix& sparse() const { return sparse_; }

  int rows() const;
  int cols() const;
  // The value as a dense matrix (zero where a sparse value stores nothing).
  Matrix ToDense() const;
  // The value as a sparse matrix (a dense value's zeros are not stored).
  SparseMatrix ToSparse() const;

 private:
  Tag tag_;
  Matrix dense_;
  SparseMatrix sparse_;
};

namespace matrix {

// The key columns of a dense matrix: column 0 is a key, and a column
// becomes the next key when it differs, bit for bit, from the last key in
// more than a sixteenth of its rows, or in a row where the key's value is
// not finite. Every other column equals its key but in its changed rows.
// Frame inputs hold a phone's features through all its frames, only a few
// position values changing, so their keys are few.
struct KeyColumns {
  std::vector<int32_t> keys;          // the key columns, in order
  std::vector<int32_t> key_of;        // per column, its key's index in keys
  std::vector<int64_t> offsets;       // per column, where its changed rows
                                      // start (one entry more)
  std::vector<int32_t> changed_rows;  // the changed rows, column by column
};

// Finds the key columns of x; false as soon as there are more than
// `max_keys` (then *runs is not usable).
bool FindKeyColumns(const Matrix& x, size_t max_keys, KeyColumns* runs);

// The key columns of x side by side, in order.
Matrix KeyColumnsOf(const Matrix& x, const KeyColumns& runs);

// w * x. For a sparse x only its stored entries are visited. The shapes must
// agree (a fatal check: a layer graph with mismatched weights is a broken
// invariant of its builder).
//
// A dense x of at least 8 columns and 16 rows whose keys are at most a
// quarter of its columns is multiplied through them: the keys go through
// one matrix product, and every other column is its key's product plus the
// weight columns of its changed rows times the changes. Other inputs go
// through one product as they are. The result equals the plain product but
// for rounding.
Matrix Multiply(const Matrix& w, const Oneof& x);

// e * x^T (the weight gradient of a connection whose input is x), through
// the key columns of a dense x as Multiply does.
Matrix MultiplyTransposed(const Matrix& e, const Oneof& x);

// Gives *m the shape rows x cols with every entry `value`. Storage of another
// size is released before the new one is allocated: when that allocation
// fails (std::bad_alloc, a request too long for the memory), *m is left
// empty, never holding the freed storage that a later resize or its
// destructor would free again.
void Fill(Matrix* m, Eigen::Index rows, Eigen::Index cols, float value);

// *m = value, with the guarantee of Fill.
void Assign(Matrix* m, const Matrix& value);

}  // namespace matrix
}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MATRIX_H_
