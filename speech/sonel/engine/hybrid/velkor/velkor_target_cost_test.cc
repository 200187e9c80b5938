/*
 * Runs VelkorTargetCost over small hand-made voices and checks which models an item keeps, their
 * scores and what is logged. Voice() joins the divergences of Data() with two base types and the
 * HMM stub, Config() parses the parameters and AddItem() fills the utterance; TargetCost() then
 * writes its results onto the items, where Scores() reads "model_scores" back. The voice keeps a
 * bare pointer to the stub, and the cost is handed pointers to voice and configuration, so the
 * tests declare them in that order. Two kinds of failure are told apart: those that fail the whole
 * call and those that leave an item without scores.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_target_cost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// Two states, cepstra only: every label has pdf id 1 (index 0) in both.
class OnePdfHmm : public VelkorHmmModels {
 public:
  // Must equal num_states in Data(), or Check() refuses the voice.
  uint32_t num_states() const override { return 2; }
  float frame_seconds() const override { return 0.005f; }
  // Check() passes only if stream 0 of Data() maps to model type 1. Type 4 is absent, so
  // supra_segmental() is false for these voices.
  bool has_model_type(int t) const override { return t == 1; }
  int PdfId(int, const std::string& label, int) const override { return label == "L_a" ? 1 : 0; }
  bool DurationState(int, int, float*, float*) const override { return false; }
};

// Base type "a": models 1 (60 units, pdf 0), 2 (50 units, pdf 1), 3 (5
// units, pdf 2) against a target of pdf 0: state costs 0.1, 1 and 2.
VelkorData Data() {
  VelkorData d;
  d.num_states = 2;
  d.slots[1] = 0;
  // One pdf index per state. Each model uses the same pdf in both states, so its total is twice
  // its state cost.
  d.models[1] = {0, 0};
  d.models[2] = {1, 1};
  d.models[3] = {2, 2};
  VelkorStream mfc;
  mfc.id = 0;
  VelkorDivergenceMatrix m;
  m.pdfs = {0, 1, 2};
  // The first two values are the costs of pdf 0 against pdfs 1 and 2; the last, 0.1, is that of
  // pdf 0 against itself. A perfect match is therefore not free: model 1 totals 0.1 + 0.1 = 0.2.
  m.values = {1.0f, 2.0f, 3.0f, 0.1f};
  mfc.states = {m, m};
  d.streams = {mfc};
  return d;
}

VelkorVoice Voice(const OnePdfHmm* hmm, VelkorData data = Data()) {
  // Each model is id, unit count, previous phone, next phone. With p = 0 and q = 1, model 1 sits
  // in context (p, q) and models 2 and 3 in (p, p). "a" has to stay first: a name that is not
  // found is scored with the base type at index 0.
  VelkorBaseType a{"a", {{1, 60, 0, 1}, {2, 50, 0, 0}, {3, 5, 0, 0}}};
  VelkorBaseType sil{"sil", {}};
  return VelkorVoice(false, {a, sil}, {{"p", 0}, {"q", 1}}, std::move(data), hmm);
}

std::unique_ptr<TreeMap> Config(const std::string& text) {
  std::unique_ptr<TreeMap> config(new TreeMap);
  // EXPECT_TRUE, because a fatal ASSERT_TRUE cannot be used in a function that returns a value.
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, config.get(), nullptr)) << text;
  return config;
}

std::vector<ItemScore> Scores(const LinguisticItem& item) {
  std::vector<ItemScore> scores;
  // Reading must succeed for an item without scores too and give an empty list; the tests of
  // failed items depend on that.
  EXPECT_TRUE(GetItemScores(item.features(), "model_scores", &scores));
  return scores;
}

LinguisticItem* AddItem(LinguisticUtterance* u, const std::string& name, const char* label) {
  LinguisticItem* item = u->specifications()->Append();
  item->set("name", name);
  // A null label leaves the key unset, which is how a test makes an item that cannot be scored.
  if (label != nullptr) item->set("hmm_label", label);
  return item;
}

// num_search_units is left out, so tests with this text run under the default limit of 100 units.
const char kConfig[] =
    "unit_type \"phone\" ; target_distance_scale 2.0 ; velkor.model_score_type 0 ; "
    "velkor.use_prosody_for_silences false ;";

TEST(VelkorTargetCostTest, ScoresCutsAndFailsOnlyTheItemWithoutAnHmmLabel) {
  OnePdfHmm hmm;
  const VelkorVoice voice = Voice(&hmm);
  ASSERT_TRUE(voice.Check());
  auto config = Config(kConfig);
  LinguisticUtterance u;
  LinguisticItem* first = AddItem(&u, "a", "L_a");
  LinguisticItem* bare = AddItem(&u, "a", nullptr);
  LinguisticItem* unknown = AddItem(&u, "zz", "L_a");
  ScopedSonelLog log;
  VelkorTargetCost cost(&voice, config.get());
  // One item without a label does not fail the call; its neighbours on both sides are still
  // scored.
  ASSERT_TRUE(cost.TargetCost(&u));
  // Totals 0.2, 2, 4 scaled by 2; 60 + 50 > 100 cuts after the second.
  for (LinguisticItem* item : {first, unknown}) {
    const std::vector<ItemScore> scores = Scores(*item);
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].id, 1);
    EXPECT_FLOAT_EQ(scores[0].score, 0.4f);
    EXPECT_EQ(scores[1].id, 2);
    EXPECT_FLOAT_EQ(scores[1].score, 4.0f);
    // The model that crosses the limit is itself kept, so the cutoff is 2 and not 1. The default
    // of -1 makes a missing key fail the check.
    EXPECT_EQ(config_values::Int(item->features(), "model_cutoff", -1), 2);
  }
  EXPECT_TRUE(log.Has("HMM specification is missing"));
  EXPECT_TRUE(Scores(*bare).empty());
  // The skipped item gets no cutoff either, so the key's presence tells scored items from skipped
  // ones.
  EXPECT_FALSE(bare->contains("model_cutoff"));
  EXPECT_TRUE(log.Has("Basetype not found 'zz', fallback disabled."));
}

// The mismatch cost can reorder the candidates: model 1 has the best acoustic match but comes last
// once its penalty is added.
TEST(VelkorTargetCostTest, MismatchCostAndStreamWeights) {
  OnePdfHmm hmm;
  const VelkorVoice voice = Voice(&hmm);
  // Model 1 has context (p, q); the item's context is (p, p): it pays 10.
  auto config = Config(
      "unit_type \"phone\" ; num_search_units 1000 ; stream_weights.track_mfc 0.5 ; "
      "velkor.model_score_type 0 ; velkor.use_prosody_for_silences false ; "
      "velkor.triphone_mismatch_cost 10.0 ;");
  LinguisticUtterance u;
  LinguisticItem* item = AddItem(&u, "a", "L_a");
  TreeMap* mf = item->features().add("mf");
  // Only the next phone differs from that of model 1 (p against q); one differing side is enough
  // for the penalty.
  mf->set_val("segment+next+name", new Val(std::string("p")));
  mf->set_val("segment+prev+name", new Val(std::string("p")));
  VelkorTargetCost cost(&voice, config.get());
  ASSERT_TRUE(cost.TargetCost(&u));
  const std::vector<ItemScore> scores = Scores(*item);
  EXPECT_FALSE(item->contains("model_scores_diag"));
  // All three models stay, as 60 + 50 + 5 = 115 units are far below 1000. Without a distance scale
  // the sums are 0.5 x (1 + 1) = 1, 0.5 x (2 + 2) = 2 and 0.5 x (0.1 + 0.1) + 10 = 10.1, in
  // ascending order.
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_EQ(scores[0].id, 2);
  EXPECT_FLOAT_EQ(scores[0].score, 1.0f);
  EXPECT_EQ(scores[1].id, 3);
  EXPECT_FLOAT_EQ(scores[1].score, 2.0f);
  EXPECT_EQ(scores[2].id, 1);
  EXPECT_FLOAT_EQ(scores[2].score, 10.1f);
}

// Records are kept for models that were expanded, not just for those selected, so model 3 has one
// although the cutoff is 2.
TEST(VelkorTargetCostTest, DiagnosticsHoldEveryCandidatesTerms) {
  OnePdfHmm hmm;
  const VelkorVoice voice = Voice(&hmm);
  auto config = Config(
      "unit_type \"phone\" ; num_search_units 60 ; diag true ; stream_weights.track_mfc 2.0 ; "
      "velkor.model_score_type 0 ; velkor.use_prosody_for_silences false ; "
      "velkor.triphone_mismatch_cost 0.5 ;");
  LinguisticUtterance u;
  LinguisticItem* item = AddItem(&u, "a", "L_a");
  VelkorTargetCost cost(&voice, config.get());
  ASSERT_TRUE(cost.TargetCost(&u));
  // Model 1: 2 x 0.1 per state + 0.5 (no context given) = 0.9, finished
  // first; 60 units are not above 60. Model 2 (2 + 2 + 0.5) completes, then
  // model 3 (4 + 4 + 0.5) is expanded before model 2 is taken, which cuts.
  const TreeMap* diag = config_values::Map(item->features(), "model_scores_diag");
  ASSERT_NE(diag, nullptr);
  struct Case {
    const char* id;
    float score, mfc, mismatch;
  };
  // The mfc term is the sum over both states with the stream weight applied, so score = mfc +
  // mismatch. The mismatch is 0.5 although neither neighbour is known: it is charged once per
  // model, not once per side.
  const Case cases[] = {{"1", 0.9f, 0.4f, 0.5f}, {"2", 4.5f, 4.0f, 0.5f}, {"3", 8.5f, 8.0f, 0.5f}};
  for (const Case& c : cases) {
    const TreeMap* record = config_values::Map(*diag, c.id);
    ASSERT_NE(record, nullptr) << c.id;
    EXPECT_FLOAT_EQ(config_values::Float(*record, "score", -1), c.score) << c.id;
    EXPECT_FLOAT_EQ(config_values::Float(*record, "model_scale_factor", -1), 1.0f);
    const TreeMap* features = config_values::Map(*record, "features");
    ASSERT_NE(features, nullptr);
    EXPECT_FLOAT_EQ(config_values::Float(*features, "track_mfc", -1), c.mfc) << c.id;
    EXPECT_FLOAT_EQ(config_values::Float(*features, "triphone_mismatch_cost", -1), c.mismatch);
  }
  EXPECT_EQ(config_values::Int(item->features(), "model_cutoff", -1), 2);
}

// A missing required parameter makes TargetCost() return false, unlike a bad item. The last case
// lacks two parameters and expects the message for model_score_type, which fixes the order of the
// checks.
TEST(VelkorTargetCostTest, ConfigurationFailuresEndTheRequest) {
  OnePdfHmm hmm;
  const VelkorVoice voice = Voice(&hmm);
  struct Case {
    const char* config;
    const char* message;
  };
  const Case cases[] = {
      {"velkor.model_score_type 0 ; velkor.use_prosody_for_silences false ;",
       "No unit_type in params"},
      {"unit_type \"phone\" ; velkor.use_prosody_for_silences false ;",
       "Feature 'model_score_type' not defined!"},
      {"unit_type \"phone\" ; velkor.model_score_type 0 ;",
       "Feature 'use_prosody_for_silences' not defined!"},
      {"unit_type \"phone\" ;", "Feature 'model_score_type' not defined!"},
  };
  for (const Case& c : cases) {
    auto config = Config(c.config);
    LinguisticUtterance u;
    AddItem(&u, "a", "L_a");
    // A fresh log for each case, so a message from an earlier case cannot satisfy a later one.
    ScopedSonelLog log;
    VelkorTargetCost cost(&voice, config.get());
    EXPECT_FALSE(cost.TargetCost(&u)) << c.config;
    EXPECT_TRUE(log.Has(c.message)) << c.config << "\n" << log.Text();
  }
}

TEST(VelkorTargetCostTest, AVoiceWhoseDataDoesNotFitItsHmmVoiceIsRefused) {
  OnePdfHmm hmm;
  VelkorData data = Data();
  // One state more than the stub reports; everything else still fits.
  data.num_states = 3;
  const VelkorVoice voice = Voice(&hmm, data);
  auto config = Config(kConfig);
  LinguisticUtterance u;
  AddItem(&u, "a", "L_a");
  ScopedSonelLog log;
  VelkorTargetCost cost(&voice, config.get());
  EXPECT_FALSE(cost.TargetCost(&u));
  EXPECT_TRUE(log.Has("Velkor data has 3 states, the HMM voice 2"));
  // Here the data fits the HMM voice and only the base types are missing, so the second message
  // has a single cause.
  const VelkorVoice empty(false, {}, {}, Data(), &hmm);
  EXPECT_FALSE(VelkorTargetCost(&empty, config.get()).TargetCost(&u));
  EXPECT_TRUE(log.Has("The voice has no base types"));
}

// A weight list shorter than the state count is found while scoring, not by Check(): the call
// succeeds and the item ends up with no candidates.
TEST(VelkorTargetCostTest, StateWeightFailuresAbandonEveryCandidate) {
  OnePdfHmm hmm;
  VelkorData data = Data();
  data.state_weights["a"] = {0.5f};  // no weight for state 1
  const VelkorVoice voice = Voice(&hmm, data);
  auto config = Config(kConfig);
  LinguisticUtterance u;
  LinguisticItem* item = AddItem(&u, "a", "L_a");
  ScopedSonelLog log;
  VelkorTargetCost cost(&voice, config.get());
  ASSERT_TRUE(cost.TargetCost(&u));
  // The number in brackets is the last valid state index, 0 for a list of one weight.
  EXPECT_TRUE(log.Has("Incorrect state id 1 (>0)"));
  EXPECT_TRUE(Scores(*item).empty());
}

// Candidates are added in stored order and adding stops at the first model without data; those
// added before it are still scored.
TEST(VelkorTargetCostTest, MissingPackedModelStopsAddingCandidates) {
  OnePdfHmm hmm;
  VelkorData data = Data();
  data.models.erase(2);  // the second of three models has no Velkor data
  const VelkorVoice voice = Voice(&hmm, data);
  auto config = Config(kConfig);
  LinguisticUtterance u;
  LinguisticItem* item = AddItem(&u, "a", "L_a");
  ScopedSonelLog log;
  VelkorTargetCost cost(&voice, config.get());
  ASSERT_TRUE(cost.TargetCost(&u));
  EXPECT_TRUE(log.Has("Cannot find packed HMM model"));
  const std::vector<ItemScore> scores = Scores(*item);
  ASSERT_EQ(scores.size(), 1u);  // model 3 is never added
  EXPECT_EQ(scores[0].id, 1);
}

// A missing diphone is retried with its phone replaced through phoneme_fallback_map: y to x turns
// p-y into p-x, which holds model 1. If there is no mapping, or the mapped name (p-z) is not in
// the voice either, the first base type is used, hence model 3.
TEST(VelkorTargetCostTest, DiphoneFallbackAndWarnings) {
  OnePdfHmm hmm;
  VelkorBaseType first{"p-q", {{3, 5, 0, 0}}};
  VelkorBaseType fallback{"p-x", {{1, 5, 0, 0}}};
  const VelkorVoice voice(true, {first, fallback}, {}, Data(), &hmm);
  struct Case {
    const char* extra;
    const char* name;
    int model;
    const char* message;
  };
  const Case cases[] = {
      {"phoneme_fallback_map.y { \"x\" } ;", "p-y", 1,
       "Basetype not found 'p-y', using fallback 'p-x'"},
      {"phoneme_fallback_map.y { \"z\" } ;", "p-y", 3, "Basetype not found 'p-y', fallback disabled."},
      {"", "p-y", 3, "Basetype not found 'p-y', fallback disabled."},
      {"phoneme_fallback_map.y { \"x\" } ; suppress_missing_basetype_warning true ;", "p-y", 1,
       ""},
  };
  for (const Case& c : cases) {
    auto config = Config(std::string("unit_type \"diphone\" ; velkor.model_score_type 0 ; "
                                     "velkor.use_prosody_for_silences false ; ") +
                         c.extra);
    LinguisticUtterance u;
    LinguisticItem* item = AddItem(&u, c.name, "L_a");
    ScopedSonelLog log;
    VelkorTargetCost cost(&voice, config.get());
    ASSERT_TRUE(cost.TargetCost(&u)) << c.extra;
    const std::vector<ItemScore> scores = Scores(*item);
    ASSERT_EQ(scores.size(), 1u) << c.extra;
    EXPECT_EQ(scores[0].id, c.model) << c.extra;
    // Given a message, it must be logged; otherwise no line may mention a base type, although the
    // fallback itself still takes place.
    if (*c.message != 0) {
      EXPECT_TRUE(log.Has(c.message)) << c.extra << "\n" << log.Text();
    } else {
      EXPECT_FALSE(log.Has("Basetype")) << log.Text();
    }
  }
}

TEST(VelkorTargetCostTest, StreamNames) {
  EXPECT_EQ(VelkorStreamNameToId("track_f0"), 2);
  EXPECT_EQ(VelkorStreamNameToId("track_supra_segmental_f0"), 4);
  ScopedSonelLog log;
  // An unknown name gives -1, which no valid stream id can be confused with, and leaves a log
  // line.
  EXPECT_EQ(VelkorStreamNameToId("track_lsp"), -1);
  EXPECT_TRUE(log.Has("Unknown stream name: track_lsp"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
