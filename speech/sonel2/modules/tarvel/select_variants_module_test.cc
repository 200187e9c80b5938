// The module "select_variants" through the module runner: its project key
// and the texts of failed setups, and runs after "pronounce" over a small
// lexicon and variant model, logging through the engine-core logger.
#include "speech/sonel2/modules/tarvel/select_variants_module.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/select_variants/variant_model.pb.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// The words differ in what a model can do with them: hello has one pronunciation, tomato has two
// of different length (three syllables and one), and the, marked FUNCTION, has a full form under
// en-US.0 and a reduced one under en-US.1.
const char kLexicon[] = R"(
header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "the" p { id: "en-US.0" v: "th i1" } p { id: "en-US.1" v: "th @0" }
    s { id: "en.0" v: "the" } c: "" syn: FUNCTION }
w { id: "hello" p { id: "en-US.0" v: "h @0 . l ou1" } s { id: "en.0" v: "hello" } c: "" }
w { id: "tomato" p { id: "en-US.0" v: "t @0 . m ei1 . t ou0" } p { id: "en-US.1" v: "t o1 m" }
    s { id: "en.0" v: "tomato" } c: "" }
)";

// Each word of the module-system utterance as id/variant: phonemes, with
// "." between syllables.
std::string Pronunciations(const UtteranceP& proto) {
  std::string text;
  for (const Word& word : proto.words()) {
    if (!text.empty()) text += " | ";
    text += word.id() + "/" + word.variant() + ":";
    // Both daughter ranges include their last index, so first 2 and last 4 means three syllables.
    // The words must have been pronounced already. Stress is not printed, which is why ou1 appears
    // as ou.
    for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
      if (s != word.first_daughter()) text += " .";
      const Syllable& syllable = proto.syllables(s);
      for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
        text += " " + proto.phonemes(p).name();
      }
    }
  }
  return text;
}

std::string ModelBytes(const std::string& text) {
  tts::ClassificationModel model;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &model)) << text;
  return model.SerializeAsString();
}

// Each test builds its TTSSystem from a project file in dir_ and this small lexicon. The projects
// name no transducer, so tests keep to words the lexicon has.
class SelectVariantsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tts::PhonologyDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(tts::textnorm_testing::kPhonology,
                                                              &definitions));
    // The system reads the phonology from this file; the local one below only supplies the legal
    // vowels, which are set before the lexicon loads.
    dir_.Write("phonology.bin", definitions.SerializeAsString());
    tts::Phonology phonology;
    ASSERT_TRUE(phonology.Setup(definitions));
    tts::LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    lexicon_.set_legal_vowels(phonology.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    dir_.Write("garbage.bin", "\xff\xff\xff");
    // A feature without its required name.
    tts::ClassificationModel nameless;
    // The partial form is written because SerializeAsString expects every required field to be
    // set; parsing the bytes then fails on the missing name.
    nameless.add_feature()->add_weight(1);
    dir_.Write("nameless.bin", nameless.SerializePartialAsString());
  }

  // Sets up a system over the fixture lexicon from a project of
  // `definitions`.
  bool Setup(TTSSystem* system, const std::string& definitions) {
    return system->Setup(dir_.Write("project.txt", "X_File Version 01\n"
                                                   "phonology \"phonology.bin\";\n" +
                                                       definitions),
                         dir_.path());
  }

  // A project that pronounces and then selects with the model (text format).
  std::string Selecting(const std::string& model) {
    // Writes the model file as a side effect, so an earlier returned project would also refer to
    // the newest model; call this for each case, before the system is set up.
    dir_.Write("variants.bin", ModelBytes(model));
    return "modules \"pronounce select_variants\";\nvariant_selection_model \"variants.bin\";\n";
  }

  file::ScratchDir dir_;
  PlainFileResourceFactory factory_;
  tts::FlexibleLexicon lexicon_;
};

TEST_F(SelectVariantsModuleTest, IsRegisteredAndRunsOnThePipelineForm) {
  TTSSystem system(&factory_, &factory_, &lexicon_);
  std::unique_ptr<TTSModule> module(TTSModuleFactory::Manufacture("select_variants", &system));
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->RunsOnSonel2Utterance());
}

