/*
 * Checks the frequency scale converter, the mel warper and the combined vocoder tables against
 * formulas evaluated in double precision. The tests go from the scale factors through the harmonic
 * tables to the object that holds both tables, and include rejected input, reuse of an object and
 * first use from several threads. Some failure tests compare the logged condition text, so
 * renaming a variable or respacing a checked expression can break them.
 */
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"

#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "speech/sonel/engine/hmm/core/frequency_scale_converter.h"
#include "speech/sonel/engine/hmm/core/mel_frequency_warper.h"

namespace speech {
namespace sonel {
namespace {

using testing::HasSubstr;

// Reference for the all-pass map, written with atan2 so that it stays valid up to pi: there the
// cosine term is -(1 + a)^2 and the result is pi.
double Allpass(double w, double a) {
  return std::fabs(std::atan2((1 - a * a) * std::sin(w), (1 + a * a) * std::cos(w) - 2 * a));
}

double Mel(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }

TEST(FrequencyScaleConverterTest, FactorsOfBothKinds) {
  FrequencyScaleConverter mel(FrequencyScaleType::kMel);
  FrequencyScaleConverter allpass(FrequencyScaleType::kAllpass);
  ASSERT_TRUE(mel.Initialize(16000));
  // Initialised twice, as the warper does: the factors stay the same.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(allpass.Initialize(16000));
  // At 16000 Hz the Nyquist frequency is 8000 Hz, so one Hz corresponds to pi / 8000 radians.
  EXPECT_NEAR(mel.forward_linear_factor(), M_PI / 8000, 1e-9);
  EXPECT_NEAR(mel.inverse_linear_factor(), 8000 / M_PI, 1e-3);
  EXPECT_NEAR(mel.forward_scale_factor(), M_PI / Mel(8000), 1e-8);
  EXPECT_NEAR(mel.forward_scale_factor() * mel.inverse_scale_factor(), 1.0, 1e-6);
  EXPECT_NEAR(allpass.alpha(), 0.42f, 1e-6f);
  EXPECT_NEAR(allpass.forward_scale_factor(), 1.0f, 1e-6f);
  EXPECT_NEAR(allpass.inverse_scale_factor(), 1.0f, 1e-6f);
  for (const FrequencyScaleConverter* c : {&mel, &allpass}) {
    EXPECT_NEAR(c->Warp(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(c->Warp(static_cast<float>(M_PI)), M_PI, 1e-5);
  }
  // One radian is 8000 / pi, about 2546 Hz, which is converted to mel and scaled by pi /
  // Mel(8000).
  EXPECT_NEAR(mel.Warp(1.0f), M_PI * Mel(8000 / M_PI) / Mel(8000), 1e-5);
  EXPECT_NEAR(allpass.Warp(1.0f), Allpass(1.0, 0.42f), 1e-6);
}

TEST(FrequencyScaleConverterTest, MinimumSampleRate) {
  for (FrequencyScaleType type : {FrequencyScaleType::kMel, FrequencyScaleType::kAllpass}) {
    FrequencyScaleConverter converter(type);
    android_host::ScopedLogCapture capture;
    // 999 lies just below the limit and 1000 is the lowest accepted rate; the same object must
    // recover after the failure.
    EXPECT_FALSE(converter.Initialize(999));
    EXPECT_THAT(capture.Text(), HasSubstr("condition failed: sample_rate_ (999) >= "
                                          "kMinAcceptableSampleRate (1000)"));
    EXPECT_TRUE(converter.Initialize(1000));
  }
}

TEST(MelFrequencyWarperTest, TablesAgainstDoubleReference) {
  const struct {
    float rate;
    // Each row count is 0.04 times the rate, for example 0.04 * 22050 = 882.
    int rows;
    bool exact_mel;
  } cases[] = {{16000, 640, false}, {22050, 882, false}, {24000, 960, true}, {8000, 320, false}};
  for (const auto& c : cases) {
    MelFrequencyWarper<float> warper;
    ASSERT_TRUE(warper.Initialize(c.rate)) << c.rate;
    ASSERT_EQ(warper.num_periods(), c.rows) << c.rate;
    EXPECT_EQ(warper.exact_mel(), c.exact_mel) << c.rate;
    EXPECT_TRUE(warper.harmonics(0).empty());
    const double alpha = warper.get_freq_warp_factor();
    const double nyquist = c.rate / 2.0;
    double worst = 0;
    // Period 0 has no harmonics and was checked above, so the division by t0 below is never by
    // zero.
    for (int t0 = 1; t0 < c.rows; ++t0) {
      const std::vector<float>& row = warper.harmonics(t0);
      // Only harmonics up to pi are kept: a period of 5 samples has two, at 2 pi / 5 and 4 pi / 5,
      // and a period of 1 has none.
      ASSERT_EQ(static_cast<int>(row.size()), t0 / 2) << c.rate << " " << t0;
      for (size_t j = 0; j < row.size(); ++j) {
        const double w = 2 * M_PI * (j + 1) / t0;
        const double expected =
            c.exact_mel ? M_PI * Mel(w * nyquist / M_PI) / Mel(nyquist) : Allpass(w, alpha);
        worst = std::max(worst, std::fabs(row[j] - expected));
      }
    }
    EXPECT_LT(worst, 1e-4) << c.rate;
  }
  MelFrequencyWarper<float> warper;
  ASSERT_TRUE(warper.Initialize(16000));
  EXPECT_NEAR(warper.get_freq_warp_factor(), 0.42f, 1e-6f);
  ASSERT_EQ(warper.harmonics(100).size(), 50u);
  EXPECT_NEAR(warper.harmonics(100)[0], Allpass(2 * M_PI / 100, 0.42f), 1e-6);
  EXPECT_NEAR(warper.WarpFrequency(0.5f), Allpass(0.5, 0.42f), 1e-6);
}

// The rows are computed on first use: threads that ask at once all see the
// rows of a warper used from one thread.
TEST(MelFrequencyWarperTest, FirstUseFromSeveralThreads) {
  MelFrequencyWarper<float> reference;
  ASSERT_TRUE(reference.Initialize(32000));
  MelFrequencyWarper<float> shared;
  ASSERT_TRUE(shared.Initialize(32000));
  constexpr int kThreads = 8;
  // Starting at -1 makes a slot that no thread has filled differ from the expected 0.
  std::vector<int> mismatches(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while threads run; each thread
    // writes only its own slot, so the results need no lock.
    threads.emplace_back([&, i] {
      int count = 0;
      for (int t0 = shared.num_periods() - 1; t0 >= 0; --t0) {
        if (shared.harmonics(t0) != reference.harmonics(t0)) ++count;
      }
      mismatches[i] = count;
    });
  }
  // All threads must be joined before their counts are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared.num_periods(), 1280);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(mismatches[i], 0) << i;
}

TEST(CorvanePrerequisiteDataTest, BuildsBothTables) {
  CorvanePrerequisiteData<float> data;
  ASSERT_TRUE(data.Initialize(16000, 40));
  EXPECT_EQ(data.mel_warper().num_periods(), 640);
  const auto& table = data.postfilter();
  ASSERT_EQ(table.rows(), 40);
  ASSERT_EQ(table.cols(), 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.row(0)) % 16, 0u);
  // Row 0 is cos(0) for every frequency, so exact equality is expected.
  for (int k = 0; k < 128; ++k) EXPECT_EQ(table.row(0)[k], 1.0f) << k;
  double worst = 0;
  for (int m = 0; m < 40; ++m) {
    for (int k = 0; k < 128; ++k) {
      // The 128 points are the midpoints of equal intervals, from pi / 256 to 255 pi / 256.
      const double w = (2 * k + 1) * M_PI / 256;
      worst = std::max(worst, std::fabs(table.row(m)[k] - std::cos(m * Allpass(w, 0.42f))));
    }
  }
  // The angle m * W grows to nearly 39 pi, about 122, where float rounding is coarser, hence a
  // wider tolerance than for the warped frequencies.
  EXPECT_LT(worst, 2e-4);
  // A new size reallocates; the same data object serves a second voice.
  ASSERT_TRUE(data.Initialize(22050, 25));
  EXPECT_EQ(data.postfilter().rows(), 25);
  EXPECT_EQ(data.mel_warper().num_periods(), 882);
}

TEST(CorvanePrerequisiteDataTest, Failures) {
  CorvanePrerequisiteData<float> data;
  // Calls go through the base class to cover the virtual Initialize().
  hmm::VocoderPrerequisiteData* base = &data;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(base->Initialize(999, 40));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(mel_warper_.Initialize(sample_rate))"));
  // The valid rate lets the warper succeed, so this failure comes from the postfilter's size
  // check.
  EXPECT_FALSE(base->Initialize(16000, 0));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(postfilter_.Initialize( spectrum_size, "
                                        "mel_warper_.get_freq_warp_factor()))"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
