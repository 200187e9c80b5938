/*
 * Checks the resampler from two sides: signal properties (gain, stop-band level, block continuity,
 * clamping, refused rates) and exact bits. The exact checks compare it with a slow reference that
 * follows the defining formula, and with stored hashes of its output. The resampler and the
 * reference both carry a running position from call to call, so they must be given the same blocks
 * and the same rate changes in the same order. Comparisons of measured tones skip the ends of the
 * signal, where the filter window runs over zeros instead of samples.
 */
#include "speech/sonel/engine/dsp/core/polyphase_resample.h"

#include <cmath>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using testing::HasSubstr;

// Starts at phase zero and rounds to nearest; the amplitude must stay within the 16-bit range for
// the cast to keep its value.
std::vector<short> Sine(double frequency, double rate, int n, double amplitude) {
  std::vector<short> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
  return x;
}

// Amplitude of the tone at `frequency` in the middle of y (least squares on
// sine and cosine), away from the filter's edges.
double ToneAmplitude(const std::vector<short>& y, double frequency, double rate, int margin) {
  // Accumulates the normal equations of the fit y = a sin + b cos. Taking hypot(a, b) makes the
  // result independent of the tone's phase.
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (int i = margin; i < static_cast<int>(y.size()) - margin; ++i) {
    const double s = std::sin(2 * M_PI * frequency * i / rate), c = std::cos(2 * M_PI * frequency * i / rate);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += y[i] * s;
    yc += y[i] * c;
  }
  // The determinant vanishes when the sine column is all zero, as at frequency 0 or rate / 2, so
  // callers must stay strictly between those.
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  return std::hypot(a, b);
}

// Needs more than 2 * margin samples; otherwise count is 0 and the result is NaN.
double Rms(const std::vector<short>& y, int margin) {
  double sum = 0;
  int count = 0;
  for (int i = margin; i < static_cast<int>(y.size()) - margin; ++i, ++count) sum += double(y[i]) * y[i];
  return std::sqrt(sum / count);
}

TEST(PolyphaseResampleTest, DesignOfTheDocumentedRatePairs) {
  PolyphaseResample same(16000, 16000, false);
  EXPECT_EQ(same.up_sample_factor(), 1);
  EXPECT_EQ(same.down_sample_factor(), 1);
  // The window width is 125 * 0.23235 = 29.04 Hz, and 16000 * 1.8757 / 29.04 = 1033.3 gives 1033,
  // already odd. The cut-off is 7875 + 0.984 * 29.04 = 7903.6 Hz.
  EXPECT_EQ(same.filter_length(), 1033);
  EXPECT_NEAR(same.cutoff_frequency(), 7904, 1);
  std::vector<short> out;
  ASSERT_TRUE(same.ProcessWave(Sine(440, 16000, 3000, 8000), &out));
  EXPECT_EQ(out.size(), 3000u);

  // The common divisor is 4000, hence 5/4, and 4000 input samples give 4000 * 5 / 4 = 5000
  // outputs.
  PolyphaseResample up(16000, 20000, false);
  EXPECT_EQ(up.up_sample_factor(), 5);
  EXPECT_EQ(up.down_sample_factor(), 4);
  EXPECT_EQ(up.GetOutputSignalLength(4000), 5000);
  ASSERT_TRUE(up.ProcessWave(std::vector<short>(4000, 0), &out));
  EXPECT_EQ(out.size(), 5000u);
}

