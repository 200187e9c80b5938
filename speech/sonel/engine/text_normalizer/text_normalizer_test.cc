// The engine-core text normalizer: a project over the build's English data
// (compiled engine-core lexicon, grammar archive, transducer) read through
// the module chain gives the words and phonemes of the pipeline front end;
// the module filter; the failures of Load and of the calls.
#include "speech/sonel/engine/text_normalizer/text_normalizer.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/text_normalizer/english_project_testing.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace sonel {
namespace {

using english_testing::Readings;
using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// "spelling:phonemes" of each word of a pipeline utterance, as Readings of a
// linguistic utterance gives them.
std::string Readings(const tts::Utterance& utterance) {
  const tts::LinguisticStructure& structure = utterance.linguistic();
  std::string readings;
  for (const tts::Word& word : structure.words()) {
    // Silences are passed over before the separator is added, so " | " stands only between spoken
    // words.
    if (word.id() == "sil") continue;
    if (!readings.empty()) readings += " | ";
    readings += word.spelling() + ":";
    std::string phonemes;
    // A negative first child ends the loop at once, so a word without syllables reads as its
    // spelling, a colon and nothing more.
    for (int s = tts::GetFirstChild(word); s >= 0 && s <= tts::GetLastChild(word); ++s) {
      const tts::Syllable& syllable = structure.syllables(s);
      for (int p = tts::GetFirstChild(syllable); p >= 0 && p <= tts::GetLastChild(syllable); ++p) {
        // Phonemes are joined by single spaces across syllables, so syllable boundaries do not
        // show: "hello:hh ax l ow".
        phonemes += (phonemes.empty() ? "" : " ") + structure.phonemes(p).name();
      }
    }
    readings += phonemes;
  }
  return readings;
}

// Each test starts with an empty holder and an unloaded normalizer. Within one test, repeated
// calls of Load share both, so the lexicon is read by the first call and reused by the next.
class TextNormalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, so the tests need not check for the data
    // themselves.
    if (!english_.Prepare()) GTEST_SKIP() << "no English data (festlex-cmu missing)";
    // A file that exists but cannot be parsed, for the cases in LoadFailuresLogTheirCause that
    // must get past opening.
    english_.dir().Write("garbage.far", "not an archive");
  }

  std::string English(const std::string& modules, const std::string& extra = "") {
    return english_.Definitions(modules, extra);
  }

  // Parses project text and returns null if that fails. The header line is put in front unless the
  // text begins with "X_File" already, so callers can pass either full definitions or a few loose
  // entries.
  std::unique_ptr<ProjectFile> Project(const std::string& definitions) {
    const std::string text = definitions.compare(0, 6, "X_File") == 0
                                 ? definitions
                                 : "X_File Version 01\n" + definitions;
    auto file = OpenText(english_.dir(), "project.txt", text);
    auto project = std::make_unique<ProjectFile>();
    if (file == nullptr || !project->Load(file.get())) return nullptr;
    // File names in the definitions are resolved against the scratch directory.
    project->set_prefix(english_.dir().path());
    return project;
  }

  // The project is kept in project_ so that a test can look at its "modules" after Load has
  // filtered them.
  bool Load(const std::string& definitions) {
    project_ = Project(definitions);
    return project_ != nullptr &&
           normalizer_.Load(project_.get(), &holder_, &factory_, &mmap_factory_);
  }

  english_testing::EnglishProject english_;
  PlainFileResourceFactory factory_;
  // Compiled lexicons are read from mapped files.
  MmapFileResourceFactory mmap_factory_;
  std::unique_ptr<ProjectFile> project_;
  // Declared before the normalizer, and so destroyed after it, because the normalizer points into
  // it.
  ProjectResourceHolder holder_;
  TextNormalizer normalizer_;
};

