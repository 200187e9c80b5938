// complex_vector: a growable array of complex values stored as interleaved
// (real, imaginary) pairs, the layout the FFTs work on.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_COMPLEX_VECTOR_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_COMPLEX_VECTOR_H_

#include <algorithm>
#include <vector>

#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

namespace speech {
namespace sonel {

template <typename T>
struct complex_vector {
  typedef dsp::djbfft::cmplx<T> value_type;

  // Number of complex elements; data holds 2 size values.
  unsigned size = 0;
  std::vector<T> data;

  // Changes the size to n (keeping the existing values) unless n is the
  // current size or 0.
  void resize(unsigned n) {
    if (n == size || n == 0) return;
    size = n;
    data.resize(2 * static_cast<size_t>(n));
  }
  // Sizes to n (also to 0) and sets every element to (re, im).
  void reset(unsigned n, T re, T im) {
    if (n != size) {
      size = n;
      data.resize(2 * static_cast<size_t>(n));
    }
    for (unsigned i = 0; i < size; ++i) {
      data[2 * i] = re;
      data[2 * i + 1] = im;
    }
  }
  // Appends zeros up to n elements; nothing when already that long.
  void zeroPad(unsigned n) {
    if (size >= n) return;
    data.resize(2 * static_cast<size_t>(n), T(0));
    size = n;
  }

  value_type* elements() { return reinterpret_cast<value_type*>(data.data()); }
  const value_type* elements() const { return reinterpret_cast<const value_type*>(data.data()); }
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_COMPLEX_VECTOR_H_
