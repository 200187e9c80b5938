/*
 * Drives the compressors sample by sample and compares output, gain and state with values worked
 * out from the knee and the time constants. Gain carries over between samples, so the loops stand
 * for spans of time, and a check that needs a clean start uses a new object or calls Initialize
 * again. Further tests cover mode selection, the fixed curve, non-finite samples, the stateless
 * soft limiter and the steady gain of an equalizer.
 */
#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"

#include <cmath>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/dsp/core/low_shelf_equalizer.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using testing::HasSubstr;

// Level 1 puts the knee at -8 dB, which is 32767 * 10^(-8/20) or about 13045, so even 12000 stays
// below it. The comparisons are exact: a gain merely close to 1 would fail.
TEST(DynamicRangeCompressionTest, BelowTheKneeNothingChanges) {
  AdaptiveDynamicRangeCompression compressor;
  ASSERT_TRUE(compressor.Initialize(1, 16000));
  for (float x : {0.0f, 100.0f, -5000.0f, 12000.0f, -0.01f}) {
    EXPECT_EQ(compressor.Compress(x), x);
    EXPECT_EQ(compressor.state(), 0);
    EXPECT_EQ(compressor.gain(), 1);
  }
}

TEST(DynamicRangeCompressionTest, AttackAtFullScaleThenRelease) {
  const float rate = 16000;
  AdaptiveDynamicRangeCompression compressor;
  ASSERT_TRUE(compressor.Initialize(1, rate));
  // The knee as a natural logarithm: 0.115129255 is ln(10) / 20 and 10.397177 is ln(32767), which
  // gives about 9.476.
  const float knee = -8 * 0.115129255f + 10.397177f;
  // With a ratio of 7 the slope is 1/7 - 1, about -0.857. Full scale lies 0.921 above the knee in
  // log units, so the gain settles at exp(-0.789), about 0.454, and the output near 14880.
  const float settled = std::exp(-0.85714287f * (std::log(32767.0f) - knee));
  // After 10 ms (ten attack time constants) the gain has settled.
  for (int i = 0; i < 160; ++i) compressor.Compress(32767);
  EXPECT_NEAR(compressor.gain(), settled, 0.01);
  EXPECT_NEAR(compressor.Compress(32767), 32767 * settled, 400);
  // One attack time constant in: about 63 % of the way.
  AdaptiveDynamicRangeCompression fresh;
  fresh.Initialize(1, rate);
  for (int i = 0; i < 16; ++i) fresh.Compress(32767);
  // The gain's logarithm approaches its target exponentially, so the fraction covered is a ratio
  // of logarithms. One attack constant of 1 ms is 16 samples at this rate.
  EXPECT_NEAR(std::log(fresh.gain()) / std::log(settled), 1 - std::exp(-1.0), 0.05);
  // Silence releases with 15 ms: after 15 ms about 63 % of the way back.
  for (int i = 0; i < 240; ++i) compressor.Compress(0);
  // This ratio is the reduction still left, about 0.37, not the part already released.
  EXPECT_NEAR(std::log(compressor.gain()) / std::log(settled), std::exp(-1.0), 0.05);
  for (int i = 0; i < 16000; ++i) compressor.Compress(0);
  EXPECT_NEAR(compressor.gain(), 1, 1e-3);

  // The exact and the decibel-domain variants settle to the same reduction.
  AdaptiveDynamicRangeCompression exact, slow;
  exact.Initialize(1, rate);
  slow.Initialize(1, rate);
  float a = 0, b = 0;
  for (int i = 0; i < 400; ++i) {
    a = exact.CompressNormalSpeed(32767);
    b = slow.CompressSlow(32767);
  }
  EXPECT_NEAR(a, 32767 * settled, 300);
  EXPECT_NEAR(b, 32767 * settled, 300);

  // The linked pair: one gain from the louder channel.
  AdaptiveDynamicRangeCompression pair;
  pair.Initialize(1, rate);
  float left = 0, right = 0;
  for (int i = 0; i < 400; ++i) {
    // Compress overwrites both values, so they are set again for each step; otherwise the next
    // step would compress its own output.
    left = 1000;
    right = 32767;
    pair.Compress(&left, &right);
  }
  EXPECT_NEAR(left / 1000, settled, 0.01);
  EXPECT_NEAR(right / 32767, settled, 0.01);
}

