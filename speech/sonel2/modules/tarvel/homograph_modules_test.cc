// The modules "resolve_token_homographs", "classify_homographs_simple" and
// "classify_roman_numerals_tarvel" through the module runner: their project
// keys, the order in which they are read and the texts of failed set-ups,
// and runs on module-system utterances that show the engine-core form of
// each algorithm.
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/textnorm/base/roman_numeral_context_words.pb.h"
#include "speech/tts/engine/textnorm/form_test_util.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"

#include "google/protobuf/text_format.h"

namespace speech {
namespace sonel {
namespace {

using tts::form_testing::FormLogs;
namespace grammar_testing = tts::grammar_testing;

// Each spelling tests another way to choose. "bass" has no default, so it shows the fallback;
// "gap" has gap_b as default, so gap_a can only come from its pattern; "st" as the text "ST" is to
// be translated by a rule and otherwise becomes "street". The two spaces in "mind  gap" are
// intended: they enclose an empty piece.
const char kTokenDefinitions[] = R"(
  definition { spelling: "bass" wordid: "bass_fish" follow_word: "fish" }
  definition { spelling: "bass" wordid: "bass_music" follow_word: "play" }
  definition { spelling: "gap" wordid: "gap_a" context { pattern: "mind  gap" } }
  definition { spelling: "gap" wordid: "gap_b" is_default: true }
  definition { spelling: "st" wordid: "" translation_rule: "SAINT" text: "ST" }
  definition { spelling: "st" wordid: "street" is_default: true }
)";

// No definition is a default, so an unresolved "record" ends at the first one. The conditions
// differ in kind (analysis, class of a neighbour, word pattern), and the word id set shows which
// of them applied.
const char kWordDefinitions[] = R"(
  definition { spelling: "record" wordid: "record_v"
               morphosyntactic_features: "record~~POS=VERB" }
  definition { spelling: "record" wordid: "record_n" before_semclass: "cardinal" }
  definition { spelling: "record" wordid: "record_x" context { pattern: "off  the record" } }
)";

// A minimum and maximum distance of 1 admit only the word directly before the numeral. One entry
// is keyed by spelling and the other by text, with different classes, so that the two ways of
// matching can be told apart.
const char kContextWords[] = R"(
  context { spelling: "chapter" semclass: ORDINAL min_distance_before: 1 max_distance_before: 1 }
  context { text: "Volume" semclass: CARDINAL min_distance_before: 1 max_distance_before: 1 }
)";

// Turns a text-format constant into the serialized bytes that the modules read from file. The
// message type is given explicitly, as in Binary<tts::HomographDefinitions>(kTokenDefinitions),
// because it can't be deduced from the argument. A parse error is recorded with EXPECT, since
// ASSERT can't be used in a function that returns a value.
template <typename M>
std::string Binary(const char* text) {
  M message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message));
  return message.SerializeAsString();
}

std::string Archive(const std::vector<grammar_testing::ArchiveEntry>& entries) {
  return grammar_testing::STTableBytes(entries);
}

// Builds one named archive entry from input and output string pairs, so that a fixture archive is
// a list of such calls.
grammar_testing::ArchiveEntry Rule(const std::string& name,
                                   const std::vector<grammar_testing::StringPair>& pairs) {
  return {name, grammar_testing::FstBytes(grammar_testing::StringMapRule(pairs, false))};
}

// Appends a token (type, name, spelling; an empty spelling leaves none) and,
// for a token that is no punctuation, its word.
Token* AddToken(Utterance* utterance, Token::Type type, const std::string& name,
                const std::string& spelling) {
  // The token is appended before its word, because the word's parent index is taken from the token
  // count. The token is returned for callers that add more to it, such as a cardinal or analyzer
  // features.
  Token* token = utterance->AppendToken();
  token->set_type(type);
  token->set_name(name);
  if (!spelling.empty()) token->set_spelling(spelling);
  // Punctuation gets no word, so after a punctuation token the word indices lag behind the token
  // indices. With "the", "bass", "mind", ",", "gap" the last is token 4 but word 3.
  if (type != Token::PUNCT) {
    Word* word = utterance->AppendWord();
    // Index of the token just appended: the first token gives size 1 and parent 0.
    word->set_parent(static_cast<uint32_t>(utterance->utterance_proto().tokens_size() - 1));
    // Every type but HOMOGRAPH becomes a plain word here, a SEMIOTIC_CLASS token included.
    word->set_type(type == Token::HOMOGRAPH ? Word::HOMOGRAPH : Word::WORD);
    word->set_spelling(spelling);
  }
  return token;
}

