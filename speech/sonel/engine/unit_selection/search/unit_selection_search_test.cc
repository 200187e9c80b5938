/*
 * Builds small voices in code, hands them utterances with known or random scores, and checks the
 * target cost, the lattice, the join costs and the search drivers against hand-computed numbers or
 * an exhaustive search. The typed tests run once for each pairing of a voice type with its
 * join-cost class, so both sets must show the same behaviour. Data goes from a fixture builder to
 * a voice, from there through "model_scores" or "unit_scores" on the items into the search, and
 * comes back as "path_N" records that the helpers read. Many tests skip the target cost and write
 * the scores themselves, which makes the expected path independent of it. Where join costs are
 * asked for by position, the search object must first have been initialised with the utterance.
 */
#include "speech/sonel/engine/unit_selection/search/unit_selection_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/sonel/engine/unit_selection/search/search_testing.h"
#include "speech/sonel/engine/unit_selection/search/unit_selection_search-inl.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::AppendSpecifications;
using testing_util::FixtureUnit;
using testing_util::FixtureVoiceBuilder;
using testing_util::PathUnit;
using testing_util::ScopedSonelLog;
using tts::FileResource;

// Parses the shared search settings with `extra` appended to the same text, so `extra` must be
// complete entries, each closed by its own " ;". A parse failure is only an EXPECT: the test is
// marked failed but goes on with whatever map was filled.
std::unique_ptr<TreeMap> Config(const std::string& extra = "") {
  auto config = std::make_unique<TreeMap>();
  EXPECT_TRUE(testing_util::ParseParams(testing_util::SearchConfigText() + extra, config.get()));
  return config;
}

// Collects the items in utterance order, so index c is column c of the lattice. The pointers
// belong to the utterance and must not outlive it.
std::vector<LinguisticItem*> Items(LinguisticUtterance* utterance) {
  std::vector<LinguisticItem*> items;
  for (LinguisticItem* i = utterance->specifications()->head(); i != nullptr; i = i->next()) {
    items.push_back(i);
  }
  return items;
}

// An absent path reads as -1, which no cost in these tests can be. A lower bound near zero
// therefore also proves that the record exists, and a lost record shows up as an error of one in a
// sum.
float PathFloat(const LinguisticItem& item, const std::string& path) {
  const Val* v = item.features().dot_val(path);
  return v == nullptr ? -1.0f : v->float_value();
}

// The two sets side by side: the voice type, its search and the join-cost
// class.
template <typename T, typename J>
struct Set {
  typedef T Traits;
  typedef J Join;
};
// Each voice type has to be paired with the join-cost class that reads its unit records; the typed
// suite below takes its two parameters from here.
typedef Set<DVoiceTraits, JoinCostD> SetD;
typedef Set<DIVoiceTraits, JoinCostDI> SetDI;

template <typename S>
class SearchTest : public ::testing::Test {
 protected:
  // Test bodies reach these names as `typename TestFixture::Traits` and `typename
  // TestFixture::Join`, because a typed test is itself a template and does not see the members of
  // its base unqualified.
  typedef typename S::Traits Traits;
  typedef typename S::Join Join;
  typedef typename Traits::UnitRecord Unit;
};
typedef ::testing::Types<SetD, SetDI> Sets;
TYPED_TEST_SUITE(SearchTest, Sets);

// Base type "a" with models of 40, 50 and 30 units (stress 0, 0, 1), "t"
// with models of 40 and 50 units, and "sil-sil" and "sil" of one unit.
FixtureVoiceBuilder BudgetVoice() {
  // Numbers follow the order of the calls: a chain goes to the model added last, and units are
  // counted through the whole voice. So "a" holds models 0 to 2 with units 0-39, 40-89 and 90-119,
  // "t" holds models 3 and 4, and "sil-sil" holds model 5. Many tests below rely on these numbers,
  // so a chain inserted early shifts their expected values.
  FixtureVoiceBuilder b;
  const int a = b.AddBaseType("a");
  const int t = b.AddBaseType("t");
  const int s = b.AddBaseType("sil-sil");
  b.AddModel(a, "0");
  b.AddChain(40, 0);
  b.AddModel(a, "0");
  b.AddChain(50, 1);
  b.AddModel(a, "1");
  b.AddChain(30, 2);
  b.AddModel(t, "0");
  b.AddChain(40, 3);
  b.AddModel(t, "1");
  b.AddChain(50, 4);
  b.AddModel(s);
  b.AddChain(1, 5);
  return b;
}

TYPED_TEST(SearchTest, TargetCostScoresSortsAndCutsByUnitBudget) {
  // The scale of 1.5 differs from 1 so that the score gap checked below, 1 * 1.5, shows that the
  // scale was applied.
  auto config = Config("target_distance_scale 1.5 ; unit_scoring true ;");
  auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  // "zz" is deliberately no base type of the voice: it exercises the replacement by the first base
  // type, the log line and the muting in one go.
  AppendSpecifications({"a", "t", "sil-sil", "zz"}, &utterance);
  // The third unit of the second "a" model with unit features: the f0
  // terms of the set (w_f0 2 for a vowel half: 3) apply.
  LinguisticItem* last = utterance.specifications()->tail();
  // The target cost reads the features that FastifyUtterance adds to the items, so this call has
  // to come first; DefastifyUtterance takes them away again at the end.
  ASSERT_TRUE(voice->FastifyUtterance(&utterance, nullptr));
  ManhattanTargetCost<typename TestFixture::Traits> cost(voice.get(), config.get(), false);
  {
    ScopedSonelLog log;
    ASSERT_TRUE(cost.TargetCost(&utterance));
    EXPECT_TRUE(log.Has("Trying to get Basetype zz, not in voice, using a instead"));
  }
  const std::vector<LinguisticItem*> items = Items(&utterance);
  std::vector<ItemScore> models;
  ASSERT_TRUE(GetItemScores(items[0]->features(), "model_scores", &models));
  ASSERT_EQ(models.size(), 3u);
  // Equal scores keep the model order; the stress flag (the first flag,
  // scale 1) costs the distance scale.
  EXPECT_EQ(models[0].id, 0);
  EXPECT_EQ(models[1].id, 1);
  EXPECT_EQ(models[2].id, 2);
  EXPECT_FLOAT_EQ(models[0].score, models[1].score);
  EXPECT_FLOAT_EQ(models[2].score - models[0].score, 1 * 1.5f);
  // 40 + 50 + 30 passes 100 at the third model.
  EXPECT_EQ(items[0]->GetVal("model_cutoff")->int_value(), 3);
  // 40 + 50 stays within the budget.
  EXPECT_FALSE(items[1]->contains("model_cutoff"));
  // Without "uf" every unit scores its model's score.
  std::vector<ItemScore> units;
  ASSERT_TRUE(GetItemScores(items[0]->features(), "unit_scores", &units));
  // The cutoff counts whole models, not units. Model 3 is the one that passes the budget of 100,
  // yet all of its 30 units are scored: 40 + 50 + 30 = 120.
  ASSERT_EQ(units.size(), 120u);
  EXPECT_EQ(units[0].id, 0);
  EXPECT_EQ(units[119].id, 119);
  EXPECT_FLOAT_EQ(units[119].score, models[2].score);
  // "sil-sil" and the unknown name are muted; "a" is not.
  EXPECT_TRUE(items[2]->features().flag("voicemod_command.mute"));
  EXPECT_TRUE(items[3]->features().flag("voicemod_command.mute"));
  EXPECT_FALSE(items[0]->contains("voicemod_command"));
  ASSERT_TRUE(GetItemScores(items[3]->features(), "model_scores", &models));
  EXPECT_EQ(models.size(), 3u);  // the first base type's models
  (void)last;
  voice->DefastifyUtterance(&utterance);
}

// The path the target cost and the search of the voice's set choose for
// "a t a sil-sil" (stress 0 1 1 0).
template <typename Traits>
std::vector<int> SearchedPath(const FastUnitSelectionVoice<Traits>& voice, const TreeMap& config) {
  // The non-template runners choose the set by its name, so the name has to agree with the voice
  // type given as Traits.
  const std::string set = std::is_same<Traits, DVoiceTraits>::value ? "D" : "DI";
  LinguisticUtterance utterance;
  AppendSpecifications({"a", "t", "a", "sil-sil"}, &utterance, {"0", "1", "1", "0"});
  std::vector<int> path;
  // The three steps depend on each other and stop at the first failure. The path then stays empty,
  // which is why callers assert its length before they compare it with another one: two failures
  // would otherwise look equal.
  if (voice.FastifyUtterance(&utterance, nullptr) &&
      RunManhattanTargetCost(set, voice, config, false, &utterance) &&
      RunJoinCostSearch(set, config, voice, 1, false, &utterance)) {
    for (LinguisticItem* item : Items(&utterance)) path.push_back(PathUnit(*item));
  }
  // Runs on the failure path as well, so the utterance is handed back in its plain form however
  // far the steps came.
  voice.DefastifyUtterance(&utterance);
  return path;
}