TEST_F(TextNormalizerTest, EnglishReadingsMatchThePipelineFrontEnd) {
  {
    // The inner scope ends this log before the loop below starts one for each sentence.
    ScopedSonelLog log;
    ASSERT_TRUE(Load(English("sentence_boundary tokenize_and_classify_tarvel verbalize_tarvel "
                             "classify_homographs_simple pronounce")))
        << log.Text();
  }
  // sentence_boundary was in the list given to Load and has been filtered out; the other four keep
  // their order.
  EXPECT_STREQ(project_->get("modules"),
               "tokenize_and_classify_tarvel verbalize_tarvel classify_homographs_simple pronounce");
  tts::english_testing::EnglishFrontEnd front_end;
  ASSERT_TRUE(front_end.Load());

  std::vector<std::string> texts;
  // The front end's own example texts come first, then the harder ones below.
  for (const auto& reading : tts::english_testing::kReadings) texts.push_back(reading.text);
  // Homographs resolved by their neighbours, a word only the transducer
  // knows, typographic apostrophes, accented letters and vulgar fractions.
  for (const char* text : {"I want to record a record.", "Where does it lead?",
                           "He saved nine lives.", "hello blorfington",
                           "I don\xe2\x80\x99t know, I\xca\xbcm sure it\xe2\x80\x99s Kafka\xe2\x80\x99s.",
                           "A na\xc3\xafve caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9, cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e.",
                           "Add 1\xc2\xbd cups and \xe2\x85\x93 of a jalape\xc3\xb1o."}) {
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    tts::Sentence sentence;
    sentence.add_say()->set_text(text);
    // Made anew for each text, so a failure prints just the lines of the sentence that caused it.
    ScopedSonelLog log;
    android_host::ScopedLogCapture capture;
    std::unique_ptr<SynthesisOutput> output(normalizer_.TextStringToWordIds(sentence));
    ASSERT_NE(output, nullptr) << text << "\n" << log.Text() << capture.Text();
    tts::Utterance pipeline;
    ASSERT_TRUE(front_end.Run(text, &pipeline)) << text;
    // Two empty readings would compare equal below, so the reference must first be shown to have
    // content.
    EXPECT_NE(Readings(pipeline), "") << text;
    EXPECT_EQ(Readings(*output->utterance), Readings(pipeline)) << "[" << text << "]";
  }
}

// The engine core's modules share the pipeline's tokenizer and
// pronunciation: the typographic apostrophe, accented letters and vulgar
// fractions read there as well.
TEST_F(TextNormalizerTest, ApostrophesAccentsAndFractionsAreRead) {
  // The homograph module is left out here; the readings below do not depend on it.
  ASSERT_TRUE(Load(English("tokenize_and_classify_tarvel verbalize_tarvel pronounce")));
  const struct {
    const char* text;
    // The readings are written out and not taken from the front end, so a change that shifts both
    // paths together is still noticed.
    const char* readings;
  } kCases[] = {
      {"I don\xe2\x80\x99t know.", "i:ay | don't:d ow n t | know:n ow"},
      {"I\xca\xbcm here.", "i'm:ay m | here:hh ih r"},
      {"A caf\xc3\xa9.", "a:ax | caf\xc3\xa9:k ax f ey"},
      {"\xc2\xbd cup", "one:w ah n | half:hh ae f | cup:k ah p"},
  };
  for (const auto& c : kCases) {
    tts::Sentence sentence;
    sentence.add_say()->set_text(c.text);
    ScopedSonelLog log;
    std::unique_ptr<SynthesisOutput> output(normalizer_.TextStringToWordIds(sentence));
    ASSERT_NE(output, nullptr) << c.text << "\n" << log.Text();
    EXPECT_EQ(Readings(*output->utterance), c.readings) << c.text;
  }
}

