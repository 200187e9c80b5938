// The stage road over the English unit-selection voice the build makes: a
// twenty-word sentence through Sonel1FillSpecificationStream, the target
// cost and the join cost of set D. Skipped when the build has no English
// unit voice (no Debian data).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/unit_selection/core/diphone_fallback.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

// The chain of the target cost: input -> fill -> target.
std::string TargetChain() {
  return std::string(testing::kEnglishUnitResources) +
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' " +
         testing::kEnglishUnitReferences +
         "stream { name: 'target' classname: 'Sonel1ManhattanDTargetCost' " +
         testing::kEnglishUnitReferences +
         "connect { from: 'input' to: 'fill' }\nconnect { from: 'fill' to: 'target' }\n";
}

std::string JoinChain() {
  return "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'join' classname: 'Sonel1JoinCostD' " +
         std::string(testing::kEnglishUnitReferences) + "connect { from: 'input' to: 'join' }\n";
}

struct Statistics {
  double natural_share = 0;  // joins that continue a recording
  double mean_run = 0;       // units per run of consecutive units
};

Statistics Measure(const std::vector<const sonel::IOUnitD*>& path) {
  int natural = 0, runs = path.empty() ? 0 : 1;
  for (size_t i = 1; i < path.size(); ++i) {
    const bool joined = path[i - 1]->f.head.unit_id == path[i]->f.head.prev_unit_id &&
                        path[i - 1]->f.head.filename_id == path[i]->f.head.filename_id;
    natural += joined;
    runs += !joined;
  }
  Statistics s;
  if (path.size() > 1) s.natural_share = static_cast<double>(natural) / (path.size() - 1);
  if (runs > 0) s.mean_run = static_cast<double>(path.size()) / runs;
  return s;
}

class EnglishUnitVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = ENGINE_DATA_DIR;
    unit_dir_ = data_ + "/en-US/unit";
    if (!file::Exists(unit_dir_ + "/slt_unit_d.voice")) {
      GTEST_SKIP() << "the build has no English unit-selection voice";
    }
  }

  Res Pipeline(const std::string& definition, std::unique_ptr<mirel::Pipeline>* pipeline) {
    return pipelines_.Build(unit_dir_, definition, pipeline);
  }

  // One read of the last stage `stream` of `definition` with `input` as its
  // input; the pipeline stays alive in the fixture.
  template <typename Message>
  Res ReadThrough(const std::string& definition, const std::string& stream,
                  const Message& input, std::shared_ptr<const mirel::Object>* out) {
    pipelines_in_use_.emplace_back();
    Res res = Pipeline(definition, &pipelines_in_use_.back());
    if (!res.ok()) return res;
    mirel::Pipeline* pipeline = pipelines_in_use_.back().get();
    res = pipeline->ConnectInput(std::make_shared<SingleMessageInputStream<Message>>(input),
                                 "input");
    if (!res.ok()) return res;
    std::shared_ptr<mirel::InputStream> last;
    res = pipeline->GetInputStream(stream, &last);
    return res.ok() ? last->Read(out) : res;
  }
  // The target costs of `event`, then (with `join`) the search: the scored
  // or searched event, null after a failure.
  const Sonel1ControllerEvent* Select(const TtsControllerEvent& event, bool join) {
    std::shared_ptr<const mirel::Object> scored, searched;
    Res res = ReadThrough(TargetChain(), "target", event, &scored);
    EXPECT_TRUE(res.ok()) << res.message();
    const auto* message = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(
        res.ok() ? scored.get() : nullptr);
    if (message == nullptr || !join) return Keep(scored, message);
    res = ReadThrough(JoinChain(), "join", message->message(), &searched);
    EXPECT_TRUE(res.ok()) << res.message();
    return Keep(searched, dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(
                              res.ok() ? searched.get() : nullptr));
  }
  const Sonel1ControllerEvent* Keep(std::shared_ptr<const mirel::Object> object,
                                    const mirel::MessageObject<Sonel1ControllerEvent>* message) {
    kept_.push_back(std::move(object));
    return message == nullptr ? nullptr : &message->message();
  }
  // The D voice and its configuration, once a pipeline has loaded them.
  const sonel::DUnitSelectionVoice* Voice() {
    const Sonel1UnitSelectionVoiceResource* resource = nullptr;
    if (!pipelines_.global()->Get<Sonel1UnitSelectionVoiceResource>("usel", &resource).ok()) {
      return nullptr;
    }
    return dynamic_cast<const sonel::DUnitSelectionVoice*>(resource->voice());
  }
  const sonel::TreeMap* Config() {
    const TreeMapConfigResource* config = nullptr;
    return pipelines_.global()->Get<TreeMapConfigResource>("config", &config).ok()
               ? &config->tree_map()
               : nullptr;
  }

  std::string data_, unit_dir_;
  testing::EnglishUnitPipelines pipelines_;
  std::vector<std::unique_ptr<mirel::Pipeline>> pipelines_in_use_;
  std::vector<std::shared_ptr<const mirel::Object>> kept_;
};

