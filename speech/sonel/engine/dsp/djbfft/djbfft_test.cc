/*
 * Checks the transforms in three ways: against a plain double-precision DFT, against the output
 * order rebuilt from its recursive rule, and against stored hashes of the exact output bits. The
 * accuracy checks run a forward transform, reorder its output to natural frequency order, compare
 * it with the DFT, then run the inverse and compare with the input. Random signals feed the
 * accuracy checks, while the hash test uses samples that are exact in float. The hash test also
 * switches the kernel family, a setting shared by the whole process, and selects the wide kernels
 * again when it ends.
 */
#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {
namespace {

using Complexd = std::complex<double>;

// The plain O(n^2) transform, in double precision; sign -1 forward.
std::vector<Complexd> Dft(const std::vector<Complexd>& x, int sign) {
  const size_t n = x.size();
  std::vector<Complexd> twiddle(n);
  for (size_t m = 0; m < n; ++m) {
    const double angle = sign * 2.0 * M_PI * static_cast<double>(m) / n;
    twiddle[m] = Complexd(std::cos(angle), std::sin(angle));
  }
  std::vector<Complexd> out(n);
  for (size_t k = 0; k < n; ++k) {
    Complexd sum = 0;
    // m tracks j * k mod n by repeated addition, so no large product is formed. For n = 8 and k =
    // 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
    for (size_t j = 0, m = 0; j < n; ++j, m = (m + k) % n) sum += x[j] * twiddle[m];
    out[k] = sum;
  }
  return out;
}

// djbfft order (position -> frequency) by its recursive definition.
std::vector<unsigned> Order(unsigned n) {
  // Both base cases are needed, since each step recurses to n / 2 and n / 4.
  if (n == 1) return {0};
  if (n == 2) return {0, 1};
  std::vector<unsigned> out;
  // The first half holds the even frequencies, the third quarter those of the form 4k - 1 and the
  // last quarter 4k + 1. For n = 4 this gives 0, 2, then 3, then 1.
  for (unsigned o : Order(n / 2)) out.push_back(2 * o);
  const std::vector<unsigned> quarter = Order(n / 4);
  // Adding n before subtracting 1 keeps the unsigned value from wrapping at k = 0, where the
  // frequency -1 becomes n - 1.
  for (unsigned k : quarter) out.push_back((4 * k + n - 1) % n);
  for (unsigned k : quarter) out.push_back(4 * k + 1);
  return out;
}

// A fixed seed repeats the signal for a given standard library, but the standard does not fix the
// distribution's exact values. Tests that compare bits therefore need ExactSignal instead.
std::vector<Complexd> RandomSignal(unsigned n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Complexd> x(n);
  for (auto& v : x) v = Complexd(u(gen), u(gen));
  return x;
}

// Largest deviation relative to the largest reference magnitude.
double RelativeError(const std::vector<Complexd>& got, const std::vector<Complexd>& want) {
  // got must be at least as long as want, and want needs a nonzero value because its peak is the
  // divisor.
  double err = 0, scale = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::abs(got[i] - want[i]));
    scale = std::max(scale, std::abs(want[i]));
  }
  return err / scale;
}

// The bound grows with the number of radix-2 levels, as rounding error builds up from stage to
// stage. For float and n = 8192 it is 4 * 1.2e-7 * 14, about 6.7e-6.
template <typename T>
double Tolerance(unsigned n) {
  const double eps = sizeof(T) == 4 ? 1.2e-7 : 2.3e-16;
  return 4 * eps * std::log2(2.0 * n);
}

template <typename T, unsigned N>
void CheckComplex() {
  SCOPED_TRACE(testing::Message() << "N = " << N << ", " << sizeof(T) * 8 << "-bit");
  const std::vector<Complexd> x = RandomSignal(N, N);
  std::vector<cmplx<T>> a(N);
  for (unsigned i = 0; i < N; ++i) a[i] = {T(x[i].real()), T(x[i].imag())};
  DJBFFT<T, N>::FFT(a.data());

  const std::vector<unsigned> order = Order(N);
  const uint32_t* table = ComplexOrderTable(N);
  ASSERT_NE(table, nullptr);
  std::vector<Complexd> natural(N);
  // order maps position to frequency and the table maps frequency to position, so they must be
  // inverse permutations. For N = 4, order[1] = 2 requires table[2] = 1. As order reaches each
  // frequency once, the loop checks the whole table.
  for (unsigned p = 0; p < N; ++p) {
    natural[order[p]] = Complexd(a[p].re, a[p].im);
    ASSERT_EQ(table[order[p]], p) << "order table entry " << order[p];
  }
  EXPECT_LT(RelativeError(natural, Dft(x, -1)), Tolerance<T>(N));

  // The inverse reads djbfft order and returns N times the signal.
  DJBFFT<T, N>::InvFFT(a.data());
  std::vector<Complexd> back(N);
  for (unsigned i = 0; i < N; ++i) back[i] = Complexd(a[i].re, a[i].im) / double(N);
  EXPECT_LT(RelativeError(back, x), Tolerance<T>(N));
}