TEST(PolyphaseResampleTest, RefusedRatePairs) {
  struct Case {
    double in, out;
    const char* message;
  };
  // A rate that is zero or negative makes the common divisor -1, which flips the sign of both
  // factors: -16000 to 8000 gives an up-sampling factor of -8000. Its length of -1033.3 is floored
  // to -1034 and then made odd as -1033. The pair 16000 to -8000 gives factors 8000 and -16000, so
  // it passes the logged bounds and is refused by the check on the down-sampling factor, which
  // logs nothing.
  const Case cases[] = {
      {16000, 16001, "condition failed: up_sample_factor_ (16001) <= kMaxUpSampleFactor (8192)."},
      {-16000, 8000, "condition failed: up_sample_factor_ (-8000) >= 1 (1)."},
      {-16000, 8000, "condition failed: fir_length_ (-1033) >= 1 (1)."},
      {16000, -8000, ""},
      {16000, 0, "condition failed: up_sample_factor_ (0) >= 1 (1)."},
      {160000, 8000, "condition failed: fir_length_ (10333) <= kMaxFilterLength (4096)."},
      // Rates no int holds are refused like any other out-of-range pair.
      {std::nan(""), 16000, "condition failed: up_sample_factor_ (-16000) >= 1 (1)."},
      {1e12, 16000, "condition failed: fir_length_ (2147483647) <= kMaxFilterLength (4096)."},
      {16000, INFINITY,
       "condition failed: up_sample_factor_ (2147483647) <= kMaxUpSampleFactor (8192)."},
  };
  for (const Case& c : cases) {
    testing_util::ScopedSonelLog log;
    // Built without rates so that the doubles reach SetSamplingRates unconverted; the other
    // constructor takes int rates and could not carry NaN or infinity.
    PolyphaseResample resampler(false);
    EXPECT_FALSE(resampler.SetSamplingRates(c.in, c.out)) << c.in << " " << c.out;
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
    std::vector<short> out;
    // A refused configuration stays refused: processing returns false until a valid pair is set.
    EXPECT_FALSE(resampler.ProcessWave(std::vector<short>(100, 1), &out));
  }
  EXPECT_EQ(GreatestCommonDivisor(16000, 20000), 4000);
  EXPECT_EQ(GreatestCommonDivisor(7, 5), 1);
  EXPECT_EQ(GreatestCommonDivisor(0, 5), -1);
  EXPECT_EQ(GreatestCommonDivisor(5, -5), -1);
}

// Sine sweeps through the pass band: the gain stays flat; through the stop
// band of a down-sampler: the tones are removed.
TEST(PolyphaseResampleTest, PassBandRippleAndStopBandAttenuation) {
  const double in_rate = 16000, out_rate = 20000;
  double lowest = 1e9, highest = 0;
  for (double f = 100; f <= 7600; f += 250) {
    // A new object per tone, so each one starts at position zero.
    PolyphaseResample up(in_rate, out_rate, false);
    std::vector<short> out;
    ASSERT_TRUE(up.ProcessWave(Sine(f, in_rate, 8000, 10000), &out));
    // The margin of 1000 outputs is 800 input samples, more than the half filter of 516, so no
    // zeros from outside the block enter the fit.
    const double gain = ToneAmplitude(out, f, out_rate, 1000) / 10000;
    lowest = std::min(lowest, gain);
    highest = std::max(highest, gain);
  }
  const double ripple_db = 20 * std::log10(highest / lowest);
  // 0.01 dB allows the highest and lowest gain to differ by about 0.12 percent.
  EXPECT_LT(ripple_db, 0.01) << lowest << " " << highest;
  EXPECT_NEAR(lowest, 1.0, 0.01);

  // 20 kHz to 16 kHz: new Nyquist 8000 Hz, pass band up to 7875 Hz.
  double worst_db = -1000;
  for (double f = 8200; f < 10000; f += 150) {
    PolyphaseResample down(out_rate, in_rate, true);
    std::vector<short> out;
    ASSERT_TRUE(down.ProcessWave(Sine(f, out_rate, 8000, 20000), &out));
    // A stop-band tone that leaked through would appear at its alias, 16000 - f, so the total
    // level is measured instead of a fit at f. The factor sqrt(2) turns RMS into the amplitude of
    // an equal sine; -70 dB of 20000 is about 6 units.
    worst_db = std::max(worst_db, 20 * std::log10(Rms(out, 800) * std::sqrt(2.0) / 20000));
  }
  EXPECT_LT(worst_db, -70);
}

TEST(PolyphaseResampleTest, ConsecutiveBlocksContinueThePhase) {
  // Each half has 4000 samples and gives exactly 5000 outputs, so the blocks meet at output 5000.
  const std::vector<short> in = Sine(700, 16000, 8000, 9000);
  PolyphaseResample whole(16000, 20000, false), blocks(16000, 20000, false);
  std::vector<short> all, first, second;
  ASSERT_TRUE(whole.ProcessWave(in, &all));
  ASSERT_TRUE(blocks.ProcessWave(std::vector<short>(in.begin(), in.begin() + 4000), &first));
  ASSERT_TRUE(blocks.ProcessWave(std::vector<short>(in.begin() + 4000, in.end()), &second));
  ASSERT_EQ(first.size() + second.size(), all.size());
  first.insert(first.end(), second.begin(), second.end());
  // Away from the block boundary (half a filter on either side) the blocks
  // give the same samples as the whole signal.
  for (int o = 0; o < 10000; ++o) {
    // Each call sees zeros beyond its own block, so outputs near the seam differ from the whole
    // signal. Half a filter is 516 input samples, or 645 outputs at 5/4; the skipped range leaves
    // 660 on either side.
    if (o > 4340 && o < 5660) continue;
    ASSERT_EQ(first[o], all[o]) << o;
  }
  // Reset starts a new signal.
  blocks.Reset();
  ASSERT_TRUE(blocks.ProcessWave(in, &second));
  EXPECT_EQ(second, all);
}