TEST(DynamicRangeCompressionTest, KneeFromTheCompressionLevel) {
  // Levels 0 and 9 take the end values, and 3.5 falls halfway between -8.5 and -9, giving -8.75.
  const struct {
    float level, knee;
  } cases[] = {{0, -8}, {1, -8}, {2, -8}, {3, -8.5f}, {3.5f, -8.75f}, {5, -10}, {9, -10}};
  for (const auto& c : cases) {
    AdaptiveDynamicRangeCompression compressor;
    ASSERT_TRUE(compressor.Initialize(c.level, 22050));
    EXPECT_FLOAT_EQ(compressor.knee_threshold_in_decibel(), c.knee) << c.level;
  }
  ScopedSonelLog log;
  AdaptiveDynamicRangeCompression compressor;
  EXPECT_FALSE(compressor.Initialize(1, 0));
}

TEST(DynamicRangeCompressionTest, ModesByNameAndByType) {
  EXPECT_EQ(DynamicRangeCompression::ParseAlgorithmString("non"), 1);
  EXPECT_EQ(DynamicRangeCompression::ParseAlgorithmString("linear"), 2);
  EXPECT_EQ(DynamicRangeCompression::ParseAlgorithmString("adaptive"), 3);
  // Names must match exactly, including case. A failed name ends in mode 0, while the unknown enum
  // value further down leaves the earlier mode in place.
  for (const char* name : {"none", "None", "", "Linear"}) {
    ScopedSonelLog log;
    DynamicRangeCompression compression;
    EXPECT_FALSE(compression.Initialize(name, 1, 16000)) << name;
    EXPECT_EQ(compression.mode(), 0);
    EXPECT_THAT(log.Text(), HasSubstr(std::string("dynamic range compression algorithm `") + name +
                                      "` is not supported. no compression is used, just clipping"));
    EXPECT_EQ(compression.Compress(40000), 32767);
    EXPECT_EQ(compression.Compress(-40000), -32767);
    EXPECT_EQ(compression.Compress(1234), 1234);
  }
  DynamicRangeCompression compression;
  EXPECT_EQ(compression.mode(), 1);
  EXPECT_TRUE(compression.Initialize(CorvaneParams::LINEAR, 1, 16000));
  EXPECT_EQ(compression.mode(), 2);
  EXPECT_TRUE(compression.Initialize(CorvaneParams::ADAPTIVE, 1, 16000));
  EXPECT_EQ(compression.mode(), 3);
  EXPECT_FALSE(compression.Initialize(static_cast<CorvaneParams_DynamicRangeCompressionType>(7), 1,
                                      16000));
  EXPECT_EQ(compression.mode(), 3);
  EXPECT_TRUE(compression.Initialize(CorvaneParams::NO_COMPRESSION, 1, 16000));
  EXPECT_EQ(compression.mode(), 1);
}

TEST(DynamicRangeCompressionTest, FixedCurve) {
  DynamicRangeCompression compression;
  ASSERT_TRUE(compression.Initialize("linear", 1, 16000));
  EXPECT_FLOAT_EQ(compression.Compress(16384), 16384);
  EXPECT_FLOAT_EQ(compression.Compress(-1000), -1000);
  EXPECT_FLOAT_EQ(compression.Compress(29490), 26214);
  const float mid = compression.Compress(40000);
  // 40000 lies between the knots at 29490 and 65534: 26214 + 10510 * 6553 / 36044, about 28124.8.
  // Input past 65534 keeps the end value 32767.
  EXPECT_FLOAT_EQ(mid, 26214 + (40000.0f - 29490) * (32767 - 26214) / (65534 - 29490));
  EXPECT_EQ(compression.Compress(1e6f), 32767);
  EXPECT_EQ(compression.Compress(-1e6f), -32767);
}