// The comma fold runs the sizes from left to right. A failed ASSERT returns only from its own
// CheckComplex, so the later sizes still run.
template <typename T, unsigned... Sizes>
void CheckComplexSizes() {
  (CheckComplex<T, Sizes>(), ...);
}

TEST(DjbfftTest, ComplexTransformsMatchThePlainDftForEverySize) {
  CheckComplexSizes<float, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192>();
  CheckComplexSizes<double, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192>();
}

// Bin k of a real transform read from the real layout through the table.
Complexd RealBin(const std::vector<float>& f, const int32_t* table, unsigned k) {
  // k runs from 1 to N/2 - 1. Floats 0 and 1 belong to X[0] and X[N/2], so p is never 0 and its
  // sign alone marks a conjugate. For N = 4 the entry -2 reads (f[2], -f[3]).
  const int32_t p = table[k - 1];
  return p > 0 ? Complexd(f[p], f[p + 1]) : Complexd(f[-p], -f[1 - p]);
}

// The real order table by its rule, from the complex order of N/4.
std::vector<int32_t> RealOrderByRule(unsigned n) {
  if (n == 4) return {-2};
  const std::vector<int32_t> half = RealOrderByRule(n / 2);
  const std::vector<unsigned> quarter = Order(n / 4);
  // Inverts the quarter order by search. Callers reduce m modulo n / 4, so it is always found and
  // the -1 is never returned.
  auto pos = [&](unsigned m) {
    for (unsigned p = 0; p < quarter.size(); ++p) {
      if (quarter[p] == m) return static_cast<int32_t>(p);
    }
    return -1;
  };
  std::vector<int32_t> out;
  // For n = 8, half is {-2} and quarter is {0, 1}. k = 1 gives -(4 + 2 * 0) = -4, k = 2 takes -2
  // from half, and k = 3 gives 4 + 2 * 1 = 6, so the result is {-4, -2, 6}.
  for (unsigned k = 1; k < n / 2; ++k) {
    if (k % 2 == 0) {
      // Even bins are the bins of the half-size transform, which occupies the first n / 2 floats,
      // so their indices carry over unchanged.
      out.push_back(half[k / 2 - 1]);
    } else if (k % 4 == 3) {
      // The upper n / 2 floats hold frequencies 4q - 1 as pairs in quarter order, so bin k is
      // found at q = (k + 1) / 4.
      out.push_back(static_cast<int32_t>(n / 2) + 2 * pos(((k + 1) / 4) % (n / 4)));
    } else {
      // Here k is 1 mod 4, so n - k is 3 mod 4 and is a frequency the upper half does hold. For a
      // real signal X[n - k] is the conjugate of X[k], hence the minus sign.
      out.push_back(-(static_cast<int32_t>(n / 2) + 2 * pos(((n - k + 1) / 4) % (n / 4))));
    }
  }
  return out;
}

