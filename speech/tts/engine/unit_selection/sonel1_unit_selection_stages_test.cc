// The target-cost and join-cost stages in pipelines built from their text
// definitions, over a fixture voice saved as a memory-mapped file.
#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/unit_selection/search/search_testing.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"
#include "speech/tts/engine/unit_selection/sonel1_join_cost_d.h"
#include "speech/tts/engine/unit_selection/sonel1_join_cost_di.h"
#include "speech/tts/engine/unit_selection/sonel1_manhattan_d_target_cost.h"

namespace speech {
namespace tts {
namespace {

using sonel::testing_util::PathUnit;
using testing::Session;
using testing::StagePipeline;

// The same text serves as the pipeline's configuration and as the one the fixture voice is built
// from, so `set` names the cost function set in both. `extra` is appended as it stands, so each
// entry in it needs its own closing " ;".
std::string VoiceText(const std::string& set, const std::string& extra) {
  return sonel::testing_util::SearchConfigText() +
         "synthesis_method \"unit_selection\" ; target_cost_method \"manhattan\" ;\n"
         "prosody_method \"none\" ; cost_function_set \"" +
         set + "\" ;\n" + extra;
}

// Base types "sil", "t" and "a", each with two models of three
// consecutive units of one recording.
sonel::testing_util::FixtureVoiceBuilder StageVoice() {
  sonel::testing_util::FixtureVoiceBuilder b;
  int file = 0;
  for (const char* name : {"sil", "t", "a"}) {
    const int base_type = b.AddBaseType(name);
    // Models are numbered in the order they are added, so base type b with stress s is model m =
    // 2b + s and owns units 3m to 3m + 2. "a" with stress "1" is model 2 * 2 + 1 = 5, units 15 to
    // 17. The unit ranges expected in the tests rest on this order.
    for (const char* stress : {"0", "1"}) {
      b.AddModel(base_type, stress);
      // A new recording number for every model keeps consecutive units of one recording within a
      // single model.
      b.AddChain(3, file++);
    }
  }
  return b;
}

// The voice resource and the stages refer to the same 'config'. The path voice.bin has to match
// the file that StagesTest::Build writes before the pipeline is built.
const char kResources[] =
    "resource { name: 'config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } } } }\n"
    "resource { name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource' params { "
    "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: 'voice.bin' "
    "type: MEMORY } treemap_config_ref: 'config' } } }\n"
    "stream { name: 'input' classname: 'CopyStream' }\n";

// Both references are filled in because the stage's Init looks up both resources. `name` is also
// the prefix of the stage's error messages.
std::string Stage(const std::string& name, const std::string& classname) {
  return "stream { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config' "
         "sonel1_usel_voice_ref: 'usel' } } }\n";
}

std::string Connect(const std::string& from, const std::string& to) {
  return "connect { from: '" + from + "' to: '" + to + "' }\n";
}

// Target cost then join cost of set D.
std::string RoadD() {
  return kResources + Stage("target", "Sonel1ManhattanDTargetCost") +
         Stage("join", "Sonel1JoinCostD") + Connect("input", "target") + Connect("target", "join");
}

// A test calls Build, then Feed, then reads the stream "join". The stages change the utterance in
// place, so their results are checked on the items of the fed utterance rather than on a copy.
class StagesTest : public ::testing::Test {
 protected:
  // Loads the voice of `set` into a new pipeline definition.
  Res Build(const std::string& set, const std::string& definition, const SessionParams& session,
            const std::string& extra = "") {
    const std::string text = VoiceText(set, extra);
    // StagePipeline puts the phone definitions first; the text repeats them.
    pipeline_ = std::make_unique<StagePipeline>(text);
    sonel::TreeMap config;
    // EXPECT and not ASSERT, here and below: a fatal assertion returns without a value, which does
    // not compile in a function returning Res.
    EXPECT_TRUE(sonel::testing_util::ParseParams(text, &config));
    // The directory belongs to the pipeline, so pipeline_ has to exist before the voice can be
    // saved.
    const std::string path = pipeline_->dir().Path("voice.bin");
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::WRITE));
    bool saved = false;
    // The Traits chosen here decide which stages accept the voice: Init casts it to the voice type
    // of its own set. Any name other than "D" builds a DI voice.
    if (set == "D") {
      auto voice = StageVoice().Build<sonel::DVoiceTraits>(config);
      saved = voice != nullptr && voice->SaveMemoryMapped(file.get());
    } else {
      auto voice = StageVoice().Build<sonel::DIVoiceTraits>(config);
      saved = voice != nullptr && voice->SaveMemoryMapped(file.get());
    }
    EXPECT_TRUE(saved);
    // The file object is released before the pipeline opens the same path.
    file.reset();
    // The result is returned unchecked so that tests can expect a failing Init.
    return pipeline_->Build(definition, session);
  }