TEST(PolyphaseResampleTest, FloatingVariantScalesBackAndKeepsSilence) {
  PolyphaseResample up(16000, 20000, false);
  std::vector<double> in(4000), out;
  for (int i = 0; i < 4000; ++i) in[i] = 0.5 * std::sin(2 * M_PI * 300 * i / 16000.0);
  // The peak of 0.5 is scaled to 32767 / 1.25, about 26214, which leaves headroom for overshoot.
  // One fixed-point step is then about 1.9e-5, so the tolerance below is roughly 105 steps.
  ASSERT_TRUE(up.ProcessWaveFloatingArithmetic(in, &out));
  ASSERT_EQ(out.size(), 5000u);
  for (int i = 1000; i < 4000; ++i) {
    // Output i is compared at time i / 20000 with no delay term, because the filter is centred on
    // its output position.
    ASSERT_NEAR(out[i], 0.5 * std::sin(2 * M_PI * 300 * i / 20000.0), 2e-3) << i;
  }
  testing_util::ScopedSonelLog log;
  std::vector<double> broken = in;
  broken[10] = NAN;
  EXPECT_FALSE(up.ProcessWaveFloatingArithmetic(broken, &out));
  // out still held the sine result from above, so this also shows that a refused call overwrites
  // it with zeros of the expected length.
  EXPECT_EQ(out, std::vector<double>(5000, 0.0));
  EXPECT_THAT(log.Text(), HasSubstr("PolyphaseResample: input signal is not finite"));
  PolyphaseResample silent(16000, 20000, true);
  std::vector<double> zeros(400, 0.0);
  // Silence returns before the scale factor is computed, which would otherwise divide by a peak of
  // zero.
  ASSERT_TRUE(silent.ProcessWaveFloatingArithmetic(zeros, &out));
  EXPECT_EQ(out, std::vector<double>(500, 0.0));
}

TEST(PolyphaseResampleTest, WideAndNarrowAccumulatorsAgreeAndClamp) {
  const std::vector<short> in = Sine(1000, 16000, 2000, 12000);
  std::vector<short> narrow, wide;
  PolyphaseResample a(16000, 22050, false), b(16000, 22050, true);
  ASSERT_TRUE(a.ProcessWave(in, &narrow));
  ASSERT_TRUE(b.ProcessWave(in, &wide));
  // The narrow sum is kept modulo 2^32, so partial sums may wrap without harm as long as the final
  // one fits. An output near 12000 is a sum near 12000 * 65536, well below 2^31.
  EXPECT_EQ(narrow, wide);
  // A full-scale square wave overshoots: the 16-bit result is clamped.
  std::vector<short> square(2000);
  for (int i = 0; i < 2000; ++i) square[i] = (i / 40) % 2 ? 32767 : -32768;
  // This needs the wide object: a 32-bit sum shifted right by 16 is already within 16 bits, so on
  // overshoot the narrow one wraps instead of reaching the clamp.
  ASSERT_TRUE(b.ProcessWave(square, &wide));
  EXPECT_EQ(*std::max_element(wide.begin(), wide.end()), 32767);
  EXPECT_EQ(*std::min_element(wide.begin(), wide.end()), -32768);
}

// The resampler by its definition: each coefficient from the formula, each
// output one running sum over the samples inside the block, the running
// position (base, branch) carried across blocks.
class PlainResampler {
 public:
  // The position members start at 0 and the factors at 1, so the carry-over in SetRates does
  // nothing on this first call.
  PlainResampler(double in, double out, bool wide) : wide_(wide) { SetRates(in, out); }