template <unsigned N>
void CheckReal() {
  SCOPED_TRACE(testing::Message() << "real N = " << N);
  std::vector<Complexd> x = RandomSignal(N, 7 * N);
  for (auto& v : x) v = v.real();
  std::vector<float> f(N);
  // Builds the real layout, which interleaves the two halves of the signal: for N = 8 the floats
  // are x0, x4, x1, x5, x2, x6, x3, x7.
  for (unsigned i = 0; i < N / 2; ++i) {
    f[2 * i] = static_cast<float>(x[i].real());
    f[2 * i + 1] = static_cast<float>(x[i + N / 2].real());
  }
  const std::vector<float> input = f;
  DJBFFT<float, N>::FFT(f.data());
  const int32_t* table = RealOrderTable(N);
  ASSERT_NE(table, nullptr);
  const std::vector<int32_t> rule = RealOrderByRule(N);
  ASSERT_EQ(std::vector<int32_t>(table, table + N / 2 - 1), rule);

  const std::vector<Complexd> want = Dft(x, -1);
  std::vector<Complexd> got(N / 2 + 1);
  got[0] = f[0];
  got[N / 2] = f[1];
  for (unsigned k = 1; k < N / 2; ++k) got[k] = RealBin(f, table, k);
  // Bins above N/2 are conjugates of those below for a real signal, so only the first N/2 + 1 are
  // compared.
  EXPECT_LT(RelativeError(got, std::vector<Complexd>(want.begin(), want.begin() + N / 2 + 1)),
            Tolerance<float>(N));

  // compact2djb scales the spectrum so that the inverse kernel gives back the
  // samples exactly.
  std::vector<cmplx<float>> compact(N / 2);
  compact[0] = {f[0], f[1]};
  for (unsigned k = 1; k < N / 2; ++k) {
    const Complexd bin = RealBin(f, table, k);
    compact[k] = {float(bin.real()), float(bin.imag())};
  }
  // A float that compact2djb failed to write would keep -7 and disturb the samples checked below.
  std::vector<float> packed(N, -7.0f);
  ASSERT_TRUE(compact2djb(compact.data(), N, packed.data()));
  DJBFFT<float, N>::InvFFT(packed.data());
  for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(packed[i], input[i], 1e-5) << i;
}

// Sizes must be powers of two from 4 up, because RealOrderByRule ends its recursion at 4.
template <unsigned... Sizes>
void CheckRealSizes() {
  (CheckReal<Sizes>(), ...);
}

TEST(DjbfftTest, RealKernelsMatchThePlainDftAndTheirTablesFollowTheRule) {
  CheckRealSizes<4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192>();
}

TEST(DjbfftTest, SmallOrdersAndImpulses) {
  EXPECT_EQ(Order(4), (std::vector<unsigned>{0, 2, 3, 1}));
  EXPECT_EQ(Order(8), (std::vector<unsigned>{0, 4, 6, 2, 7, 3, 1, 5}));
  EXPECT_EQ(map_djb2mat_c512[0], 0u);
  EXPECT_EQ(map_djb2mat_c512[1], 384u);
  // Frequency 7 is 4 * 2 - 1, so it lies in the third quarter, which starts at 256. Frequency 2 is
  // at position 48 of the 128-point order, giving 256 + 48 = 304.
  EXPECT_EQ(map_djb2mat_c512[7], 304u);
  EXPECT_EQ(map_djb2mat_r4[0], -2);

  // An impulse gives 1 everywhere; a constant gives N at position 0.
  cmplx<float> impulse[64] = {};
  // With the only nonzero sample at index 0, each output is that sample times e^0.
  impulse[0] = {1, 0};
  DJBFFT<float, 64>::FFT(impulse);
  for (const auto& v : impulse) {
    EXPECT_FLOAT_EQ(v.re, 1);
    EXPECT_FLOAT_EQ(v.im, 0);
  }
  cmplx<float> constant[32];
  for (auto& v : constant) v = {1, 0};
  DJBFFT<float, 32>::FFT(constant);
  EXPECT_FLOAT_EQ(constant[0].re, 32);
  for (int i = 1; i < 32; ++i) EXPECT_NEAR(std::abs(constant[i].re) + std::abs(constant[i].im), 0, 1e-5);
}

TEST(DjbfftTest, RootTablesHoldTheRootsOfEachSize) {
  for (unsigned n = 16; n <= 8192; n *= 2) {
    const cmplx<float>* f = RootTable<float>(n);
    const cmplx<double>* d = RootTable<double>(n);
    ASSERT_NE(f, nullptr);
    // The count is 127 for both 512 and 1024, because the table shrinks from N/4 - 1 to N/8 - 1
    // entries there.
    const unsigned count = n <= 512 ? n / 4 - 1 : n / 8 - 1;
    for (unsigned k = 1; k <= count; ++k) {
      const double angle = 2 * M_PI * k / n;
      // Root k sits at index k - 1, since the trivial root 1 at k = 0 is not stored.
      EXPECT_NEAR(f[k - 1].re, std::cos(angle), 6e-8) << n << " " << k;
      EXPECT_NEAR(f[k - 1].im, std::sin(angle), 6e-8) << n << " " << k;
      EXPECT_NEAR(d[k - 1].re, std::cos(angle), 2e-16) << n << " " << k;
      EXPECT_NEAR(d[k - 1].im, std::sin(angle), 2e-16) << n << " " << k;
    }
  }
  // Compares pointers: the lookup must return the named table itself, not an equal copy.
  EXPECT_EQ(fftc4_roots16_, RootTable<float>(16));
  EXPECT_EQ(fftc8_roots8192_, RootTable<double>(8192));
  EXPECT_EQ(RootTable<float>(8), nullptr);
}