class HomographModulesTest : public ::testing::Test {
 protected:
  // Writes good and damaged resources side by side; each test picks its own by naming them in its
  // project. Files called "absent" in the projects are deliberately not written.
  void SetUp() override {
    dir_.Write("tokens.bin", Binary<tts::HomographDefinitions>(kTokenDefinitions));
    dir_.Write("words.bin", Binary<tts::HomographDefinitions>(kWordDefinitions));
    dir_.Write("contexts.bin", Binary<tts::RomanNumeralContextWords>(kContextWords));
    // "ST" and "st" give different integers, so the result shows whether the rule was fed the
    // token's text or its spelling.
    dir_.Write("saint.far", Archive({Rule("SAINT", {{"ST", "cardinal { integer: \"1\" }"},
                                                    {"st", "cardinal { integer: \"2\" }"}})}));
    dir_.Write("roman.far", Archive({Rule("ROMAN_NUMERAL", {{"IV", "4"}}),
                                     Rule("MORPHOSYNTACTIC_FEATURES", {{"IV", "case=nom"}})}));
    // Has the numeral rule but not the one for morphosyntactic features, to reach the check that
    // comes after a successful load.
    dir_.Write("roman_only.far", Archive({Rule("ROMAN_NUMERAL", {{"IV", "4"}})}));
    // A valid archive without the needed rule, as opposed to "broken.far", which doesn't load.
    dir_.Write("other.far", Archive({Rule("OTHER", {{"a", "b"}})}));
    dir_.Write("broken.far", "not an archive");
    dir_.Write("garbage.bin", "\xff\xff\xff");
  }

  bool Setup(TTSSystem* system, const std::string& definitions) {
    // The value returned by Write is handed to Setup as the project file, and the scratch
    // directory as the prefix for the file names in it.
    return system->Setup(dir_.Write("project.txt", "X_File Version 01\n" + definitions),
                         dir_.path());
  }

  file::ScratchDir dir_;
  // Shared by address with the systems that the tests create as locals, so it has to outlive them,
  // which a fixture member does.
  PlainFileResourceFactory factory_;
};

TEST_F(HomographModulesTest, SetupReadsItsKeysInOrderAndNamesEachFailure) {
  const char kToken[] = "modules \"resolve_token_homographs\";\n";
  const char kSimple[] = "modules \"classify_homographs_simple\";\n";
  const char kRoman[] = "modules \"classify_roman_numerals_tarvel\";\n";
  // Order is proved by giving a project two faults: the message of the earlier step must appear
  // and that of the later one must not. For example, garbage definitions with an absent grammar
  // must log "Failed to load protocol buffer!" but not "Couldn't open", so the grammar was never
  // tried.
  const struct {
    const char* modules;
    const char* keys;
    std::vector<std::string> lines;  // lines of the log, in any order
    const char* absent;              // a text that must not be logged; null: none
  } kCases[] = {
      {kToken, "",
       {"core ERROR: Couldn't find definition of \"homograph_definitions_proto\" in project "
        "file.",
        "core ERROR: Failed to Setup module 'resolve_token_homographs'"},
       nullptr},
      // Both keys are required before anything is read.
      {kToken, "homograph_mapping_grammar \"broken.far\";\n",
       {"core ERROR: Couldn't find definition of \"homograph_definitions_proto\" in project "
        "file."},
       "Error loading"},
      {kToken, "homograph_definitions_proto \"garbage.bin\";\n",
       {"core ERROR: Couldn't find definition of \"homograph_mapping_grammar\" in project file."},
       "Failed to load protocol buffer!"},
      // The definitions are read before the grammar.
      {kToken,
       "homograph_definitions_proto \"garbage.bin\";\nhomograph_mapping_grammar \"absent.far\";\n",
       {"core ERROR: Failed to load protocol buffer!"}, "Couldn't open"},
      {kToken,
       "homograph_definitions_proto \"absent.bin\";\nhomograph_mapping_grammar \"saint.far\";\n",
       {"core ERROR: Failed to load protocol buffer!"}, nullptr},
      {kToken,
       "homograph_definitions_proto \"tokens.bin\";\nhomograph_mapping_grammar \"broken.far\";\n",
       {"core ERROR: Error loading \"homograph_mapping_grammar\" from",
        "core ERROR: Failed to load far for homograph_mapping_grammar"},
       nullptr},
      {kToken,
       "homograph_definitions_proto \"tokens.bin\";\nhomograph_mapping_grammar \"absent.far\";\n",
       {"core ERROR: Couldn't open \"homograph_mapping_grammar\" from",
        "core ERROR: Failed to load far for homograph_mapping_grammar"},
       nullptr},
      {kSimple, "",
       {"core ERROR: Couldn't find definition of \"resolve_homographs_simple\" in project file.",
        "core ERROR: Failed to Setup module 'classify_homographs_simple'"},
       nullptr},
      {kSimple, "resolve_homographs_simple \"garbage.bin\";\n",
       {"core ERROR: Failed to load protocol buffer!"}, nullptr},
      {kSimple, "resolve_homographs_simple \"absent.bin\";\n",
       {"core ERROR: Failed to load protocol buffer!"}, nullptr},
      {kRoman, "roman_numeral_grammar \"roman.far\";\n",
       {"core ERROR: Couldn't find definition of \"roman_numeral_contexts\" in project file.",
        "core ERROR: Failed to Setup module 'classify_roman_numerals_tarvel'"},
       nullptr},
      // The context words are read before the grammar.
      {kRoman, "roman_numeral_contexts \"garbage.bin\";\nroman_numeral_grammar \"absent.far\";\n",
       {"core ERROR: Failed to load protocol buffer!"}, "Couldn't open"},
      {kRoman, "roman_numeral_contexts \"contexts.bin\";\n",
       {"core ERROR: Project must contain a definition for \"roman_numeral_grammar\""}, nullptr},
      {kRoman, "roman_numeral_contexts \"contexts.bin\";\nroman_numeral_grammar \"broken.far\";\n",
       {"core ERROR: Error loading \"roman_numeral_grammar\" from"}, nullptr},
      {kRoman, "roman_numeral_contexts \"contexts.bin\";\nroman_numeral_grammar \"other.far\";\n",
       {"ROMAN_NUMERAL"}, nullptr},
      {kRoman,
       "roman_numeral_contexts \"contexts.bin\";\nroman_numeral_grammar \"roman_only.far\";\n",
       {"core ERROR: No morphosyntactic features found!"}, nullptr},
  };
  for (const auto& c : kCases) {
    const std::string project = std::string(c.modules) + c.keys;
    // Created anew for each case and before the system, so it holds all that this set-up logs and
    // nothing from the case before.
    FormLogs log;
    TTSSystem system(&factory_, &factory_);
    EXPECT_FALSE(Setup(&system, project)) << project;
    // Each expected line is searched for by itself, so further messages and their order don't
    // matter.
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(log.Has(line)) << project << "\n" << line << "\n" << log.Text();
    }
    if (c.absent != nullptr) {
      EXPECT_FALSE(log.Has(c.absent)) << project << "\n" << log.Text();
    }
  }
}