TEST_F(EnglishUnitVoiceTest, TwentyWordsGetAPathWithMoreNaturalJoinsThanChance) {
  TtsControllerEvent event;
  std::string error;
  ASSERT_TRUE(testing::TwentyWordEvent(data_, &event, &error)) << error;

  // Target costs.
  const Sonel1ControllerEvent* scored = Select(event, false);
  ASSERT_NE(scored, nullptr);
  sonel::LinguisticUtterance* utterance = scored->utterance().get();
  const int items = utterance->specifications()->size();
  for (const sonel::LinguisticItem* i = utterance->specifications()->head(); i != nullptr;
       i = i->next()) {
    std::string name;
    EXPECT_TRUE(i->GetString("name", &name) && name.find('-') != std::string::npos) << name;
  }
  ASSERT_GT(items, 40);

  // A random path over the lattice the search will use.
  const sonel::DUnitSelectionVoice* voice = Voice();
  ASSERT_NE(voice, nullptr);
  const sonel::TreeMap* config = Config();
  ASSERT_NE(config, nullptr);
  Statistics chance;
  size_t candidates = 0;
  {
    sonel::JoinCostD lattice(voice, config, false);
    ASSERT_TRUE(lattice.BuildLattice(utterance, 1));
    std::mt19937 rng(1);
    std::vector<const sonel::IOUnitD*> path;
    for (const auto& column : lattice.lattice()) {
      candidates += column.unit_slots.size();
      path.push_back(column.unit_slots[rng() % column.unit_slots.size()].unit);
    }
    chance = Measure(path);
  }

  // The search, on the utterance scored above.
  std::shared_ptr<const mirel::Object> searched;
  const Res res = ReadThrough(JoinChain(), "join", *scored, &searched);
  ASSERT_TRUE(res.ok()) << res.message();
  std::vector<const sonel::IOUnitD*> best;
  const auto& units = voice->records().units();
  for (const sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    const sonel::Val* unit = item->features().dot_val("path_0.unit_id");
    ASSERT_NE(unit, nullptr);
    ASSERT_LT(static_cast<uint32_t>(unit->int_value()), units.size());
    best.push_back(&units.at(static_cast<uint32_t>(unit->int_value())));
    EXPECT_FALSE(item->contains("fast_mf"));
  }
  const Statistics found = Measure(best);
  std::printf(
      "%d specifications, %.1f candidates per column\n"
      "natural joins: search %.3f, random %.3f; mean run: search %.2f, random %.2f\n",
      items, static_cast<double>(candidates) / items, found.natural_share, chance.natural_share,
      found.mean_run, chance.mean_run);
  EXPECT_GT(found.natural_share, chance.natural_share);
  EXPECT_GT(found.mean_run, chance.mean_run);
}