  // An event over the utterance of specifications `names`, which the test
  // keeps to look at after the stages.
  Res Feed(const std::vector<std::string>& names, const std::vector<std::string>& stress = {}) {
    auto* utterance = new sonel::LinguisticUtterance;
    sonel::testing_util::AppendSpecifications(names, utterance, stress);
    Sonel1ControllerEvent event(new TtsControllerEvent, utterance);
    // The shared pointer keeps the utterance alive after the event has gone.
    utterance_ = event.utterance();
    return pipeline_->Feed(event);
  }

  // The pointers belong to the utterance, so they must not be kept across a later Feed, which
  // replaces utterance_.
  std::vector<sonel::LinguisticItem*> Items() const {
    std::vector<sonel::LinguisticItem*> items;
    for (sonel::LinguisticItem* i = utterance_->specifications()->head(); i != nullptr;
         i = i->next()) {
      items.push_back(i);
    }
    return items;
  }

  std::unique_ptr<StagePipeline> pipeline_;
  std::shared_ptr<sonel::LinguisticUtterance> utterance_;
};

TEST_F(StagesTest, TargetCostThenJoinCostGivesEveryItemAPath) {
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, false)).ok());
  ASSERT_TRUE(Feed({"sil", "t", "a", "t", "sil"}, {"0", "1", "0", "1", "0"}).ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(pipeline_->Read("join", &out).ok());
  const auto* message = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
  ASSERT_NE(message, nullptr);
  // The output shares the fed utterance.
  EXPECT_EQ(message->message().utterance().get(), utterance_.get());
  const std::vector<sonel::LinguisticItem*> items = Items();
  // Stress 1 on "t" prefers the second model of "t" (units 9 to 11); a
  // run of one recording joins naturally, so the whole item takes one.
  for (sonel::LinguisticItem* item : items) {
    EXPECT_GE(PathUnit(*item), 0);
    // These are working features between the stages and must not be left on the items.
    EXPECT_FALSE(item->contains("fast_mf"));
    EXPECT_FALSE(item->contains("model_scores"));
    EXPECT_TRUE(item->features().dot_contains("path_0.selected.target_cost"));
    EXPECT_FALSE(item->features().dot_contains("path_0.selected.score"));
  }
  EXPECT_GE(PathUnit(*items[1]), 9);
  EXPECT_LE(PathUnit(*items[1]), 11);
  // "a" with stress 0 is model 2 * 2 + 0 = 4, hence units 12 to 14.
  EXPECT_GE(PathUnit(*items[2]), 12);
  EXPECT_LE(PathUnit(*items[2]), 14);
  EXPECT_TRUE(utterance_->sentence_controls().contains("lattice_stats"));
  // One fed event gives one output, after which the stream ends.
  EXPECT_EQ(pipeline_->Read("join", &out).code(), mirel::END_OF_STREAM);
}

TEST_F(StagesTest, DiagnosticsStayWithTheRequestThatAskedForThem) {
  // The last argument of Session asks for diagnostics. The configuration text has no "diag", so
  // the session alone turns them on.
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, true), "unit_scoring true ;").ok());
  ASSERT_TRUE(Feed({"sil", "a", "sil"}).ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(pipeline_->Read("join", &out).ok());
  EXPECT_TRUE(Items()[1]->features().dot_contains("path_0.selected.score"));
  EXPECT_TRUE(Items()[1]->features().dot_contains("path_0.selected_model.score"));
  EXPECT_TRUE(Items()[1]->features().dot_contains("path_0.selected_model.score_costs"));
  EXPECT_TRUE(Items()[1]->features().dot_contains("path_0.selected_unit.score"));
  EXPECT_TRUE(Items()[1]->features().dot_contains("path_0.join_basetype.splice_cost"));
  // The shared configuration is not written.
  const TreeMapConfigResource* config = nullptr;
  ASSERT_TRUE(pipeline_->global().Get<TreeMapConfigResource>("config", &config).ok());
  // Init also turns diagnostics on from a "diag" entry, so one written here would carry over to
  // later requests.
  EXPECT_FALSE(config->tree_map().contains("diag"));
  // A later request without diagnostics writes none.
  ASSERT_TRUE(pipeline_->BuildRequest(Session(false, 1024, false, false)).ok());
  // The request runs on the same pipeline_: a new Build would load a new configuration and could
  // not show a carry-over.
  ASSERT_TRUE(Feed({"sil", "a", "sil"}).ok());
  ASSERT_TRUE(pipeline_->Read("join", &out).ok());
  // A path is still found, so the missing score below is not due to a failed search.
  EXPECT_GE(PathUnit(*Items()[1]), 0);
  EXPECT_FALSE(Items()[1]->features().dot_contains("path_0.selected.score"));
}

