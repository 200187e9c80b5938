/*
 * Checks the model cost, the unit cost and the reading of weights against sums worked out by hand.
 * The fixture parses one configuration and initialises the attributes before the weights, which
 * need them. The model tests start from equal records and change single codes or positions, so
 * each total shows which terms took part. The unit test overwrites entries of one uf map step by
 * step, so its later expectations rest on values set earlier.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs_testing.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ParseParams;
using testing_util::ScopedSonelLog;
using testing_util::WeightsText;

class TargetCostsTest : public ::testing::Test {
 protected:
  // The fatal ASSERT forms keep a test body from running on half-built attributes or weights.
  void SetUp() override {
    ASSERT_TRUE(ParseParams(std::string(testing_util::VoicePhones()) +
                                "\nfeatures.poa { \"labial\" \"velar\" } ;\n"
                                "features.manner { \"stop\" \"nasal\" } ;\n" +
                                WeightsText(),
                            &config_));
    ASSERT_TRUE(attributes_.Init(config_));
    // The poa cases compare "labial" with "velar", which takes at least two values in the mapping.
    ASSERT_GE(attributes_.poa_mapping().size(), 2u);
    ASSERT_TRUE(weights_.Init(config_, attributes_));
  }

  // Goes from key to feature code to mapping, as the weight reading does, so a test can name a
  // value instead of a number.
  int Code(const char* key, const char* value) {
    const ModelFeatureCode& code = kModelFeatureCodes[ModelFeatureIndex(key)];
    return code.phone ? attributes_.phone_mapping().GetIndex(value)
                      : attributes_.mapping(code.table).GetIndex(value);
  }

  TreeMap config_;
  LinguisticAttributes attributes_;
  SetWeights weights_;
};

TEST_F(TargetCostsTest, ModelCost) {
  IOModelD t = NewModelRecord(), m = NewModelRecord();
  EXPECT_FLOAT_EQ(ModelTargetCost(t, m, weights_.model, nullptr), 0.0f);
  // Every flag differs: 1 + 2 + 4 + 8 + 16.
  for (const char* key : kModelScaleKeys) m.codes[ModelFeatureIndex(key)] = 1;
  TreeMap diagnostics;
  EXPECT_FLOAT_EQ(ModelTargetCost(t, m, weights_.model, &diagnostics), 31.0f);
  EXPECT_FLOAT_EQ(diagnostics.GetVal("right_segment_this_sonorant_pollution")->float_value(), 4.0f);
  EXPECT_FLOAT_EQ(diagnostics.GetVal("phon_pos")->float_value(), 0.0f);
  // Phone names and byte 22 take no part.
  m.codes[ModelFeatureIndex("left+segment+prev+name")] = 3;
  m.padding1 = 9;
  EXPECT_FLOAT_EQ(ModelTargetCost(t, m, weights_.model, nullptr), 31.0f);
  // Tables: "left+segment+prev+poa" is table 10 (scale 11), labial/velar 7;
  // "right+segment+next+manner" is table 13 (scale 14), default 10.
  m = NewModelRecord();
  t.codes[ModelFeatureIndex("left+segment+prev+poa")] = Code("left+segment+prev+poa", "labial");
  m.codes[ModelFeatureIndex("left+segment+prev+poa")] = Code("left+segment+prev+poa", "velar");
  m.codes[ModelFeatureIndex("right+segment+next+manner")] = 1;
  // Scale 11 times cell 7 gives 77 and scale 14 times default 10 gives 140, so 217 in all.
  EXPECT_FLOAT_EQ(ModelTargetCost(t, m, weights_.model, &diagnostics), 11 * 7.0f + 14 * 10.0f);
  EXPECT_FLOAT_EQ(diagnostics.GetVal("left_segment_prev_poa")->float_value(), 77.0f);
  // Different phone positions: scale 3 times the default 5.
  m = t;
  // m was just copied from t, so the left phone position is the sole difference and no flag or
  // table term remains.
  ASSERT_TRUE(m.head.pair.left.Parse("f12"));
  EXPECT_FLOAT_EQ(ModelTargetCost(t, m, weights_.model, nullptr), 15.0f);
}

// One target against many candidates costs what ModelTargetCost gives
// each, diagnostics included.
TEST_F(TargetCostsTest, ModelCostOfOneTargetIsModelCost) {
  IOModelD t = NewModelRecord();
  ASSERT_TRUE(t.head.pair.left.Parse("#i12"));
  t.codes[ModelFeatureIndex("left+segment+this+stress")] = 1;
  t.codes[ModelFeatureIndex("left+segment+prev+poa")] = Code("left+segment+prev+poa", "labial");
  // Candidate 0 stays equal to the target; 1 will differ in position, 2 in stress, and 3 in both
  // poa and position.
  std::vector<IOModelD> candidates(4, t);
  ASSERT_TRUE(candidates[1].head.pair.left.Parse("f12"));
  candidates[2].codes[ModelFeatureIndex("left+segment+this+stress")] = 0;
  candidates[3].codes[ModelFeatureIndex("left+segment+prev+poa")] =
      Code("left+segment+prev+poa", "velar");
  ASSERT_TRUE(candidates[3].head.pair.left.Parse("f12"));
  // One object serves the whole loop, so anything a candidate left behind in it would show in the
  // next cost.
  ModelTargetCostOfTarget of_target(t, weights_.model);
  for (const IOModelD& m : candidates) {
    TreeMap expected, got;
    const float cost = ModelTargetCost(t, m, weights_.model, &expected);
    // Exact equality, not a near match: both paths must add the same terms in the same order.
    EXPECT_EQ(of_target.Cost(m, &got), cost);
    EXPECT_EQ(got.ToString(), expected.ToString());
  }
}

TEST_F(TargetCostsTest, UnitCost) {
  IOUnitFields unit{};
  unit.f0_leftmid = 100;
  unit.f0_rightmid = 120;
  unit.duration_left = 50;
  unit.duration_right = 80;
  TreeMap uf;
  auto set = [&uf](const char* key, float value) {
    Val* v = new Val;
    v->SetFloat(value);
    uf.set_val(key, v);
  };
  // uf is still empty, so the cost is 0 although the unit's f0 and durations are not.
  EXPECT_FLOAT_EQ(UnitTargetCost(uf, unit, "a-n", attributes_, weights_.unit, nullptr), 0.0f);
  set("val_f0_leftmid", 100);
  set("val_f0_rightmid", 110);
  set("val_duration_left", 0.052f);   // |ln 0.052 - ln 0.05| = 0.039 < 0.1
  set("val_duration_right", 0.081f);
  // Only the right f0 term: "n" is a nasal, |110 - 120| * sonorant_f0 5.
  TreeMap diagnostics;
  // The left f0 agrees at 100, and the duration distances of about 0.039 and 0.012 both lie under
  // the threshold 0.1.
  EXPECT_NEAR(UnitTargetCost(uf, unit, "a-n", attributes_, weights_.unit, &diagnostics), 50.0f,
              1e-4);
  EXPECT_FLOAT_EQ(diagnostics.GetVal("dur_cost")->float_value(), 0.0f);
  // Durations past the threshold: vowel "a" on the left (vowel_dur 11),
  // "t" on the right (dur 7, f0 weight 2).
  set("val_f0_leftmid", 90);
  set("val_duration_left", 0.1f);
  set("val_duration_right", 0.04f);
  // The f0 part is 10 * 3 + 10 * 2 = 50. Both durations are off by a factor of 2, which adds 18 ln
  // 2, about 12.48, for a total near 62.48.
  const double expected = 10 * 3 + 10 * 2 + std::log(2.0) * 11 + std::log(2.0) * 7;
  EXPECT_NEAR(UnitTargetCost(uf, unit, "a-t", attributes_, weights_.unit, nullptr), expected,
              1e-4);
  // A base type without "-": the right half is empty, f0 weight f0.
  EXPECT_NEAR(UnitTargetCost(uf, unit, "a", attributes_, weights_.unit, nullptr), expected, 1e-4);
  // A zero duration adds nothing (no logarithm), never an infinite cost.
  set("val_duration_right", 0.0f);
  // The right duration term of 7 ln 2, about 4.85, drops out while the right f0 term stays,
  // leaving about 57.62.
  EXPECT_NEAR(UnitTargetCost(uf, unit, "a-t", attributes_, weights_.unit, nullptr),
              expected - std::log(2.0) * 7, 1e-4);
}

TEST_F(TargetCostsTest, InitRefusals) {
  ScopedSonelLog log;
  SetWeights weights;
  std::string reason;
  TreeMap empty;
  EXPECT_FALSE(weights.Init(empty, attributes_, &reason));
  EXPECT_TRUE(log.Has("Join function details not specified"));
  EXPECT_EQ(reason, "Join function details not specified");
  TreeMap join_only;
  ASSERT_TRUE(ParseParams("join_function.join_add 1 ;", &join_only));
  // join_add is present but the "unit" map is not, so reading the join weights fails partway.
  EXPECT_FALSE(weights.Init(join_only, attributes_, &reason));
  EXPECT_EQ(reason, "Join function details incomplete");
  TreeMap velkor;
  // WeightsText brings a complete join_function and also a target_function, so target_weights is
  // the one thing lacking.
  ASSERT_TRUE(ParseParams(WeightsText() + "target_cost_method \"velkor\" ;", &velkor));
  // Clears the lines of the earlier refusals, so the next check sees only what this Init logs.
  log.Reset();
  EXPECT_FALSE(weights.Init(velkor, attributes_, &reason));
  EXPECT_TRUE(log.Has("Target weights details not specified"));
  EXPECT_EQ(reason, "Target weights details not specified");
  // Parsed into the same map: the earlier entries must still be there for the join weights to be
  // found and the target_function warning to appear.
  ASSERT_TRUE(ParseParams("target_weights.x 1 ;", &velkor));
  log.Reset();
  EXPECT_TRUE(weights.Init(velkor, attributes_));
  EXPECT_TRUE(log.Has("Velkor should not have any target_function defined"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
