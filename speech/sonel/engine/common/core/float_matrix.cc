/*
 * Keeps the elements in one new[] array owned by a single matrix: copies allocate their own, and
 * the destructor frees it through clear. Both allocating paths are in resize, and assignment calls
 * clear first so that resize starts afresh instead of preserving elements that are about to be
 * overwritten.
 */
#include "speech/sonel/engine/common/core/float_matrix.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace speech {
namespace sonel {
namespace {

float* NewZeroed(unsigned row_length, unsigned row_count) {
  // The product is taken in size_t because 70000 * 70000 would wrap in 32 bits. The trailing ()
  // below zeroes the elements, which resize relies on for new cells.
  const size_t count = static_cast<size_t>(row_length) * row_count;
  return new float[count]();
}

}  // namespace

FloatMatrix::FloatMatrix() : data_(nullptr), row_length_(0), row_count_(0) {}

// Delegating first sets data_ to null, so the clear() inside the assignment has a valid pointer to
// delete.
FloatMatrix::FloatMatrix(const FloatMatrix& other) : FloatMatrix() { *this = other; }

FloatMatrix& FloatMatrix::operator=(const FloatMatrix& other) {
  // Without this test clear() would free the source before it is copied.
  if (this == &other) return *this;
  clear();
  resize(other.row_length_, other.row_count_);
  if (other.data_ != nullptr) {
    std::memcpy(data_, other.data_,
                static_cast<size_t>(row_length_) * row_count_ * sizeof(float));
  }
  return *this;
}

FloatMatrix::~FloatMatrix() { clear(); }

void FloatMatrix::clear() {
  delete[] data_;
  data_ = nullptr;
  row_length_ = 0;
  row_count_ = 0;
}

void FloatMatrix::resize(unsigned row_length, unsigned row_count) {
  if (data_ == nullptr) {
    data_ = NewZeroed(row_length, row_count);
    row_length_ = row_length;
    row_count_ = row_count;
    return;
  }
  if (row_length == row_length_ && row_count == row_count_) return;
  // Allocating before the delete leaves the matrix unchanged if new throws.
  float* resized = NewZeroed(row_length, row_count);
  const unsigned rows = std::min(row_count, row_count_);
  const unsigned columns = std::min(row_length, row_length_);
  for (unsigned r = 0; r < rows; ++r) {
    // Rows are copied one by one because their start offsets differ between the old and new row
    // lengths.
    std::memcpy(resized + static_cast<size_t>(r) * row_length,
                data_ + static_cast<size_t>(r) * row_length_, columns * sizeof(float));
  }
  delete[] data_;
  data_ = resized;
  row_length_ = row_length;
  row_count_ = row_count;
}

}  // namespace sonel
}  // namespace speech
