// The stage road over the English unit-selection voice the build makes: a
// twenty-word sentence through Sonel1FillSpecificationStream, the target
// cost and the join cost of set D. Skipped when the build has no English
// unit voice (no Debian data).
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"

namespace speech {
namespace tts {
namespace {

constexpr char kTwentyWords[] =
    "the quick brown fox jumps over the lazy dog and it runs away to find a quiet place to rest";

const char kResources[] =
    "resource { name: 'config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'slt_unit.config' } } } }\n"
    "resource { name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource' params { "
    "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
    "'slt_unit_d.voice' type: MEMORY } treemap_config_ref: 'config' } } }\n";

const char kReferences[] =
    "params { [speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config' "
    "sonel1_usel_voice_ref: 'usel' } } }\n";

// The chain of the target cost: input -> fill -> target.
std::string TargetChain() {
  return std::string(kResources) +
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' " + kReferences +
         "stream { name: 'target' classname: 'Sonel1ManhattanDTargetCost' " + kReferences +
         "connect { from: 'input' to: 'fill' }\nconnect { from: 'fill' to: 'target' }\n";
}

std::string JoinChain() {
  return "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'join' classname: 'Sonel1JoinCostD' " + std::string(kReferences) +
         "connect { from: 'input' to: 'join' }\n";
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

// The pause words (which the lexicon utterance leaves empty) get one
// syllable of one "sil" phoneme, and every phoneme but the first (a
// diphone voice has no unit ending in it) a specification linked by its
// parent; the diphone specification filling names them "sil-dh" ...
void WithSilences(sonel::UtteranceP* utterance) {
  sonel::UtteranceP out;
  for (const sonel::Word& word : utterance->words()) {
    sonel::Word* w = out.add_words();
    *w = word;
    const int first_syllable = out.syllables_size();
    auto add_phoneme = [&out](const sonel::Phoneme& from) {
      sonel::Phoneme* p = out.add_phonemes();
      *p = from;
      p->set_parent(out.syllables_size() - 1);
    };
    if (word.id() == "sil") {
      out.add_syllables()->set_parent(out.words_size() - 1);
      sonel::Phoneme silence;
      silence.set_name("sil");
      add_phoneme(silence);
    } else {
      for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
        const sonel::Syllable& syllable = utterance->syllables(s);
        sonel::Syllable* copy = out.add_syllables();
        *copy = syllable;
        copy->set_parent(out.words_size() - 1);
        copy->set_first_daughter(out.phonemes_size());
        for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
          add_phoneme(utterance->phonemes(p));
        }
      }
    }
    w->set_first_daughter(first_syllable);
    w->set_last_daughter(out.syllables_size() - 1);
  }
  // Syllable daughters, then the specifications.
  for (int p = 0; p < out.phonemes_size(); ++p) {
    sonel::Syllable* syllable = out.mutable_syllables(out.phonemes(p).parent());
    if (!syllable->has_first_daughter() || p == 0 ||
        out.phonemes(p - 1).parent() != out.phonemes(p).parent()) {
      syllable->set_first_daughter(p);
    }
    syllable->set_last_daughter(p);
  }
  for (int p = 1; p < out.phonemes_size(); ++p) {
    sonel::Specification* spec = out.add_specifications();
    spec->set_parent(p);
    spec->set_name(out.phonemes(p).name());
  }
  *utterance = out;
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

  // A pipeline of `definition` over the resources loaded once.
  Res Pipeline(const std::string& definition, std::unique_ptr<mirel::Pipeline>* pipeline) {
    mirel::PipelineDef def;
    if (!google::protobuf::TextFormat::ParseFromString(definition, &def)) {
      return Res(mirel::UNEXPECTED_INPUT, "definition does not parse");
    }
    if (global_ == nullptr) {
      mirel::ResourceManager* global = nullptr;
      Res res = mirel::PipelineBuilder::LoadResources(def, {unit_dir_}, &global);
      if (!res.ok()) return res;
      global_.reset(global);
    }
    *pipeline = std::make_unique<mirel::Pipeline>();
    mirel::Params params;
    params.MutableExtension(SessionParams::id)->set_session_id(1);
    return mirel::PipelineBuilder::BuildPipeline(pipeline->get(), def, params, global_.get(),
                                                 std::make_shared<mirel::Logger>());
  }

  std::string data_, unit_dir_;
  std::unique_ptr<mirel::ResourceManager> global_;
};

TEST_F(EnglishUnitVoiceTest, TwentyWordsGetAPathWithMoreNaturalJoinsThanChance) {
  std::string definitions;
  Phonology phonology;
  ASSERT_TRUE(file::ReadFileToString(data_ + "/en-US/phonology.textproto", &definitions));
  ASSERT_TRUE(phonology.Setup(definitions));
  std::unique_ptr<Lexicon> lexicon(Lexicon::Create(phonology, data_ + "/en-US/lexicon.lex06"));
  ASSERT_NE(lexicon, nullptr);
  std::vector<std::string> words;
  std::istringstream in(kTwentyWords);
  for (std::string word; in >> word;) words.push_back(word);
  ASSERT_EQ(words.size(), 20u);
  TtsControllerEvent event;
  event.set_event_type(TTS_EVENT_PRONUNCIATIONS_READY);
  std::string error;
  ASSERT_TRUE(sonel::hmm::UtteranceFromWords(*lexicon, words, event.mutable_utterance(), &error))
      << error;
  WithSilences(event.mutable_utterance());

  // Target costs.
  std::unique_ptr<mirel::Pipeline> target;
  Res res = Pipeline(TargetChain(), &target);
  ASSERT_TRUE(res.ok()) << res.message();
  ASSERT_TRUE(target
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
  ASSERT_TRUE(global_->Get<Sonel1UnitSelectionVoiceResource>("usel", &resource).ok());
  const auto* voice = dynamic_cast<const sonel::DUnitSelectionVoice*>(resource->voice());
  ASSERT_NE(voice, nullptr);
  const TreeMapConfigResource* config = nullptr;
  ASSERT_TRUE(global_->Get<TreeMapConfigResource>("config", &config).ok());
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
  ASSERT_TRUE(
      join->ConnectInput(
              std::make_shared<SingleMessageInputStream<Sonel1ControllerEvent>>(scored->message()),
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
  std::printf("%d specifications, %.1f candidates per column\n"
              "natural joins: search %.3f, random %.3f; mean run: search %.2f, random %.2f\n",
              items, static_cast<double>(candidates) / items, found.natural_share,
              chance.natural_share, found.mean_run, chance.mean_run);
  EXPECT_GT(found.natural_share, chance.natural_share);
  EXPECT_GT(found.mean_run, chance.mean_run);
}

}  // namespace
}  // namespace tts
}  // namespace speech
