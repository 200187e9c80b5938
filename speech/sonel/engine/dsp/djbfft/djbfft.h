// Split-radix fast Fourier transforms of fixed power-of-two sizes, after
// D. J. Bernstein's djbfft.
//
// Every transform works in place on caller memory, allocates nothing and is
// unscaled: the forward transform computes X[k] = sum x[n] e^(-2 pi i nk/N),
// the inverse kernels sum X[k] e^(+2 pi i nk/N) without the factor 1/N. Only
// RealInvFFT (through compact2djb) applies the scaling that makes it the exact
// inverse of RealFFT.
//
// Output order ("djbfft order"): after DJBFFT<T, N>::FFT the value X[k] sits
// at position map_djb2mat_cN[k]; InvFFT reads that order and writes natural
// order. A real transform of N samples works on N floats: its input holds the
// pairs (x[i], x[i + N/2]); its output keeps X[0] and X[N/2] in floats 0 and 1
// and bin k (1 <= k < N/2) as an (re, im) pair at float map_djb2mat_rN[k - 1],
// conjugated where the entry is negative (the pair then sits at its negation).
#ifndef SPEECH_SONEL_ENGINE_DSP_DJBFFT_DJBFFT_H_
#define SPEECH_SONEL_ENGINE_DSP_DJBFFT_DJBFFT_H_

