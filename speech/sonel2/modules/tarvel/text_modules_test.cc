// The modules "tokenize_and_classify_tarvel", "verbalize_tarvel" and
// "transliterate" through the module runner: the project keys, their order
// and the texts of failed setups, and runs in the engine-core form (the
// user lexicon of the module-system utterance, the engine-core log and its
// debug lines, transliteration without NFC).
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace sonel {
namespace {

namespace grammar_testing = tts::grammar_testing;
using tts::AlgorithmForm;
using tts::form_testing::FormLogs;
using tts::form_testing::ScopedCoreLevel;

// Text form of the PhonologyDefinitions that SetUp parses. It has two phonemes, and "e" is the one
// vowel, with stress 0 or 1. The pronunciations in this document ("k e1" in kLexicon, "k e0" in
// the user entries) use nothing beyond these, so a new entry with another phoneme or stress needs
// a definition here too.
const char kPhonology[] = R"(
  language: "xx" region: "XX" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "e"
  phoneme_def { name: "k" } phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "e" } stress_def { stress: 1 vowels: "e" }
)";

// A raw string, so the \x escapes of the last entry reach the text-format parser, which turns them
// into bytes: U+043A, then the single composed U+00E9. The TRANS rule writes the same letters as
// U+043A, "e", U+0301, so the two spellings look alike but differ byte for byte.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "hello_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "hello" } c: "" }
w { id: "three_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "three" } c: "" }
w { id: "ke_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "\xd0\xba\xc3\xa9" } c: "" }
)";

// One rule of an archive.
std::string Archive(const std::string& rule, const nlp_fst::StdVectorFst& fst) {
  // The rule name becomes the key of the table, and it is what the modules look for: an archive
  // made with "OTHER" is well formed, yet setup on it fails with "Grammar must contain FST [...]".
  return grammar_testing::STTableBytes({{rule, grammar_testing::FstBytes(fst)}});
}

// Writes the project's data files to a scratch directory and loads the lexicon in memory. Tests
// create their systems as locals over pointers to factory_ and lexicon_, so the systems are gone
// before these members are destroyed.
class TextModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tts::PhonologyDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kPhonology, &definitions));
    // Written in binary form under the name that Setup puts in each project. The Phonology below
    // is a separate local copy, needed just to give the lexicon its legal vowels.
    dir_.Write("phonology.bin", definitions.SerializeAsString());
    tts::Phonology phonology;
    ASSERT_TRUE(phonology.Setup(definitions));
    tts::LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    // Set before Load, so the vowels are in place when the entries come in.
    lexicon_.set_legal_vowels(phonology.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));

    // For "hello 3 ke" the map covers "hello", " ", "3", " ", "ke" in turn. The blanks rewrite to
    // nothing, which leaves three tokens, the middle one a cardinal for the verbalizer.
    dir_.Write("tokenize.far",
               Archive("TOKENIZE_AND_CLASSIFY",
                       grammar_testing::StringMapRule(
                           {{"hello", "tokens { name: \"hello\" } "},
                            {"ke", "tokens { name: \"ke\" } "},
                            {"3", "tokens { cardinal { integer: \"3\" } } "},
                            {" ", ""}},
                           true)));
    // Takes the integer quoted or bare, so the match doesn't hang on how the token is written out.
    // The result is the word id of a kLexicon entry, not a spelling.
    dir_.Write("verbalize.far",
               Archive("ALL", grammar_testing::StringMapRule(
                                  {{"cardinal { integer: \"3\" }", "three_1"},
                                   {"cardinal { integer: 3 }", "three_1"}},
                                  false)));
    // "ke" in a Cyrillic-like script, written decomposed: the engine core
    // keeps it so, and the lexicon spells it composed.
    dir_.Write("translit.far",
               Archive("TRANS", grammar_testing::StringMapRule(
                                    {{"ke", "\xd0\xba" "e\xcc\x81"}}, false)));
    dir_.Write("other.far", Archive("OTHER", grammar_testing::ByteRule({})));
    dir_.Write("broken.far", "not an archive");
    // Cannot parse as a protocol message: each byte has its continuation bit set, so the first
    // field tag never ends. A setup that reads this file as parameters must fail.
    dir_.Write("garbage.bin", "\xff\xff\xff");
    dir_.Write("empty.bin", "");
  }

  // Sets up a system over the fixture lexicon from a project of
  // `definitions` (with the fixture phonology).
  bool Setup(TTSSystem* system, const std::string& definitions) {
    // The header and the phonology line are common to all projects here, so `definitions` holds
    // just the module list and its keys, each closed by a semicolon.
    const std::string project =
        "X_File Version 01\nphonology \"phonology.bin\";\n" + definitions;
    return system->Setup(dir_.Write("project.txt", project), dir_.path());
  }

  file::ScratchDir dir_;
  PlainFileResourceFactory factory_;
  tts::FlexibleLexicon lexicon_;
};