template <unsigned N>
void CheckComposite() {
  SCOPED_TRACE(testing::Message() << "composite N = " << N);
  std::vector<Complexd> x = RandomSignal(N, 3 * N);
  std::vector<float> in(N);
  for (unsigned i = 0; i < N; ++i) {
    in[i] = static_cast<float>(x[i].real());
    // The reference takes the rounded float sample, so rounding the input does not count as
    // transform error. Unlike CheckReal, the samples stay in natural order here.
    x[i] = in[i];
  }
  std::vector<cmplx<float>> spectrum(N / 2);
  RealFFT<N>(in.data(), spectrum.data());
  const std::vector<Complexd> want = Dft(x, -1);
  std::vector<Complexd> got(N / 2 + 1);
  for (unsigned k = 1; k < N / 2; ++k) got[k] = Complexd(spectrum[k].re, spectrum[k].im);
  // Bin 0 packs X[0] and, in its imaginary field, X[N/2].
  got[0] = spectrum[0].re;
  got[N / 2] = spectrum[0].im;
  EXPECT_LT(RelativeError(got, std::vector<Complexd>(want.begin(), want.begin() + N / 2 + 1)),
            Tolerance<float>(N));
  EXPECT_NEAR(spectrum[0].im, want[N / 2].real(), 1e-3);

  std::vector<float> back(N);
  RealInvFFT<N>(spectrum.data(), back.data());
  // No division by N is needed, because RealInvFFT already applies the scaling.
  for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(back[i], in[i], 2e-6) << i;
}

TEST(DjbfftTest, CompositeRealTransformsMatchThePlainDftAndInvertExactly) {
  CheckComposite<1024>();
  CheckComposite<2048>();
}

TEST(DjbfftTest, Compact2djbRefusesUnsupportedSizes) {
  // The buffers fit even the refused size 16384, which would read 8192 complex values and write
  // 16384 floats, so a wrongly accepted size would show as changed values.
  std::vector<cmplx<float>> in(8192, {1, 1});
  std::vector<float> out(16384, 5.0f);
  // 48 is within the range but not a power of two; 16384 is a power of two above the limit.
  EXPECT_FALSE(compact2djb(in.data(), 48, out.data()));
  EXPECT_FALSE(compact2djb(in.data(), 16384, out.data()));
  EXPECT_FALSE(compact2djb(in.data(), 0, out.data()));
  for (float v : out) ASSERT_EQ(v, 5.0f);
  // Two points: X[0] and X[1] both come packed in bin 0.
  cmplx<float> two[1] = {{4, 2}};
  float packed[2];
  ASSERT_TRUE(compact2djb(two, 2, packed));
  DJBFFT<float, 2>::InvFFT(packed);
  // X[0] = 4 is the sum of the samples and X[1] = 2 their difference, so they are (4 + 2) / 2 = 3
  // and (4 - 2) / 2 = 1.
  EXPECT_FLOAT_EQ(packed[0], 3);
  EXPECT_FLOAT_EQ(packed[1], 1);
}

TEST(DjbfftTest, StageFunctionsMatchTheComposedTransform) {
  // One 32-point complex transform written out with the public stage: the
  // stage, then the quarter and half transforms.
  std::vector<Complexd> x = RandomSignal(32, 99);
  std::vector<cmplx<float>> a(32), b(32);
  for (unsigned i = 0; i < 32; ++i) a[i] = b[i] = {float(x[i].real()), float(x[i].imag())};
  DJBFFT<float, 32>::FFT(a.data());
  // The last argument is N / 8 = 4. The stage must come first; the three transforms after it work
  // on separate ranges (16 to 23, 24 to 31 and 0 to 15), so their own order does not matter.
  fftc4_pass_(b.data(), fftc4_roots32_, 4);
  DJBFFT<float, 8>::FFT(b.data() + 16);
  DJBFFT<float, 8>::FFT(b.data() + 24);
  DJBFFT<float, 16>::FFT(b.data());
  for (unsigned i = 0; i < 32; ++i) {
    EXPECT_FLOAT_EQ(a[i].re, b[i].re);
    EXPECT_FLOAT_EQ(a[i].im, b[i].im);
  }
  // The real un-stage returns twice the input of its stage.
  std::vector<float> r(1024), saved;
  for (unsigned i = 0; i < 1024; ++i) r[i] = std::sin(0.1f * i) + 0.01f * i;
  saved = r;
  // A size of 1024 needs the big forms, since its table holds only 127 roots. Both calls take the
  // same table and n = 1024 / 8.
  fftr4_passbig_(r.data(), fftc4_roots1024_, 128);
  fftr4_unpassbig_(r.data(), fftc4_roots1024_, 128);
  for (unsigned i = 0; i < 1024; ++i) EXPECT_NEAR(r[i], 2 * saved[i], 1e-4) << i;
}