TEST_F(TextNormalizerTest, MarkupSentencesCarryUserLexiconAndTransform) {
  ASSERT_TRUE(Load(English("tokenize_and_classify_tarvel verbalize_tarvel pronounce")));
  markup::Sentence sentence;
  sentence.add_say()->set_text("hello");
  // A second say with a number in place of text; it is verbalized and read as "twelve" after
  // "hello".
  sentence.add_say()->set_cardinal(12);
  tts::LexiconProto::Entry* entry = sentence.add_entry();
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "id: \"zorp\" p { id: \"en-US.0\" v: \"z ao1 r p\" } s { id: \"en.0\" v: \"zorp\" } c: \"\"",
      entry));
  // Touching the field is enough to set it. The transform is empty, but has_transform is true and
  // the output must carry one.
  sentence.mutable_transform();
  std::unique_ptr<SynthesisOutput> output(normalizer_.TextStringToWordIds(sentence));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(Readings(*output->utterance), "hello:hh ax l ow | twelve:t w eh l v");
  // The entry is in the user lexicon although the sentence does not use the word "zorp".
  EXPECT_TRUE(output->user_lexicon.Contains("zorp"));
  EXPECT_NE(output->transform, nullptr);

  // A pipeline sentence adds no user lexicon entries.
  tts::Sentence plain;
  // The next line gives this sentence the same entry, so the sentence type is the one thing that
  // decides whether it reaches the user lexicon.
  plain.add_say()->set_text("hello");
  *plain.add_entry() = *entry;
  output.reset(normalizer_.TextStringToWordIds(plain));
  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->user_lexicon.Contains("zorp"));
  EXPECT_EQ(output->transform, nullptr);

  ScopedSonelLog log;
  // Both pointers or neither is an error, caught before the module chain runs.
  EXPECT_EQ(normalizer_.TokenizeAndSettings(&sentence, &plain), nullptr);
  EXPECT_TRUE(log.Has("Can only accept one type of markup!")) << log.Text();
  EXPECT_EQ(normalizer_.TokenizeAndSettings(nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.Has("No markup supplied!")) << log.Text();
}

TEST_F(TextNormalizerTest, VariantSelectionAfterPronunciation) {
  // "maeda" has two pronunciations in the English lexicon: m ay . d ax
  // (en-US.0) and m ey . iy . d ax (en-US.1). The compiled lexicon knows it
  // by the number of its pronunciation set.
  const std::string id = english_.CompiledWordId("maeda");
  ASSERT_NE(id, "");
  // The weights favour the second pronunciation, en-US.1. Without the model in play the first one,
  // en-US.0, is read, so the two outcomes differ.
  const std::string model =
      english_.VariantModelDefinition("feature { name: 'wordid:" + id + "' weight: [0, 1] }");
  ASSERT_NE(model, "");
  // The chain both cases share; the second adds select_variants after pronounce, since a variant
  // can be chosen only among pronunciations already found.
  const std::string chain = "tokenize_and_classify_tarvel verbalize_tarvel pronounce";
  const struct {
    std::string modules;
    const char* reading;
  } kCases[] = {
      {chain, "maeda:m ay d ax"},
      {chain + " select_variants", "maeda:m ey iy d ax"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.modules);
    ScopedSonelLog log;
    // The model is defined in both projects. What changes between the cases is just whether the
    // module that uses it is in the chain.
    ASSERT_TRUE(Load(English(c.modules, model))) << log.Text();
    // Nothing was filtered, so select_variants counts as a text module.
    EXPECT_STREQ(project_->get("modules"), c.modules.c_str());
    tts::Sentence sentence;
    sentence.add_say()->set_text("I met Maeda today.");
    std::unique_ptr<SynthesisOutput> output(normalizer_.TextStringToWordIds(sentence));
    ASSERT_NE(output, nullptr) << log.Text();
    const std::string readings = Readings(*output->utterance);
    // A search and not a comparison, because the other words of the sentence are in the readings
    // too.
    EXPECT_NE(readings.find(c.reading), std::string::npos) << readings;
  }
}

