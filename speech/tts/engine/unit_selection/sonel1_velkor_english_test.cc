// The Velkor stage road over the English DI unit voice, its Velkor data and
// slt, all made by the build: corpus prompts (held-in text) filled and
// labelled by Sonel1FillSpecificationStream (the labels the build spoke
// them with), through Sonel1VelkorTargetCost and Sonel1JoinCostDI, beside
// the Manhattan road of set D on the same specifications. Skipped when the
// build has no English unit voice (no Debian data).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/velkor/sonel1_velkor_voice_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"
#include "speech/sonel/engine/unit_selection/builder/unit_voice_builder.h"

namespace speech {
namespace tts {
namespace {

// Every resource of both roads (search path en-US/unit).
const std::string kResources =
    std::string(testing::kEnglishUnitResources) + testing::kVelkorResources +
    "resource { name: 'other_di' classname: 'Sonel1UnitSelectionVoiceResource' params { "
    "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
    "'slt_unit_di.voice' type: MEMORY } treemap_config_ref: 'di_config' } } }\n";

std::string Stage(const std::string& name, const std::string& classname,
                  const std::string& references) {
  return "stream { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.ResourceReferenceParams.id] { " + references + " } } }\n";
}

const char kD[] = "treemap_config_ref: 'config' sonel1_usel_voice_ref: 'usel'";
const char kVelkor[] =
    "treemap_config_ref: 'di_config' sonel1_usel_voice_ref: 'usel_di' "
    "sonel1_velkor_voice_ref: 'velkor'";

std::string FillChain() {
  return kResources + testing::kVelkorFillChain;
}

std::string Road(const char* target, const char* join, const std::string& references) {
  return "stream { name: 'input' classname: 'CopyStream' }\n" +
         Stage("target", target, references) + Stage("join", join, references) +
         "connect { from: 'input' to: 'target' }\nconnect { from: 'target' to: 'join' }\n";
}

template <typename In>
Res ReadThrough(mirel::Pipeline* pipeline, const In& in, const std::string& stage,
                std::shared_ptr<const mirel::Object>* out) {
  Res res = pipeline->ConnectInput(std::make_shared<SingleMessageInputStream<In>>(in), "input");
  if (!res.ok()) return res;
  std::shared_ptr<mirel::InputStream> stream;
  res = pipeline->GetInputStream(stage, &stream);
  return res.ok() ? stream->Read(out) : res;
}

// Whether model `model`'s own pdfs are the target's in every scored stream
// and state: the unit was cut from speech of the target's own HMM models.
bool OwnModel(const sonel::VelkorVoice& voice, const sonel::VelkorTargetPdfs& target,
              int32_t model) {
  const sonel::VelkorData& data = voice.data();
  const auto it = data.models.find(model);
  if (it == data.models.end()) return false;
  const uint32_t n = data.num_states;
  for (uint32_t s = 0; s < n; ++s) {
    for (size_t r = 0; r < target.streams.size(); ++r) {
      const int slot = data.slots[sonel::VelkorStreamModelType(target.streams[r])];
      if (it->second[static_cast<size_t>(slot) * n + s] != target.pdfs[s][r]) return false;
    }
  }
  return true;
}

struct Shares {
  int items = 0;
  int own = 0;      // the chosen unit's model is the target's own
  int natural = 0;  // the chosen unit continues the previous one's recording
};

template <typename Unit>
void Count(const sonel::VelkorVoice& voice, const std::vector<sonel::VelkorTargetPdfs>& targets,
           const sonel::LinguisticUtterance& utterance, const Unit& units, Shares* shares) {
  int32_t previous = -2;
  size_t k = 0;
  for (const sonel::LinguisticItem* item = utterance.specifications()->head(); item != nullptr;
       item = item->next(), ++k) {
    const sonel::Val* unit = item->features().dot_val("path_0.unit_id");
    ASSERT_NE(unit, nullptr);
    ASSERT_LT(static_cast<uint32_t>(unit->int_value()), units.size());
    const auto& record = units.at(static_cast<uint32_t>(unit->int_value())).f.head;
    ++shares->items;
    shares->own += OwnModel(voice, targets[k], static_cast<int32_t>(record.model_id));
    shares->natural += previous >= 0 && record.prev_unit_id == previous;
    previous = record.unit_id;
  }
}

class VelkorEnglishTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pipelines_ = new testing::EnglishUnitPipelines; }
  static void TearDownTestSuite() {
    delete pipelines_;
    pipelines_ = nullptr;
  }
  void SetUp() override {
    data_ = ENGINE_DATA_DIR;
    unit_dir_ = data_ + "/en-US/unit";
    if (!file::Exists(unit_dir_ + "/slt_unit_di.velkor")) {
      GTEST_SKIP() << "the build has no English unit voice";
    }
    std::unique_ptr<mirel::Pipeline> fill;
    const Res res = pipelines_->Build(unit_dir_, FillChain(), &fill);
    ASSERT_TRUE(res.ok()) << res.message();
    ASSERT_TRUE(pipelines_->global()->Get<Sonel1VelkorVoiceResource>("velkor", &velkor_).ok());
    const Sonel1UnitSelectionVoiceResource* d = nullptr;
    ASSERT_TRUE(pipelines_->global()->Get<Sonel1UnitSelectionVoiceResource>("usel", &d).ok());
    d_voice_ = dynamic_cast<const sonel::DUnitSelectionVoice*>(d->voice());
    ASSERT_NE(d_voice_, nullptr);
  }

