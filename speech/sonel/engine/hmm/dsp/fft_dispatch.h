// Complex FFTs dispatched by size, in natural order, over the fixed-size
// split-radix kernels of djbfft.h.
//
// FFT computes X[k] = sum x[n] e^(-2 pi i nk/N); IFFT is its exact inverse
// (with the factor 1/N). Sizes are the powers of two from 2 to 8192. The
// wrappers ForwardFft and InverseFft work on a complex_vector, zero-pad it
// to the transform size and also handle larger powers of two with a radix-2
// transform.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_FFT_DISPATCH_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_FFT_DISPATCH_H_

#include "speech/sonel/engine/dsp/djbfft/djbfft.h"
#include "speech/sonel/engine/hmm/dsp/complex_vector.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {

// djbfft order to natural order: out[i] = in[map_n[i]]. False, writing
// nothing, when there is no order table for n. in and out must differ.
template <typename T>
bool djb2fftw(const cmplx<T>* in, unsigned n, cmplx<T>* out);
// Natural order to djbfft order, times 1/n when scale is set.
template <typename T>
bool fftw2djb(const cmplx<T>* in, unsigned n, cmplx<T>* out, bool scale);

// Transforms data in place (leaving it in djbfft order) and writes the
// natural-order spectrum to out. False, with data unchanged, for an
// unsupported size.
template <typename T>
bool FFT(cmplx<T>* data, unsigned n, cmplx<T>* out);
// The inverse transform of in (natural order) into out. False for an
// unsupported size.
template <typename T>
bool IFFT(const cmplx<T>* in, unsigned n, cmplx<T>* out);

// Whether FFT and IFFT take size n.
bool SupportedFftSize(unsigned n);

}  // namespace djbfft

// Forward and inverse transforms of the first n elements of v, in place,
// scratch being work space. A shorter v is zero-padded to n; a longer one
// logs "FFT: data size > size" (forward) or "FFT: data size > fft_size"
// (inverse) and its elements from n on are left as they are. n must be a
// power of two of at least 2; otherwise the error is logged, v is left and
// the result is false.
bool ForwardFft(complex_vector<float>* v, complex_vector<float>* scratch, unsigned n);
bool InverseFft(complex_vector<float>* v, complex_vector<float>* scratch, unsigned n);

}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_FFT_DISPATCH_H_