TEST_F(TextNormalizerTest, LoadFailuresLogTheirCause) {
  // Kept apart from the parameter definition so that each case below can leave out or replace one
  // of the two.
  const std::string lexicon = english_.LexiconDefinition();
  const std::string params = english_.ParamsDefinition();
  // The cases follow the order of the steps in Load: missing names, parameter file, lexicon file,
  // lexicon contents, then the module setup. A case has valid definitions for the steps before the
  // one it breaks, so the expected message is the first error reached.
  const struct {
    std::string project;
    const char* message;
  } kCases[] = {
      {params, "Project file does not contain a definition for \"ActiveLexicon\""},
      {lexicon, "Project file does not contain a definition for \"DataParamsFile\""},
      {lexicon + "DataParamsFile \"absent.txt\";\n", "Failed to load DataParamsFile \""},
      {params + "ActiveLexicon \"absent.lex\";\n", "Failed to open lexicon resource: "},
      {params + "ActiveLexicon \"garbage.far\";\n", "Failed to load lexicon"},
      {lexicon + params, "project must contain modules definition to run Tarvel"},
      // Kept names without a module make the setup fail.
      {English("pronounce lseq_classifier"), "Failed to manufacture module 'lseq_classifier'"},
      {English("french_pronounce"), "Failed to manufacture module 'french_pronounce'"},
      {English("tokenize_and_classify_tarvel", "tokenize_and_classify \"garbage.far\";\n"),
       "Error loading \"tokenize_and_classify\""},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    android_host::ScopedLogCapture capture;
    // A new holder for each case. A lexicon left by an earlier one would make Load skip the
    // lexicon steps, and the absent and garbage lexicons would go unnoticed.
    ProjectResourceHolder holder;
    TextNormalizer normalizer;
    std::unique_ptr<ProjectFile> project = Project(c.project);
    // The project text itself must parse; the failure under test belongs to the normalizer.
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(normalizer.Load(project.get(), &holder, &factory_, &mmap_factory_)) << c.project;
    // Some expected texts stop before the file's path, which depends on the scratch directory.
    EXPECT_TRUE(log.Has(c.message)) << c.message << "\n" << log.Text();
  }
}

TEST_F(TextNormalizerTest, OnlyTextModulesAreKeptAndAHeldLexiconIsReused) {
  // unit_selection is no text module and is dropped from the list without failing the load.
  ASSERT_TRUE(Load(English("unit_selection pronounce")));
  EXPECT_STREQ(project_->get("modules"), "pronounce");
  // The built system is checked as well as the project's list, so the filtering is known to have
  // reached it.
  EXPECT_EQ(normalizer_.tarvel()->system()->Modules(), (std::vector<std::string>{"pronounce"}));
  const Lexicon* lexicon = normalizer_.lexicon();
  ASSERT_NE(lexicon, nullptr);
  // A second normalizer over the same holder opens no lexicon file: its
  // project may even name none that exists.
  TextNormalizer second;
  std::unique_ptr<ProjectFile> project =
      Project("ActiveLexicon \"absent.lex\";\n" + english_.ParamsDefinition() +
              "phonology \"phonology.bin\";\nmodules \"pronounce\";\n");
  ASSERT_NE(project, nullptr);
  // Succeeds although "absent.lex" does not exist. The definition itself must still be there,
  // because Load checks for the name before it looks at the holder.
  ASSERT_TRUE(second.Load(project.get(), &holder_, &factory_, &mmap_factory_));
  // The same object, not an equal copy.
  EXPECT_EQ(second.lexicon(), lexicon);
}

