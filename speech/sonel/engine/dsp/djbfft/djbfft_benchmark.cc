// The split-radix kernels against FFTW (planned with FFTW_MEASURE, the same
// transform sizes, in place where FFTW allows) and the plain O(n^2) DFT with
// a precomputed twiddle table.
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {
namespace {

// Deterministic samples, so repeated runs time the same input. The argument counts floats, not
// points: complex benchmarks pass 2 * N, real ones N.
std::vector<float> Signal(unsigned floats) {
  std::vector<float> x(floats);
  for (unsigned i = 0; i < floats; ++i) x[i] = std::sin(0.37f * i) + 0.25f * std::cos(1.3f * i);
  return x;
}

// Views 2 * N floats as N (re, im) pairs, which the contiguous layout of cmplx<float> allows.
// kInverse is a template constant, so the direction is fixed for each instantiation.
template <unsigned N, bool kInverse>
void BM_Djbfft(benchmark::State& state) {
  std::vector<float> x = Signal(2 * N);
  auto* a = reinterpret_cast<cmplx<float>*>(x.data());
  for (auto _ : state) {
    if (kInverse) {
      DJBFFT<float, N>::InvFFT(a);
    } else {
      DJBFFT<float, N>::FFT(a);
    }
    // Makes the compiler assume that the array is read after each pass; without these two calls it
    // could drop the transform's stores as dead.
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
  }
}

template <unsigned N>
void BM_Fftw(benchmark::State& state) {
  auto* a = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * N));
  // FFTW_MEASURE overwrites the array while it times candidate plans, so the samples are copied in
  // only after planning. Passing a as both input and output makes the plan in place.
  fftwf_plan plan = fftwf_plan_dft_1d(N, a, a, FFTW_FORWARD, FFTW_MEASURE);
  std::vector<float> x = Signal(2 * N);
  std::copy(x.begin(), x.end(), reinterpret_cast<float*>(a));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
  }
  // The plan refers to the array, so it goes first; memory from fftwf_malloc must be returned
  // through fftwf_free.
  fftwf_destroy_plan(plan);
  fftwf_free(a);
}

template <unsigned N>
void BM_PlainDft(benchmark::State& state) {
  std::vector<std::complex<float>> twiddle(N), in(N), out(N);
  for (unsigned k = 0; k < N; ++k) {
    twiddle[k] = std::polar(1.0f, static_cast<float>(-2 * M_PI * k / N));
    in[k] = {std::sin(0.37f * k), std::cos(1.3f * k)};
  }
  for (auto _ : state) {
    for (unsigned k = 0; k < N; ++k) {
      std::complex<float> sum = 0;
      // e^(-2 pi i jk/N) repeats when jk grows by N, so N table entries are enough: for N = 8, j =
      // 3, k = 5 the product 15 picks twiddle[7]. At the largest size 8191 * 8191 is about 67
      // million, which fits in 32 bits.
      for (unsigned j = 0; j < N; ++j) sum += in[j] * twiddle[(j * k) % N];
      out[k] = sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_DjbfftReal16(benchmark::State& state) {
  std::vector<float> x = Signal(16);
  for (auto _ : state) {
    DJBFFT<float, 16>::FFT(x.data());
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

// Works out of place on a const input, so every iteration transforms the same N samples.
template <unsigned N>
void BM_RealFFT(benchmark::State& state) {
  const std::vector<float> x = Signal(N);
  std::vector<cmplx<float>> out(N / 2);
  for (auto _ : state) {
    RealFFT<N>(x.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

template <unsigned N>
void BM_RealInvFFT(benchmark::State& state) {
  std::vector<cmplx<float>> spectrum(N / 2);
  const std::vector<float> x = Signal(N);
  // Runs once before the timed loop, so only the inverse is measured, on a spectrum in the packed
  // form it expects.
  RealFFT<N>(x.data(), spectrum.data());
  std::vector<float> out(N);
  for (auto _ : state) {
    RealInvFFT<N>(spectrum.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// FFTW's real-to-complex transform of N samples (N/2 + 1 bins out).
template <unsigned N>
void BM_FftwReal(benchmark::State& state) {
  auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * N));
  auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (N / 2 + 1)));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(N, in, out, FFTW_MEASURE);
  const std::vector<float> x = Signal(N);
  std::copy(x.begin(), x.end(), in);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

template <unsigned N>
void BM_FftwRealInverse(benchmark::State& state) {
  auto* in = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (N / 2 + 1)));
  auto* out = static_cast<float*>(fftwf_malloc(sizeof(float) * N));
  // Without this flag c2r destroys its input; RealInvFFT keeps its own.
  fftwf_plan plan =
      fftwf_plan_dft_c2r_1d(N, in, out, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
  // Filled after planning, which overwrites the input. The bound includes N/2 because c2r reads
  // N/2 + 1 bins, 513 for N = 1024.
  for (unsigned k = 0; k <= N / 2; ++k) {
    in[k][0] = 1.0f / (1 + k);
    in[k][1] = 0.5f / (1 + k);
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

// Registers both directions, FFTW and the plain DFT together for one size, so their results appear
// side by side.
#define COMPLEX_SIZE(N)                          \
  BENCHMARK_TEMPLATE(BM_Djbfft, N, false);       \
  BENCHMARK_TEMPLATE(BM_Djbfft, N, true);        \
  BENCHMARK_TEMPLATE(BM_Fftw, N);                \
  BENCHMARK_TEMPLATE(BM_PlainDft, N);
COMPLEX_SIZE(2)
COMPLEX_SIZE(4)
COMPLEX_SIZE(8)
COMPLEX_SIZE(16)
COMPLEX_SIZE(32)
COMPLEX_SIZE(64)
COMPLEX_SIZE(128)
COMPLEX_SIZE(256)
COMPLEX_SIZE(512)
COMPLEX_SIZE(1024)
COMPLEX_SIZE(2048)
COMPLEX_SIZE(4096)
COMPLEX_SIZE(8192)

BENCHMARK(BM_DjbfftReal16);
// The FFTW counterpart of BM_DjbfftReal16.
BENCHMARK_TEMPLATE(BM_FftwReal, 16);
BENCHMARK_TEMPLATE(BM_RealFFT, 1024);
BENCHMARK_TEMPLATE(BM_FftwReal, 1024);
BENCHMARK_TEMPLATE(BM_RealInvFFT, 1024);
BENCHMARK_TEMPLATE(BM_FftwRealInverse, 1024);
BENCHMARK_TEMPLATE(BM_RealFFT, 2048);
BENCHMARK_TEMPLATE(BM_FftwReal, 2048);
BENCHMARK_TEMPLATE(BM_RealInvFFT, 2048);
BENCHMARK_TEMPLATE(BM_FftwRealInverse, 2048);

}  // namespace
}  // namespace djbfft
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
