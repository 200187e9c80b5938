// The Velkor view of the converted English slt voice: the labels of a
// sentence give pdfs in every scored stream and positive durations.
#include "speech/sonel/engine/hybrid/velkor/velkor_hmm_models.h"

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hybrid/english_hmm_fixture.h"

namespace speech {
namespace sonel {
namespace {

TEST(StandardVelkorHmmModelsTest, SltGivesTargetPdfsAndDurations) {
  testing_util::EnglishHmmFixture fixture;
  std::string error;
  ASSERT_TRUE(fixture.Load(ENGINE_DATA_DIR, "hello world", &error)) << error;
  const auto* voice = dynamic_cast<const StandardVelkorHmmModels::Voice*>(fixture.voice.get());
  ASSERT_NE(voice, nullptr) << "slt is not a standard voice";
  const StandardVelkorHmmModels hmm(voice);
  ASSERT_EQ(hmm.num_states(), 5u);
  EXPECT_FLOAT_EQ(hmm.frame_seconds(),
                  static_cast<float>(voice->frame_period()) / voice->sample_rate());
  EXPECT_TRUE(hmm.has_model_type(0));
  EXPECT_TRUE(hmm.has_model_type(1));
  EXPECT_TRUE(hmm.has_model_type(3));
  EXPECT_FALSE(hmm.has_model_type(4));
  EXPECT_FALSE(hmm.has_model_type(7));
  ASSERT_GE(fixture.labels.size(), 8u);
  float total = 0;
  for (const std::string& label : fixture.labels) {
    VelkorTargetPdfs target;
    ASSERT_TRUE(GatherTargetPdfs(hmm, {0, 2, 3}, label, "", &target)) << label;
    for (uint32_t s = 1; s < 5; ++s) {
      EXPECT_EQ(target.pdfs[s][2], target.pdfs[0][2]) << "one duration pdf per model";
    }
    const float seconds = VelkorModelDuration(hmm, label);
    EXPECT_GE(seconds, 5 * hmm.frame_seconds()) << label;  // at least a frame per state
    total += seconds;
  }
  // Two words with their silences: well under three seconds, over a third.
  EXPECT_GT(total, 0.33f);
  EXPECT_LT(total, 3.0f);
  testing_util::ScopedSonelLog log;
  EXPECT_EQ(hmm.PdfId(1, fixture.labels[1], 5), 0);  // no sixth state
  float mean = 0, variance = 0;
  EXPECT_FALSE(hmm.DurationState(0, 0, &mean, &variance));
  EXPECT_FALSE(hmm.DurationState(1, 5, &mean, &variance));
  EXPECT_TRUE(hmm.DurationState(1, 4, &mean, &variance));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