// The morphology module in a project's "modules" (its name used to be kept
// without a module behind it, failing the setup): with the Russian pack and
// attribute map the build makes, over a phonology of language "ru", the
// normalizer loads, and its module system analyses Russian tokens and runs
// on an utterance without tokens.
TEST_F(TextNormalizerTest, TheMorphologyModuleSetsUpAndAnalysesRussianTokens) {
  // The analyzer normalizes words through the host's normalizers.
  tts::InstallIcuNormalizers();
  // The normalizers are global, so they are removed in a destructor, which also runs when an
  // ASSERT or the skip below leaves the test early.
  struct Uninstall {
    ~Uninstall() { tts::SetUtf8Normalizers(nullptr, nullptr); }
  } uninstall;
  const char* binary = getenv("ENGINE_BINARY_DIR");
  const std::string data = std::string(binary == nullptr ? "." : binary) + "/data/ru-RU/";
  // The data is made by the build and may be absent, in which case there is nothing to test
  // against.
  if (!file::Exists(data + "morphology.pack") || !file::Exists(data + "attribute_map.pb")) {
    GTEST_SKIP() << "no Russian morphology pack or attribute map";
  }
  // The English phonology with its language and region changed. The phonemes stay English, which
  // does no harm here since no module in this chain pronounces.
  tts::PhonologyDefinitions phonology;
  ASSERT_TRUE(phonology.ParseFromString(file::ReadFile(english_.dir().Path("phonology.bin"))));
  phonology.set_language("ru");
  phonology.set_region("RU");
  english_.dir().Write("phonology_ru.bin", phonology.SerializeAsString());
  const std::string morphology = "morph_analyzer_pack \"@" + data + "morphology.pack\";\n" +
                                 "morph_analyzer_attribute_map \"@" + data +
                                 "attribute_map.pb\";\n";
  // The entries both loads share; the morphology definitions are added by each, without the
  // attribute map in the first.
  const std::string common = english_.LexiconDefinition() + english_.ParamsDefinition() +
                             "phonology \"phonology_ru.bin\";\nmodules \"analyze_morphology\";\n";
  {
    // Without the attribute map the setup fails, saying why.
    ScopedSonelLog log;
    android_host::ScopedLogCapture capture;
    // The failure comes from the module setup, after the lexicon step, so holder_ already has the
    // lexicon when the second load below runs.
    EXPECT_FALSE(Load(common + "morph_analyzer_pack \"@" + data + "morphology.pack\";\n"));
    EXPECT_TRUE(log.Has("Expected morphology attribute map in \"morph_analyzer_attribute_map\""))
        << log.Text();
  }
  // A separate normalizer, so nothing of the failed load in normalizer_ takes part.
  TextNormalizer normalizer;
  project_ = Project(common + morphology);
  ASSERT_NE(project_, nullptr);
  ASSERT_TRUE(normalizer.Load(project_.get(), &holder_, &factory_, &mmap_factory_));
  const TTSSystem* system = normalizer.tarvel()->system();
  EXPECT_EQ(system->Modules(), (std::vector<std::string>{"analyze_morphology"}));
  // Built by hand because the chain has no tokenizer: names and types that the analysis needs are
  // set here.
  Utterance utterance;
  const char* const words[] = {"с", "5", "книгами", "."};
  for (const char* word : words) {
    Token* token = utterance.AppendToken();
    token->set_name(word);
    // The digit is a semiotic class with a cardinal value, the others are plain words, the full
    // stop included.
    token->set_type(std::string(word) == "5" ? Token::SEMIOTIC_CLASS : Token::WORD);
    if (std::string(word) == "5") token->mutable_cardinal()->set_integer(word);
  }
  ASSERT_TRUE(system->Run(&utterance));
  for (int i = 0; i < 4; ++i) {
    // One feature string for each of the four tokens, the number and the full stop among them.
    ASSERT_EQ(utterance.Token(i)->syntax().ondrima_analyzer_features_size(), 1) << i;
  }
  // rfind with position 0 can match only at the start, so this tests for a prefix: the analysis
  // begins with the base form of the inflected word.
  EXPECT_EQ(utterance.Token(2)->syntax().ondrima_analyzer_features(0).rfind("книга~~", 0), 0u)
      << utterance.Token(2)->syntax().ondrima_analyzer_features(0);
  // A number in digits takes the oblique case of the noun after it.
  const std::string& features = utterance.Token(1)->cardinal().morphosyntactic_features();
  // The digit itself has no case. The features expected here are filled in from "книгами", which
  // is instrumental, hence "ins" below.
  EXPECT_EQ(features.substr(0, 2), "__") << features;
  EXPECT_NE(features.find("ins"), std::string::npos) << features;
  Utterance empty;
  // No tokens is valid input and must succeed, not count as a failed analysis.
  EXPECT_TRUE(system->Run(&empty));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