TEST_F(HomographModulesTest, TokenResolverRunsInTheEngineCoreForm) {
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(Setup(&system,
                    "modules \"resolve_token_homographs\";\n"
                    "homograph_definitions_proto \"tokens.bin\";\n"
                    "homograph_mapping_grammar \"saint.far\";\n"));
  // Pins which form of utterance the module works on, although the run below is given a
  // module-system utterance.
  EXPECT_FALSE(system.Module("resolve_token_homographs")->RunsOnSonel2Utterance());
  Utterance utterance;
  AddToken(&utterance, Token::WORD, "the", "the");
  // Stands between "the" and "mind", so neither "fish" nor "play" follows it and both definitions
  // fail.
  AddToken(&utterance, Token::HOMOGRAPH, "bass", "bass");
  // With the comma and "gap" this makes the three pieces of the pattern: "mind", an empty one and
  // "gap".
  AddToken(&utterance, Token::WORD, "mind", "mind");
  AddToken(&utterance, Token::PUNCT, ",", "");
  AddToken(&utterance, Token::HOMOGRAPH, "gap", "gap");
  // Text and spelling differ in case on purpose: the definition asks for the text "ST", and the
  // rule has an entry for each form.
  AddToken(&utterance, Token::HOMOGRAPH, "ST", "st");
  // Opened after Setup, so only messages of the run are examined.
  FormLogs log;
  ASSERT_TRUE(system.Run(&utterance));
  const UtteranceP& proto = utterance.utterance_proto();
  // No condition holds for "bass": the first definition, with a warning of
  // the engine-core logger.
  EXPECT_EQ(proto.tokens(1).wordid(), "bass_fish");
  // The prefix names the logger. Checking for "core" here and against "pipeline" below proves that
  // the warning went to one of them only.
  EXPECT_TRUE(log.Has("core WARNING: No default set for homograph [bass]")) << log.Text();
  EXPECT_FALSE(log.Has("pipeline WARNING: No default set")) << log.Text();
  // The empty piece of "mind  gap" stands for the punctuation token.
  EXPECT_EQ(proto.tokens(4).wordid(), "gap_a");
  // The text matched, and the token's spelling was translated.
  EXPECT_EQ(proto.tokens(5).type(), Token::SEMIOTIC_CLASS);
  // The value 2 belongs to "st" in saint.far; the text "ST" would have given 1.
  EXPECT_EQ(proto.tokens(5).cardinal().integer(), "2") << proto.tokens(5).DebugString();
  // Once the token has become a semiotic class its old spelling must be gone.
  EXPECT_FALSE(proto.tokens(5).has_spelling());
}