TEST_F(StagesTest, JoinCostDIOverGivenModelScores) {
  const std::string road =
      kResources + Stage("join", "Sonel1JoinCostDI") + Connect("input", "join");
  ASSERT_TRUE(Build("DI", road, Session(false, 1024, false, false), "n_best 2 ;").ok());
  ASSERT_TRUE(Feed({"sil", "a", "sil"}).ok());
  for (sonel::LinguisticItem* item : Items()) {
    // Scores can be set after Feed because the utterance is shared and the search runs at Read.
    // Models 0 and 1 are those of "sil"; the entry for "a" is replaced below.
    sonel::SetItemScores("model_scores", {{0, 0.5f}, {1, 1.0f}}, &item->features());
  }
  // "a" is base type 2: its models are 4 and 5.
  sonel::SetItemScores("model_scores", {{5, 0.5f}, {4, 1.0f}}, &Items()[1]->features());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(pipeline_->Read("join", &out).ok());
  for (sonel::LinguisticItem* item : Items()) {
    EXPECT_GE(PathUnit(*item, 0), 0);
    // With n_best 2 every item also has a unit on the second path.
    EXPECT_GE(PathUnit(*item, 1), 0);
    EXPECT_FALSE(item->contains("model_scores"));
  }
  // Model 5 has the lower cost, 0.5 against 1.0, and its units start at 3 * 5 = 15.
  EXPECT_GE(PathUnit(*Items()[1]), 15);
}

TEST_F(StagesTest, FailuresOfInitAndRead) {
  android_host::ScopedLogCapture log;
  sonel::testing_util::ScopedSonelLog sonel_log;
  // A stage of one set over a voice of the other.
  EXPECT_EQ(Build("D", kResources + Stage("join", "Sonel1JoinCostDI") + Connect("input", "join"),
                  Session(false, 1024, false, false))
                .code(),
            speech::TTS_INITIALIZATION_ERROR);
  EXPECT_EQ(Build("DI", RoadD(), Session(false, 1024, false, false)).code(),
            speech::TTS_INITIALIZATION_ERROR);
  // The prefix is the stream's name in the definition, and the set is the stage's, not the
  // voice's.
  EXPECT_NE(log.Text().find("target: the voice is not a unit-selection voice of set D"),
            std::string::npos)
      << log.Text();
  // A specification without target features fails the target cost's read.
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, false)).ok());
  auto* utterance = new sonel::LinguisticUtterance;
  sonel::testing_util::AppendSpecifications({"sil", "a"}, utterance);
  // Only the last item loses its features; "sil" keeps them, yet the whole read fails.
  utterance->specifications()->tail()->features().Erase("mf");
  ASSERT_TRUE(pipeline_->Feed(Sonel1ControllerEvent(new TtsControllerEvent, utterance)).ok());
  std::shared_ptr<const mirel::Object> out;
  // The error arises in "target" and reaches the reader of "join" through the connection.
  EXPECT_EQ(pipeline_->Read("join", &out).code(), speech::TTS_RUNTIME_ERROR);
  EXPECT_TRUE(sonel_log.Has("Feature 'mf' not defined!"));
  // A search without a path fails the join cost's read: every unit excluded
  // under unit scoring.
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, false), "unit_scoring true ;").ok());
  ASSERT_TRUE(Feed({"sil", "a", "sil"}).ok());
  // Units 12 to 17 are all those of models 4 and 5, so "a" has no candidate in either model.
  Items()[1]->set_val(
      "unit_exclude",
      new sonel::Val(sonel::Val::INT_LIST, new std::vector<int32_t>{12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(pipeline_->Read("join", &out).code(), speech::TTS_RUNTIME_ERROR);
  EXPECT_TRUE(sonel_log.Has("No candidate is left for unit \"a\""));
  // A failed search leaves no partial path, not even on the "sil" items, and still removes the
  // working features.
  for (sonel::LinguisticItem* item : Items()) {
    EXPECT_FALSE(item->contains("path_0"));
    EXPECT_FALSE(item->contains("fast_mf"));
  }
  // Input of another type.
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, false)).ok());
  // Feeding succeeds, since the type is checked when the stage reads its input.
  ASSERT_TRUE(pipeline_->Feed(TtsControllerEvent()).ok());
  const Res res = pipeline_->Read("join", &out);
  EXPECT_EQ(res.code(), mirel::UNEXPECTED_INPUT);
  EXPECT_NE(std::string(res.message()).find("Sonel1ControllerEvent"), std::string::npos)
      << res.message();
  // An empty specification stream passes unchanged.
  ASSERT_TRUE(Build("D", RoadD(), Session(false, 1024, false, false)).ok());
  // No items at all is not an error, unlike an item left without candidates.
  ASSERT_TRUE(Feed({}).ok());
  ASSERT_TRUE(pipeline_->Read("join", &out).ok());
  EXPECT_EQ(utterance_->specifications()->head(), nullptr);
}

}  // namespace
}  // namespace tts
}  // namespace speech
