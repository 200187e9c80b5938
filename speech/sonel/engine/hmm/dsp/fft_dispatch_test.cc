/*
 * Checks the FFT against a direct DFT computed in double precision, which is slow but simple
 * enough to serve as the reference. Seeded random signals go through the kernels and through the
 * padding wrappers, and the spectra are compared bin by bin with the reference before the inverse
 * has to bring the signal back. Failing sizes and oversized vectors are tested for what they leave
 * untouched as well as for their result. The last test covers the sizing rules of complex_vector,
 * on which the wrappers depend.
 */
#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace {

using djbfft::cmplx;
using hmm::dsp::LogCapture;

// The seed fixes the signal, so a failure can be repeated. Values lie in [-1, 1), which is what
// allows the absolute tolerances used after a round trip.
std::vector<cmplx<float>> RandomSignal(unsigned n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<cmplx<float>> x(n);
  // A braced list is evaluated left to right, so the real part takes the first draw and the
  // imaginary part the second.
  for (auto& v : x) v = {u(rng), u(rng)};
  return x;
}

// The plain DFT in double; sign -1 forward, +1 inverse (with 1/n). Only the
// listed bins when `bins` is not empty.
std::vector<std::complex<double>> PlainDft(const std::vector<cmplx<float>>& x, int sign,
                                           const std::vector<unsigned>& bins = {}) {
  const unsigned n = static_cast<unsigned>(x.size());
  std::vector<std::complex<double>> twiddle(n);
  // One turn of the unit circle in n steps; one_bin picks its factors from this table instead of
  // calling sin and cos for each product.
  for (unsigned k = 0; k < n; ++k) twiddle[k] = std::polar(1.0, sign * 2 * M_PI * k / n);
  // Bins that are not listed stay zero here, so callers passing bins must compare just those.
  std::vector<std::complex<double>> out(n);
  auto one_bin = [&](unsigned k) {
    std::complex<double> sum = 0;
    for (unsigned i = 0; i < n; ++i) {
      // The roots repeat after n, so the exponent is reduced modulo n: with n = 8, i = 3 and k = 5
      // the product 15 uses entry 7.
      sum += std::complex<double>(x[i].re, x[i].im) *
             twiddle[static_cast<unsigned>((static_cast<uint64_t>(i) * k) % n)];
    }
    out[k] = sign > 0 ? sum / static_cast<double>(n) : sum;
  };
  if (bins.empty()) {
    for (unsigned k = 0; k < n; ++k) one_bin(k);
  } else {
    for (unsigned k : bins) one_bin(k);
  }
  return out;
}

// Gives 0 for an empty spectrum. The largest bin sets the scale of the error allowed in the other
// bins, since rounding errors from large bins spread into small ones.
double MaxMagnitude(const std::vector<std::complex<double>>& x) {
  double m = 0;
  for (const auto& v : x) m = std::max(m, std::abs(v));
  return m;
}

TEST(FftDispatchTest, EverySizeMatchesThePlainDft) {
  for (unsigned n = 2; n <= 8192; n *= 2) {
    const std::vector<cmplx<float>> x = RandomSignal(n, n);
    // FFT overwrites its input, so it works on a copy and x stays available for the reference and
    // the round trip.
    std::vector<cmplx<float>> work = x, spectrum(n), back(n);
    ASSERT_TRUE(djbfft::FFT<float>(work.data(), n, spectrum.data())) << n;
    const std::vector<std::complex<double>> expected = PlainDft(x, -1);
    // Rounding error grows with the number of radix-2 stages, log2(n): the factor is 2e-6 for n =
    // 2 and 2.6e-5 for n = 8192.
    const double tolerance = 2e-6 * std::log2(n) * MaxMagnitude(expected);
    for (unsigned k = 0; k < n; ++k) {
      ASSERT_NEAR(spectrum[k].re, expected[k].real(), tolerance) << n << " " << k;
      ASSERT_NEAR(spectrum[k].im, expected[k].imag(), tolerance) << n << " " << k;
    }
    ASSERT_TRUE(djbfft::IFFT<float>(spectrum.data(), n, back.data())) << n;
    for (unsigned i = 0; i < n; ++i) {
      ASSERT_NEAR(back[i].re, x[i].re, 1e-5) << n << " " << i;
      ASSERT_NEAR(back[i].im, x[i].im, 1e-5) << n << " " << i;
    }
    // The inverse against the plain inverse DFT of a random spectrum.
    const std::vector<std::complex<double>> inverse = PlainDft(x, +1);
    // Here x itself serves as the spectrum, so the sign, order and 1/n factor of the inverse are
    // checked without relying on FFT.
    ASSERT_TRUE(djbfft::IFFT<float>(x.data(), n, back.data()));
    for (unsigned i = 0; i < n; ++i) {
      ASSERT_NEAR(back[i].re, inverse[i].real(), 1e-6 * std::log2(n)) << n << " " << i;
      ASSERT_NEAR(back[i].im, inverse[i].imag(), 1e-6 * std::log2(n)) << n << " " << i;
    }
  }
}