// FNV-1a over the bit patterns of a float array.
uint64_t BitHash(const float* f, size_t count) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    // Hashes the representation, not the value, so 0.0 and -0.0 differ although they compare
    // equal.
    std::memcpy(&bits, &f[i], sizeof(bits));
    for (int b = 0; b < 4; ++b) {
      // Shifting takes the low byte first whatever the byte order of the machine.
      h ^= (bits >> (8 * b)) & 0xff;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Exactly representable samples, the same on every platform.
std::vector<float> ExactSignal(unsigned floats) {
  std::vector<float> x(floats);
  uint32_t state = 12345;
  for (auto& v : x) {
    // Unsigned arithmetic wraps modulo 2^32, which is defined behaviour and gives the same
    // sequence everywhere.
    state = state * 1664525u + 1013904223u;
    // The top 16 bits, less 32768, span -32768 to 32767, and dividing by 4096 gives -8 to just
    // under 8. Both steps are exact in float: 36864 becomes 4096 / 4096 = 1.
    v = static_cast<float>(static_cast<int32_t>(state >> 16) - 32768) / 4096.0f;
  }
  return x;
}

struct Hashes {
  uint64_t forward;
  uint64_t inverse;
};

// Hashes of the forward transform of ExactSignal and of the inverse applied
// to that spectrum.
template <unsigned N>
Hashes ComplexHashes() {
  std::vector<float> x = ExactSignal(2 * N);
  auto* a = reinterpret_cast<cmplx<float>*>(x.data());
  DJBFFT<float, N>::FFT(a);
  // Taken before InvFFT overwrites the spectrum in the same buffer.
  const uint64_t forward = BitHash(x.data(), x.size());
  DJBFFT<float, N>::InvFFT(a);
  return {forward, BitHash(x.data(), x.size())};
}

// Feeds the spectrum straight to InvFFT without the scaling of compact2djb, so the result is not
// the original samples. Only its bits matter here.
template <unsigned N>
Hashes RealHashes() {
  std::vector<float> x = ExactSignal(N);
  DJBFFT<float, N>::FFT(x.data());
  const uint64_t forward = BitHash(x.data(), x.size());
  DJBFFT<float, N>::InvFFT(x.data());
  return {forward, BitHash(x.data(), x.size())};
}

template <unsigned N>
Hashes CompositeHashes() {
  const std::vector<float> x = ExactSignal(N);
  std::vector<cmplx<float>> spectrum(N / 2);
  RealFFT<N>(x.data(), spectrum.data());
  std::vector<float> back(N);
  RealInvFFT<N>(spectrum.data(), back.data());
  // The N/2 complex values are hashed as N contiguous floats, starting at the first real part.
  return {BitHash(&spectrum[0].re, N), BitHash(back.data(), N)};
}

// run points to an instantiation for one size, which lets a run-time loop cover sizes fixed at
// compile time. kind and n only label failures.
struct HashCase {
  const char* kind;
  unsigned n;
  Hashes (*run)();
  Hashes want;
};

// Every float transform gives the very bits it gave before its kernels were
// tuned for speed.
TEST(DjbfftTest, FloatTransformsKeepTheirExactOutputBits) {
  // Both kernel families must match the same hashes. Reordering float additions, or fusing a
  // multiply with an add, can change the rounding and so fail here even when the result is just as
  // accurate.
  const HashCase cases[] = {
      {"complex", 2, ComplexHashes<2>, {0xdb21034d23ba10c3ull, 0x1fd51e2a73e8a8f8ull}},
      {"complex", 4, ComplexHashes<4>, {0x14467521707f4198ull, 0xfe95f4d7b53404c0ull}},
      {"complex", 8, ComplexHashes<8>, {0xb7ea9c393e512180ull, 0x34046c1ba3b6fcdfull}},
      {"complex", 16, ComplexHashes<16>, {0x7051c1f7e579d2d2ull, 0xb2565f410ed674deull}},
      {"complex", 32, ComplexHashes<32>, {0xfef15d32b9c0cfdfull, 0xabc5c20137872856ull}},
      {"complex", 64, ComplexHashes<64>, {0x9b951a8d5aa9fe24ull, 0x9f3e95153faf6f33ull}},
      {"complex", 128, ComplexHashes<128>, {0x516959527689251dull, 0x9aa5312175c7580aull}},
      {"complex", 256, ComplexHashes<256>, {0x69655b0e780a6afdull, 0x0ad9f1c71e537794ull}},
      {"complex", 512, ComplexHashes<512>, {0x3c259ffbde640a89ull, 0xb17138ef507cb264ull}},
      {"complex", 1024, ComplexHashes<1024>, {0x39c2c1edf2686104ull, 0x61c67946f97aae64ull}},
      {"complex", 2048, ComplexHashes<2048>, {0x9a6a5587ab1129f9ull, 0xf12ddc7e59a6a042ull}},
      {"complex", 4096, ComplexHashes<4096>, {0xcfd678dd70efad03ull, 0xb52625c3a0e4a72full}},
      {"complex", 8192, ComplexHashes<8192>, {0x87ad865e3c5def50ull, 0xe97ec3399d095780ull}},
      {"real", 2, RealHashes<2>, {0xdda6d5d179f603cdull, 0x53af1e379da190d7ull}},
      {"real", 4, RealHashes<4>, {0xa5ba25b93ba3d4efull, 0x673f39c943e57da3ull}},
      {"real", 8, RealHashes<8>, {0x169c86d7343598c1ull, 0xf388115bf7e343bbull}},
      {"real", 16, RealHashes<16>, {0x07c5c2e75524da16ull, 0x20fdabad846718b2ull}},
      {"real", 32, RealHashes<32>, {0xbb3c5711d324adf4ull, 0x9fc7271eef2d871aull}},
      {"real", 64, RealHashes<64>, {0x3dd27fb50ffff28cull, 0x520534a4bbedd670ull}},
      {"real", 128, RealHashes<128>, {0x9ac7ce2292541034ull, 0x511e1ab65607b132ull}},
      {"real", 256, RealHashes<256>, {0xe3b43dd7a8f8212cull, 0x9db9158fea9bbec4ull}},
      {"real", 512, RealHashes<512>, {0x8a2423e0c4ecd3e5ull, 0xd9efb0bffbe3f5f1ull}},
      {"real", 1024, RealHashes<1024>, {0xcf59bec3dbde38bbull, 0x6c1d9d1f0aec093cull}},
      {"real", 2048, RealHashes<2048>, {0x1bf7dcf9c4f5bf97ull, 0x6a317af355bc5902ull}},
      {"real", 4096, RealHashes<4096>, {0x7fd663ae9da5e5d8ull, 0x9d80bf93f783332cull}},
      {"real", 8192, RealHashes<8192>, {0x4f6acc3de21f1ed8ull, 0x8a0a1ee51b3ec810ull}},
      {"composite", 1024, CompositeHashes<1024>, {0xe0593c7205b011eaull, 0x498ee0678774a940ull}},
      {"composite", 2048, CompositeHashes<2048>, {0x60b9b823aaf2b6a1ull, 0x52f3532eb82f7709ull}},
  };
  // Both kernel families where the processor runs both.
  for (bool wide : {false, true}) {
    // used reports which family really runs: without AVX both passes use the four-float kernels
    // and the messages show 0.
    const bool used = UseWideKernelsForTesting(wide);
    for (const HashCase& c : cases) {
      const Hashes got = c.run();
      EXPECT_EQ(got.forward, c.want.forward) << c.kind << " " << c.n << " forward, wide " << used;
      EXPECT_EQ(got.inverse, c.want.inverse) << c.kind << " " << c.n << " inverse, wide " << used;
    }
  }
  // The choice would otherwise outlive this test. The checks above are EXPECTs, which do not
  // return early, so a mismatch still reaches this call.
  UseWideKernelsForTesting(true);
}

}  // namespace
}  // namespace djbfft
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
