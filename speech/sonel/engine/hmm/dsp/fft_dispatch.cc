/*
 * Transforms a complex_vector in place for power-of-two sizes, with fixed-size DJBFFT kernels up
 * to 8192 points and a general radix-2 routine above that. The kernels keep the spectrum in an
 * order of their own, so the forward path reorders after the kernel and the inverse path before
 * it, both through ComplexOrderTable. The factor 1/n is applied in the inverse direction only. The
 * scratch vector is used on the kernel route alone.
 */
#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {
namespace {

constexpr unsigned kLargestKernel = 8192;

// log2 n for a power of two n >= 2, otherwise -1.
int Log2(unsigned n) {
  // n & (n - 1) clears the lowest set bit, which leaves 0 just for powers of two: 8 & 7 is 0, but
  // 12 & 11 is 8.
  if (n < 2 || (n & (n - 1)) != 0) return -1;
  int log = 0;
  while ((1u << log) < n) ++log;
  return log;
}

// The kernels take their size as a template argument, so these tables turn a run-time size into a
// call. Entry 0 is null; callers must check SupportedFftSize before indexing. Raising
// kLargestKernel needs longer tables too.
template <typename T>
struct Kernels {
  typedef void (*Transform)(cmplx<T>*);
  // Index: log2 of the size (1 .. 13).
  static constexpr Transform kForward[14] = {
      nullptr,
      &DJBFFT<T, 2>::FFT,    &DJBFFT<T, 4>::FFT,    &DJBFFT<T, 8>::FFT,    &DJBFFT<T, 16>::FFT,
      &DJBFFT<T, 32>::FFT,   &DJBFFT<T, 64>::FFT,   &DJBFFT<T, 128>::FFT,  &DJBFFT<T, 256>::FFT,
      &DJBFFT<T, 512>::FFT,  &DJBFFT<T, 1024>::FFT, &DJBFFT<T, 2048>::FFT, &DJBFFT<T, 4096>::FFT,
      &DJBFFT<T, 8192>::FFT,
  };
  static constexpr Transform kInverse[14] = {
      nullptr,
      &DJBFFT<T, 2>::InvFFT,    &DJBFFT<T, 4>::InvFFT,    &DJBFFT<T, 8>::InvFFT,
      &DJBFFT<T, 16>::InvFFT,   &DJBFFT<T, 32>::InvFFT,   &DJBFFT<T, 64>::InvFFT,
      &DJBFFT<T, 128>::InvFFT,  &DJBFFT<T, 256>::InvFFT,  &DJBFFT<T, 512>::InvFFT,
      &DJBFFT<T, 1024>::InvFFT, &DJBFFT<T, 2048>::InvFFT, &DJBFFT<T, 4096>::InvFFT,
      &DJBFFT<T, 8192>::InvFFT,
  };
};

}  // namespace

bool SupportedFftSize(unsigned n) { return Log2(n) > 0 && n <= kLargestKernel; }

template <typename T>
bool djb2fftw(const cmplx<T>* in, unsigned n, cmplx<T>* out) {
  const uint32_t* map = ComplexOrderTable(n);
  if (map == nullptr) return false;
  // Gathers through the map, so out must not overlap in: an entry could be overwritten before it
  // is read.
  for (unsigned i = 0; i < n; ++i) out[i] = in[map[i]];
  return true;
}

template <typename T>
bool fftw2djb(const cmplx<T>* in, unsigned n, cmplx<T>* out, bool scale) {
  const uint32_t* map = ComplexOrderTable(n);
  if (map == nullptr) return false;
  const T factor = scale ? static_cast<T>(1.0 / n) : T(1);
  for (unsigned i = 0; i < n; ++i) {
    // Scatters through the same map that djb2fftw gathers with, so without scaling the two undo
    // each other.
    out[map[i]] = scale ? cmplx<T>{in[i].re * factor, in[i].im * factor} : in[i];
  }
  return true;
}

template <typename T>
bool FFT(cmplx<T>* data, unsigned n, cmplx<T>* out) {
  if (!SupportedFftSize(n)) return false;
  // The kernel overwrites data with the spectrum in its own order; the caller's input is lost and
  // out receives the ordered bins.
  Kernels<T>::kForward[Log2(n)](data);
  return djb2fftw(data, n, out);
}

template <typename T>
bool IFFT(const cmplx<T>* in, unsigned n, cmplx<T>* out) {
  if (!SupportedFftSize(n)) return false;
  // Reordering into out first leaves in untouched and gives the inverse kernel the order it
  // expects.
  fftw2djb(in, n, out, true);
  Kernels<T>::kInverse[Log2(n)](out);
  return true;
}