// An impulse at sample 0 has the value 1 in each bin. The inverse of 256 ones adds up to 256 / 256
// = 1 at sample 0 and cancels elsewhere.
TEST(FftDispatchTest, ImpulseAndOnes) {
  const unsigned n = 256;
  std::vector<cmplx<float>> impulse(n, {0, 0}), spectrum(n), back(n);
  impulse[0] = {1, 0};
  ASSERT_TRUE(djbfft::FFT<float>(impulse.data(), n, spectrum.data()));
  for (const auto& v : spectrum) {
    EXPECT_FLOAT_EQ(v.re, 1.0f);
    EXPECT_FLOAT_EQ(v.im, 0.0f);
  }
  std::vector<cmplx<float>> ones(n, {1, 0});
  ASSERT_TRUE(djbfft::IFFT<float>(ones.data(), n, back.data()));
  EXPECT_FLOAT_EQ(back[0].re, 1.0f);
  for (unsigned i = 1; i < n; ++i) EXPECT_NEAR(back[i].re, 0.0f, 1e-7) << i;
}

TEST(FftDispatchTest, UnsupportedSizesFailAndLeaveTheData) {
  // Below the smallest size, not a power of two, and one power beyond the largest kernel.
  for (unsigned n : {0u, 1u, 3u, 6u, 100u, 16384u}) {
    // For n = 0 the vectors still get one element, so there is something to compare afterwards.
    std::vector<cmplx<float>> x = RandomSignal(std::max(n, 1u), 5), before = x, out(x.size());
    EXPECT_FALSE(djbfft::FFT<float>(x.data(), n, out.data())) << n;
    EXPECT_FALSE(djbfft::IFFT<float>(x.data(), n, out.data())) << n;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i].re, before[i].re) << n;
  }
  std::vector<cmplx<float>> a(3), b(3);
  EXPECT_FALSE(djbfft::djb2fftw<float>(a.data(), 3, b.data()));
  EXPECT_FALSE(djbfft::fftw2djb<float>(a.data(), 3, b.data(), true));
}

TEST(FftDispatchTest, OrderConversionsAreInverse) {
  const unsigned n = 512;
  const std::vector<cmplx<float>> x = RandomSignal(n, 9);
  std::vector<cmplx<float>> djb(n), back(n);
  // Without scaling the conversion only moves values, so the comparison below can be exact.
  ASSERT_TRUE(djbfft::fftw2djb<float>(x.data(), n, djb.data(), false));
  ASSERT_TRUE(djbfft::djb2fftw<float>(djb.data(), n, back.data()));
  for (unsigned i = 0; i < n; ++i) EXPECT_EQ(back[i].re, x[i].re);
  EXPECT_EQ(djb[384].re, x[1].re);  // the table puts natural bin 1 at 384
}

// Element i occupies data[2 i] (real) and data[2 i + 1] (imaginary); resize counts complex
// elements, not floats.
complex_vector<float> ToVector(const std::vector<cmplx<float>>& x) {
  complex_vector<float> v;
  v.resize(static_cast<unsigned>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    v.data[2 * i] = x[i].re;
    v.data[2 * i + 1] = x[i].im;
  }
  return v;
}

