// Line spectral pairs to linear-prediction coefficients.
//
// Lsp2LpcConverter turns m line spectral frequencies (radians, ascending)
// into the prediction polynomial A(z) = 1 + a[1] z^-1 + ... + a[m] z^-m by
// running an impulse through the sum and difference polynomials, each a
// cascade of second-order sections. Two implementations compute the same
// thing: one in double precision with the library cosine, and one in 64-bit
// fixed point (49 fractional bits) with a polynomial cosine, which avoids
// floating-point work on small processors and is meant for m <= 35.
// Work buffers grow with the largest m seen and are kept until Reset.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_LSP2LPC_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_LSP2LPC_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

class Lsp2LpcConverter {
 public:
  Lsp2LpcConverter() { Initialize(); }

  // Selects fixed point and forgets nothing else.
  void Initialize() { fixed_point_ = true; }
  void set_fixed_point(bool fixed_point) { fixed_point_ = fixed_point; }
  bool fixed_point() const { return fixed_point_; }

  // Writes a[0] = 1 and a[1..m] for the frequencies lsp[0..m-1] (m >= 1).
  void Convert(const float* lsp, float* a, int m);

  // Frees the work buffers.
  void Reset();

  // The two implementations, for tests and benchmarks.
  void RegularImpl(const float* lsp, float* a, int m);
  void FixedImpl(const float* lsp, float* a, int m);

  // The fixed-point path's cosine approximation.
  static float FastCosine(float w);

 private:
  bool fixed_point_ = true;
  std::vector<int64_t> fixed_work_;
  std::vector<double> float_work_;
};

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_LSP2LPC_H_