  void SetRates(double in, double out) {
    // No bounds are checked here, so use only rate pairs the resampler accepts.
    const int gcd = GreatestCommonDivisor(static_cast<int>(in), static_cast<int>(out));
    const double nyquist = std::min(in, out) / 2, pass_edge = nyquist - 125;
    const double width = (nyquist - pass_edge) * 0.23234740584121374;
    length_ = static_cast<int>(std::floor(in * 1.8757 / width));
    if (length_ % 2 == 0) ++length_;
    const double cutoff = pass_edge + 0.984 * width;
    up_ = static_cast<int>(out) / gcd;
    down_ = static_cast<int>(in) / gcd;
    // A branch beyond the new factor counts on in whole cycles.
    base_ += branch_ / up_ * down_;
    // base_ has to be advanced first, while branch_ still holds the old index, and with the new
    // down_. For example, branch 4 with a new up_ of 4 and down_ of 5 moves base_ by 5 and leaves
    // branch 0.
    branch_ %= up_;
    taps_.assign(static_cast<size_t>(up_) * length_, 0);
    for (int j = 0; j < up_; ++j) {
      const double phase = static_cast<double>(j) * down_ / up_;
      for (int i = 0; i < length_; ++i) {
        // length_ is odd, so the integer division gives the exact centre tap. The fraction is how
        // far the output lies past its centre sample: at 5/4, branch 1 has phase 0.8.
        const double t = ((length_ - 1) / 2 - i + (phase - std::floor(phase))) / in;
        const double a = 2 * M_PI * cutoff * t;
        const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(std::fmod(a, 2 * M_PI)) / a;
        const double x = 2 * width * t;
        // The cast truncates toward zero, so a change in the order of the floating-point
        // operations can move a tap by one and break the bit-exact comparison.
        taps_[j * length_ + i] =
            static_cast<int32_t>(cutoff * 131072.0 * sinc * std::exp(-M_PI * x * x) / in);
      }
    }
  }

  std::vector<short> Process(const std::vector<short>& in) {
    const int n = static_cast<int>(in.size()), half = length_ / 2;
    std::vector<short> out(static_cast<size_t>(static_cast<double>(n) * up_ / down_));
    for (short& sample : out) {
      // The division floors the position to a whole input sample; the dropped fraction is already
      // in the branch's taps. At 5/4, branch 3 gives 12 / 5 = 2, with 0.4 left to the taps.
      const int centre = base_ + down_ * branch_ / up_;
      int64_t exact = 0;
      uint32_t wrapped = 0;
      // Samples outside the block count as zeros. If the window misses the block entirely, the
      // loop does not run and the output is 0.
      for (int t = std::max(centre - half, 0); t <= std::min(centre + half, n - 1); ++t) {
        const int32_t tap = taps_[branch_ * length_ + t - centre + half];
        exact += int64_t{tap} * in[t];
        // Unsigned arithmetic makes the wrap-around well defined; signed overflow would not be.
        wrapped += static_cast<uint32_t>(tap) * static_cast<uint32_t>(int32_t{in[t]});
      }
      // The shift rounds toward minus infinity, so a sum of -1 gives -1, not 0. The wide sum is
      // shifted before it is saturated, while the narrow one is reinterpreted as signed and then
      // shifted.
      const int64_t value =
          wide_ ? std::min<int64_t>(std::max<int64_t>(exact >> 16, INT32_MIN), INT32_MAX)
                : static_cast<int32_t>(wrapped) >> 16;
      sample = static_cast<short>(std::min<int64_t>(std::max<int64_t>(value, -32768), 32767));
      if (++branch_ == up_) {
        branch_ = 0;
        base_ += down_;
      }
    }
    // Makes the position relative to the next block, and it can be negative. At 5/4, 70 samples
    // from position 0 give 87 outputs, which end at base 68 and branch 2; base becomes -2, and the
    // next output is centred on -2 + 8 / 5 = -1, just before the next block.
    base_ -= n;
    return out;
  }

 private:
  bool wide_;
  int length_ = 0, up_ = 1, down_ = 1, base_ = 0, branch_ = 0;
  std::vector<int32_t> taps_;
};

// Against the definition, bit for bit: rate pairs from the identity to
// factors in the hundreds and a cut-off below zero, in blocks longer and
// shorter than the filter (whose running position drifts out of the next
// block), with a change of rates half-way.
TEST(PolyphaseResampleTest, EqualsTheDefinitionBitForBit) {
  std::vector<short> in(2600);
  for (size_t i = 0; i < in.size(); ++i) {
    // Tones and noise peak at 23000 at most, within 16 bits. The full-scale square wave that
    // follows overshoots in the filter, so the two accumulator widths are exercised where they can
    // differ.
    const double tones = 12000 * std::sin(0.043 * i) + 9000 * std::sin(1.9 * i + 2);
    in[i] = i < 1700 ? static_cast<short>(std::lround(tones + (i * 7919) % 4001 - 2000.0))
                     : static_cast<short>((i / 23) % 2 != 0 ? 32767 : -32768);
  }
  // Blocks of 1500, 70 and 1030 samples; 70 is shorter than the filter for each pair except 100 to
  // 150, whose filter has 7 taps.
  const int cuts[] = {0, 1500, 1570, 2600};
  struct Pair {
    double from, to;
  };
  // The last pair has a Nyquist frequency of 50 Hz, below the 125 Hz transition, which puts the
  // cut-off at about -46 Hz.
  const Pair pairs[] = {{16000, 16000}, {16000, 17600}, {16000, 20000}, {48000, 32000},
                        {8000, 11025}, {100, 150}};
  for (const Pair& p : pairs) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(testing::Message() << p.from << " to " << p.to << (wide ? " wide" : " narrow"));
      PolyphaseResample resampler(p.from, p.to, wide);
      PlainResampler plain(p.from, p.to, wide);
      for (int b = 0; b + 1 < 4; ++b) {
        const std::vector<short> block(in.begin() + cuts[b], in.begin() + cuts[b + 1]);
        std::vector<short> out;
        ASSERT_TRUE(resampler.ProcessWave(block, &out));
        ASSERT_EQ(out, plain.Process(block)) << "block " << b;
      }
      // There is no Reset here, so the old position is carried into the new rates. After 16000 to
      // 20000 the blocks end at base -4 and branch 4; the reversed pair has an up-sampling factor
      // of 4, so the position becomes base 1, branch 0.
      ASSERT_TRUE(resampler.SetSamplingRates(p.to, p.from));
      plain.SetRates(p.to, p.from);
      std::vector<short> out;
      ASSERT_TRUE(resampler.ProcessWave(in, &out));
      ASSERT_EQ(out, plain.Process(in)) << "after the change of rates";
    }
  }
}