TEST_F(HomographModulesTest, WordResolverRunsInTheEngineCoreForm) {
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(Setup(&system,
                    "modules \"classify_homographs_simple\";\n"
                    "resolve_homographs_simple \"words.bin\";\n"));
  Utterance utterance;
  // The analysis of the first "record" decides before the cardinal after it.
  Token* analysed = AddToken(&utterance, Token::HOMOGRAPH, "Record", "record");
  // Written with a capital, while the definition has "record~~POS=VERB". The match must hold all
  // the same, and the debug message expected below shows the lower-case form.
  analysed->mutable_syntax()->add_ondrima_analyzer_features("Record~~POS=VERB");
  // A cardinal right after "record" would satisfy record_n, so getting record_v shows that the
  // analysis is considered first.
  AddToken(&utterance, Token::SEMIOTIC_CLASS, "3", "three")->mutable_cardinal()->set_integer("3");
  // "off  the record" keeps its empty piece, which no word here matches.
  AddToken(&utterance, Token::WORD, "off", "off");
  // No word lies between "off" and "the", so "off  the record" must not match; if its double space
  // were collapsed, the last word would become record_x.
  AddToken(&utterance, Token::WORD, "the", "the");
  AddToken(&utterance, Token::HOMOGRAPH, "record", "record");
  // The level is global to the logger, so it is saved here and put back after the run. The message
  // about features is logged at debug level and would not be seen without the change.
  const LogLevel saved = Logger::GetLevel();
  Logger::SetLevel(LOG_LEVEL_DEBUG);
  FormLogs log;
  const bool ran = system.Run(&utterance);
  // Restored before the result is asserted, because a failing ASSERT leaves the test at once and
  // would keep the debug level for later tests.
  Logger::SetLevel(saved);
  ASSERT_TRUE(ran);
  const UtteranceP& proto = utterance.utterance_proto();
  EXPECT_EQ(proto.words(0).id(), "record_v");
  EXPECT_TRUE(log.Has("core DEBUG: Features record~~POS=VERB for word record found. Set word id "
                      "to record_v"))
      << log.Text();
  // Word 4 has no analysis and no cardinal after it, and its pattern fails. It gets the id of the
  // first definition, the same id as word 0 but by the fallback, which the warning confirms.
  EXPECT_EQ(proto.words(4).id(), "record_v");
  EXPECT_TRUE(log.Has("core WARNING: No default set for homograph [record]")) << log.Text();
}

TEST_F(HomographModulesTest, RomanNumeralsMatchContextWordsBySpellingOnly) {
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(Setup(&system,
                    "modules \"classify_roman_numerals_tarvel\";\n"
                    "roman_numeral_contexts \"contexts.bin\";\n"
                    "roman_numeral_grammar \"roman.far\";\n"));
  Utterance utterance;
  AddToken(&utterance, Token::WORD, "chapter", "chapter");
  // The grammar knows only the upper-case "IV", which is the name of this token and not its
  // spelling.
  AddToken(&utterance, Token::WORD, "IV", "iv");
  AddToken(&utterance, Token::WORD, "Volume", "volume");
  // Its direct neighbour is "Volume"; "chapter" is three tokens back and beyond the maximum
  // distance of 1, so it can't make this numeral an ordinal.
  AddToken(&utterance, Token::WORD, "IV", "iv");
  ASSERT_TRUE(system.Run(&utterance));
  const UtteranceP& proto = utterance.utterance_proto();
  EXPECT_EQ(proto.tokens(1).type(), Token::SEMIOTIC_CLASS);
  // ORDINAL comes from the context entry for "chapter", the 4 from the ROMAN_NUMERAL rule.
  EXPECT_EQ(proto.tokens(1).ordinal().integer(), "4");
  // Filled by the second rule of the archive, which is applied to the same "IV".
  EXPECT_EQ(proto.tokens(1).ordinal().morphosyntactic_features(), "case=nom");
  // "Volume" is a context word by its text, which the engine core ignores.
  EXPECT_EQ(proto.tokens(3).type(), Token::WORD);
  // A match on the text would have made this a cardinal. Type, spelling and the absent cardinal
  // together show that an unmatched numeral is left as it was.
  EXPECT_FALSE(proto.tokens(3).has_cardinal());
  EXPECT_EQ(proto.tokens(3).spelling(), "iv");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