TEST(DynamicRangeCompressionTest, NonFiniteSamplesBecomeSixteenBitValues) {
  const float kNaN = std::nanf("");
  const float kInf = INFINITY;
  struct Case {
    const char* mode;
    float in, out;
  };
  const Case cases[] = {
      {"non", kNaN, 0},          {"non", kInf, 32767},          {"non", -kInf, -32767},
      {"linear", kNaN, 0},       {"linear", kInf, 32767},       {"linear", -kInf, -32767},
      {"adaptive", kNaN, 0},     {"adaptive", kInf, 32767},     {"adaptive", -kInf, -32767},
  };
  for (const Case& c : cases) {
    DynamicRangeCompression compression;
    ASSERT_TRUE(compression.Initialize(c.mode, 1, 16000)) << c.mode;
    EXPECT_EQ(compression.Compress(c.in), c.out) << c.mode << " " << c.in;
    // The next ordinary sample is unaffected.
    EXPECT_EQ(compression.Compress(1000), 1000) << c.mode << " after " << c.in;
  }
  AdaptiveDynamicRangeCompression adaptive;
  ASSERT_TRUE(adaptive.Initialize(1, 16000));
  // The NaN must become 0 without spoiling the other channel, and the infinite sample must not
  // pull down the shared gain. The same object then runs the other two variants, so the final
  // state check covers them too.
  float left = kNaN, right = kInf;
  adaptive.Compress(&left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 32767);
  EXPECT_EQ(adaptive.gain(), 1);
  EXPECT_EQ(adaptive.CompressNormalSpeed(kNaN), 0);
  EXPECT_EQ(adaptive.CompressSlow(-kInf), -32767);
  EXPECT_EQ(adaptive.state(), 0);
}

TEST(DynamicRangeCompressionTest, PelmarSoftLimiter) {
  EXPECT_EQ(SimpleDynamicRangeCompressionPelmar::Compress(19999), 19999);
  EXPECT_FLOAT_EQ(SimpleDynamicRangeCompressionPelmar::Compress(40000), 20000 + 12767 * 0.5f);
  EXPECT_FLOAT_EQ(SimpleDynamicRangeCompressionPelmar::Compress(-40000), -(20000 + 12767 * 0.5f));
  EXPECT_LT(SimpleDynamicRangeCompressionPelmar::Compress(1e9f), 32767.01f);
}

TEST(LowShelfEqualizerTest, AppliesAFlatGainOfFiveAndAHalf) {
  for (float rate : {16000.0f, 22050.0f, 48000.0f}) {
    dsp::LowShelfEqualizer equalizer;
    ASSERT_TRUE(equalizer.Initialize(rate));
    EXPECT_FLOAT_EQ(equalizer.b0(), 5.5f);
    for (double f : {50.0, 800.0, 3000.0, 7000.0}) {
      // Starting afresh for each frequency keeps the previous sine out of the result. The highest
      // frequency, 7000 Hz, is still below half of the lowest rate.
      ASSERT_TRUE(equalizer.Initialize(rate));
      double peak = 0;
      for (int i = 0; i < 4000; ++i) {
        const float y = equalizer.Process(static_cast<float>(std::sin(2 * M_PI * f * i / rate)));
        // The first 2001 outputs are skipped so that a start-up transient cannot count towards the
        // peak.
        if (i > 2000) peak = std::max(peak, std::fabs(static_cast<double>(y)));
      }
      EXPECT_NEAR(peak, 5.5, 0.05) << rate << " " << f;
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