// A voice made in code as the build-time voice, converted to the set
// (FromFlexible), then written in its mapped form and loaded back (header
// line first, then the voice's sections): every form finds the same path.
TYPED_TEST(SearchTest, EveryFormOfAVoiceFindsTheSamePath) {
  typedef typename TestFixture::Traits Traits;
  auto config = Config("unit_scoring true ;");
  FlexibleUnitSelectionVoice flexible;
  ASSERT_TRUE(BudgetVoice().BuildFlexible(*config, &flexible));
  FastUnitSelectionVoice<Traits> converted;
  // Conversion fills the records and attributes, and Init then reads the attributes of the same
  // voice. The order cannot be turned round.
  ASSERT_TRUE(converted.FromFlexible(&flexible));
  ASSERT_TRUE(converted.Init(*config, converted.attributes()));
  const std::vector<int> path = SearchedPath(converted, *config);
  ASSERT_EQ(path.size(), 4u);
  // PathUnit gives -1 for an item without a record, so this rules out a path of the right length
  // but without units before it becomes the reference for the other forms.
  for (int unit : path) EXPECT_GE(unit, 0);

  file::ScratchDir dir;
  // Receives the whole mapped image. The writer lives in a scope of its own and is gone by the
  // time the bytes are put into the scratch file.
  std::string bytes;
  {
    tts::StringFileResource out(&bytes);
    ASSERT_TRUE(converted.SaveMemoryMapped(&out));
  }
  // Declared before `loaded`, so it is destroyed after it. That matters because the loaded voice
  // does not own its unit table, as checked below, and goes on using the memory of this resource
  // during the search.
  std::unique_ptr<FileResource> file(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
  ASSERT_TRUE(file->Get(dir.Write("voice.bin", bytes), FileResource::READ,
                        FileResource::DEFAULT_HINT));
  // Reading the header both identifies the format and leaves the resource at the first section,
  // where LoadMemoryMapped takes over. Without this step the loader would start on the header
  // line.
  ASSERT_EQ(VoiceInfo().Load(file.get()), voiceinfo::MEMORY_MAPPED);
  FastUnitSelectionVoice<Traits> loaded;
  ASSERT_TRUE(loaded.LoadMemoryMapped(file.get()));
  // The loader must stop exactly at the end of the file; a section written but not read, or read
  // at the wrong length, would show here even if the path came out right.
  EXPECT_EQ(file->Tell(), static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(loaded.records().units().owned());
  ASSERT_TRUE(loaded.Init(*config, loaded.attributes()));
  EXPECT_EQ(SearchedPath(loaded, *config), path);

  // A second conversion of the same build-time voice, and the voice the
  // fixture makes in one go, agree too.
  auto again = BudgetVoice().Build<Traits>(*config);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SearchedPath(*again, *config), path);
}

// The build-time voice copied through the voices' common FromFlexible, and
// the set's voice converted from that copy (through the same slot), write
// the same mapped file as the voice converted from the original and find
// the same path; what is no flexible voice, or a voice that holds records
// already, is refused.
TYPED_TEST(SearchTest, AFlexibleVoiceCopiedThroughFromFlexibleSearchesAsBefore) {
  typedef typename TestFixture::Traits Traits;
  auto config = Config("unit_scoring true ;");
  FlexibleUnitSelectionVoice flexible;
  ASSERT_TRUE(BudgetVoice().BuildFlexible(*config, &flexible));
  // Serialises a voice to a string, so that two voices can be compared byte for byte. This covers
  // the written sections in full, where a common path would only cover the records the search
  // happened to touch.
  auto mapped = [](const UnitSelectionVoice& voice) {
    std::string bytes;
    tts::StringFileResource out(&bytes);
    EXPECT_TRUE(voice.SaveMemoryMapped(&out));
    return bytes;
  };
  FastUnitSelectionVoice<Traits> direct;
  ASSERT_TRUE(direct.FromFlexible(&flexible));
  ASSERT_TRUE(direct.Init(*config, direct.attributes()));

  FlexibleUnitSelectionVoice copy;
  // The call goes through a pointer to the common base, so the test covers the virtual entry point
  // that code without knowledge of the concrete voice type would use.
  UnitSelectionVoice* copy_slot = &copy;
  ASSERT_TRUE(copy_slot->FromFlexible(&flexible));
  ASSERT_TRUE(copy.Init(*config, copy.attributes()));
  EXPECT_EQ(copy.GetDebugString(5, 0), flexible.GetDebugString(5, 0));
  // The debug strings compare the copy with its source row by row, before any conversion, so a
  // difference here points at the copy and not at the later step to the set's voice.
  for (int kind : {0, 1, 2}) {
    for (unsigned row = 0; row < 3; ++row) {
      EXPECT_EQ(copy.GetDebugString(kind, row), flexible.GetDebugString(kind, row))
          << kind << " " << row;
    }
  }
  // The chain is original, flexible copy, set's voice, while `direct` skips the copy. Equal bytes
  // from both mean that copying lost nothing that gets written.
  FastUnitSelectionVoice<Traits> converted;
  UnitSelectionVoice* converted_slot = &converted;
  ASSERT_TRUE(converted_slot->FromFlexible(&copy));
  ASSERT_TRUE(converted.Init(*config, converted.attributes()));
  EXPECT_EQ(mapped(converted), mapped(direct));
  const std::vector<int> path = SearchedPath(direct, *config);
  ASSERT_EQ(path.size(), 4u);
  EXPECT_EQ(SearchedPath(converted, *config), path);

  // Opened only now, so that the messages found below come from the refused calls and not from the
  // conversions above.
  ScopedSonelLog log;
  FastUnitSelectionVoice<Traits> from_fast;
  EXPECT_FALSE(from_fast.FromFlexible(&direct));
  FlexibleUnitSelectionVoice from_nothing;
  EXPECT_FALSE(from_nothing.FromFlexible(nullptr));
  EXPECT_TRUE(log.Has("FromFlexible needs a flexible voice"));
  // `copy` already holds records from the first conversion. The source is a valid one, so the
  // refusal can only come from the state of the target.
  EXPECT_FALSE(copy.FromFlexible(&flexible));
  EXPECT_TRUE(log.Has("A flexible voice is copied into an empty voice only"));
}

TYPED_TEST(SearchTest, UnitScoringHonoursCutoffIncludeAndUnitFeatures) {
  // With a budget of 30 the first "a" model, at 40 units, already passes it. The cutoff is thus 1
  // and item 0 keeps 40 units, since a model is never split at this stage.
  auto config = Config("unit_scoring true ; num_search_units 30 ;");
  auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  AppendSpecifications({"a", "a", "a"}, &utterance);
  const std::vector<LinguisticItem*> items = Items(&utterance);
  // Item 1 lists units of all three models: the cutoff does not apply.
  items[1]->set_val("unit_include", new Val(Val::INT_LIST, new std::vector<int32_t>{3, 45, 100}));
  // Item 2 has unit features: f0 10 Hz off both mid values of a vowel unit.
  TreeMap* uf = items[2]->features().add("uf");
  // The f0 values lie 10 above the 100 of the fixture's units on either side. The score difference
  // expected below is made up of f0 terms alone, so the durations given here must add nothing to
  // it.
  const std::pair<const char*, float> values[] = {{"val_f0_leftmid", 110},
                                                  {"val_f0_rightmid", 110},
                                                  {"val_duration_left", 0.05f},
                                                  {"val_duration_right", 0.05f}};
  for (const auto& [key, value] : values) {
    Val* v = new Val();
    v->SetFloat(value);
    uf->set_val(key, v);
  }
  ASSERT_TRUE(voice->FastifyUtterance(&utterance, nullptr));
  ASSERT_TRUE((ManhattanTargetCost<typename TestFixture::Traits>(voice.get(), config.get(), false)
                   .TargetCost(&utterance)));
  std::vector<ItemScore> units, models;
  ASSERT_TRUE(GetItemScores(items[0]->features(), "unit_scores", &units));
  EXPECT_EQ(items[0]->GetVal("model_cutoff")->int_value(), 1);
  EXPECT_EQ(units.size(), 40u);  // the whole first model is kept
  ASSERT_TRUE(GetItemScores(items[1]->features(), "unit_scores", &units));
  ASSERT_EQ(units.size(), 3u);
  // Units 3, 45 and 100 lie in models 0, 1 and 2. With a cutoff of 1 only unit 3 could have come
  // through, so the other two show that the include list takes precedence.
  EXPECT_EQ(units[0].id, 3);
  EXPECT_EQ(units[1].id, 45);
  EXPECT_EQ(units[2].id, 100);
  ASSERT_TRUE(GetItemScores(items[2]->features(), "unit_scores", &units));
  // Unit 0 belongs to model 0 and both lists start with it here, so the difference of the two
  // front entries is just what the unit features add to the model's score.
  ASSERT_TRUE(GetItemScores(items[2]->features(), "model_scores", &models));
  // |110 - 100| on both mid values: the left half "a" is a vowel (vowel_f0
  // 3), the empty right half of a phone name is not (f0 2): 50 above the
  // model.
  EXPECT_NEAR(units[0].score - models[0].score, 10 * 3.0f + 10 * 2.0f, 1e-3);
  voice->DefastifyUtterance(&utterance);
  // A target cost of an item that lost its target features fails.
  ScopedSonelLog log;
  EXPECT_FALSE((ManhattanTargetCost<typename TestFixture::Traits>(voice.get(), config.get(), false)
                    .TargetCost(&utterance)));
  EXPECT_TRUE(log.Has("Feature 'fast_mf' not defined!"));
}

TYPED_TEST(SearchTest, DiphoneFallbackFindsABaseTypeWithoutMuting) {
  // The fallbacks of "e" are tried in the listed order. "o-t" is not in the voice, so "e-t" goes
  // on to "a-t". There is no entry for "k", so "k-k" ends at the first base type of the voice.
  // Warnings must not be suppressed, because the test reads them.
  auto config = Config(
      "unit_type \"diphone\" ; phoneme_fallback_map.e { \"o\" \"a\" } ;"
      "suppress_missing_basetype_warning false ;");
  FixtureVoiceBuilder b;
  // "sil-t" is added first on purpose: it becomes the base type of last resort and holds model 0,
  // which leaves model 1 to "a-t" and lets the model id tell the two outcomes apart.
  b.AddModel(b.AddBaseType("sil-t"));
  b.AddChain(2, 0);
  b.AddModel(b.AddBaseType("a-t"));
  b.AddChain(3, 1);
  auto voice = b.Build<typename TestFixture::Traits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  AppendSpecifications({"e-t", "k-k"}, &utterance);
  ASSERT_TRUE(voice->FastifyUtterance(&utterance, nullptr));
  ScopedSonelLog log;
  ASSERT_TRUE((ManhattanTargetCost<typename TestFixture::Traits>(voice.get(), config.get(), false)
                   .TargetCost(&utterance)));
  EXPECT_TRUE(log.Has("Trying to get Basetype e-t, not in voice, using fallback a-t instead"));
  EXPECT_TRUE(log.Has("Trying to get Basetype k-k, not in voice, using sil-t instead"));
  const std::vector<LinguisticItem*> items = Items(&utterance);
  std::vector<ItemScore> models;
  ASSERT_TRUE(GetItemScores(items[0]->features(), "model_scores", &models));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].id, 1);
  // A fallback phoneme counts as a real substitute and stays audible; only the item that fell
  // through to the first base type is muted.
  EXPECT_FALSE(items[0]->contains("voicemod_command"));
  EXPECT_TRUE(items[1]->features().flag("voicemod_command.mute"));
  voice->DefastifyUtterance(&utterance);
}

