// The module "analyze_morphology" through the module runner over a small
// mapped Russian pack: made by the module factory, its project keys and the
// texts of failed setups, and runs on engine-core tokens.
#include "speech/sonel2/modules/analyze_morphology/analyze_morphology_module.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"
#include "speech/tts/engine/textnorm/analyze_morphology/fixture_pack.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// Only the language varies; the region stays RU even for "de". The spelling stress mark is an
// apostrophe, which the module reads from the phonology and passes to the algorithm.
std::string PhonologyBytes(const char* language) {
  tts::PhonologyDefinitions definitions;
  // EXPECT, since ASSERT returns without a value and so cannot be used in a function that returns
  // a string.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
      std::string("language: '") + language +
          "' region: 'RU' wordid_definition: '.+' spelling_definition: '.+' "
          "legalizing_vowel: 'a' spelling_stress_mark: \"'\"",
      &definitions));
  return definitions.SerializeAsString();
}

class AnalyzeMorphologyModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The normalizers are process-wide state: TearDown clears them again, so that no later test
    // depends on this one.
    tts::InstallIcuNormalizers();
    dir_.Write("ru.bin", PhonologyBytes("ru"));
    // Paired with the Russian pack in a failing case below: the pack itself loads, but the
    // analyzer cannot be initialized for "de".
    dir_.Write("de.bin", PhonologyBytes("de"));
    dir_.Write("ru.pack", tts::morphology_testing::PackBytes());
    tts::AttributeMapProto map;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        tts::morphology_testing::kAttributeMap, &map));
    // The same map is written twice, in binary and as text, so the refusal of the text file can
    // only come from its format.
    dir_.Write("map.pb", map.SerializeAsString());
    dir_.Write("map.textproto", tts::morphology_testing::kAttributeMap);
  }
  void TearDown() override { tts::SetUtf8Normalizers(nullptr, nullptr); }

  // Puts the version line before the definitions. Projects name their files without a directory,
  // so the scratch directory is passed along as the place to find them.
  bool Setup(TTSSystem* system, const std::string& definitions) {
    return system->Setup(dir_.Write("project.txt", "X_File Version 01\n" + definitions),
                         dir_.path());
  }

  // An empty pack or map name leaves the whole key out, which tells a missing key from a missing
  // file. Project("ru.bin", "", "map.pb") has the phonology, modules and attribute map lines, but
  // no pack line.
  static std::string Project(const char* phonology, const char* pack, const char* map) {
    std::string text = std::string("phonology \"") + phonology + "\";\n" +
                       "modules \"analyze_morphology\";\n";
    if (*pack != '\0') text += std::string("morph_analyzer_pack \"") + pack + "\";\n";
    if (*map != '\0') text += std::string("morph_analyzer_attribute_map \"") + map + "\";\n";
    return text;
  }

  file::ScratchDir dir_;
  MmapFileResourceFactory mapped_;
  PlainFileResourceFactory plain_;
};

TEST_F(AnalyzeMorphologyModuleTest, IsMadeByTheFactoryAndAnalysesTokens) {
  TTSSystem made(&mapped_, &mapped_);
  // Shows only that the name is registered; this module is neither set up nor run. The runs below
  // go through a TTSSystem.
  std::unique_ptr<TTSModule> module(TTSModuleFactory::Manufacture("analyze_morphology", &made));
  EXPECT_NE(module, nullptr);
  // A mapped pack keeps its file open, while a plain one outlives its file, so both factories must
  // give the same results. The casts give the braced list a single element type, without which the
  // loop would not compile.
  for (const FileResourceFactoryBase* factory :
       {static_cast<const FileResourceFactoryBase*>(&mapped_),
        static_cast<const FileResourceFactoryBase*>(&plain_)}) {
    TTSSystem system(factory, factory);
    ScopedSonelLog log;
    ASSERT_TRUE(Setup(&system, Project("ru.bin", "ru.pack", "map.pb"))) << log.Text();
    Utterance utterance;
    Token* word = utterance.AppendToken();
    // The apostrophe is the stress mark; the analysis expected below begins with the word without
    // it.
    word->set_name("до'м");
    word->set_type(Token::WORD);
    Token* number = utterance.AppendToken();
    // The name is a genitive plural feminine noun, and the features expected for this token are
    // "__pl,fem,gen".
    number->set_name("книг");
    number->set_type(Token::SEMIOTIC_CLASS);
    number->mutable_cardinal()->set_integer("5");
    // Without a name there is no word to analyze: the token must end without syntax, yet its
    // cardinal still receives features.
    Token* nameless = utterance.AppendToken();
    nameless->set_type(Token::SEMIOTIC_CLASS);
    nameless->mutable_cardinal()->set_integer("1");
    ASSERT_TRUE(system.Run(&utterance));
    // ASSERT, because the next check reads element 0.
    ASSERT_EQ(utterance.Token(0)->syntax().ondrima_analyzer_features_size(), 1);
    EXPECT_EQ(utterance.Token(0)->syntax().ondrima_analyzer_features(0),
              "дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular");
    EXPECT_FALSE(utterance.Token(0)->has_cardinal());
    EXPECT_EQ(utterance.Token(1)->cardinal().morphosyntactic_features(), "__pl,fem,gen");
    EXPECT_EQ(utterance.Token(2)->cardinal().morphosyntactic_features(), "__masc,nom");
    EXPECT_FALSE(utterance.Token(2)->has_syntax());
    // No tokens: runs.
    Utterance empty;
    EXPECT_TRUE(system.Run(&empty));
  }
}

TEST_F(AnalyzeMorphologyModuleTest, FailedSetupsSayWhy) {
  // Each case expects two texts: first the cause, then the line Setup adds for the stage that
  // failed. Giving "map.pb" as the pack makes a file that opens but does not load, unlike
  // "absent.pack".
  const struct {
    std::string project;
    const char* first;
    const char* second;
  } cases[] = {
      {Project("ru.bin", "", "map.pb"), "Expected morphology pack in \"morph_analyzer_pack\"",
       "Failed to initialize tagger!"},
      {Project("ru.bin", "absent.pack", "map.pb"), "Could not open pack!",
       "Failed to initialize tagger!"},
      {Project("ru.bin", "map.pb", "map.pb"), "Failed to load morphology pack!",
       "Failed to initialize tagger!"},
      {Project("de.bin", "ru.pack", "map.pb"), "Failed to initialize morphology analyzer!",
       "Failed to initialize tagger!"},
      {Project("ru.bin", "ru.pack", ""),
       "Expected morphology attribute map in \"morph_analyzer_attribute_map\"",
       "Failed to initialize attribute mapper!"},
      {Project("ru.bin", "ru.pack", "absent.pb"), "Failed to open attribute map file!",
       "Failed to initialize attribute mapper!"},
      // The module reads binary maps only.
      {Project("ru.bin", "ru.pack", "map.textproto"), "Failed to parse attribute map!",
       "Failed to initialize attribute mapper!"},
  };
  for (const auto& c : cases) {
    TTSSystem system(&mapped_, &mapped_);
    ScopedSonelLog log;
    android_host::ScopedLogCapture pipeline_log;
    EXPECT_FALSE(Setup(&system, c.project)) << c.project;
    // The two captures are joined, so a text counts whichever log it went to; the order of the two
    // texts is not checked.
    const std::string text = log.Text() + pipeline_log.Text();
    EXPECT_NE(text.find(c.first), std::string::npos) << c.project << text;
    EXPECT_NE(text.find(c.second), std::string::npos) << c.project << text;
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