  // The filled specifications of `words`, labelled by the fill stage, and
  // the target pdfs of each; the labels are those the build spoke the
  // words with.
  void Specifications(const std::vector<std::string>& words, Sonel1ControllerEvent* event,
                      std::vector<sonel::VelkorTargetPdfs>* targets) {
    TtsControllerEvent pronounced;
    std::vector<std::string> labels;
    std::string error;
    ASSERT_TRUE(testing::EnglishWordsEvent(data_, words, &pronounced, &labels, &error)) << error;
    std::unique_ptr<mirel::Pipeline> fill;
    ASSERT_TRUE(pipelines_->Build(unit_dir_, FillChain(), &fill).ok());
    std::shared_ptr<const mirel::Object> out;
    const Res res = ReadThrough(fill.get(), pronounced, "fill", &out);
    ASSERT_TRUE(res.ok()) << res.message();
    const auto* filled = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
    ASSERT_NE(filled, nullptr);
    *event = filled->message();
    size_t k = 1;
    std::vector<int32_t> streams;
    for (const sonel::VelkorStream& s : velkor_->voice()->data().streams) streams.push_back(s.id);
    targets->clear();
    for (sonel::LinguisticItem* item = event->utterance()->specifications()->head();
         item != nullptr; item = item->next(), ++k) {
      ASSERT_LT(k, labels.size());
      std::string label;
      ASSERT_TRUE(item->GetString("hmm_label", &label)) << k;
      EXPECT_EQ(label, labels[k]) << k;
      targets->emplace_back();
      ASSERT_TRUE(
          sonel::GatherTargetPdfs(velkor_->voice()->hmm(), streams, label, "", &targets->back()));
    }
    EXPECT_EQ(k, labels.size());
  }

