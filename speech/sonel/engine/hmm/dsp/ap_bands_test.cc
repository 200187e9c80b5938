/*
 * Pins the band edges of the supported rates, the failure path of Init for other rates, and the
 * numeric behaviour of AllpassWarpedFrequency. Edges are compared exactly, because they are whole
 * numbers copied from tables. The warping is sampled in steps of pi / 100 and must be the identity
 * for alpha 0, keep both end points and rise strictly in between.
 */
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"

#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

using testing::HasSubstr;

// Flattens the bands to start, end, start, end, so one vector comparison covers count, order and
// values.
std::vector<double> Edges(const ApBands& bands) {
  std::vector<double> edges;
  for (unsigned i = 0; i < bands.NumBands(); ++i) {
    edges.push_back(bands.Start(i));
    edges.push_back(bands.End(i));
  }
  return edges;
}

TEST(ApBandsTest, LayoutPerSamplingRate) {
  struct Case {
    int rate;
    std::vector<double> edges;  // start, end of every band
  };
  const std::vector<double> k22 = {0,    900,  900,  2400, 2400, 4400,  4400,
                                   6200, 6200, 8000, 8000, 10000, 10000, 11025};
  std::vector<double> k48 = k22;
  // Four more bands follow the seven of 22050 Hz: 14 + 8 = 22 edges, hence 11 bands.
  for (double e : {11025, 13000, 13000, 16000, 16000, 18000, 18000, 24000}) k48.push_back(e);
  const Case cases[] = {
      {8000, {0, 1000, 1000, 1500, 1500, 2000, 2000, 3000, 3000, 4000}},
      {16000, {0, 1000, 1000, 2000, 2000, 4000, 4000, 6000, 6000, 8000}},
      {22050, k22},
      {48000, k48},
  };
  for (const Case& c : cases) {
    ApBands bands(c.rate);
    ASSERT_TRUE(bands.Init(false)) << c.rate;
    EXPECT_EQ(bands.NumBands(), c.edges.size() / 2) << c.rate;
    EXPECT_EQ(Edges(bands), c.edges) << c.rate;
    // A second Init gives the same layout, not a doubled one.
    ASSERT_TRUE(bands.Init(true));
    EXPECT_EQ(Edges(bands), c.edges) << c.rate;
  }
}

TEST(ApBandsTest, UnsupportedRatesHaveNoBands) {
  for (int rate : {0, 11025, 24000, 32000, 44100}) {
    // Created anew for each rate, so the message must come from this round's Init.
    android_host::ScopedLogCapture capture;
    ApBands bands(rate);
    EXPECT_FALSE(bands.Init(false)) << rate;
    EXPECT_EQ(bands.NumBands(), 0u);
    EXPECT_THAT(capture.Text(), HasSubstr("Unsupported sampling rate (in Hz): " +
                                          std::to_string(rate)));
  }
}

TEST(AllpassWarpedFrequencyTest, EndsIdentityAndMonotonicity) {
  for (int i = 0; i <= 100; ++i) {
    const float w = static_cast<float>(M_PI * i / 100);
    // With alpha 0 the formula is |atan2(sin w, cos w)|, which is w itself on this range.
    EXPECT_NEAR(AllpassWarpedFrequency(w, 0.0f), w, 1e-6f) << w;
  }
  for (float alpha : {0.31f, 0.42f, 0.55f}) {
    // Here sin w is 0 and the other argument is (1 - alpha)^2, above 0, so the result is exactly
    // 0.
    EXPECT_EQ(AllpassWarpedFrequency(0.0f, alpha), 0.0f);
    EXPECT_NEAR(AllpassWarpedFrequency(static_cast<float>(M_PI), alpha), M_PI, 1e-6);
    float last = 0;
    for (int i = 1; i <= 100; ++i) {
      const float w = static_cast<float>(M_PI * i / 100);
      const float warped = AllpassWarpedFrequency(w, alpha);
      EXPECT_GT(warped, last) << w;
      // A positive factor stretches the low frequencies.
      if (i < 100) {
        // At i = 100 both values are about pi, so the strict comparison stops one point earlier.
        EXPECT_GT(warped, w) << w;
      }
      last = warped;
    }
  }
}

}  // namespace
}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