// The template bodies are visible only here, so other source files link against these
// instantiations.
template bool djb2fftw<float>(const cmplx<float>*, unsigned, cmplx<float>*);
template bool djb2fftw<double>(const cmplx<double>*, unsigned, cmplx<double>*);
template bool fftw2djb<float>(const cmplx<float>*, unsigned, cmplx<float>*, bool);
template bool fftw2djb<double>(const cmplx<double>*, unsigned, cmplx<double>*, bool);
template bool FFT<float>(cmplx<float>*, unsigned, cmplx<float>*);
template bool FFT<double>(cmplx<double>*, unsigned, cmplx<double>*);
template bool IFFT<float>(const cmplx<float>*, unsigned, cmplx<float>*);
template bool IFFT<double>(const cmplx<double>*, unsigned, cmplx<double>*);

}  // namespace djbfft

namespace {

// In-place radix-2 transform of n (a power of two) interleaved values;
// sign +1 forward, -1 inverse (with 1/n). The butterflies use e^(+i sign
// theta); exchanging bins k and n - k at the end gives the FFT's sign
// convention.
void Radix2Transform(float* x, unsigned n, int sign) {
  const unsigned n2 = 2 * n;
  // Bit-reversal reordering; i and j are 1-based positions of real parts, stepping by 2. Swapping
  // only for j > i handles each pair once. For n = 4, j runs 1, 5, 3, 7, so only elements 1 and 2
  // change places.
  for (unsigned i = 1, j = 1; i < n2; i += 2) {
    if (j > i) {
      std::swap(x[j - 1], x[i - 1]);
      std::swap(x[j], x[i]);
    }
    unsigned m = n;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // mmax counts floats, not complex values: each pass joins two blocks of mmax / 2 elements into
  // one of mmax.
  for (unsigned mmax = 2; n2 > mmax; mmax *= 2) {
    const unsigned step = 2 * mmax;
    const double theta = sign * (2 * M_PI / mmax);
    // wpr becomes cos(theta) - 1, written as -2 sin^2(theta / 2) to avoid the cancellation of a
    // direct subtraction at small angles.
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (unsigned m = 1; m < mmax; m += 2) {
      for (unsigned i = m; i <= n2; i += step) {
        const unsigned j = i + mmax;
        const double re = wr * x[j - 1] - wi * x[j];
        const double im = wr * x[j] + wi * x[j - 1];
        // The j element is written first, because both results need the old x[i - 1] and x[i].
        x[j - 1] = static_cast<float>(x[i - 1] - re);
        x[j] = static_cast<float>(x[i] - im);
        x[i - 1] = static_cast<float>(x[i - 1] + re);
        x[i] = static_cast<float>(x[i] + im);
      }
      // The old wr is saved, since the update of wi needs it after wr has changed.
      const double w = wr;
      wr = w * wpr - wi * wpi + wr;
      wi = wi * wpr + w * wpi + wi;
    }
  }
  if (sign < 0) {
    const float scale = static_cast<float>(1.0 / n);
    for (unsigned i = 0; i < n2; ++i) x[i] *= scale;
  }
  // Bins 0 and n / 2 are their own partners and stay put; for n = 8 the swaps are 1-7, 2-6 and
  // 3-5.
  for (unsigned k = 1; k < n / 2; ++k) {
    std::swap(x[2 * k], x[2 * (n - k)]);
    std::swap(x[2 * k + 1], x[2 * (n - k) + 1]);
  }
}

bool Transform(complex_vector<float>* v, complex_vector<float>* scratch, unsigned n,
               bool inverse) {
  // Checked before v is touched, so an unsupported size leaves the data unchanged.
  if (n < 2 || (n & (n - 1)) != 0) {
    SONEL_ERROR("FFT: unsupported transform size %u", n);
    return false;
  }
  if (v->size < n) {
    v->zeroPad(n);
  } else if (v->size > n) {
    if (inverse) {
      SONEL_ERROR("FFT: data size > fft_size");
    } else {
      SONEL_ERROR("FFT: data size > size");
    }
  }
  // The tables end at 8192, so larger sizes take the in-place routine, which needs no scratch.
  if (n > djbfft::kLargestKernel) {
    Radix2Transform(v->data.data(), n, inverse ? -1 : 1);
    return true;
  }
  scratch->resize(n);
  if (inverse) {
    djbfft::IFFT<float>(v->elements(), n, scratch->elements());
  } else {
    djbfft::FFT<float>(v->elements(), n, scratch->elements());
  }
  // The kernel route leaves its ordered result in scratch; 2 * n floats are n complex values.
  std::copy(scratch->data.begin(), scratch->data.begin() + 2 * n, v->data.begin());
  return true;
}

}  // namespace

bool ForwardFft(complex_vector<float>* v, complex_vector<float>* scratch, unsigned n) {
  return Transform(v, scratch, n, false);
}

bool InverseFft(complex_vector<float>* v, complex_vector<float>* scratch, unsigned n) {
  return Transform(v, scratch, n, true);
}

}  // namespace dsp
}  // namespace sonel
}  // namespace speech
