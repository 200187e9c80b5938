// The stage road over the English unit-selection voice the build makes: a
// twenty-word sentence through Sonel1FillSpecificationStream, the target
// cost and the join cost of set D. Skipped when the build has no English
// unit voice (no Debian data).
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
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

  std::string data_, unit_dir_;
  testing::EnglishUnitPipelines pipelines_;
};

TEST_F(EnglishUnitVoiceTest, TwentyWordsGetAPathWithMoreNaturalJoinsThanChance) {
  TtsControllerEvent event;
  std::string error;
  ASSERT_TRUE(testing::TwentyWordEvent(data_, &event, &error)) << error;

  // Target costs.
  std::unique_ptr<mirel::Pipeline> target;
  Res res = Pipeline(TargetChain(), &target);
  ASSERT_TRUE(res.ok()) << res.message();
  ASSERT_TRUE(
      target
          ->ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event),
                         "input")
          .ok());
  std::shared_ptr<mirel::InputStream> stream;
  ASSERT_TRUE(target->GetInputStream("target", &stream).ok());
  std::shared_ptr<const mirel::Object> out;
  res = stream->Read(&out);
  ASSERT_TRUE(res.ok()) << res.message();
  const auto* scored = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
  ASSERT_NE(scored, nullptr);
  sonel::LinguisticUtterance* utterance = scored->message().utterance().get();
  const int items = utterance->specifications()->size();
  for (const sonel::LinguisticItem* i = utterance->specifications()->head(); i != nullptr;
       i = i->next()) {
    std::string name;
    EXPECT_TRUE(i->GetString("name", &name) && name.find('-') != std::string::npos) << name;
  }
  ASSERT_GT(items, 40);

  // A random path over the lattice the search will use.
  const Sonel1UnitSelectionVoiceResource* resource = nullptr;
  ASSERT_TRUE(pipelines_.global()->Get<Sonel1UnitSelectionVoiceResource>("usel", &resource).ok());
  const auto* voice = dynamic_cast<const sonel::DUnitSelectionVoice*>(resource->voice());
  ASSERT_NE(voice, nullptr);
  const TreeMapConfigResource* config = nullptr;
  ASSERT_TRUE(pipelines_.global()->Get<TreeMapConfigResource>("config", &config).ok());
  Statistics chance;
  size_t candidates = 0;
  {
    sonel::JoinCostD lattice(voice, &config->tree_map(), false);
    ASSERT_TRUE(lattice.BuildLattice(utterance, 1));
    std::mt19937 rng(1);
    std::vector<const sonel::IOUnitD*> path;
    for (const auto& column : lattice.lattice()) {
      candidates += column.unit_slots.size();
      path.push_back(column.unit_slots[rng() % column.unit_slots.size()].unit);
    }
    chance = Measure(path);
  }

  // The search.
  std::unique_ptr<mirel::Pipeline> join;
  res = Pipeline(JoinChain(), &join);
  ASSERT_TRUE(res.ok()) << res.message();
  ASSERT_TRUE(join->ConnectInput(std::make_shared<SingleMessageInputStream<Sonel1ControllerEvent>>(
                                     scored->message()),
                                 "input")
                  .ok());
  ASSERT_TRUE(join->GetInputStream("join", &stream).ok());
  res = stream->Read(&out);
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

}  // namespace
}  // namespace tts
}  // namespace speech
