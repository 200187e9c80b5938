// The Velkor view of the converted English slt voice: the labels of a
// sentence give pdfs in every scored stream and positive durations.
#include "speech/sonel/engine/hybrid/velkor/velkor_hmm_models.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hybrid/english_hmm_fixture.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_builder.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_divergence.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_target_cost.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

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
  // Type 4 is the supra-segmental one. This voice has no trees for it, so a target that scored it
  // would fail.
  EXPECT_FALSE(hmm.has_model_type(4));
  EXPECT_FALSE(hmm.has_model_type(7));
  ASSERT_GE(fixture.labels.size(), 8u);
  float total = 0;
  for (const std::string& label : fixture.labels) {
    VelkorTargetPdfs target;
    // The supra-segmental label can be empty because it is read only for model type 4, which none
    // of these streams uses.
    ASSERT_TRUE(GatherTargetPdfs(hmm, {0, 2, 3}, label, "", &target)) << label;
    for (uint32_t s = 1; s < 5; ++s) {
      // Position 2 is stream 3, the duration stream. Its trees are asked for state 0 whatever the
      // state, so the same index repeats down the column.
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
  // Ids start at 1, so 0, the failure value of PdfId, must be refused. So must state 5 of a
  // five-state voice, while state 4 is the last valid one.
  EXPECT_FALSE(hmm.DurationState(0, 0, &mean, &variance));
  EXPECT_FALSE(hmm.DurationState(1, 5, &mean, &variance));
  EXPECT_TRUE(hmm.DurationState(1, 4, &mean, &variance));
}

// Velkor data built for models that are the sentence's own HMM models: a
// target with a model's own label finds a model of the same pdfs first, at
// cost 0, and the stored divergences are those of the pool's Gaussians.
TEST(BuildVelkorDataTest, OwnModelsComeFirstAtZeroCost) {
  testing_util::EnglishHmmFixture fixture;
  std::string error;
  ASSERT_TRUE(fixture.Load(ENGINE_DATA_DIR, "hello world it is a quiet day", &error)) << error;
  const auto* voice = dynamic_cast<const StandardVelkorHmmModels::Voice*>(fixture.voice.get());
  ASSERT_NE(voice, nullptr);
  std::map<int32_t, std::string> labels;
  for (size_t i = 0; i < fixture.labels.size(); ++i) {
    // Model ids are positions in the sentence, which lets the loop at the end find an item's own
    // model by counting.
    labels[static_cast<int32_t>(i)] = fixture.labels[i];
  }
  VelkorData built;
  ASSERT_TRUE(BuildVelkorData(*voice, labels, {0, 2, 3}, &built, &error)) << error;
  std::string bytes;
  // The data goes to bytes and back, so the checks below see what a reader of the stored form
  // gets.
  ASSERT_TRUE(WriteVelkorData(built, &bytes, &error)) << error;
  VelkorData data;
  ASSERT_TRUE(ReadVelkorData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data,
                             &error))
      << error;
  // One stored cepstral divergence against the pool's own Gaussians.
  const VelkorDivergenceMatrix& m = data.streams[0].states[2];
  ASSERT_GE(m.pdfs.size(), 2u);
  // Reads state 2 of the pool to match states[2] above; the matrix's pdf numbers index the pool
  // directly, from 0.
  auto gaussian = [&](uint32_t p) {
    DiagonalGaussian g;
    for (const OneDimPdf& d : voice->pools().cepstra().pdf(2, p)) {
      g.mean.push_back(d.mean);
      g.variance.push_back(d.variance);
    }
    return g;
  };
  EXPECT_FLOAT_EQ(m.At(m.pdfs[0], m.pdfs[1]),
                  static_cast<float>(SymmetricKlDivergence(gaussian(m.pdfs[0]), gaussian(m.pdfs[1]))));
  // Being above 0 also rules out -1, the stored "no divergence".
  EXPECT_GT(m.At(m.pdfs[0], m.pdfs[1]), 0.0f);
  // This zero diagonal is what lets a model score 0 against its own label below.
  EXPECT_EQ(m.At(m.pdfs[1], m.pdfs[1]), 0.0f);
  // And one log-f0 divergence against the two-space pdfs of the pool.
  const VelkorDivergenceMatrix& f0 = data.streams[1].states[1];
  // Position 1 of the list {0, 2, 3} is stream 2.
  ASSERT_EQ(data.streams[1].id, 2);
  ASSERT_GE(f0.pdfs.size(), 2u);
  // State 1 this time, to match states[1]. The voiced weight is copied too, since it enters the
  // divergence along with the Gaussian.
  auto two_space = [&](uint32_t p) {
    const hmm::F0Pdf& pdf = voice->pools().f0().pdf(1, p);
    TwoSpaceGaussian g;
    g.voiced_weight = pdf.voiced_weight;
    for (const OneDimPdf& d : pdf.dimensions) {
      g.voiced.mean.push_back(d.mean);
      g.voiced.variance.push_back(d.variance);
    }
    return g;
  };
  EXPECT_FLOAT_EQ(f0.At(f0.pdfs[0], f0.pdfs[1]),
                  static_cast<float>(SymmetricKlDivergence(two_space(f0.pdfs[0]),
                                                           two_space(f0.pdfs[1]))));
  EXPECT_GT(f0.At(f0.pdfs[0], f0.pdfs[1]), 0.0f);

  const StandardVelkorHmmModels hmm(voice);
  // One base type holds all the models and the items below carry its name, so each item is scored
  // against the whole list.
  VelkorBaseType all{"x", {}};
  for (const auto& entry : labels) all.models.push_back({entry.first, 1, -1, -1});
  // A copy, made before data is moved into the voice, so that the pdf vectors can still be
  // compared at the end.
  const std::map<int32_t, std::vector<uint32_t>> vectors(data.models.begin(), data.models.end());
  const VelkorVoice velkor(false, {all}, {}, std::move(data), &hmm);
  ASSERT_TRUE(velkor.Check());
  TreeMap config;
  ASSERT_TRUE(TreeMap::StringToTreeMap(
      "unit_type \"phone\" ; num_search_units 1000 ; velkor.model_score_type 0 ; "
      "velkor.use_prosody_for_silences false ;",
      &config, nullptr));
  LinguisticUtterance u;
  for (const auto& entry : labels) {
    LinguisticItem* item = u.specifications()->Append();
    item->set("name", "x");
    item->set("hmm_label", entry.second);
  }
  VelkorTargetCost cost(&velkor, &config);
  ASSERT_TRUE(cost.TargetCost(&u));
  int32_t own = 0;
  // Items were appended in the map's ascending key order, so own is both the item's position and
  // its model id.
  for (LinguisticItem* item = u.specifications()->head(); item != nullptr;
       item = item->next(), ++own) {
    std::vector<ItemScore> scores;
    ASSERT_TRUE(GetItemScores(item->features(), "model_scores", &scores));
    // One score per model: none may be cut off or abandoned.
    ASSERT_EQ(scores.size(), labels.size());
    EXPECT_EQ(scores[0].score, 0.0f) << labels[own];
    // Compares pdf vectors and not ids, because two labels can reach the same pdfs. Both models
    // then cost 0, and the one earlier in the list comes first.
    EXPECT_EQ(vectors.at(scores[0].id), vectors.at(own)) << labels[own];
    for (size_t j = 1; j < scores.size(); ++j) EXPECT_GE(scores[j].score, scores[j - 1].score);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