  std::string data_, unit_dir_;
  // The resources are loaded once for the suite.
  static testing::EnglishUnitPipelines* pipelines_;
  const Sonel1VelkorVoiceResource* velkor_ = nullptr;
  const sonel::DUnitSelectionVoice* d_voice_ = nullptr;
};

testing::EnglishUnitPipelines* VelkorEnglishTest::pipelines_ = nullptr;

// Three corpus prompts: the Velkor road chooses the prompt's own units, in
// natural joins, for at least 90 % of the specifications; the Manhattan
// road is measured on the same specifications and printed beside.
TEST_F(VelkorEnglishTest, HeldInPromptsFindTheirOwnUnits) {
  sonel::unit_voice::BuilderOptions options;
  std::vector<sonel::unit_voice::LexiconWord> words;
  std::string error;
  ASSERT_TRUE(sonel::unit_voice::ReadLexiconWords(data_ + "/en-US/lexicon.textproto", &words,
                                                  &error))
      << error;
  // The build's prompts (its default instances and seed); the first ones
  // are spoken whatever the corpus size.
  const std::vector<sonel::unit_voice::Prompt> prompts =
      sonel::unit_voice::MakePrompts(words, 3, 3, 1);
  ASSERT_EQ(prompts.size(), 3u);
  Shares velkor, manhattan;
  for (const sonel::unit_voice::Prompt& prompt : prompts) {
    Sonel1ControllerEvent event(new TtsControllerEvent, new sonel::LinguisticUtterance);
    std::vector<sonel::VelkorTargetPdfs> targets;
    Specifications(prompt.words, &event, &targets);
    if (HasFatalFailure()) return;
    // Both roads score the same utterance in turn; each writes its own
    // scores and path over the other's.
    for (const bool use_velkor : {true, false}) {
      const Sonel1ControllerEvent& copy = event;
      std::unique_ptr<mirel::Pipeline> road;
      Res res = pipelines_->Build(
          unit_dir_,
          use_velkor ? Road("Sonel1VelkorTargetCost", "Sonel1JoinCostDI", kVelkor)
                     : Road("Sonel1ManhattanDTargetCost", "Sonel1JoinCostD", kD),
          &road);
      ASSERT_TRUE(res.ok()) << res.message();
      std::shared_ptr<const mirel::Object> out;
      res = ReadThrough(road.get(), copy, "join", &out);
      ASSERT_TRUE(res.ok()) << res.message();
      if (use_velkor) {
        Count(*velkor_->voice(), targets, *copy.utterance(),
              velkor_->di_voice()->records().units(), &velkor);
      } else {
        Count(*velkor_->voice(), targets, *copy.utterance(), d_voice_->records().units(),
              &manhattan);
      }
    }
  }
  auto share = [](int n, int of) { return of == 0 ? 0.0 : static_cast<double>(n) / of; };
  std::printf(
      "own-unit share on %d specifications: Velkor %.3f, Manhattan %.3f\n"
      "natural joins: Velkor %.3f, Manhattan %.3f\n",
      velkor.items, share(velkor.own, velkor.items), share(manhattan.own, manhattan.items),
      share(velkor.natural, velkor.items), share(manhattan.natural, manhattan.items));
  EXPECT_GT(velkor.items, 30);
  EXPECT_GE(share(velkor.own, velkor.items), 0.9);
  // Own units in their recorded order: natural joins (the first
  // specification of each prompt has none).
  EXPECT_GE(share(velkor.natural, velkor.items), 0.9);
}

// The stage refuses a Velkor voice of another DI voice resource, and an
// item without its label fails alone.
TEST_F(VelkorEnglishTest, StageFailures) {
  std::unique_ptr<mirel::Pipeline> road;
  const std::string other =
      "treemap_config_ref: 'di_config' sonel1_usel_voice_ref: 'other_di' "
      "sonel1_velkor_voice_ref: 'velkor'";
  Res res = pipelines_->Build(unit_dir_, Road("Sonel1VelkorTargetCost", "Sonel1JoinCostDI", other),
                             &road);
  EXPECT_EQ(res.code(), speech::TTS_INITIALIZATION_ERROR);
  EXPECT_NE(std::string(res.message()).find(
                "target: the Velkor voice does not describe the unit-selection voice"),
            std::string::npos)
      << res.message();
  res = pipelines_->Build(
      unit_dir_,
      Road("Sonel1VelkorTargetCost", "Sonel1JoinCostDI",
           "treemap_config_ref: 'di_config' sonel1_usel_voice_ref: 'usel_di'"),
      &road);
  EXPECT_FALSE(res.ok());

  Sonel1ControllerEvent event(new TtsControllerEvent, new sonel::LinguisticUtterance);
  std::vector<sonel::VelkorTargetPdfs> targets;
  Specifications({"hello", "world"}, &event, &targets);
  if (HasFatalFailure()) return;
  sonel::LinguisticItem* second = event.utterance()->specifications()->head()->next();
  second->features().Erase("hmm_label");
  std::unique_ptr<mirel::Pipeline> target;
  ASSERT_TRUE(pipelines_
                  ->Build(unit_dir_,
                         "stream { name: 'input' classname: 'CopyStream' }\n" +
                             Stage("target", "Sonel1VelkorTargetCost", kVelkor) +
                             "connect { from: 'input' to: 'target' }\n",
                         &target)
                  .ok());
  sonel::testing_util::ScopedSonelLog log;
  std::shared_ptr<const mirel::Object> out;
  res = ReadThrough(target.get(), event, "target", &out);
  ASSERT_TRUE(res.ok()) << res.message();
  EXPECT_TRUE(log.Has("HMM specification is missing"));
  int k = 0;
  for (const sonel::LinguisticItem* item = event.utterance()->specifications()->head();
       item != nullptr; item = item->next(), ++k) {
    std::vector<sonel::ItemScore> scores;
    ASSERT_TRUE(sonel::GetItemScores(item->features(), "model_scores", &scores));
    EXPECT_EQ(scores.empty(), item == second) << k << "\n" << log.Text();
    EXPECT_TRUE(item->contains("fast_mf"));
  }
  // No join cost follows here to remove the working data.
  velkor_->di_voice()->DefastifyUtterance(event.utterance().get());
}

}  // namespace
}  // namespace tts
}  // namespace speech