TEST(FftDispatchTest, WrappersPadTransformAndInvert) {
  const std::vector<cmplx<float>> x = RandomSignal(100, 3);
  complex_vector<float> v = ToVector(x), scratch;
  ASSERT_TRUE(ForwardFft(&v, &scratch, 128));
  EXPECT_EQ(v.size, 128u);
  std::vector<cmplx<float>> padded = x;
  // The reference sees the same 28 trailing zeros that ForwardFft has to append.
  padded.resize(128, {0, 0});
  const std::vector<std::complex<double>> expected = PlainDft(padded, -1);
  for (unsigned k = 0; k < 128; ++k) {
    EXPECT_NEAR(v.data[2 * k], expected[k].real(), 1e-4) << k;
    EXPECT_NEAR(v.data[2 * k + 1], expected[k].imag(), 1e-4) << k;
  }
  ASSERT_TRUE(InverseFft(&v, &scratch, 128));
  for (unsigned i = 0; i < 128; ++i) EXPECT_NEAR(v.data[2 * i], padded[i].re, 1e-5) << i;
}

TEST(FftDispatchTest, WrappersReportOversizedDataAndBadSizes) {
  complex_vector<float> v = ToVector(RandomSignal(300, 4)), scratch;
  // Element 256 starts at float 512; from there on neither transform may write.
  const std::vector<float> tail(v.data.begin() + 512, v.data.end());
  {
    LogCapture log;
    ASSERT_TRUE(ForwardFft(&v, &scratch, 256));
    EXPECT_TRUE(log.Contains("FFT: data size > size"));
  }
  {
    LogCapture log;
    // The forward call did not shorten v, so the inverse also meets 300 elements and logs its own
    // message.
    ASSERT_TRUE(InverseFft(&v, &scratch, 256));
    EXPECT_TRUE(log.Contains("FFT: data size > fft_size"));
  }
  EXPECT_EQ(std::vector<float>(v.data.begin() + 512, v.data.end()), tail);
  const std::vector<float> before = v.data;
  for (unsigned n : {0u, 1u, 300u}) {
    LogCapture log;
    EXPECT_FALSE(ForwardFft(&v, &scratch, n)) << n;
    EXPECT_FALSE(InverseFft(&v, &scratch, n)) << n;
    EXPECT_TRUE(log.Contains("FFT: unsupported transform size")) << n;
  }
  // None of the six refused calls may have padded or changed v.
  EXPECT_EQ(v.data, before);
}

TEST(FftDispatchTest, LargeSizesUseTheRadix2Transform) {
  const unsigned n = 16384;
  const std::vector<cmplx<float>> x = RandomSignal(n, 77);
  complex_vector<float> v = ToVector(x), scratch;
  ASSERT_TRUE(ForwardFft(&v, &scratch, n));
  // A full reference would need 16384 x 16384 products, so only bins at both ends, next to the
  // quarter point and around the middle are computed.
  const std::vector<unsigned> bins = {0, 1, 2, 3, 100, 4095, 8191, 8192, 8193, 12000, 16383};
  const std::vector<std::complex<double>> expected = PlainDft(x, -1, bins);
  for (unsigned k : bins) {
    EXPECT_NEAR(v.data[2 * k], expected[k].real(), 2e-3) << k;
    EXPECT_NEAR(v.data[2 * k + 1], expected[k].imag(), 2e-3) << k;
  }
  ASSERT_TRUE(InverseFft(&v, &scratch, n));
  // The odd stride 97 visits even and odd positions alike.
  for (unsigned i = 0; i < n; i += 97) {
    EXPECT_NEAR(v.data[2 * i], x[i].re, 1e-5) << i;
    EXPECT_NEAR(v.data[2 * i + 1], x[i].im, 1e-5) << i;
  }
}

TEST(ComplexVectorTest, ResizeResetAndZeroPad) {
  complex_vector<float> v;
  v.reset(3, 1.0f, 2.0f);
  EXPECT_EQ(v.size, 3u);
  EXPECT_EQ(v.data, (std::vector<float>{1, 2, 1, 2, 1, 2}));
  v.resize(0);  // does nothing
  EXPECT_EQ(v.size, 3u);
  v.resize(4);
  EXPECT_EQ(v.size, 4u);
  // Growing keeps old contents: data[4] is the real part of element 2.
  EXPECT_EQ(v.data[4], 1.0f);
  // Padding to less than the current size does not shrink the vector.
  v.zeroPad(2);
  EXPECT_EQ(v.size, 4u);
  v.zeroPad(5);
  EXPECT_EQ(v.size, 5u);
  EXPECT_EQ(v.data[8], 0.0f);
  EXPECT_EQ(v.data[9], 0.0f);
  v.reset(0, 0, 0);  // empties it
  EXPECT_EQ(v.size, 0u);
  EXPECT_TRUE(v.data.empty());
}

}  // namespace
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
