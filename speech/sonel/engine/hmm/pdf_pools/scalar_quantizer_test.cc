/*
 * Checks the nearest-codeword lookup and the codebook training on small inputs whose results can
 * be worked out by hand. The training cases cover separate clusters, equal samples, missing input
 * and fewer samples than levels.
 */
#include "speech/sonel/engine/hmm/pdf_pools/scalar_quantizer.h"

#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using testing_util::ScopedSonelLog;

TEST(ScalarQuantizerTest, LookupTakesTheNearestAndTheLowestOnTies) {
  const std::vector<float> codebook = {0, 1, 2};
  float quantized = -1;
  // 1.5 is 0.5 away from both 1 and 2, so the lower index wins.
  EXPECT_EQ(scalar_quant::lookup_code(codebook, 1.5f, &quantized), 1);
  EXPECT_EQ(quantized, 1.0f);
  EXPECT_EQ(scalar_quant::lookup_code(codebook, 7, &quantized), 2);
  EXPECT_EQ(scalar_quant::lookup_code(codebook, -3, &quantized), 0);
  EXPECT_EQ(scalar_quant::lookup_code({}, 1, &quantized), -1);
}

TEST(ScalarQuantizerTest, FindsClusters) {
  std::vector<float> samples;
  for (int i = 0; i < 100; ++i) samples.push_back(i % 2 == 0 ? -5.0f + 0.01f * i : 3.0f);
  std::vector<float> codebook;
  ScopedSonelLog log;
  // Both starting codewords, samples 0 (-5) and 50 (-4.5), lie in the lower cluster. The samples
  // at 3 pull the second one up to about -0.14 in the first update, after which the clusters
  // separate. The lower mean is over even i from 0 to 98, which average 49.
  ASSERT_TRUE(scalar_quant::lloyd_max(samples, 2, 50, 1e-4f, &codebook, true));
  ASSERT_EQ(codebook.size(), 2u);
  EXPECT_NEAR(std::min(codebook[0], codebook[1]), -5.0f + 0.01f * 49, 1e-4);
  EXPECT_FLOAT_EQ(std::max(codebook[0], codebook[1]), 3.0f);
  EXPECT_TRUE(log.Has("Done. rmqe: "));
}

TEST(ScalarQuantizerTest, EqualSamplesRunOutTheirPasses) {
  std::vector<float> codebook;
  ASSERT_TRUE(scalar_quant::lloyd_max(std::vector<float>(10, 2.5f), 4, 3, 0.1f, &codebook, false));
  // Levels without samples become 0; the one level in use keeps the value.
  EXPECT_EQ(codebook, (std::vector<float>{2.5f, 0, 0, 0}));
}

TEST(ScalarQuantizerTest, GuardsEmptyAndSmallData) {
  // Starts non-empty to show that a failed training clears it.
  std::vector<float> codebook = {1};
  ScopedSonelLog log;
  EXPECT_FALSE(scalar_quant::lloyd_max({}, 4, 10, 0.1f, &codebook, false));
  EXPECT_TRUE(codebook.empty());
  EXPECT_FALSE(scalar_quant::lloyd_max({1, 2}, 0, 10, 0.1f, &codebook, false));
  EXPECT_TRUE(log.Has("Cannot train"));
  // Fewer samples than levels: every sample gets its own codeword.
  ASSERT_TRUE(scalar_quant::lloyd_max({1, 5}, 4, 10, 0.01f, &codebook, false));
  // Training starts from 1, 5, 5, 5; the repeated 5s get no samples and end as 0.
  ASSERT_EQ(codebook.size(), 4u);
  float quantized = 0;
  scalar_quant::lookup_code(codebook, 5, &quantized);
  EXPECT_EQ(quantized, 5);
  scalar_quant::lookup_code(codebook, 1, &quantized);
  EXPECT_EQ(quantized, 1);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
