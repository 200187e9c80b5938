#include "speech/sonel/engine/hmm/math/utterance_mge_weight.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr double kLow = 0.2;
constexpr double kMid = 0.5;
constexpr double kHigh = 0.9;

Val* Number(float v) {
  Val* val = new Val;
  val->SetFloat(v);
  return val;
}

// One segment per duration (seconds); a negative join cost means none.
void AddSegment(LinguisticStream* stream, float duration, float join_cost = -1) {
  TreeMap* uf = stream->Append()->features().add("uf");
  uf->set_val("val_duration", Number(duration));
  if (join_cost >= 0) uf->set_val("join_cost", Number(join_cost));
}

// The 13-point tables from the logistic through low, mid and high.
TEST(UtteranceMgeWeightTest, SigmoidTablesFollowTheirFormula) {
  UtteranceMgeWeightTcCmp weights({kLow, kMid, kHigh}, false);
  const double k = (kMid - kLow) / (kHigh - kMid);
  ASSERT_EQ(weights.rising().size(), 13u);
  for (int i = 0; i < 13; ++i) {
    const double x = i - 6.5;
    // Share of the way from low to high: k / (k + e^-x), = (mid-low)/(high-low) at x = 0.
    const double share = k / (k + std::exp(-x));
    EXPECT_NEAR(weights.rising()[i], kLow + (kHigh - kLow) * share, 1e-12) << i;
    EXPECT_NEAR(weights.falling()[i], kHigh - (kHigh - kLow) * share, 1e-12) << i;
  }
  EXPECT_NEAR(kLow + (kHigh - kLow) * k / (k + 1.0), kMid, 1e-12);
  // Any other number of scales leaves them at zero.
  UtteranceMgeWeightTcCmp zero({1.0, 2.0}, false);
  EXPECT_FALSE(zero.Build(4, 0.5f, false, nullptr));
}

TEST(UtteranceMgeWeightTest, JoinsAndMidSegments) {
  LinguisticStream segments;
  AddSegment(&segments, 3.0f);   // frames 0..6: linear ramps (6 < 12)
  AddSegment(&segments, 10.0f);  // frames 6..26: sigmoid samples
  UtteranceMgeWeightTcCmp weights({kLow, kMid, kHigh}, false);
  ASSERT_TRUE(weights.Build(30, 0.5f, false, &segments));
  EXPECT_EQ(weights.boundaries(), (std::vector<unsigned>{0, 6, 26}));
  const std::vector<double>& r = weights.rising();
  const std::vector<double>& f = weights.falling();
  // Sigmoid index floor(0.5 + 13 x / 6) for x = 0 .. 6: 0 2 4 7 9 11 12.
  const std::vector<double> expected = {
      kHigh, kHigh + (kLow - kHigh) * 0.5, kLow, kLow, kLow, kLow + (kHigh - kLow) * 0.5,
      kHigh,                                              // join at 6
      f[2], f[4], f[7], f[9], f[11],                      // falling third
      kLow, kLow, kLow, kLow, kLow, kLow, kLow,           // middle (7 frames)
      r[0], r[2], r[4], r[7], r[9], r[11], r[12],         // rising third
      kHigh,                                              // join at 26
      kHigh, kHigh, kHigh};                               // after the last join
  ASSERT_EQ(weights.weights().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(weights.weights()[i], expected[i], 1e-12) << "frame " << i;
  }
}

TEST(UtteranceMgeWeightTest, ZeroJoinCostsHoldLowAndInversionMirrors) {
  LinguisticStream segments;
  AddSegment(&segments, 3.0f, 1.0f);
  AddSegment(&segments, 3.0f, 0.0f);  // joined to its predecessor
  const std::vector<double> expected = {kHigh, kHigh + (kLow - kHigh) * 0.5, kLow, kLow,
                                        kLow,  kLow,  // end of segment 0: joined
                                        kLow,         // the join itself
                                        kLow,  kLow,  kLow, kLow,
                                        kLow + (kHigh - kLow) * 0.5, kHigh, kHigh};
  for (bool inverted : {false, true}) {
    UtteranceMgeWeightTcCmp weights({kLow, kMid, kHigh}, inverted);
    ASSERT_TRUE(weights.Build(14, 0.5f, true, &segments));
    ASSERT_EQ(weights.weights().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const double want = inverted ? kHigh + kLow - expected[i] : expected[i];
      EXPECT_NEAR(weights.weights()[i], want, 1e-12) << "frame " << i << " inverted " << inverted;
    }
    // Without join costs the join is high again.
    ASSERT_TRUE(weights.Build(14, 0.5f, false, &segments));
    EXPECT_NEAR(weights.weights()[6], inverted ? kLow : kHigh, 1e-12);
  }
}

TEST(UtteranceMgeWeightTest, BadSegmentsFailAndAdaptReorders) {
  LinguisticStream segments;
  AddSegment(&segments, 1.0f);
  segments.Append();  // no "uf" map
  UtteranceMgeWeightTcCmp weights({kLow, kMid, kHigh}, false);
  EXPECT_FALSE(weights.Build(10, 0.5f, false, &segments));
  EXPECT_FALSE(weights.built());
  EXPECT_FALSE(weights.Build(10, 0.0f, false, nullptr));

  LinguisticStream one;
  AddSegment(&one, 1.0f);
  ASSERT_TRUE(weights.Build(4, 0.5f, false, &one));  // frames 0 1 | 2 | 3
  const std::vector<double> before = weights.weights();
  ASSERT_TRUE(weights.Adapt({3, 0, 0}));
  EXPECT_EQ(weights.weights(), (std::vector<double>{before[3], before[0], before[0]}));
  EXPECT_FALSE(weights.Adapt({5}));
  EXPECT_EQ(weights.weights().size(), 3u);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