// FNV-1a over the samples' bytes.
uint64_t Fingerprint(const std::vector<short>& samples) {
  uint64_t hash = 1469598103934665603ULL;
  for (short sample : samples) {
    // Low byte first by shifting, so the hash does not depend on the machine's byte order.
    for (int shift : {0, 8}) {
      hash ^= (static_cast<uint16_t>(sample) >> shift) & 0xFF;
      hash *= 1099511628211ULL;
    }
  }
  return hash;
}

// The output of every accumulator on a table of rate pairs, in two blocks,
// is the same bits as before the dot products were split into lanes
// (fingerprints of the samples recorded from the single running sum).
TEST(PolyphaseResampleTest, OutputsKeepTheirBits) {
  // Tones and noise, then a full-scale square wave, whose sums wrap the
  // 32-bit accumulator.
  std::vector<short> in(3001);
  for (size_t i = 0; i < in.size(); ++i) {
    const double tones = 9000 * std::sin(0.031 * i) + 7000 * std::sin(0.57 * i + 1);
    in[i] = i < 1500 ? static_cast<short>(std::lround(tones + (i * 7919) % 2001 - 1000.0))
                     : static_cast<short>((i / 37) % 2 != 0 ? 32767 : -32768);
  }
  // The uneven cut makes the second block start in mid-cycle for some pairs: at 11/10, 1234
  // samples give 1357 outputs, which leaves branch 4.
  const std::vector<short> first(in.begin(), in.begin() + 1234), second(in.begin() + 1234, in.end());
  struct Case {
    int from, to;
    uint64_t narrow, wide;
  };
  // Each row has one hash per accumulator width, and the two differ because the square wave
  // overshoots the 32-bit sum. Any change to taps, rounding, clamping or position handling that
  // alters a single sample should show up here.
  const Case cases[] = {
      {16000, 16000, 0x17e2ef3fbd41005fULL, 0x5fa1ed30cece1a15ULL},
      {16000, 17600, 0x051b2fdb85ed0b21ULL, 0x9035e5efc71bca4bULL},
      {16000, 20000, 0x6b721813b0f1348eULL, 0xd08092b568653b69ULL},
      {16000, 22050, 0xcc2c276828dd0c60ULL, 0x6607b8f347801083ULL},
      {22050, 16000, 0xe0d6d01396011976ULL, 0x9006f892d636d466ULL},
      {48000, 32000, 0x08981106a2bd8c4eULL, 0xcf2486537f3c068fULL},
      {32000, 16000, 0x732b122698473b7eULL, 0x0a23fb6dfa6d68d3ULL},
      {11025, 8000, 0xeb1fe97febbd801aULL, 0x5aad43df4daeaebeULL},
  };
  for (const Case& c : cases) {
    for (bool wide : {false, true}) {
      PolyphaseResample resampler(c.from, c.to, wide);
      std::vector<short> a, b;
      ASSERT_TRUE(resampler.ProcessWave(first, &a));
      ASSERT_TRUE(resampler.ProcessWave(second, &b));
      // Joined before hashing, so one value covers both blocks and the position carried between
      // them.
      a.insert(a.end(), b.begin(), b.end());
      EXPECT_EQ(Fingerprint(a), wide ? c.wide : c.narrow) << c.from << " to " << c.to;
    }
  }
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
