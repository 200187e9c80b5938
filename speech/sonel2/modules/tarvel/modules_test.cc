// The text-normalization and pronunciation modules through the module
// runner: registration under their names, project keys and the texts of
// failed setups, and small runs over fixture grammars.
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include <android/host_log_sink.h>
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/config/engine_config.pb.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
namespace grammar_testing = tts::grammar_testing;

// Holds the resource files and the set-up helper for tests that drive the modules only through a
// project and TTSSystem, not through their classes.
class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("rewrite.far",
               grammar_testing::STTableBytes(
                   {{"REWRITE", grammar_testing::FstBytes(grammar_testing::ByteRule({{'&', '+'}}))}}));
    // Loads well but lacks the rules that the modules require, so it leads to the errors about
    // missing rules rather than those about loading.
    dir_.Write("other.far",
               grammar_testing::STTableBytes(
                   {{"OTHER", grammar_testing::FstBytes(grammar_testing::ByteRule({}))}}));
    // The rule writes its result as protobuf text: "hello" becomes a `tokens` entry with that
    // name, which has to be parsed to give the token.
    dir_.Write("tokenize.far",
               grammar_testing::STTableBytes(
                   {{"TOKENIZE_AND_CLASSIFY",
                     grammar_testing::FstBytes(grammar_testing::StringMapRule(
                         {{"hello", "tokens { name: \"hello\" } "}}, true))}}));
    dir_.Write("broken.far", "not an archive");
    dir_.Write("garbage.bin", "\xff\xff\xff");
    // Zero bytes are a valid serialized message with no field set. This lets a definitions step
    // succeed, so that a case can reach the error of the step after it.
    dir_.Write("empty.bin", "");
  }

  // Sets up a system from a project of `definitions`.
  bool Setup(TTSSystem* system, const std::string& definitions) {
    return system->Setup(dir_.Write("project.txt", "X_File Version 01\n" + definitions),
                         dir_.path());
  }

  file::ScratchDir dir_;
  // Each system gets its address twice, for both constructor arguments. It lives as long as the
  // fixture, hence longer than the systems inside the tests.
  PlainFileResourceFactory factory_;
};

TEST_F(ModulesTest, SetupFailuresLogTheirCause) {
  // Several cases for one module follow its set-up step by step, each supplying what the case
  // before lacked. For the roman numerals: no contexts key, then a garbage file, then an empty
  // file that passes but leaves the grammar key undefined, then a grammar without the needed rule.
  const struct {
    const char* project;
    const char* message;
  } kCases[] = {
      {"modules \"rewrite_simple\";\n", "Project file must contain a definition for 'rewrite'"},
      {"modules \"rewrite_simple\";\nrewrite \"broken.far\";\n", "Error loading \"rewrite\" from"},
      {"modules \"rewrite_simple\";\nrewrite \"absent.far\";\n", "Couldn't open \"rewrite\" from"},
      {"modules \"rewrite_simple\";\nrewrite \"other.far\";\n", "Grammar must contain FST [REWRITE]"},
      // The rewrite module reads its parameters before its grammar.
      {"modules \"rewrite_simple\";\nengine_config \"garbage.bin\";\n", "Failed to parse"},
      {"modules \"tokenize_and_classify_tarvel\";\n",
       "Project file must contain a definition for 'tokenize_and_classify'"},
      {"modules \"tokenize_and_classify_tarvel\";\ntokenize_and_classify \"other.far\";\n",
       "TOKENIZE_AND_CLASSIFY"},
      {"modules \"verbalize_tarvel\";\n", "Project file must contain a definition for 'verbalize'"},
      {"modules \"verbalize_tarvel\";\nverbalize \"broken.far\";\n", "Error loading \"verbalize\""},
      {"modules \"pronounce\";\ng2p_fst \"absent.fst\";\n", "Couldn't open g2p_fst ["},
      {"modules \"pronounce\";\nG2pFstFile \"absent.fst\";\n", "Couldn't open G2pFstFile ["},
      {"modules \"classify_homographs_simple\";\n",
       "Couldn't find definition of \"resolve_homographs_simple\" in project file."},
      {"modules \"classify_homographs_simple\";\nresolve_homographs_simple \"garbage.bin\";\n",
       "Failed to load protocol buffer!"},
      {"modules \"transliterate\";\n",
       "Project file must contain a definition for 'transliterate'"},
      {"modules \"transliterate\";\ntransliterate \"other.far\";\n", "TRANS"},
      {"modules \"resolve_token_homographs\";\nhomograph_mapping_grammar \"other.far\";\n",
       "Couldn't find definition of \"homograph_definitions_proto\" in project file."},
      {"modules \"resolve_token_homographs\";\nhomograph_definitions_proto \"garbage.bin\";\n",
       "Couldn't find definition of \"homograph_mapping_grammar\" in project file."},
      {"modules \"resolve_token_homographs\";\nhomograph_definitions_proto \"garbage.bin\";\n"
       "homograph_mapping_grammar \"other.far\";\n",
       "Failed to load protocol buffer!"},
      {"modules \"resolve_token_homographs\";\nhomograph_definitions_proto \"empty.bin\";\n"
       "homograph_mapping_grammar \"broken.far\";\n",
       "Failed to load far for homograph_mapping_grammar"},
      {"modules \"classify_roman_numerals_tarvel\";\n",
       "Couldn't find definition of \"roman_numeral_contexts\" in project file."},
      {"modules \"classify_roman_numerals_tarvel\";\nroman_numeral_contexts \"garbage.bin\";\n",
       "Failed to load protocol buffer!"},
      {"modules \"classify_roman_numerals_tarvel\";\nroman_numeral_contexts \"empty.bin\";\n",
       "Project must contain a definition for \"roman_numeral_grammar\""},
      {"modules \"classify_roman_numerals_tarvel\";\nroman_numeral_contexts \"empty.bin\";\n"
       "roman_numeral_grammar \"other.far\";\n",
       "ROMAN_NUMERAL"},
      {"modules \"chinese_pronounce\";\n",
       "Couldn't find definition of \"resolve_homographs_simple\" in project file."},
      {"modules \"chinese_pronounce\";\nresolve_homographs_simple \"garbage.bin\";\n",
       "Failed to load homographs!"},
      {"modules \"chinese_pronounce\";\nresolve_homographs_simple \"empty.bin\";\n"
       "g2p_fst \"absent.fst\";\n",
       "Couldn't open g2p_fst ["},
      {"modules \"no_such_module\";\n", "Failed to manufacture module 'no_such_module'"},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    // Some messages may go to the host log instead of the engine-core logger, so both are
    // captured, and both before Setup runs.
    android_host::ScopedLogCapture capture;
    TTSSystem system(&factory_, &factory_);
    EXPECT_FALSE(Setup(&system, c.project)) << c.project;
    // The texts are joined, so a case need not say which log carries its message. Only the
    // presence of the message is tested, not its place or level.
    const std::string text = log.Text() + capture.Text();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.project << "\n" << text;
  }
}