#include <cstdint>

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {

// A complex value: two fields of the sample type; arrays of cmplx<float> are
// contiguous float pairs.
template <typename T>
struct cmplx {
  T re;
  T im;
};

// Root tables: (cos 2 pi k/N, sin 2 pi k/N) for k = 1 .. N/4 - 1 when
// N <= 512 and for k = 1 .. N/8 - 1 when N >= 1024 (the larger passes read
// the table forwards and backwards and use sqrt(1/2) at k = N/8). fftc4_* in
// single, fftc8_* in double precision.
#define SONEL_DJBFFT_DECLARE_ROOTS(N)            \
  extern const cmplx<float>* const fftc4_roots##N##_; \
  extern const cmplx<double>* const fftc8_roots##N##_;
SONEL_DJBFFT_DECLARE_ROOTS(16)
SONEL_DJBFFT_DECLARE_ROOTS(32)
SONEL_DJBFFT_DECLARE_ROOTS(64)
SONEL_DJBFFT_DECLARE_ROOTS(128)
SONEL_DJBFFT_DECLARE_ROOTS(256)
SONEL_DJBFFT_DECLARE_ROOTS(512)
SONEL_DJBFFT_DECLARE_ROOTS(1024)
SONEL_DJBFFT_DECLARE_ROOTS(2048)
SONEL_DJBFFT_DECLARE_ROOTS(4096)
SONEL_DJBFFT_DECLARE_ROOTS(8192)
#undef SONEL_DJBFFT_DECLARE_ROOTS

// Order tables. map_djb2mat_cN (N entries, N = 2 .. 8192): entry k is the
// position of X[k] after the complex forward transform. map_djb2mat_rN
// (N/2 - 1 entries, N = 4 .. 8192): entry k - 1 is the float index of the
// pair holding bin k of a real transform; -p means the pair at p holds the
// conjugate of X[k].
#define SONEL_DJBFFT_DECLARE_ORDER(N) \
  extern const uint32_t* const map_djb2mat_c##N;
#define SONEL_DJBFFT_DECLARE_REAL_ORDER(N) \
  extern const int32_t* const map_djb2mat_r##N;
SONEL_DJBFFT_DECLARE_ORDER(2)
SONEL_DJBFFT_DECLARE_ORDER(4)
SONEL_DJBFFT_DECLARE_ORDER(8)
SONEL_DJBFFT_DECLARE_ORDER(16)
SONEL_DJBFFT_DECLARE_ORDER(32)
SONEL_DJBFFT_DECLARE_ORDER(64)
SONEL_DJBFFT_DECLARE_ORDER(128)
SONEL_DJBFFT_DECLARE_ORDER(256)
SONEL_DJBFFT_DECLARE_ORDER(512)
SONEL_DJBFFT_DECLARE_ORDER(1024)
SONEL_DJBFFT_DECLARE_ORDER(2048)
SONEL_DJBFFT_DECLARE_ORDER(4096)
SONEL_DJBFFT_DECLARE_ORDER(8192)
SONEL_DJBFFT_DECLARE_REAL_ORDER(4)
SONEL_DJBFFT_DECLARE_REAL_ORDER(8)
SONEL_DJBFFT_DECLARE_REAL_ORDER(16)
SONEL_DJBFFT_DECLARE_REAL_ORDER(32)
SONEL_DJBFFT_DECLARE_REAL_ORDER(64)
SONEL_DJBFFT_DECLARE_REAL_ORDER(128)
SONEL_DJBFFT_DECLARE_REAL_ORDER(256)
SONEL_DJBFFT_DECLARE_REAL_ORDER(512)
SONEL_DJBFFT_DECLARE_REAL_ORDER(1024)
SONEL_DJBFFT_DECLARE_REAL_ORDER(2048)
SONEL_DJBFFT_DECLARE_REAL_ORDER(4096)
SONEL_DJBFFT_DECLARE_REAL_ORDER(8192)
#undef SONEL_DJBFFT_DECLARE_ORDER
#undef SONEL_DJBFFT_DECLARE_REAL_ORDER

// The tables above by size; null for a size without a table.
const uint32_t* ComplexOrderTable(unsigned n);
const int32_t* RealOrderTable(unsigned n);
// The root table of size n (16 .. 8192), null otherwise.
template <typename T>
const cmplx<T>* RootTable(unsigned n);

// Transforms of N points, N a power of two from 1 to 8192. Instantiated for
// float and double.
template <typename T, unsigned N>
struct DJBFFT {
  // Forward complex transform of N points in place; output in djbfft order.
  static void FFT(cmplx<T>* a);
  // Inverse complex transform in place: djbfft order in, natural order out,
  // N times the true inverse.
  static void InvFFT(cmplx<T>* a);
  // Real transform of N samples in the real layout (N >= 2), and its
  // inverse, which gives back the samples from a spectrum scaled as
  // compact2djb writes it.
  static void FFT(T* x);
  static void InvFFT(T* x);
};

// One complex split-radix stage of N = 8n points in place (roots: the table
// of size N), and its unscaled inverse.
template <typename T>
void fftc4_pass_(cmplx<T>* a, const cmplx<T>* roots, unsigned n);
template <typename T>
void fftc4_unpass_(cmplx<T>* a, const cmplx<T>* roots, unsigned n);

// One real stage of N = 8n floats in place, and its inverse times two. The
// "big" forms are the same stages for N >= 1024, whose tables hold N/8 - 1
// roots.
template <typename T>
void fftr4_pass_(T* a, const cmplx<T>* roots, unsigned n);
template <typename T>
void fftr4_passbig_(T* a, const cmplx<T>* roots, unsigned n);
template <typename T>
void fftr4_unpass_(T* a, const cmplx<T>* roots, unsigned n);
template <typename T>
void fftr4_unpassbig_(T* a, const cmplx<T>* roots, unsigned n);

// Converts a compact half spectrum (in[0] = (X[0], X[N/2]), in[k] = X[k] for
// 1 <= k < N/2) into the scaled real layout that DJBFFT<T, N>::InvFFT(T*)
// turns back into the exact signal. N must be a power of two from 2 to 8192;
// returns false and writes nothing otherwise.
template <typename T>
bool compact2djb(const cmplx<T>* in, unsigned n, T* out);

// Forward real transform of N samples into N/2 complex values in natural
// order; out[0] packs X[0] (re) and X[N/2] (im). N = 1024 or 2048.
template <unsigned N>
void RealFFT(const float* in, cmplx<float>* out);
// The exact inverse of RealFFT: N/2 packed complex values back to N samples.
template <unsigned N>
void RealInvFFT(const cmplx<float>* in, float* out);

// Tests only: selects the AVX kernels (true, where the processor has AVX)
// or the four-float kernels (false) for the sizes above 64; returns whether
// the AVX kernels now run. Both give identical bits. Not thread-safe.
bool UseWideKernelsForTesting(bool enabled);

}  // namespace djbfft
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_DJBFFT_DJBFFT_H_