// Order is shown by projects with two defects. With the grammar key missing and a garbage
// "engine_config", the logged line names the grammar key, so that check came first. The parameter
// cases pair a good archive with a bad parameter file, so nothing but the parameters can make them
// fail.
TEST_F(TextModulesTest, SetupReadsTheKeysInOrderAndLogsItsFailures) {
  const struct {
    const char* project;
    bool ok;
    // Part of a line is enough: entries such as "Error loading "transliterate" from" stop where
    // the path begins. A case checks one line, so the broken transliterate archive appears twice,
    // once for each of the two messages it logs.
    const char* log;  // an ERROR line of the engine-core log ("": none needed)
  } kCases[] = {
      {"modules \"tokenize_and_classify_tarvel\";\n", false,
       "Project file must contain a definition for 'tokenize_and_classify'"},
      // The grammar comes before the parameters.
      {"modules \"tokenize_and_classify_tarvel\";\nengine_config \"garbage.bin\";\n", false,
       "Project file must contain a definition for 'tokenize_and_classify'"},
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"broken.far\";\n", false,
       "Error loading \"tokenize_and_classify\" from"},
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"other.far\";\n", false,
       "Grammar must contain FST [TOKENIZE_AND_CLASSIFY]"},
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"tokenize.far\";\n"
       "engine_config \"garbage.bin\";\n",
       false, "Failed to Setup module 'tokenize_and_classify_tarvel'"},
      // Only "engine_config" is read when the project has both.
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"tokenize.far\";\n"
       "engine_config \"empty.bin\";\ntextnorm_params \"garbage.bin\";\n",
       true, ""},
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"tokenize.far\";\n"
       "textnorm_params \"garbage.bin\";\n",
       false, "Failed to Setup module 'tokenize_and_classify_tarvel'"},
      {"modules \"verbalize_tarvel\";\nengine_config \"garbage.bin\";\n", false,
       "Project file must contain a definition for 'verbalize'"},
      {"modules \"verbalize_tarvel\";\nverbalize \"absent.far\";\n", false,
       "Couldn't open \"verbalize\" from"},
      {"modules \"verbalize_tarvel\";\nverbalize \"other.far\";\n", false,
       "Grammar must contain FST [ALL]"},
      {"modules \"verbalize_tarvel\";\nverbalize \"verbalize.far\";\n"
       "textnorm_params \"garbage.bin\";\n",
       false, "Failed to Setup module 'verbalize_tarvel'"},
      {"modules \"verbalize_tarvel\";\nverbalize \"verbalize.far\";\n", true, ""},
      {"modules \"transliterate\";\nengine_config \"garbage.bin\";\n", false,
       "Project file must contain a definition for 'transliterate'"},
      {"modules \"transliterate\";\ntransliterate \"broken.far\";\n", false,
       "Error loading \"transliterate\" from"},
      {"modules \"transliterate\";\ntransliterate \"broken.far\";\n", false,
       "Failed to load FST archive!"},
      {"modules \"transliterate\";\ntransliterate \"other.far\";\n", false,
       "Grammar must contain FST [TRANS]"},
      {"modules \"transliterate\";\ntransliterate \"translit.far\";\n"
       "engine_config \"garbage.bin\";\n",
       false, "Failed to Setup module 'transliterate'"},
      {"modules \"transliterate\";\ntransliterate \"translit.far\";\n", true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.project);
    // Created before the system, so that it is already there when Setup logs.
    FormLogs logs;
    // A new system for each case, so no archive or parameter from an earlier project can make a
    // later one pass.
    TTSSystem system(&factory_, &factory_, &lexicon_);
    EXPECT_EQ(Setup(&system, c.project), c.ok) << logs.Text();
    // Every message of these modules goes to the engine-core log.
    if (*c.log != '\0') {
      EXPECT_TRUE(logs.Only(AlgorithmForm::kEngineCore, "ERROR", c.log)) << logs.Text();
    }
  }
}