// Sets "model_scores" of `item` as text pairs.
void SetModels(LinguisticItem* item, const std::vector<ItemScore>& scores) {
  // Gives the search its models directly, in the order listed, so that a lattice test needs
  // neither FastifyUtterance nor a target cost.
  SetItemScores("model_scores", scores, &item->features());
}

TYPED_TEST(SearchTest, LatticeColumnsFromModelScores) {
  typedef typename TestFixture::Join Join;
  // One lattice column per case: `item` changes the single "a" item after its model scores are
  // set, and `expected` lists the unit ids in slot order.
  struct Case {
    const char* name;
    std::string config;
    std::function<void(LinguisticItem*)> item;
    std::vector<int> expected;  // candidate unit ids; empty: see `count`
    size_t count;
  };
  // Half open: range(0, 40) gives the 40 ids 0 to 39, which is the whole of model 0.
  auto range = [](int from, int to) {
    std::vector<int> ids;
    for (int i = from; i < to; ++i) ids.push_back(i);
    return ids;
  };
  // The first two models fill 90 places of the 100, so only the first 10 units of the third, 90 to
  // 99, still fit.
  std::vector<int> hard = range(0, 90);
  for (int i = 90; i < 100; ++i) hard.push_back(i);
  const std::vector<Case> cases = {
      {"hard pruning at 100 takes 40, 50 and 10", "", [](LinguisticItem*) {}, hard, 100},
      {"without hard pruning every unit", "hard_prune_search_units false ;", [](LinguisticItem*) {},
       range(0, 120), 120},
      {"a budget of 0 never stops", "num_search_units 0 ;", [](LinguisticItem*) {}, range(0, 120),
       120},
      {"model_cutoff", "", [](LinguisticItem* i) { i->set("model_cutoff", 1); }, range(0, 40), 40},
      {"unit_include ignores model_cutoff",
       "",
       [](LinguisticItem* i) {
         // A cutoff of 1 would leave only units 0 to 39. Unit 95 is in model 2, so finding it in
         // the column proves that the include list overrides the cutoff.
         i->set("model_cutoff", 1);
         i->set_val("unit_include", new Val(Val::INT_LIST, new std::vector<int32_t>{5, 95}));
       },
       {5, 95},
       2},
      {"unit_exclude and model_exclude", "num_search_units 200 ;",
       [](LinguisticItem* i) {
         // Units 0 and 1 leave 38 of model 0, model 1 drops out and model 2 brings 30, so 68
         // remain. The budget of 200 is above the 120 units of "a", which keeps pruning out of the
         // count.
         i->set_val("unit_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{0, 1}));
         i->set_val("model_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{1}));
       },
       [&] {
         std::vector<int> ids = range(2, 40);
         for (int u = 90; u < 120; ++u) ids.push_back(u);
         return ids;
       }(),
       68},
      {"all excluded: the first unit of the first model",
       "",
       [](LinguisticItem* i) {
         // With every model excluded the column would be empty and the search could not pass
         // through it, so unit 0 is put back. Under unit scoring there is no such rescue: the next
         // test expects an error there.
         i->set_val("model_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{0, 1, 2}));
       },
       {0},
       1},
      {"unit_fix", "", [](LinguisticItem* i) { i->set("unit_fix", 95); }, {95}, 1},
      {"word_info fix",
       "",
       [](LinguisticItem* i) {
         // The first call lays out the nested maps under the unit name "a"; the second replaces
         // the text value under "0" with an integer. Without the first, the lookup of
         // "word_info.unit_fix.a" would find no node to write to.
         i->features().IOParsePath("word_info.unit_fix.a.0", new Val(std::string("7")));
         i->features().dot_val("word_info.unit_fix.a")->feats()->set_val("0", [] {
           Val* v = new Val();
           v->SetInt(7);
           return v;
         }());
       },
       {7},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = Config(c.config);
    auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
    ASSERT_NE(voice, nullptr);
    LinguisticUtterance utterance;
    AppendSpecifications({"a"}, &utterance);
    LinguisticItem* item = utterance.specifications()->head();
    // The scores rise with the model number, so the order of the list and the order by cost agree
    // and the expected ids can be written down in rising order.
    SetModels(item, {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}});
    c.item(item);
    Join search(voice.get(), config.get(), false);
    ASSERT_TRUE(search.BuildLattice(&utterance, 1));
    const auto& slots = search.lattice()[0].unit_slots;
    // The count is asserted first, so a wrong column size ends the case with a short message
    // rather than a comparison of two long id lists.
    ASSERT_EQ(slots.size(), c.count);
    std::vector<int> ids;
    for (const auto& s : slots) ids.push_back(s.unit->f.head.unit_id);
    EXPECT_EQ(ids, c.expected);
  }
  // The statistics of hard pruning count the third model with 10 units.
  auto config = Config();
  auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  AppendSpecifications({"a"}, &utterance);
  SetModels(utterance.specifications()->head(), {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}});
  Join search(voice.get(), config.get(), false);
  // Hard pruning cuts the third model to 10 units, so the smallest count belongs to model 2, even
  // though it holds 30 in the voice; the largest is the full 50 of model 1.
  ASSERT_TRUE(search.BuildLattice(&utterance, 1));
  EXPECT_EQ(search.stats().models, 3);
  EXPECT_EQ(search.stats().min_units_per_model, 10u);
  EXPECT_EQ(search.stats().min_model_id, 2);
  EXPECT_EQ(search.stats().max_units_per_model, 50u);
  EXPECT_EQ(search.stats().max_model_id, 1);
  // The same figures are also left on the utterance as text, where they can be read after the
  // search object is gone.
  const Val* stats = utterance.sentence_controls().GetVal("lattice_stats");
  ASSERT_NE(stats, nullptr);
  EXPECT_NE(stats->string_value()->find("___        total_num_models_in_lattice: 3"),
            std::string::npos);
  // The fixed unit's target cost is its model's score.
  utterance.specifications()->head()->set("unit_fix", 45);
  ASSERT_TRUE(search.BuildLattice(&utterance, 1));
  // Unit 45 lies in model 1, whose score was set to 2.0 above. This shows that a fixed unit still
  // finds its model instead of getting a cost of zero.
  EXPECT_FLOAT_EQ(search.lattice()[0].unit_slots[0].target_cost, 2.0f);
  // A model number past the table is refused and ends the list.
  utterance.specifications()->head()->features().Erase("unit_fix");
  // The voice has models 0 to 5, so 6 is the first number past the table. As reading stops there,
  // the valid 0 behind it has no effect and the column keeps its 100 units; with model 0 excluded
  // it would hold 50 + 30.
  utterance.specifications()->head()->set_val(
      "model_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{6, 0}));
  ScopedSonelLog log;
  ASSERT_TRUE(search.BuildLattice(&utterance, 1));
  EXPECT_TRUE(log.Has("Requested model number 6 does not match any model in index"));
  EXPECT_EQ(search.lattice()[0].unit_slots.size(), 100u);
}

TYPED_TEST(SearchTest, LatticesThatCannotBeBuiltWriteNoPath) {
  typedef typename TestFixture::Join Join;
  struct Case {
    const char* name;
    std::string config;
    // Alters the middle one of three items, so a failure has to be noticed with a sound column on
    // either side of it.
    std::function<void(LinguisticItem*)> second;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty model_scores", "", [](LinguisticItem* i) { SetModels(i, {}); },
       "No models were passed to lattice for construction for unit \"a\""},
      {"no model_scores", "", [](LinguisticItem* i) { i->features().Erase("model_scores"); },
       "Feature 'model_scores' not defined!"},
      {"empty unit_scores", "unit_scoring true ;",
       [](LinguisticItem* i) { SetItemScores("unit_scores", {}, &i->features()); },
       "No units were passed to lattice for construction for unit \"a\""},
      {"an empty column under unit scoring", "unit_scoring true ;",
       [](LinguisticItem* i) {
         // The two excluded units are the only candidates that the unit scores list, so scoring
         // succeeds and the column is nevertheless empty.
         i->set_val("unit_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{0, 1}));
       },
       "No candidate is left for unit \"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = Config(c.config);
    auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
    LinguisticUtterance utterance;
    AppendSpecifications({"t", "a", "t"}, &utterance);
    // Every item first gets usable model and unit scores. The error can then come only from what
    // the case does to the second item.
    for (LinguisticItem* item : Items(&utterance)) {
      SetModels(item, {{0, 1.0f}});
      SetItemScores("unit_scores", {{0, 1.0f}, {1, 2.0f}}, &item->features());
    }
    c.second(utterance.specifications()->head()->next());
    for (const std::string driver : {"search", "n-best", "distinct", "skip"}) {
      ScopedSonelLog log;
      Join search(voice.get(), config.get(), false);
      // Starts as true so that a driver name matched by none of the branches below fails the test
      // instead of passing unnoticed.
      bool ok = true;
      if (driver == "search") ok = search.SearchLattice(&utterance, -1);
      if (driver == "n-best") ok = search.SearchLatticeNBestNaive(&utterance, 2);
      if (driver == "distinct") ok = search.SearchLatticeNBestDistinctSlow(&utterance, 2);
      if (driver == "skip") ok = search.SearchLatticeSkipUnit(&utterance);
      EXPECT_FALSE(ok) << driver;
      EXPECT_TRUE(log.Has(c.error)) << driver;
      // A list that cannot be read stops the filling of the slots, while exclusions leave a filled
      // but empty column. The two ways report themselves with different messages.
      EXPECT_TRUE(log.Has("Failed to fill lattice slots!") || log.Has("No candidate is left"))
          << driver;
      // No item may keep a partial result, not even the first, whose column was fine: a reader of
      // the records could not tell half a path from a whole one.
      for (LinguisticItem* item : Items(&utterance)) {
        EXPECT_FALSE(item->contains("path_0")) << driver;
        EXPECT_FALSE(item->contains("path_1")) << driver;
      }
    }
  }
}

TYPED_TEST(SearchTest, OneColumnTakesTheCheapestTarget) {
  auto config = Config();
  auto voice = BudgetVoice().Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  AppendSpecifications({"a"}, &utterance);
  // The cheaper model is listed first and has the higher number, so the test tells a choice by
  // cost from a choice by lowest unit id.
  SetModels(utterance.specifications()->head(), {{1, 0.5f}, {0, 2.0f}});
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ASSERT_TRUE(search.SearchLattice(&utterance, -1));
  const LinguisticItem& item = *utterance.specifications()->head();
  const int unit = PathUnit(item);  // any unit of model 1
  EXPECT_GE(unit, 40);
  EXPECT_LT(unit, 90);
  // The first column has no left neighbour, so the join part is exactly zero and the target cost
  // is the model's score.
  EXPECT_FLOAT_EQ(PathFloat(item, "path_0.selected.join_cost"), 0.0f);
  EXPECT_FLOAT_EQ(PathFloat(item, "path_0.selected.target_cost"), 0.5f);
  EXPECT_EQ(item.features().dot_val("path_0.model_id")->int_value(), 1);
  // SearchLattice releases its lattice when it is done. Tests that look at the slots therefore
  // call BuildLattice on its own.
  EXPECT_TRUE(search.lattice().empty());
}

// Units for join costs: two of one recording in order (0 then 1), and
// units with given MFC and f0 values.
FixtureVoiceBuilder JoinVoice(const std::vector<FixtureUnit>& extra) {
  FixtureVoiceBuilder b;
  b.AddModel(b.AddBaseType("a"));
  // The chain takes ids 0 and 1, so the extra units are numbered from 2 in the order given. The
  // join tests address them by these numbers.
  b.AddChain(2, 0);
  for (const FixtureUnit& u : extra) b.AddUnit(u);
  return b;
}

FixtureUnit Unit(float mfc_first, float mfc_last, float f0_first, float f0_last, int file) {
  FixtureUnit u;
  // All 13 coefficients get the same value, which makes distances easy to work out: a step of d
  // between two units has the squared distance 13 * d * d, so 1 against 3 gives 52.
  u.mfc_first.assign(13, mfc_first);
  u.mfc_last.assign(13, mfc_last);
  u.f0_first = f0_first;
  u.f0_last = f0_last;
  u.file = file;
  return u;
}

// Join positions: 0 "sil" (free), 1 "t" (obstruent), 2 "a", 3 "sil-a"
// (free), 4 "t-a" (obstruent), 5 "ta" (neither: tested whole).
const std::vector<std::string> kJoinNames = {"sil", "t", "a", "sil-a", "t-a", "ta"};
// Obstruent joins weigh the MFC distance 2 and the f0 distance 3.
constexpr char kJoinConfig[] =
    "join_function.unit.mfc.sub.obstruent_mfc 2 ; join_function.unit.f0.sub.obstruent_f0 3 ;"
    "join_function.unit.mfc.scale 0.5 ; join_function.join_add 0.25 ;";

TEST(JoinCostTest, SetDAgainstHandComputedValues) {
  auto config = Config(kJoinConfig);
  // Unit 2 ends on MFC 1 and f0 100; unit 3 starts on MFC 3 and f0 110.
  auto voice =
      JoinVoice({Unit(0, 1, 100, 100, 1), Unit(3, 0, 110, 100, 2)}).Build<DVoiceTraits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  AppendSpecifications(kJoinNames, &utterance);
  JoinCostD join(voice.get(), config.get(), false);
  ASSERT_TRUE(join.Init(utterance));
  const auto& units = voice->records().units();
  const float e = std::sqrt(13.0f * 4.0f);
  // The distance e is sqrt(52), about 7.211. A plain join costs 0.25 + 0.5 * 7.211 + 10, about
  // 13.86; an obstruent one 0.25 + 0.5 * 7.211 * 2 + 10 * 3, about 37.46. As each factor is
  // different, swapping two of them changes the result.
  const float plain = 0.25f + 0.5f * e * 1 + 1 * 10.0f * 1;
  const float obstruent = 0.25f + 0.5f * e * 2 + 1 * 10.0f * 3;
  // A free join costs nothing at all: the constant 0.25 of join_add is left out too.
  const float expected[] = {0, obstruent, plain, 0, obstruent, plain};
  for (int position = 0; position < 6; ++position) {
    SCOPED_TRACE(kJoinNames[position]);
    EXPECT_NEAR(join.UnitJoinCost(units.at(2), units.at(3), position, nullptr), expected[position],
                1e-4);
  }
  // Asks for the terms behind the plain join at position 2. The distance is recorded unscaled, as
  // e itself and not as half of it.
  TreeMap diag;
  join.UnitJoinCost(units.at(2), units.at(3), 2, &diag);
  EXPECT_NEAR(diag.dot_val("mfc.diff")->float_value(), e, 1e-4);
  EXPECT_FLOAT_EQ(diag.dot_val("f0.diff")->float_value(), 10.0f);
  EXPECT_FLOAT_EQ(diag.dot_val("f0.cost")->float_value(), 10.0f);
  // The candidate cost adds the base-type cost; a natural join is free in
  // its order only.
  EXPECT_NEAR(join.CandidateJoinCost(units.at(2), units.at(3), 2, 0.5f, nullptr), plain + 0.5f,
              1e-4);
  // Unit 1 follows unit 0 in the recording, so even the base-type cost of 0.5 is waived. The
  // reverse order has the same two units but is an ordinary join.
  EXPECT_EQ(join.CandidateJoinCost(units.at(0), units.at(1), 2, 0.5f, nullptr), 0.0f);
  EXPECT_GT(join.CandidateJoinCost(units.at(1), units.at(0), 2, 0.5f, nullptr), 0.0f);
  // Starts at -1 so that the zero for an empty name is shown to be written and not merely left
  // over.
  float b = -1;
  EXPECT_TRUE(join.BaseTypeJoinCost("", &b));
  EXPECT_EQ(b, 0.0f);
  EXPECT_TRUE(join.BaseTypeJoinCost("n-a", &b));
  EXPECT_EQ(b, 0.25f);
}

// UnitJoinCosts gives UnitJoinCost's values to the bit, in a full block
// and a part of one, at free, obstruent and plain joins.
TEST(JoinCostTest, SetDInBlocksIsOnePairAtATime) {
  auto config = Config(kJoinConfig);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> mfc(-20, 20), f0(80, 300);
  // Together with the two chained units this makes kJoinBlock + 7 left units. They do not fit into
  // one block, so the loop below also meets a remainder.
  std::vector<FixtureUnit> extra(kJoinBlock + 5);
  for (FixtureUnit& u : extra) {
    for (float& x : u.mfc_first) x = mfc(rng);
    for (float& x : u.mfc_last) x = mfc(rng);
    u.f0_first = f0(rng);
    u.f0_last = f0(rng);
    u.file = 1;
  }
  auto voice = JoinVoice(extra).Build<DVoiceTraits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  AppendSpecifications(kJoinNames, &utterance);
  JoinCostD join(voice.get(), config.get(), false);
  ASSERT_TRUE(join.Init(utterance));
  const auto& units = voice->records().units();
  std::vector<UnitSlot<IOUnitD>> left(units.size());
  // The slots only point into the voice's unit table, so the voice has to stay alive and unchanged
  // while the join costs use them.
  for (uint32_t u = 0; u < units.size(); ++u) left[u].unit = &units.at(u);
  // UnitJoinCosts names its left units by `first` and `count` alone, so they have to be registered
  // here before the first call.
  join.SetLeftUnits(left);
  for (int position = 0; position < 6; ++position) {
    for (uint32_t right = 0; right < units.size(); ++right) {
      for (size_t first = 0; first < left.size(); first += kJoinBlock) {
        // The last block is cut to what is left; asking for a full one would go past the end of
        // the registered left units.
        const size_t count = std::min(kJoinBlock, left.size() - first);
        float costs[kJoinBlock];
        join.UnitJoinCosts(first, count, units.at(right), position, costs);
        for (size_t k = 0; k < count; ++k) {
          const float one = join.UnitJoinCost(*left[first + k].unit, units.at(right), position,
                                              nullptr);
          // Compares the bytes and not the values: a comparison of floats would let 0.0 pass for
          // -0.0, and would reject two identical NaNs.
          EXPECT_EQ(std::memcmp(&costs[k], &one, sizeof(float)), 0)
              << kJoinNames[position] << " " << first + k << " " << right << ": " << costs[k]
              << " " << one;
        }
      }
    }
  }
}

TEST(JoinCostTest, SetDIAgainstHandComputedValues) {
  auto config = Config();
  // Units 2, 3: identical MFC, f0 100 then 110. Units 4, 5: MFC 60 | -60
  // (squared distance past the table). Units 6, 7: a distance of 13 · 16.
  auto voice =
      JoinVoice({Unit(0, 5, 100, 100, 1), Unit(5, 0, 110, 100, 2), Unit(0, 60, 100, 100, 3),
                 Unit(-60, 0, 100, 100, 4), Unit(0, 2, 100, 100, 5), Unit(-2, 0, 100, 100, 6)})
          .Build<DIVoiceTraits>(*config);
  ASSERT_NE(voice, nullptr);
  LinguisticUtterance utterance;
  AppendSpecifications(kJoinNames, &utterance);
  JoinCostDI join(voice.get(), config.get(), false);
  ASSERT_TRUE(join.Init(utterance));
  const auto& units = voice->records().units();
  // Half the square root, rounded to a whole number. For 13 * 25 = 325 that is 18.03 / 2, so 9;
  // for 13 * 16 = 208 it is 14.42 / 2, so 7.
  auto root = [](int d) { return static_cast<float>(std::lround(std::sqrt(d) / 2.0)); };
  struct Case {
    int left, right, position;
    float expected;
  };
  // The pair 2, 3 has equal MFC values at the join, so only the f0 jump from 100 to 110 counts.
  // The pair 4, 5 differs by 120 in each coefficient, a squared distance of 187200 that is limited
  // to 32768.
  const Case cases[] = {
      {2, 3, 2, 6.0f},           // f0 jump 10 · 0.6
      {2, 3, 1, 2.0f},           // 10 >> 2 at an obstruent join
      {2, 3, 4, 2.0f},           // "t-a" is an obstruent join
      {2, 3, 5, 6.0f},           // "ta" is tested whole
      {2, 3, 0, 0.0f},           // free
      {2, 3, 3, 0.0f},           // "sil-a" is free
      {2, 2, 2, root(13 * 25)},  // equal f0, MFC 5 -> 0
      {4, 5, 2, root(32768)},    // limited to the table
      {6, 7, 2, root(13 * 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right) + " at " +
                 std::to_string(c.position));
    EXPECT_FLOAT_EQ(join.UnitJoinCost(units.at(c.left), units.at(c.right), c.position, nullptr),
                    c.expected);
  }
  // Pins the helper itself at the limit: the root of 32768 is 181.02, half of it 90.51, rounded up
  // to 91.
  EXPECT_EQ(root(32768), 91.0f);
  EXPECT_EQ(join.CandidateJoinCost(units.at(0), units.at(1), 2, 0.5f, nullptr), 0.0f);
}

// A random voice of `columns` base types over a few recordings (runs of
// consecutive units, so natural joins occur), and an utterance scored
// with random unit scores, `per_column` candidates per item.
struct RandomLattice {
  // The three members describe the same columns: names[c] and scores[c] belong to column c, and
  // the ids in the scores are unit numbers of the voice that the builder makes. Candidate k of
  // column c is unit c * per_column + k.
  FixtureVoiceBuilder builder;
  std::vector<std::string> names;
  std::vector<std::vector<ItemScore>> scores;
};

RandomLattice MakeRandomLattice(int columns, int per_column, unsigned seed) {
  // The seed fixes all the values, so a failing seed in a trace reproduces the same voice and the
  // same scores.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> mfc(-20, 20), f0(80, 160), cost(0, 5);
  RandomLattice r;
  const char* phones[] = {"a", "t", "n", "s", "e", "k"};
  int next = 0;
  for (int c = 0; c < columns; ++c) {
    // Beyond six columns the phone names recur while the unit numbers keep rising, so every column
    // still has candidates of its own.
    r.names.push_back(phones[c % 6]);
    r.builder.AddModel(r.builder.AddBaseType(phones[c % 6]));
    std::vector<ItemScore> s;
    for (int k = 0; k < per_column; ++k) {
      FixtureUnit u;
      // Candidate k of every column comes from recording k: unit k of
      // column c follows unit k of column c - 1 for even k.
      u.file = k;
      // `next` is still the number of this very unit, as it is raised only when the score is
      // stored below. With 4 per column, candidate 2 of column 2 is unit 10 and follows unit 6.
      // Odd candidates and the first column get -1, no predecessor.
      u.prev = c > 0 && k % 2 == 0 ? next - per_column : -1;
      for (float& x : u.mfc_first) x = std::round(mfc(rng));
      for (float& x : u.mfc_last) x = std::round(mfc(rng));
      u.f0_first = std::round(f0(rng));
      u.f0_last = std::round(f0(rng));
      r.builder.AddUnit(u);
      s.push_back({next++, cost(rng)});
    }
    r.scores.push_back(s);
  }
  return r;
}

template <typename Join>
struct Scored {
  // The cost is the sum over the whole path, and units[c] is the unit taken in column c.
  float cost;
  std::vector<int> units;
};

// Every path of the lattice with its cost (target costs, candidate join
// costs with the column's base-type cost), cheapest first.
template <typename Join, typename Voice>
std::vector<Scored<Join>> BruteForce(const Join& join, const Voice& voice, const RandomLattice& r) {
  // Holds every combination, so the effort is candidates to the power of columns: 4 to the 5th is
  // 1024 paths, while the 60 columns used further down are out of reach. `join` must have been
  // initialised with an utterance of the same names, since joins are costed by position.
  std::vector<Scored<Join>> all;
  const int columns = static_cast<int>(r.scores.size());
  // One candidate index per column, counted like the digits of a number; a column without
  // candidates would be read out of range.
  std::vector<size_t> index(columns, 0);
  const auto& units = voice.records().units();
  while (true) {
    Scored<Join> p{0, {}};
    for (int c = 0; c < columns; ++c) {
      const ItemScore& s = r.scores[c][index[c]];
      p.cost += s.score;
      p.units.push_back(s.id);
      // The first column has nothing on its left, so a path of n columns carries n target costs
      // and n - 1 join costs.
      if (c > 0) {
        float b = 0;
        join.BaseTypeJoinCost(r.names[c], &b);
        p.cost += join.CandidateJoinCost(units.at(p.units[c - 1]), units.at(s.id), c, b, nullptr);
      }
    }
    all.push_back(p);
    // Raises the last column and carries to the left. With 4 candidates, the indices {0, 1, 3}
    // become {0, 2, 0}. When the carry runs out of the first column, c ends at -1 and every path
    // has been seen.
    int c = columns - 1;
    while (c >= 0 && ++index[c] == r.scores[c].size()) index[c--] = 0;
    if (c < 0) break;
  }
  // Paths of equal cost stay in counting order, so the list is the same on every run. Which of
  // them a search returns is not fixed by this, hence the tests compare costs.
  std::stable_sort(all.begin(), all.end(),
                   [](const Scored<Join>& a, const Scored<Join>& b) { return a.cost < b.cost; });
  return all;
}

template <typename Join, typename Voice>
float CostOf(const Join& join, const Voice& voice, const RandomLattice& r,
             const std::vector<int>& path) {
  // Works out the cost of a path afresh from scores and joins, independently of what the search
  // recorded. A unit that is not a candidate of its column adds no target cost, and a -1 for a
  // lost record is no valid unit number, so the path has to be complete.
  float cost = 0;
  const auto& units = voice.records().units();
  for (size_t c = 0; c < path.size(); ++c) {
    for (const ItemScore& s : r.scores[c]) {
      if (s.id == path[c]) cost += s.score;
    }
    if (c > 0) {
      float b = 0;
      join.BaseTypeJoinCost(r.names[c], &b);
      cost += join.CandidateJoinCost(units.at(path[c - 1]), units.at(path[c]), static_cast<int>(c),
                                     b, nullptr);
    }
  }
  return cost;
}

std::vector<int> PathOf(LinguisticUtterance* utterance, int n = 0) {
  // Reads record number n of each item in order; an item without that record contributes -1, so
  // the result always has one entry per item.
  std::vector<int> units;
  for (LinguisticItem* item : Items(utterance)) units.push_back(PathUnit(*item, n));
  return units;
}

void ScoreUtterance(const RandomLattice& r, LinguisticUtterance* utterance) {
  // Expects an empty utterance: names are appended, and items that were there before would shift
  // the columns against r.scores.
  AppendSpecifications(r.names, utterance);
  std::vector<LinguisticItem*> items = Items(utterance);
  for (size_t c = 0; c < items.size(); ++c) {
    SetItemScores("unit_scores", r.scores[c], &items[c]->features());
  }
}

TYPED_TEST(SearchTest, ViterbiFindsTheBruteForceBest) {
  auto config = Config("unit_scoring true ;");
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    RandomLattice r = MakeRandomLattice(5, 4, seed);
    auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
    ASSERT_NE(voice, nullptr);
    LinguisticUtterance utterance;
    ScoreUtterance(r, &utterance);
    typename TestFixture::Join search(voice.get(), config.get(), false);
    // Needed before BruteForce, which asks the same object for joins by position; SearchLattice
    // only runs afterwards.
    ASSERT_TRUE(search.Init(utterance));
    const auto all = BruteForce(search, *voice, r);
    ASSERT_TRUE(search.SearchLattice(&utterance, -1));
    const std::vector<int> found = PathOf(&utterance);
    // Costs are compared and not paths, as two paths may cost the same. The tolerance absorbs the
    // different order in which the floats are added up.
    EXPECT_NEAR(CostOf(search, *voice, r, found), all[0].cost, 1e-3);
  }
}

// The search that commits with a bounded lag: with a lag as long as the
// sentence it never forces a commit and finds the whole-sentence path
// (the brute-force best on small lattices); with short lags every item
// still gets a unit, the records' costs are those of the path they
// describe, no path is cheaper than the whole-sentence one, the scorer
// meets each item once, in order, and no further ahead than the lag.
TYPED_TEST(SearchTest, BoundedLagCommitsAConsistentPathWithinTheLag) {
  auto config = Config("unit_scoring true ;");
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Seeds 1 to 3 stay small enough for the exhaustive search, 4 to 6 give long sentences in
    // which a short lag actually has to force commits.
    const int columns = seed <= 3 ? 5 : 60;
    RandomLattice r = MakeRandomLattice(columns, seed <= 3 ? 4 : 8, seed);
    auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
    ASSERT_NE(voice, nullptr);
    LinguisticUtterance utterance;
    AppendSpecifications(r.names, &utterance);
    const std::vector<LinguisticItem*> items = Items(&utterance);
    typename TestFixture::Join whole(voice.get(), config.get(), false);
    ASSERT_TRUE(whole.Init(utterance));
    for (size_t c = 0; c < items.size(); ++c) {
      SetItemScores("unit_scores", r.scores[c], &items[c]->features());
    }
    ASSERT_TRUE(whole.SearchLattice(&utterance, -1));
    const std::vector<int> best = PathOf(&utterance);
    const float best_cost = CostOf(whole, *voice, r, best);
    // Ties the reference itself to the exhaustive result where that can be computed; on 60 columns
    // the whole-sentence search is the reference.
    if (columns == 5) EXPECT_NEAR(best_cost, BruteForce(whole, *voice, r)[0].cost, 1e-3);
    int forced = 0;
    for (int lag : {1, 2, 3, columns}) {
      SCOPED_TRACE(lag);
      // Removes the results of the whole-sentence search or of the previous lag. Otherwise old
      // records could satisfy the checks below without the search having written anything.
      for (LinguisticItem* item : items) {
        item->features().Erase("path_0");
        item->features().Erase("unit_scores");
      }
      std::vector<const LinguisticItem*> scored;
      typename TestFixture::Join search(voice.get(), config.get(), false);
      ASSERT_TRUE(search.StartBoundedLag(&utterance, lag, [&](LinguisticItem* item) {
        // The column is taken from the number of calls so far and not from the item. A call out of
        // order or repeated would thus score the wrong column, and the comparison of `scored` with
        // the items would fail.
        const size_t c = scored.size();
        scored.push_back(item);
        SetItemScores("unit_scores", r.scores[c], &item->features());
        return true;
      }));
      // Asks for every seventh item, so one request has to commit several items at once. With five
      // columns only k = 0 is asked for and CommitAll does the rest.
      for (size_t k = 0; k < items.size(); k += 7) {
        ASSERT_TRUE(search.CommitThrough(items[k]));
        EXPECT_GE(search.committed(), k + 1);
        // For k = 7 and a lag of 2 at most 10 items may have been scored: the 8 up to the
        // requested one and 2 beyond.
        EXPECT_LE(scored.size(), k + 1 + static_cast<size_t>(lag));
        for (size_t j = 0; j <= k; ++j) EXPECT_NE(PathUnit(*items[j]), -1) << j;
      }
      ASSERT_TRUE(search.CommitAll());
      EXPECT_TRUE(search.bounded_lag_finished());
      EXPECT_EQ(scored, std::vector<const LinguisticItem*>(items.begin(), items.end()));
      const std::vector<int> found = PathOf(&utterance);
      // Sums what the records claim, item by item. Agreement with CostOf shows that each join cost
      // was worked out against the left neighbour finally chosen, also where a commit was forced.
      float recorded = 0;
      for (LinguisticItem* item : items) {
        recorded += PathFloat(*item, "path_0.selected.target_cost") +
                    PathFloat(*item, "path_0.selected.join_cost");
      }
      const float cost = CostOf(search, *voice, r, found);
      EXPECT_NEAR(recorded, cost, 1e-3);
      EXPECT_GE(cost, best_cost - 1e-3);
      // Without a forced commit nothing was decided early, so the path has to be the
      // whole-sentence one, whatever the lag.
      if (lag == columns || search.forced_commits() == 0) EXPECT_EQ(found, best);
      if (lag == columns) EXPECT_EQ(search.forced_commits(), 0);
      forced += search.forced_commits();
      // An item of another utterance is not the search's to commit.
      LinguisticUtterance other;
      AppendSpecifications({"a"}, &other);
      EXPECT_TRUE(search.CommitThrough(other.specifications()->head()));
    }
    if (columns > 5) EXPECT_GT(forced, 0);  // the forced commits were exercised
  }
}

// A scorer that fails, a lattice column without candidates and an empty
// utterance stop the search; every later request fails too.
TYPED_TEST(SearchTest, BoundedLagStopsOnFailures) {
  auto config = Config("unit_scoring true ;");
  RandomLattice r = MakeRandomLattice(6, 3, 1);
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  ASSERT_NE(voice, nullptr);
  for (const char* failure : {"scorer", "no candidate"}) {
    SCOPED_TRACE(failure);
    LinguisticUtterance utterance;
    AppendSpecifications(r.names, &utterance);
    const std::vector<LinguisticItem*> items = Items(&utterance);
    typename TestFixture::Join search(voice.get(), config.get(), false);
    size_t calls = 0;
    ASSERT_TRUE(search.StartBoundedLag(&utterance, 2, [&](LinguisticItem* item) {
      // Counts the calls from 0, so both failures strike on the fourth item: either its scorer
      // returns false or it succeeds with an empty list.
      const size_t c = calls++;
      SetItemScores("unit_scores", c == 3 && std::string(failure) == "no candidate"
                                       ? std::vector<ItemScore>{}
                                       : r.scores[c],
                    &item->features());
      return !(c == 3 && std::string(failure) == "scorer");
    }));
    ScopedSonelLog log;
    // Still succeeds: with a lag of 2 the request for the first item scores at most three items,
    // and the fourth, which fails, is not reached.
    EXPECT_TRUE(search.CommitThrough(items[0]));
    EXPECT_FALSE(search.CommitAll());
    // The failure is final. A later request does not try again, and the last item never receives a
    // unit.
    EXPECT_FALSE(search.CommitThrough(items[5]));
    EXPECT_TRUE(log.Has("The unit selection search failed"));
    EXPECT_FALSE(search.bounded_lag_finished());
    EXPECT_EQ(PathUnit(*items[5]), -1);
  }
  LinguisticUtterance empty;
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ScopedSonelLog log;
  // There is nothing to score, so the start is refused and the null scorer is never called.
  EXPECT_FALSE(search.StartBoundedLag(&empty, 4, nullptr));
  EXPECT_TRUE(log.Has("No specifications to search"));
  EXPECT_FALSE(search.CommitAll());
}

TYPED_TEST(SearchTest, NaiveNBestOfTwoColumnsAreTheBestPairs) {
  auto config = Config("unit_scoring true ;");
  RandomLattice r = MakeRandomLattice(2, 4, 11);
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  ScoreUtterance(r, &utterance);
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ASSERT_TRUE(search.Init(utterance));
  const auto all = BruteForce(search, *voice, r);
  ASSERT_TRUE(search.SearchLatticeNBestNaive(&utterance, 3));
  std::set<std::vector<int>> seen;
  // Two columns and 4 candidates make 16 pairs. The naive n-best must give the three cheapest in
  // order, and the set makes sure that no pair is returned twice.
  for (int n = 0; n < 3; ++n) {
    const std::vector<int> path = PathOf(&utterance, n);
    EXPECT_NEAR(CostOf(search, *voice, r, path), all[n].cost, 1e-3) << n;
    EXPECT_TRUE(seen.insert(path).second) << n;
  }
  EXPECT_FALSE(utterance.specifications()->head()->contains("path_3"));
}

TYPED_TEST(SearchTest, NaiveNBestOfMoreColumnsStartsWithTheBest) {
  auto config = Config("unit_scoring true ;");
  RandomLattice r = MakeRandomLattice(4, 3, 5);
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  ScoreUtterance(r, &utterance);
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ASSERT_TRUE(search.Init(utterance));
  const auto all = BruteForce(search, *voice, r);
  ASSERT_TRUE(search.SearchLatticeNBestNaive(&utterance, 3));
  // With more than two columns only the first path is held to the exhaustive result. The other two
  // merely have to be complete.
  EXPECT_NEAR(CostOf(search, *voice, r, PathOf(&utterance, 0)), all[0].cost, 1e-3);
  for (int n = 0; n < 3; ++n) {
    for (int u : PathOf(&utterance, n)) EXPECT_GE(u, 0) << n;
  }
}

TYPED_TEST(SearchTest, DistinctNBestSharesNoUnit) {
  auto config = Config("unit_scoring true ;");
  // Four candidates per column leave room for three paths without a common unit; n must not exceed
  // the candidates of the smallest column.
  RandomLattice r = MakeRandomLattice(4, 4, 3);
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  ScoreUtterance(r, &utterance);
  // The voice has units 0 to 15, so 1000 excludes nothing. It marks the caller's own entry, which
  // has to survive at the front when the search adds its exclusions.
  utterance.specifications()->head()->set_val(
      "unit_exclude", new Val(Val::INT_LIST, new std::vector<int32_t>{1000}));
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ASSERT_TRUE(search.Init(utterance));
  ASSERT_TRUE(search.SearchLatticeNBestDistinctSlow(&utterance, 3));
  const std::vector<int> p0 = PathOf(&utterance, 0), p1 = PathOf(&utterance, 1),
                         p2 = PathOf(&utterance, 2);
  const auto all = BruteForce(search, *voice, r);
  EXPECT_NEAR(CostOf(search, *voice, r, p0), all[0].cost, 1e-3);
  for (int u : p1) EXPECT_EQ(std::count(p0.begin(), p0.end(), u), 0) << u;
  for (int u : p2) {
    EXPECT_EQ(std::count(p0.begin(), p0.end(), u) + std::count(p1.begin(), p1.end(), u), 0);
  }
  // Every further pass chooses from what the earlier ones left over, so its best path cannot be
  // cheaper than theirs.
  EXPECT_LE(CostOf(search, *voice, r, p0), CostOf(search, *voice, r, p1));
  EXPECT_LE(CostOf(search, *voice, r, p1), CostOf(search, *voice, r, p2));
  // The exclusion lists of the last pass: the first item's own entry and
  // every unit of the first two paths.
  const auto* exclude = utterance.specifications()->head()->GetVal("unit_exclude")->int_list();
  ASSERT_NE(exclude, nullptr);
  EXPECT_EQ(exclude->front(), 1000);
  for (int u : p0) EXPECT_EQ(std::count(exclude->begin(), exclude->end(), u), 1) << u;
  EXPECT_FALSE(utterance.specifications()->head()->contains("path_-1"));
}

TYPED_TEST(SearchTest, SkipUnitAnalysisKeepsTheBasePath) {
  for (const char* flags : {"unit_pruning true ;", "file_pruning true ; unit_pruning true ;"}) {
    SCOPED_TRACE(flags);
    auto config = Config(std::string("unit_scoring true ;") + flags);
    RandomLattice r = MakeRandomLattice(4, 4, 9);
    auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
    LinguisticUtterance plain, analysed;
    ScoreUtterance(r, &plain);
    ScoreUtterance(r, &analysed);
    typename TestFixture::Join search(voice.get(), config.get(), false);
    // The plain search on an identical utterance supplies the path that the analysis must leave
    // unchanged.
    ASSERT_TRUE(search.SearchLattice(&plain, -1));
    ASSERT_TRUE(search.SearchLatticeSkipUnit(&analysed));
    const std::vector<int> base = PathOf(&plain);
    EXPECT_EQ(PathOf(&analysed), base);
    const LinguisticItem& first = *analysed.specifications()->head();
    // The entry "-1" stands beside the deltas and holds the cost of the base path itself.
    const float total = PathFloat(first, "path_0.-1");
    EXPECT_NEAR(total, CostOf(search, *voice, r, base), 1e-3);
    const Val* deltas = first.features().dot_val("path_0.unit_deltas");
    ASSERT_NE(deltas, nullptr);
    const std::set<int> distinct(base.begin(), base.end());
    EXPECT_EQ(deltas->feats()->size(), static_cast<int>(distinct.size()));
    for (int u : distinct) {
      // Doing without a unit can only keep the cost or raise it, so a delta is not negative apart
      // from rounding. A delta that was never written reads as -1 and fails too.
      EXPECT_GE(PathFloat(first, "path_0.unit_deltas." + std::to_string(u)), -1e-3) << u;
    }
    EXPECT_EQ(first.features().dot_contains("path_0.file_deltas"),
              std::string(flags).find("file") != std::string::npos);
    // The analysis must leave no exclusion list behind, or the next search on this utterance would
    // avoid those units.
    for (LinguisticItem* item : Items(&analysed)) EXPECT_FALSE(item->contains("unit_exclude"));
  }
}

TYPED_TEST(SearchTest, NPassFollowsANaturalChain) {
  // Column candidates 0 and 2 chain through every column (even k), so the
  // best path is one run over the whole utterance when its target costs are
  // low; the n-pass search keeps it.
  auto config = Config("unit_scoring true ; npass.nr_passes 2 ;");
  RandomLattice r = MakeRandomLattice(4, 4, 21);
  // Makes candidate 0 of each column free. Units 0, 4, 8 and 12 follow one another in recording 0,
  // so their joins are free as well and the whole path costs 0, which no other path can undercut.
  for (auto& column : r.scores) column[0].score = 0;
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance plain, npass;
  ScoreUtterance(r, &plain);
  ScoreUtterance(r, &npass);
  typename TestFixture::Join search(voice.get(), config.get(), false);
  ASSERT_TRUE(search.SearchLattice(&plain, -1));
  ASSERT_TRUE(
      RunJoinCostSearch<typename TestFixture::Join>(*config, voice.get(), 1, false, &npass));
  EXPECT_EQ(PathOf(&plain), (std::vector<int>{0, 4, 8, 12}));
  EXPECT_EQ(PathOf(&npass), PathOf(&plain));
}

// Column 0 holds unit 0; column 1 unit 1 (recorded right after unit 0: a
// natural join, but a dear target) and unit 2 (a cheap target, joined at a
// cost below the difference). The first pass takes unit 2, a run of one.
// With "chunk_size_th" 1 the second pass penalises it (1000) and takes
// unit 1; the final pass ranks the chosen units by join cost and keeps
// unit 1. With "chunk_size_th" 0 nothing is penalised and unit 2 stays.
TYPED_TEST(SearchTest, NPassPenalisesShortRuns) {
  FixtureVoiceBuilder b;
  b.AddModel(b.AddBaseType("a"));
  b.AddChain(2, 0);
  b.AddChain(1, 1);
  struct Case {
    const char* threshold;
    int expected;
  };
  for (const Case& c : {Case{"1", 1}, Case{"0", 2}}) {
    SCOPED_TRACE(c.threshold);
    auto config =
        Config(std::string("unit_scoring true ; npass.nr_passes 2 ; npass.chunk_size_th ") +
               c.threshold + " ;");
    auto voice = b.Build<typename TestFixture::Traits>(*config);
    LinguisticUtterance utterance, plain;
    // Both utterances get the same scores: one goes through the plain search, as proof that unit 2
    // wins without the penalty, the other through the passes.
    for (LinguisticUtterance* u : {&utterance, &plain}) {
      AppendSpecifications({"a", "a"}, u);
      SetItemScores("unit_scores", {{0, 0.0f}}, &u->specifications()->head()->features());
      // Unit 1 costs 2.0 as a target and joins for nothing, so the path over it costs 2.0. Unit 2
      // costs 0.0 plus its join, which is below 2.0. The penalty of 1000 turns this round.
      SetItemScores("unit_scores", {{1, 2.0f}, {2, 0.0f}},
                    &u->specifications()->tail()->features());
    }
    typename TestFixture::Join search(voice.get(), config.get(), false);
    ASSERT_TRUE(search.SearchLattice(&plain, -1));
    EXPECT_EQ(PathUnit(*plain.specifications()->tail()), 2);
    ASSERT_TRUE(search.SearchLatticeNPass(&utterance, *config->GetVal("npass")->feats()));
    EXPECT_EQ(PathUnit(*utterance.specifications()->head()), 0);
    EXPECT_EQ(PathUnit(*utterance.specifications()->tail()), c.expected);
  }
}

TYPED_TEST(SearchTest, DriverDispatchAndNBestClamp) {
  RandomLattice r = MakeRandomLattice(3, 4, 2);
  struct Case {
    const char* name;
    std::string config;
    int64_t n_best;
    bool ok;
    // The test checks the records 0 to paths - 1 and also that the next one is absent, so both too
    // few and too many paths fail.
    int paths;  // path records written
  };
  const std::vector<Case> cases = {
      {"n_best 0 is one best", "", 0, true, 1},
      {"n_best 1", "", 1, true, 1},
      {"distinct wins over n-pass and pruning",
       "nbest_algorithm \"distinct\" ; npass.nr_passes 3 ; dynamic_weighting true ; "
       "unit_pruning true ;",
       3, true, 3},
      {"naive n-best", "", 3, true, 3},
      {"a huge n_best is clamped", "", 1000000, true, static_cast<int>(kMaxNBest)},
      {"a negative n_best is one best", "", -5, true, 1},
      {"dynamic weighting needs diagnostics", "dynamic_weighting true ;", 1, false, 0},
      {"npass without nr_passes is the plain search", "npass.chunk_size_th 2 ;", 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra settings of a case come after the shared ones. The "distinct" case turns on
    // several modes at once to show which one is chosen.
    auto config = Config("unit_scoring true ;" + c.config);
    auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
    LinguisticUtterance utterance;
    ScoreUtterance(r, &utterance);
    ScopedSonelLog log;
    // The count passes through ClampNBest first, as the driver takes the clamped number: -5 and 0
    // end at one path, a million at kMaxNBest.
    EXPECT_EQ(RunJoinCostSearch<typename TestFixture::Join>(
                  *config, voice.get(), ClampNBest(c.n_best), false, &utterance),
              c.ok);
    const LinguisticItem& last = *utterance.specifications()->tail();
    for (int n = 0; n < c.paths; ++n) EXPECT_GE(PathUnit(last, n), 0) << n;
    EXPECT_EQ(PathUnit(last, c.paths), -1);
  }
}

// Two columns whose candidates' models have the target terms f1 = x and
// f2 = 2x: in the first column (no joins) the one principal direction is
// (0, 0, 1, 2) / sqrt(5) over (unit_join_cost, base_type_join_cost, f1,
// f2), so K = 1 gives the weights P 1 = (0, 0, 3, 6) / 5. The join terms
// add up to the join cost; a list that misses one stops the search.
TYPED_TEST(SearchTest, DynamicWeightingOnAKnownPrincipalDirection) {
  struct Case {
    const char* name;
    std::string params;
    bool diagnostics;
    bool ok;
    std::vector<float> first_weights;  // empty: not checked
    const char* log;
  };
  // Appended before the parameters of the case, so a case that names a feature list of its own
  // replaces the one given here.
  const std::string base =
      "dynamic_weighting_parameters.join_features { \"unit_join_cost\" "
      "\"base_type_join_cost\" } ;"
      "dynamic_weighting_parameters.target_features { \"f1\" \"f2\" } ;";
  const std::vector<Case> cases = {
      {"K 1", "dynamic_weighting_parameters.K 1 ;", true, true, {0, 0, 0.6f, 1.2f}, ""},
      {"K 0 falls back to the automatic K",
       "dynamic_weighting_parameters.K 0 ;",
       true,
       true,
       {0, 0, 0.6f, 1.2f},
       "K must be >= 1. Running cumulative eigenvalue ratio mode instead."},
      {"weights of one",
       "dynamic_weighting_parameters.set_weights_to_one true ;",
       true,
       true,
       {1, 1, 1, 1},
       "Overriding weights and setting them to one."},
      {"covariance weights",
       "dynamic_weighting_parameters.use_cov_weights true ;",
       true,
       true,
       {},
       ""},
      {"diagnostics off",
       "",
       false,
       false,
       {},
       "Diag must be set to run DynamicWeightingSearchLattice."},
      {"join terms that miss the base-type cost",
       "dynamic_weighting_parameters.join_features { \"unit_join_cost\" } ;",
       true,
       false,
       {},
       "Join cost doesn't match: "},
      {"a target feature never reached",
       "dynamic_weighting_parameters.target_features { \"f1\" \"f3\" } ;",
       true,
       false,
       {},
       "Target feature 'f3' of model 0 was never reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = Config("unit_scoring true ; dynamic_weighting true ;" + base + c.params);
    RandomLattice r = MakeRandomLattice(2, 3, 17);
    auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
    LinguisticUtterance utterance;
    ScoreUtterance(r, &utterance);
    int model = 0;
    // Item 0 gets model 0 with f1 1.5 and f2 3.0, item 1 gets model 1 with 2.5 and 5.0. The
    // candidates of a column share one model, so in the first column all rows are alike and a
    // single direction carries everything. That is why the automatic K gives the same weights as K
    // = 1.
    for (LinguisticItem* item : Items(&utterance)) {
      SetModels(item, {{model, 1.0f}});
      const float x = 1.5f + model;
      // Lays out "model_scores_diag.<model>.features", the place from which the terms of a target
      // cost are taken. The key has to match the model number in "model_scores".
      TreeMap* terms =
          item->features().add("model_scores_diag")->add(std::to_string(model))->add("features");
      search_internal::SetFloat(terms, "f1", x);
      search_internal::SetFloat(terms, "f2", 2 * x);
      ++model;
    }
    ScopedSonelLog log;
    EXPECT_EQ(RunJoinCostSearch<typename TestFixture::Join>(*config, voice.get(), 1, c.diagnostics,
                                                            &utterance),
              c.ok)
        << log.Text();
    if (*c.log != '\0') {
      EXPECT_TRUE(log.Has(c.log)) << log.Text();
    }
    const std::vector<LinguisticItem*> items = Items(&utterance);
    // A search that fails on its terms must not leave a path either, so the presence of the
    // records follows `ok` exactly.
    for (LinguisticItem* item : items) EXPECT_EQ(PathUnit(*item) >= 0, c.ok);
    if (c.first_weights.empty()) continue;
    const char* names[] = {"unit_join_cost", "base_type_join_cost", "f1", "f2"};
    // The names are in the order of the weight vector: the two join terms first, then the target
    // terms. In the first column the join weights are 0, except where all weights are set to one.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(PathFloat(*items[0], std::string("path_0.dynamic_weights.") + names[i]),
                  c.first_weights[i], 1e-4)
          << names[i];
    }
  }
}

TYPED_TEST(SearchTest, DiagnosticsRecords) {
  auto config = Config("unit_scoring true ;");
  RandomLattice r = MakeRandomLattice(3, 3, 4);
  auto voice = r.builder.Build<typename TestFixture::Traits>(*config);
  LinguisticUtterance utterance;
  ScoreUtterance(r, &utterance);
  // Under unit scoring the path rests on the unit scores alone; the model scores are added for the
  // record "models.0" checked below.
  for (LinguisticItem* item : Items(&utterance)) SetModels(item, {{0, 1.0f}});
  // The last argument turns diagnostics on; the other searches built directly in these tests pass
  // false.
  typename TestFixture::Join search(voice.get(), config.get(), true);
  ASSERT_TRUE(search.SearchLattice(&utterance, -1));
  const std::vector<LinguisticItem*> items = Items(&utterance);
  EXPECT_TRUE(items[0]->features().dot_contains("models.0"));
  // The first item has no join, yet the node is there and empty, so a reader may open it without
  // testing the position first.
  EXPECT_EQ(items[0]->features().dot_val("path_0.join_unit")->feats()->size(), 0);
  EXPECT_TRUE(items[2]->features().dot_contains("path_0.join_basetype.splice_cost"));
  EXPECT_TRUE(items[2]->features().dot_contains("path_0.selected.filename_id"));
  EXPECT_TRUE(items[2]->features().dot_contains("path_0.selected.score"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