TEST_F(SelectVariantsModuleTest, SetupFailsWithoutAReadableModel) {
  // Four causes: no key, no file, bytes that do not parse, and a message lacking a required field.
  // The last two give the same message since parsing rejects both.
  const struct {
    const char* project;
    const char* message;
  } kCases[] = {
      {"modules \"select_variants\";\n",
       "Project must contain an entry for variant_selection_model"},
      {"modules \"select_variants\";\nvariant_selection_model \"absent.bin\";\n",
       "Couldn't open \"variant_selection_model\" from"},
      {"modules \"select_variants\";\nvariant_selection_model \"garbage.bin\";\n",
       "Failed to parse speech.tts.ClassificationModel proto from"},
      {"modules \"select_variants\";\nvariant_selection_model \"nameless.bin\";\n",
       "Failed to parse speech.tts.ClassificationModel proto from"},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    TTSSystem system(&factory_, &factory_, &lexicon_);
    EXPECT_FALSE(Setup(&system, c.project)) << c.project;
    EXPECT_TRUE(log.Has(c.message)) << c.project << "\n" << log.Text();
    EXPECT_TRUE(log.Has("Failed to Setup module 'select_variants'")) << log.Text();
  }
}

TEST_F(SelectVariantsModuleTest, SelectsAfterPronunciation) {
  // Weights stand in the order of the variants: [0, 1] favours the second, so tomato becomes
  // en-US.1 and shrinks from three syllables to one. A word that gets no variant prints an empty
  // one, as hello/ does. The last case starts with en-US.1 and ends with en-US.0 against weights
  // that favour en-US.1.
  const struct {
    const char* model;
    std::vector<std::string> words;
    const char* expected;
  } kCases[] = {
      {"feature { name: 'wordid:tomato' weight: [0, 1] }",
       {"sil", "hello", "tomato", "hello", "sil"},
       "sil/: sil | hello/: h @ . l ou | tomato/en-US.1: t o m | hello/: h @ . l ou | sil/: sil"},
      // An empty model covers no word.
      {"", {"sil", "hello", "tomato", "hello", "sil"},
       "sil/: sil | hello/: h @ . l ou | tomato/: t @ . m ei . t ou | hello/: h @ . l ou | "
       "sil/: sil"},
      // Three words: the function word is unreduced whatever the model says.
      {"feature { name: 'wordid:the' weight: [0, 5] }",
       {"sil", "the/en-US.1", "sil"},
       "sil/: sil | the/en-US.0: th i | sil/: sil"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.model);
    TTSSystem system(&factory_, &factory_, &lexicon_);
    ASSERT_TRUE(Setup(&system, Selecting(c.model)));
    Utterance utterance;
    for (const std::string& text : c.words) {
      Word* word = utterance.AppendWord();
      // "the/en-US.1" splits into id and variant. Without a slash, find gives npos, so substr
      // takes the whole text and the variant stays unset.
      const size_t slash = text.find('/');
      word->set_id(text.substr(0, slash));
      if (slash != std::string::npos) word->set_variant(text.substr(slash + 1));
    }
    ASSERT_TRUE(system.Run(&utterance));
    EXPECT_EQ(Pronunciations(utterance.utterance_proto()), c.expected);
    // A new pronunciation can change the number of syllables in the middle of the utterance, so
    // the indices of the words after it must still fit.
    EXPECT_TRUE(utterance.CheckIntegrity());
  }
}

TEST_F(SelectVariantsModuleTest, LogsThroughTheEngineCoreLogger) {
  TTSSystem system(&factory_, &factory_, &lexicon_);
  // hello is in the model although it has one variant, which produces the first of the expected
  // messages; tomato produces the other two.
  ASSERT_TRUE(Setup(&system, Selecting("feature { name: 'wordid:tomato' weight: [0, 1] } "
                                       "feature { name: 'wordid:hello' weight: 1 }")));
  Utterance utterance;
  for (const char* id : {"sil", "hello", "tomato", "hello", "sil"}) {
    utterance.AppendWord()->set_id(id);
  }
  const LogLevel saved = Logger::GetLevel();
  Logger::SetLevel(LOG_LEVEL_DEBUG);
  ScopedSonelLog log;
  android_host::ScopedLogCapture pipeline_log;
  const bool ran = system.Run(&utterance);
  // The level is shared by the whole process, so it is restored before ran is asserted: a failing
  // ASSERT leaves the test at once and would keep DEBUG on for later tests.
  Logger::SetLevel(saved);
  ASSERT_TRUE(ran);
  for (const char* line : {"Word hello in model has only one variant", "Selecting tomato",
                           "Final scores for tomato: [0,1]"}) {
    EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
    // Each message must be in the engine-core log and absent from the host log, so one sent to
    // both would fail here.
    EXPECT_EQ(pipeline_log.Text().find(line), std::string::npos) << pipeline_log.Text();
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