// On sentences of every kind of word and pause, every selected unit is a
// unit of its specification's diphone: its model's base type is named as
// the specification, or as one of the replacements the voice's phoneme
// fallback map gives for a diphone without units, and the unit lies in
// its model's range. Prints the share of natural joins (a unit that
// continues the previous unit's recording).
TEST_F(EnglishUnitVoiceTest, EverySelectedUnitIsOfItsSpecificationsDiphone) {
  const std::vector<std::vector<std::string>> kSentences = {
      {"the", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"},
      {"she", "thought", "it", "was", "cheap", ",", "but", "the", "judge", "disagreed"},
      {"we", "measured", "the", "rhythm", "of", "twelve", "azure", "wolves", "yesterday"},
      {"oh", "why", "would", "you", "ever", "choose", "a", "yellow", "boat"}};
  int specifications = 0, natural = 0, joins = 0, fallbacks = 0;
  for (const auto& words : kSentences) {
    SCOPED_TRACE(words[0] + " " + words[1] + " ...");
    TtsControllerEvent event;
    std::string error;
    ASSERT_TRUE(testing::EnglishWordsEvent(data_, words, &event, nullptr, &error)) << error;
    const Sonel1ControllerEvent* searched = Select(event, true);
    ASSERT_NE(searched, nullptr);
    const sonel::DUnitSelectionVoice* voice = Voice();
    ASSERT_NE(voice, nullptr);
    sonel::DiphoneFallback fallback(Config());
    ASSERT_TRUE(fallback.Init());
    const auto& records = voice->records();
    const sonel::IOUnitD* previous = nullptr;
    for (const sonel::LinguisticItem* item = searched->utterance()->specifications()->head();
         item != nullptr; item = item->next()) {
      std::string name;
      ASSERT_TRUE(item->GetString("name", &name));
      SCOPED_TRACE(name);
      const sonel::Val* id = item->features().dot_val("path_0.unit_id");
      ASSERT_NE(id, nullptr);
      ASSERT_GE(id->int_value(), 0);
      ASSERT_LT(static_cast<uint32_t>(id->int_value()), records.units().size());
      const sonel::IOUnitD& unit = records.units().at(static_cast<uint32_t>(id->int_value()));
      ASSERT_LT(unit.f.head.model_id, records.models().size());
      const sonel::IOModel& model = records.models().at(unit.f.head.model_id).head;
      EXPECT_GE(unit.f.head.unit_id, model.first_unit_id);
      EXPECT_LT(unit.f.head.unit_id, model.first_unit_id + model.unit_count);
      ASSERT_LT(model.base_type_id, records.base_types().size());
      const char* chars = records.base_types().at(model.base_type_id).name;
      const std::string base_type(chars, strnlen(chars, sonel::kBaseTypeNameBytes));
      std::vector<std::string> alternatives;
      ASSERT_TRUE(fallback.Alternatives(name, &alternatives));
      const auto found = std::find(alternatives.begin(), alternatives.end(), base_type);
      EXPECT_NE(found, alternatives.end()) << "unit of " << base_type;
      fallbacks += found != alternatives.begin();
      if (previous != nullptr) {
        ++joins;
        natural += previous->f.head.unit_id == unit.f.head.prev_unit_id &&
                   previous->f.head.filename_id == unit.f.head.filename_id;
      }
      previous = &unit;
      ++specifications;
    }
  }
  std::printf("%d specifications, %d by fallback; natural joins %.3f of %d\n", specifications,
              fallbacks, joins > 0 ? static_cast<double>(natural) / joins : 0.0, joins);
  EXPECT_GT(specifications, 100);
}

// The search that commits with a bounded lag against the whole-sentence
// Viterbi search, on 24 sentences of our own over the same scored
// lattices: the summed path cost (target and join costs of the records)
// and the share of items given the same unit. A sentence searched without
// a forced commit must get the whole-sentence path exactly; at the default
// lag the total cost stays within 0.1 % of the optimum and 99 units in 100
// are the same (measured: from lag 16 on no commit was forced and every
// path was the whole-sentence one; lag 8 gave 1.0003 and 0.996, lag 4
// 1.0155 and 0.869).
TEST_F(EnglishUnitVoiceTest, BoundedLagPathsStayCloseToTheWholeSentencePath) {
  const char* const kWords[] = {
      "morning", "light",  "fell",    "across", "the",     "kitchen", "table",  "where",
      "my",      "sister", "counted", "seven",  "coins",   "beside",  "a",      "jar",
      "of",      "honey",  "and",     "spoke",  "quietly", "about",   "trains", "leaving",
      "town",    "before", "noon",    "while",  "thunder", "rolled",  "over",   "distant",
      "hills",   "every",  "evening", "people", "gather",  "near",    "bright", "lamps"};
  const int kCount = sizeof kWords / sizeof kWords[0];
  const sonel::DUnitSelectionVoice* voice = nullptr;
  const sonel::TreeMap* config = nullptr;
  struct Path {
    std::vector<int> units;
    double cost = 0;
  };
  auto read_path = [](sonel::LinguisticUtterance* utterance, Path* path) {
    for (sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
         item = item->next()) {
      const sonel::Val* unit = item->features().dot_val("path_0.unit_id");
      const sonel::Val* target = item->features().dot_val("path_0.selected.target_cost");
      const sonel::Val* join = item->features().dot_val("path_0.selected.join_cost");
      if (unit == nullptr || target == nullptr || join == nullptr) return false;
      path->units.push_back(static_cast<int>(unit->int_value()));
      path->cost += target->float_value() + join->float_value();
      item->features().Erase("path_0");
    }
    return true;
  };
  const std::vector<int> kLags = {4, 8, 16, sonel::kDefaultCommitLag, 48};
  std::vector<double> cost(kLags.size()), same(kLags.size()), forced(kLags.size());
  double whole_cost = 0, units = 0;
  for (int sentence = 0; sentence < 24; ++sentence) {
    std::vector<std::string> words;
    const int length = 8 + (sentence * 5) % 23;
    for (int w = 0; w < length; ++w) words.push_back(kWords[(sentence * 11 + w * 7) % kCount]);
    SCOPED_TRACE(words[0] + " " + words[1] + " ...");
    TtsControllerEvent event;
    std::string error;
    ASSERT_TRUE(testing::EnglishWordsEvent(data_, words, &event, nullptr, &error)) << error;
    const Sonel1ControllerEvent* scored = Select(event, false);
    ASSERT_NE(scored, nullptr);
    voice = Voice();
    config = Config();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(config, nullptr);
    sonel::LinguisticUtterance* utterance = scored->utterance().get();
    Path whole;
    {
      sonel::JoinCostD search(voice, config, false);
      ASSERT_TRUE(search.SearchLattice(utterance, -1));
      ASSERT_TRUE(read_path(utterance, &whole));
    }
    whole_cost += whole.cost;
    units += static_cast<double>(whole.units.size());
    for (size_t l = 0; l < kLags.size(); ++l) {
      sonel::JoinCostD search(voice, config, false);
      ASSERT_TRUE(search.StartBoundedLag(utterance, kLags[l], nullptr));
      // Each item has its unit once asked for, and the search never runs
      // more than the lag ahead of the newest item asked for.
      const sonel::LinguisticItem* third = utterance->specifications()->head()->next()->next();
      ASSERT_TRUE(search.CommitThrough(third));
      EXPECT_TRUE(third->contains("path_0"));
      EXPECT_GE(search.committed(), 3u);
      ASSERT_TRUE(search.CommitAll());
      EXPECT_TRUE(search.bounded_lag_finished());
      Path bounded;
      ASSERT_TRUE(read_path(utterance, &bounded));
      ASSERT_EQ(bounded.units.size(), whole.units.size());
      if (search.forced_commits() == 0) EXPECT_EQ(bounded.units, whole.units);
      EXPECT_GE(bounded.cost, whole.cost * (1 - 1e-5));
      cost[l] += bounded.cost;
      forced[l] += search.forced_commits();
      for (size_t i = 0; i < whole.units.size(); ++i) same[l] += bounded.units[i] == whole.units[i];
    }
    // With diagnostics the records name each unit's join from the unit
    // before it, which the search still holds when it commits.
    {
      sonel::JoinCostD search(voice, config, true);
      ASSERT_TRUE(search.StartBoundedLag(utterance, 4, nullptr));
      ASSERT_TRUE(search.CommitAll());
      int joins = 0;
      for (sonel::LinguisticItem* item = utterance->specifications()->head()->next();
           item != nullptr; item = item->next()) {
        joins += item->features().dot_contains("path_0.join_unit.unit_join_cost") ||
                 item->features().dot_contains("path_0.join_basetype.splice_cost");
      }
      EXPECT_EQ(joins, utterance->specifications()->size() - 1);
      for (sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
           item = item->next()) {
        item->features().Erase("path_0");
      }
    }
    voice->DefastifyUtterance(utterance);
  }
  std::printf("%d items; whole-sentence path cost %.1f\n", static_cast<int>(units), whole_cost);
  for (size_t l = 0; l < kLags.size(); ++l) {
    std::printf("lag %2d: cost ratio %.4f, same units %.3f, forced commits %.0f\n", kLags[l],
                cost[l] / whole_cost, same[l] / units, forced[l]);
    if (kLags[l] == sonel::kDefaultCommitLag) {
      EXPECT_LT(cost[l] / whole_cost, 1.001);
      EXPECT_GT(same[l] / units, 0.99);
    }
  }
}

// The committing search keeps the target costs' scores and the target
// features only of the items it has not committed yet.
TEST_F(EnglishUnitVoiceTest, CommittedItemsGiveUpTheirScoresAndTargetFeatures) {
  const std::vector<std::string> words = {"morning", "light", "fell",    "across", "the",
                                          "kitchen", "table", "where",   "my",     "sister",
                                          "counted", "seven", "coins",   "beside", "a",
                                          "jar",     "of",    "honey"};
  TtsControllerEvent event;
  std::string error;
  ASSERT_TRUE(testing::EnglishWordsEvent(data_, words, &event, nullptr, &error)) << error;
  const Sonel1ControllerEvent* scored = Select(event, false);
  ASSERT_NE(scored, nullptr);
  const sonel::DUnitSelectionVoice* voice = Voice();
  const sonel::TreeMap* config = Config();
  ASSERT_NE(voice, nullptr);
  ASSERT_NE(config, nullptr);
  sonel::LinguisticUtterance* utterance = scored->utterance().get();
  const int lag = 4;
  ASSERT_GT(utterance->specifications()->size(), 3 + lag + 1);
  auto working_data = [](const sonel::LinguisticItem* item) {
    int held = 0;
    for (const char* key : {"model_scores", "unit_scores", "fast_mf"}) held += item->contains(key);
    return held;
  };
  std::unique_ptr<sonel::PendingUnits> search =
      sonel::StartCommittingSearch<sonel::JoinCostD, sonel::DVoiceTraits>(
          *config, voice, false, lag, nullptr, utterance, nullptr);
  ASSERT_NE(search, nullptr);
  const sonel::LinguisticItem* third = utterance->specifications()->head()->next()->next();
  ASSERT_TRUE(search->Commit(third));
  bool committed = true;
  for (const sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    // Committed items are a prefix of the stream.
    if (!item->contains("path_0")) committed = false;
    SCOPED_TRACE(item->features().ToString().substr(0, 60));
    if (committed) EXPECT_EQ(working_data(item), 0);
    if (!committed) EXPECT_GT(working_data(item), 0);
  }
  EXPECT_GT(working_data(utterance->specifications()->tail()), 0);
  ASSERT_TRUE(search->CommitAll());
  for (const sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    EXPECT_TRUE(item->contains("path_0"));
    EXPECT_EQ(working_data(item), 0);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