// "theirs" is missing from kLexicon, so it can be found only through the entry sent with the
// sentence. The same word then goes to the module directly on a pipeline utterance, where it must
// fail.
TEST_F(TextModulesTest, MarkedUpWordsComeFromTheUtterancesUserLexicon) {
  TTSSystem system(&factory_, &factory_, &lexicon_);
  ASSERT_TRUE(Setup(&system,
                    "modules \"tokenize_and_classify_tarvel\";\n"
                    "tokenize_and_classify \"tokenize.far\";\n"));
  const struct {
    const char* sentence;
    bool ok;
    const char* log;  // an engine-core line after a failure
  } kCases[] = {
      {"say { words: 'hello_1 theirs' }"
       " entry { id: 'theirs' p { id: 'xx-XX.0' v: 'k e0' } s { id: 'xx.0' v: 'theirs' } c: '' }",
       true, ""},
      // An entry the user lexicon cannot take (it has no spelling) is
      // unknown, although the sentence lists it.
      {"say { words: 'hello_1 broken' } entry { id: 'broken' p { id: 'xx-XX.0' v: 'k e0' } c: '' }",
       false, "Wordid broken (specified via markup) not in lexicon"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sentence);
    tts::Sentence sentence;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.sentence, &sentence));
    Utterance utterance;
    // The entries travel inside the sentence. system.Run then reaches the tokenizer through
    // RunOnPipelineForm, which passes on the user lexicon of this utterance.
    utterance.SetInput(sentence);
    FormLogs logs;
    EXPECT_EQ(system.Run(&utterance), c.ok) << logs.Text();
    if (c.ok) {
      const auto& tokens = utterance.utterance_proto().tokens();
      // Two words give four tokens: the words stand at 1 and 2, with one more token at each end.
      // Being an ASSERT, it stops the test before Get could go out of range.
      ASSERT_EQ(tokens.size(), 4) << utterance.ToString();
      EXPECT_EQ(tokens.Get(1).wordid(), "hello_1");
      EXPECT_EQ(tokens.Get(2).wordid(), "theirs");
    } else {
      EXPECT_TRUE(logs.Only(AlgorithmForm::kEngineCore, "ERROR", c.log)) << logs.Text();
    }
  }
  // Run on a pipeline utterance alone, the module knows no user lexicon.
  tts::Utterance pipeline;
  // Same word and same entry as in the accepted case above, so the way the module is run is what
  // makes the difference.
  pipeline.mutable_sentence()->add_say()->set_words("theirs");
  tts::LexiconProto::Entry* entry = pipeline.mutable_sentence()->add_entry();
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "id: 'theirs' p { id: 'xx-XX.0' v: 'k e0' } s { id: 'xx.0' v: 'theirs' } c: ''", entry));
  FormLogs logs;
  // This overload hands the tokenizer a null user lexicon. The entry in the sentence is not
  // consulted, and "theirs" counts as unknown.
  EXPECT_FALSE(system.Module("tokenize_and_classify_tarvel")->Run(&pipeline));
  EXPECT_TRUE(logs.Only(AlgorithmForm::kEngineCore, "ERROR",
                        "Wordid theirs (specified via markup) not in lexicon"))
      << logs.Text();
}

// Follows one text through all three modules. "3" becomes a cardinal token, then the word three_1;
// "ke" has no entry with that spelling, so it goes on to the TRANS rule and comes out in the other
// script.
TEST_F(TextModulesTest, TheFrontEndRunsInTheEngineCoreForm) {
  TTSSystem system(&factory_, &factory_, &lexicon_);
  ASSERT_TRUE(Setup(&system,
                    "modules \"tokenize_and_classify_tarvel verbalize_tarvel transliterate\";\n"
                    "tokenize_and_classify \"tokenize.far\";\nverbalize \"verbalize.far\";\n"
                    "transliterate \"translit.far\";\n"));
  for (const char* name : {"tokenize_and_classify_tarvel", "verbalize_tarvel", "transliterate"}) {
    // False means that the module works on the converted pipeline form, not on the module-system
    // utterance itself.
    EXPECT_FALSE(system.Module(name)->RunsOnSonel2Utterance()) << name;
  }
  Utterance utterance;
  utterance.AddInputText("hello 3 ke");
  // The DEBUG lines checked at the end need this level, so it is set before the run.
  ScopedCoreLevel level(LOG_LEVEL_DEBUG);
  FormLogs logs;
  ASSERT_TRUE(system.Run(&utterance)) << logs.Text();
  const auto& words = utterance.utterance_proto().words();
  // Three words and one more at each end, so the spoken ones are at 1 to 3.
  ASSERT_EQ(words.size(), 5) << utterance.ToString();
  EXPECT_EQ(words.Get(1).id(), "hello_1");
  EXPECT_EQ(words.Get(2).id(), "three_1");
  // Transliterated as the grammar wrote it, so not the lexicon's word.
  EXPECT_EQ(words.Get(3).spelling(), "\xd0\xba" "e\xcc\x81");
  // The decomposed spelling differs in bytes from the composed one of ke_1, so the word is not
  // tied to that entry. If the module composed its output, this check would be the one to notice.
  EXPECT_EQ(words.Get(3).type(), Word::EXL);
  // One line from each module, which shows that all three ran and logged in the engine-core form.
  for (const char* line : {"Tokenize: Tokens\n", "Verbalizing: [", "Transliterate: Words\n"}) {
    EXPECT_TRUE(logs.Has(AlgorithmForm::kEngineCore, "DEBUG", line)) << line << logs.Text();
  }
  // A module whose Setup left out set_form(kEngineCore) could show up here, with lines in the
  // pipeline log.
  EXPECT_TRUE(logs.Lines(AlgorithmForm::kPipeline).empty()) << logs.Text();
}

}  // namespace
}  // namespace sonel
}  // namespace speech
