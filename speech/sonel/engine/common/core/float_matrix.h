// speech::sonel::FloatMatrix: a resizable dense matrix of floats stored row
// by row: element (r, c) is data()[r * row_length() + c].
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_FLOAT_MATRIX_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_FLOAT_MATRIX_H_

namespace speech {
namespace sonel {

class FloatMatrix {
 public:
  FloatMatrix();
  // Copies take the other's shape and all its elements.
  FloatMatrix(const FloatMatrix& other);
  FloatMatrix& operator=(const FloatMatrix& other);
  ~FloatMatrix();

  // Frees the elements; both sizes become 0.
  void clear();
  // Gives the matrix the new shape. Elements of the first min(old, new) rows
  // and, in them, of the first min(old, new) columns are kept; every other
  // element is zero.
  void resize(unsigned row_length, unsigned row_count);

  unsigned row_length() const { return row_length_; }
  unsigned row_count() const { return row_count_; }
  // Null when empty.
  float* data() { return data_; }
  const float* data() const { return data_; }
  float* row(unsigned r) { return data_ + static_cast<unsigned long>(r) * row_length_; }
  const float* row(unsigned r) const {
    return data_ + static_cast<unsigned long>(r) * row_length_;
  }
  float& operator()(unsigned r, unsigned c) { return row(r)[c]; }
  float operator()(unsigned r, unsigned c) const { return row(r)[c]; }

 private:
  float* data_;
  unsigned row_length_;
  unsigned row_count_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_FLOAT_MATRIX_H_