TEST_F(ModulesTest, RewriteEditsTheInputSentence) {
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(Setup(&system, "modules \"rewrite_simple\";\nrewrite \"rewrite.far\";\n"));
  Utterance utterance;
  // The two spaces in front and the one behind are missing from the expected "rock + roll", so the
  // module trims the sentence as well as applying the rule, which turns "&" into "+".
  utterance.AddInputText("  rock & roll ");
  utterance.AddInputText("\x80");  // not a byte the rule reads
  // Opened after Setup, so it holds only what the run logs.
  ScopedSonelLog log;
  // Must succeed although the second sentence can't be rewritten: such a failure is logged and
  // doesn't end the run.
  ASSERT_TRUE(system.Run(&utterance));
  EXPECT_EQ(utterance.GetInput().say(0).text(), "rock + roll");
  // A sentence that fails keeps its text, rather than being emptied or dropped.
  EXPECT_EQ(utterance.GetInput().say(1).text(), "\x80");
  EXPECT_TRUE(log.Has("Failed to rewrite input: [\x80]")) << log.Text();
}

TEST_F(ModulesTest, TokenizerRunsOnThePipelineFormAndBack) {
  TTSSystem system(&factory_, &factory_);
  // One `modules` entry names both modules, separated by a space. No g2p_fst is defined, and
  // set-up still succeeds: leaving the key out is allowed, while naming a file that can't be
  // opened is an error.
  ASSERT_TRUE(Setup(&system,
                    "modules \"tokenize_and_classify_tarvel pronounce\";\n"
                    "tokenize_and_classify \"tokenize.far\";\n"));
  EXPECT_FALSE(system.Module("pronounce")->RunsOnSonel2Utterance());
  Utterance utterance;
  utterance.AddInputText("hello");
  // The tokens are read from the module-system utterance afterwards, so this also covers carrying
  // the results back into it.
  ASSERT_TRUE(system.Run(&utterance));
  const UtteranceP& proto = utterance.utterance_proto();
  bool found = false;
  // Looks through all tokens instead of at a fixed index, so the test doesn't depend on how many
  // tokens there are or where "hello" stands among them.
  for (const Token& token : proto.tokens()) found = found || token.name() == "hello";
  EXPECT_TRUE(found) << utterance.ToString();
}

}  // namespace
}  // namespace sonel
}  // namespace speech
