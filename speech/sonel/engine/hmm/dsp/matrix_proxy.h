// MatrixProxy: a read-only view of a row-major float matrix owned elsewhere.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_MATRIX_PROXY_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_MATRIX_PROXY_H_

#include <cstddef>

namespace speech {
namespace sonel {

template <typename T>
struct MatrixProxy {
  const T* data = nullptr;
  unsigned stride = 0;  // elements from one row to the next
  unsigned rows = 0;

  const T* row(unsigned i) const { return data + static_cast<size_t>(i) * stride; }
  bool empty() const { return data == nullptr || rows == 0; }
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_MATRIX_PROXY_H_
