// The token-level resolver over small token lists and a grammar with one
// translation rule: every step, readings that fail to apply (a context
// without a reading, a translation rule the archive lacks, grammar output
// that does not merge), punctuation, and phrase breaks; and what the
// engine-core form does differently.
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

// Order matters within a spelling: "one" ends in a default, while "bass" has none, so its first
// definition, bass_fish, is the last resort. The entries for "one" with an empty wordid and no
// rule, or with the rules ABSENT and BAD, can match but then fail to apply. "solo" has a single
// entry, so its sentence_final is not tested.
const char kDefinitions[] = R"(
  definition { spelling: "one" wordid: "one_w" context { pattern: "no one" } }
  definition { spelling: "one" wordid: "" context { pattern: "one more" } }
  definition { spelling: "one" wordid: "" translation_rule: "TO_CARDINAL" before_word: "apple"
               stop_word: "big" }
  definition { spelling: "one" wordid: "one_x" translation_rule: "ABSENT" follow_word: "broken" }
  definition { spelling: "one" wordid: "one_x" translation_rule: "BAD" follow_word: "bad" }
  definition { spelling: "one" wordid: "one_default" is_default: true }
  definition { spelling: "bass" wordid: "bass_fish" follow_semclass: "cardinal" }
  definition { spelling: "bass" wordid: "bass_music" before_semclass: "cardinal" }
  definition { spelling: "bass" wordid: "bass_x" text: "BASS" }
  definition { spelling: "bass" wordid: "bass_pos" pos_category: "NN" }
  definition { spelling: "bass" wordid: "bass_proper" follow_proper: true }
  definition { spelling: "bass" wordid: "bass_initial" sentence_initial: true }
  definition { spelling: "full" wordid: "full_a"
               context { pattern: "full" full_match_only: true } }
  definition { spelling: "full" wordid: "full_b" context { pattern: "not here" }
               is_default: true }
  definition { spelling: "solo" wordid: "solo_1" sentence_final: true }
)";

// Compiles `source` (rule language of grammar/rule_compiler) into `grm`.
void AddRules(const std::string& source, GrmManager* grm) {
  // A failing ASSERT_TRUE leaves only this function, which must return void for it; the calling
  // SetUp carries on with its next statement.
  std::string error;
  ASSERT_TRUE(grammar_testing::AddCompiledRules(source, grm, &error)) << error;
}

// Tokens: "name" a WORD, "*name" a HOMOGRAPH, "," a PUNCT, "|" a phrase
// break, "name/cardinal" a cardinal, "name/NN" a word of that category.
// Spellings are the lower-cased names.
Utterance MakeUtterance(const std::string& description) {
  Utterance utterance;
  // Items are split at whitespace, so punctuation has to stand alone: "bass ," is two tokens,
  // "bass," is one word.
  std::istringstream in(description);
  std::string item;
  while (in >> item) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    if (item == "," || item == "|") {
      token->set_type(Token::PUNCT);
      // Marks get a name but no spelling, so Run passes over them, and in context matching they
      // equal an empty piece.
      token->set_name(item);
      if (item == "|") token->set_phrase_break(true);
      continue;
    }
    token->set_type(Token::WORD);
    if (item[0] == '*') {
      // The star is removed before the tag is looked for, so "*bass/NN" gives type HOMOGRAPH, name
      // "bass" and category "NN".
      item = item.substr(1);
      token->set_type(Token::HOMOGRAPH);
    }
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
      const std::string tag = item.substr(slash + 1);
      item = item.substr(0, slash);
      if (tag == "cardinal") {
        token->set_type(Token::SEMIOTIC_CLASS);
        // Integer and name get the same text, "3" for "3/cardinal". Readings relies on this to
        // tell numbers of the input from translated words.
        token->mutable_cardinal()->set_integer(item);
      } else {
        // Every tag other than "cardinal" is taken as a part of speech.
        token->mutable_syntax()->set_category(tag);
      }
    }
    token->set_name(item);
    // A number token gets no spelling and has no verbatim field, so Run does not try to resolve
    // it.
    if (token->type() == Token::SEMIOTIC_CLASS) continue;
    std::string spelling;
    // Only A to Z change, and the name keeps its case. "*BASS" therefore has the key "bass" but
    // the name "BASS", which is what the text step compares.
    for (char c : item) spelling.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    token->set_spelling(spelling);
  }
  return utterance;
}

// The readings of the tokens that were homographs: wordid, or the class.
std::string Readings(const Utterance& utterance) {
  std::string text;
  for (const Token& token : utterance.linguistic().tokens()) {
    std::string reading;
    if (token.has_wordid()) {
      reading = token.wordid();
    } else if (token.has_cardinal() && token.type() == Token::SEMIOTIC_CLASS &&
               !token.has_spelling() && token.name() != token.cardinal().integer()) {
      // A translated token gets here because its spelling was cleared and its name "one" differs
      // from its integer "1". An input token "3/cardinal" has "3" for both and is left out.
      reading = "cardinal:" + token.cardinal().integer();
    }
    // Unresolved tokens leave no trace, so the result does not show at which position a reading
    // was given.
    if (reading.empty()) continue;
    if (!text.empty()) text += ' ';
    text += reading;
  }
  return text;
}

// Each test gets a fresh grammar and resolver. Resolve builds an utterance from a description,
// runs the resolver over it and returns the readings; the log and the rewritten utterance are
// optional outputs.
class ResolveTokenHomographsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both rules accept "one". The output of BAD has no closing brace, so its rewrite succeeds and
    // the merge fails. ABSENT is not defined here, so for it the rewrite itself fails.
    AddRules(R"(TO_CARDINAL = "one" : "cardinal { integer: \"1\" }";
                BAD = "one" : "cardinal {";)",
             &grm_);
    HomographDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
    ASSERT_TRUE(resolver_.InitGrm(&grm_, definitions));
  }

  std::string Resolve(const std::string& description, std::string* log = nullptr,
                      Utterance* out = nullptr, bool diagnostics = false) {
    Utterance utterance = MakeUtterance(description);
    // Has to be in place before Run, whose messages it collects.
    android_host::ScopedLogCapture capture;
    EXPECT_TRUE(resolver_.Run(&utterance, diagnostics));
    if (log != nullptr) *log = capture.Text();
    if (out != nullptr) *out = utterance;
    return Readings(utterance);
  }

  // Declared before the resolver that borrows it, so it is destroyed after the resolver.
  GrmManager grm_;
  ResolveTokenHomographs resolver_;
};

// Several cases depend on the order of the steps. In "*bass , 3/cardinal" both before_semclass and
// sentence_initial hold, and the class step comes first. In "*bass ," no token follows the comma,
// so sentence position decides. "*one more" matches a context without a reading and runs on to the
// default. In "| *full now |" the window fits, but "now" is no phrase break, so full_a is refused
// and the default full_b is taken.
TEST_F(ResolveTokenHomographsTest, Steps) {
  struct Case {
    const char* tokens;
    const char* readings;
  } cases[] = {
      {"no *one", "one_w"},                         // context
      {"*one apple", "cardinal:1"},                 // translation
      {"*one big apple", "cardinal:1"},             // stop word stepped over
      {"*one more", "one_default"},                 // context without reading
      {"3/cardinal *bass", "bass_fish"},            // follow_semclass
      {"*bass , 3/cardinal", "bass_music"},         // punctuation stepped over
      {"*bass ,", "bass_initial"},                  // nothing after the punctuation
      {"the *BASS", "bass_x"},                      // text
      {"the *bass/NN", "bass_pos"},                 // part of speech
      {"Smith *bass", "bass_proper"},               // proper name
      {", *bass", "bass_initial"},                  // punctuation is no previous token
      {"| *full |", "full_a"},                      // full match between phrase breaks
      {"| *full now |", "full_b"},                  // default
      {"*solo is here", "solo_1"},                  // only definition
      {"one", "one_default"},                       // untyped tokens are resolved too
  };
  // The token string is added to a failure message, as all cases share this one expectation.
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.tokens), c.readings) << c.tokens;
}

// Translation merges the grammar output into a copy of the token, so the name "one" survives next
// to the new cardinal, while the type is replaced and the spelling cleared.
TEST_F(ResolveTokenHomographsTest, TranslationReplacesTheToken) {
  Utterance utterance;
  Resolve("*one apple", nullptr, &utterance);
  const Token& token = utterance.linguistic().tokens(0);
  EXPECT_EQ(token.type(), Token::SEMIOTIC_CLASS);
  EXPECT_FALSE(token.has_spelling());
  EXPECT_EQ(token.cardinal().integer(), "1");
  EXPECT_EQ(token.name(), "one");
}

TEST_F(ResolveTokenHomographsTest, FailedReadingsGoOn) {
  std::string log;
  // The word "broken" selects the definition with the rule ABSENT. Its rewrite fails, its wordid
  // one_x is not used, and the search goes on to the default.
  EXPECT_EQ(Resolve("broken *one", &log), "one_default");
  EXPECT_NE(log.find("Failed to rewrite homograph [one] with rule ABSENT."), std::string::npos)
      << log;
  // Here the rewrite yields "cardinal {", which the text format parser rejects; the token is left
  // as it was, so the default can still apply.
  EXPECT_EQ(Resolve("bad *one", &log), "one_default");
  EXPECT_NE(log.find("Failed to merge grammar output [cardinal {]"), std::string::npos) << log;
  // No condition holds after "the" and no definition of "bass" is a default, so the first one is
  // applied although no cardinal precedes the word.
  EXPECT_EQ(Resolve("the *bass", &log), "bass_fish");
  EXPECT_NE(log.find("No default set for homograph [bass]"), std::string::npos) << log;

  // A context without a reading leaves one code note with diagnostics on.
  Utterance utterance;
  // The note quotes the input handed to Resolve, which for a context is the definition's spelling;
  // hence "[one]" and not the pattern "one more".
  Resolve("*one more", nullptr, &utterance, true);
  const std::string diagnostics = utterance.diagnostics().DebugString();
  EXPECT_NE(diagnostics.find("Matching context [one] for token ["), std::string::npos)
      << diagnostics;
}

TEST_F(ResolveTokenHomographsTest, UnknownKeys) {
  std::string log;
  // The same unknown word gives a warning as a HOMOGRAPH token and, further down, none as a WORD
  // token.
  EXPECT_EQ(Resolve("*blick", &log), "");
  EXPECT_NE(log.find("No resolution rule found for known homograph [blick]"), std::string::npos);
  EXPECT_EQ(Resolve("blick", &log), "");
  EXPECT_EQ(log, "");
  // A context pattern without the spelling and without an index.
  HomographDefinitions definitions;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "definition { spelling: 'x' wordid: 'x1' context { pattern: 'a b' } }"
      "definition { spelling: 'x' wordid: 'x2' is_default: true }",
      &definitions));
  // A resolver of its own, because the fixture's one already holds the shared definitions.
  ResolveTokenHomographs resolver;
  ASSERT_TRUE(resolver.InitGrm(&grm_, definitions));
  // The pattern "a b" has no piece equal to "x", so no position can be derived: the error is
  // logged, the context fails and the default applies.
  Utterance utterance = MakeUtterance("a *x");
  // Stays in scope to the end of the test, so it collects the messages of both Run and the InitGrm
  // call without a grammar.
  android_host::ScopedLogCapture capture;
  resolver.Run(&utterance, false);
  EXPECT_EQ(Readings(utterance), "x2");
  EXPECT_NE(capture.Text().find("Could not find homograph [x] in phrase"), std::string::npos);
  EXPECT_FALSE(resolver.InitGrm(nullptr, definitions));
  EXPECT_NE(capture.Text().find("No grammar manager supplied!"), std::string::npos);
}

// The same data in both forms: a definition per difference between them.
const char kFormDefinitions[] = R"(
  definition { spelling: "bass" wordid: "bass_fish" follow_word: "fish" }
  definition { spelling: "bass" wordid: "bass_x" translation_rule: "ABSENT" follow_word: "broken" }
  definition { spelling: "bass" wordid: "bass_x" translation_rule: "BAD" follow_word: "bad" }
  definition { spelling: "bass" wordid: "" context { pattern: "more bass" } }
  definition { spelling: "gap" wordid: "gap_a" context { pattern: "mind  gap" } }
  definition { spelling: "gap" wordid: "gap_b" is_default: true }
  definition { spelling: "x" wordid: "x1" context { pattern: "a b" } }
  definition { spelling: "x" wordid: "x2" is_default: true }
  definition { spelling: "st" wordid: "" translation_rule: "SAINT" text: "ST" }
  definition { spelling: "st" wordid: "street" is_default: true }
  definition { spelling: "lone" wordid: "" }
)";

// Holds two resolvers with the same grammar and definitions that differ in form alone, so a
// difference in their results comes from the form.
class ResolveTokenHomographsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SAINT answers 1 to "ST" and 2 to "st", so the integer shows whether the definition's text or
    // the token's spelling was translated. BAD accepts "bass" here, the spelling of the definition
    // that names it.
    AddRules(R"(SAINT = ("ST" : "cardinal { integer: \"1\" }") |
                        ("st" : "cardinal { integer: \"2\" }");
                BAD = "bass" : "cardinal {";)",
             &grm_);
    HomographDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kFormDefinitions, &definitions));
    pipeline_.set_form(AlgorithmForm::kPipeline);
    core_.set_form(AlgorithmForm::kEngineCore);
    ASSERT_TRUE(pipeline_.InitGrm(&grm_, definitions));
    ASSERT_TRUE(core_.InitGrm(&grm_, definitions));
  }

  const ResolveTokenHomographs& resolver(AlgorithmForm form) const {
    return form == AlgorithmForm::kEngineCore ? core_ : pipeline_;
  }

  GrmManager grm_;
  ResolveTokenHomographs pipeline_;
  ResolveTokenHomographs core_;
};

// For "mind  gap" the pipeline has the pieces "mind" and "gap", the engine core "mind", "" and
// "gap". With "mind *gap" the engine core puts the homograph at piece 2 and token 1, so start is
// -1 and the context fails. With "mind , *gap" it is at token 2, start is 0, and the comma, having
// no spelling, equals the empty piece. The pipeline's window then starts at the comma, which is
// not "mind", so the default applies.
TEST_F(ResolveTokenHomographsFormTest, EachFormReadsAndLogsItsOwnWay) {
  const AlgorithmForm kPipeline = AlgorithmForm::kPipeline;
  const AlgorithmForm kCore = AlgorithmForm::kEngineCore;
  struct Case {
    AlgorithmForm form;
    const char* tokens;
    const char* readings;
    const char* log;  // a line of the form's own logger; "" for none
  } cases[] = {
      // The messages, at the same levels in both loggers.
      {kPipeline, "the *bass", "bass_fish", "WARNING: No default set for homograph [bass]"},
      {kCore, "the *bass", "bass_fish", "WARNING: No default set for homograph [bass]"},
      {kPipeline, "broken *bass", "bass_fish",
       "ERROR: Failed to rewrite homograph [bass] with rule ABSENT."},
      {kCore, "broken *bass", "bass_fish",
       "ERROR: Failed to rewrite homograph [bass] with rule ABSENT."},
      {kPipeline, "bad *bass", "bass_fish", "ERROR: Failed to merge grammar output [cardinal {]"},
      {kCore, "bad *bass", "bass_fish", "ERROR: Failed to merge grammar output [cardinal {]"},
      {kPipeline, "*blick", "", "WARNING: No resolution rule found for known homograph [blick]"},
      {kCore, "*blick", "", "WARNING: No resolution rule found for known homograph [blick]"},
      {kPipeline, "a *x", "x2", "ERROR: Could not find homograph [x] in phrase"},
      {kCore, "a *x", "x2", "ERROR: Could not find homograph [x] in phrase"},
      {kPipeline, "*lone", "", "WARNING: Failed to resolve homograph [lone]."},
      {kCore, "*lone", "", "WARNING: Failed to resolve homograph [lone]."},
      // A matching context without a reading fails in both forms.
      {kPipeline, "more *bass", "bass_fish", "WARNING: No default set for homograph [bass]"},
      {kCore, "more *bass", "bass_fish", "WARNING: No default set for homograph [bass]"},
      // The engine core keeps the empty piece between the two spaces of
      // "mind  gap", which a token without a spelling matches.
      {kPipeline, "mind *gap", "gap_a", ""},
      {kCore, "mind *gap", "gap_b", ""},
      {kPipeline, "mind , *gap", "gap_b", ""},
      {kCore, "mind , *gap", "gap_a", ""},
      // The text step translates the definition's text in the pipeline and
      // the token's spelling in the engine core.
      {kPipeline, "the *ST", "cardinal:1", ""},
      {kCore, "the *ST", "cardinal:2", ""},
  };
  for (const Case& c : cases) {
    // The form goes into the label because the same tokens appear once for each form.
    const std::string label = form_testing::FormLogs::Prefix(c.form) + c.tokens;
    Utterance utterance = MakeUtterance(c.tokens);
    form_testing::FormLogs log;
    EXPECT_TRUE(resolver(c.form).Run(&utterance, false));
    EXPECT_EQ(Readings(utterance), c.readings) << label;
    const std::string own = form_testing::FormLogs::Prefix(c.form);
    // The prefix of the opposite form, used to check that the message did not reach that form's
    // logger as well.
    const std::string other = form_testing::FormLogs::Prefix(
        c.form == kCore ? kPipeline : kCore);
    // An empty entry skips both log checks; such a case tests the reading alone.
    if (*c.log != '\0') {
      EXPECT_TRUE(log.Has(own + c.log)) << label << "\n" << log.Text();
      // The grammar manager has its own messages; the resolver's reach only
      // the form's logger.
      EXPECT_FALSE(log.Has(other + c.log)) << label << "\n" << log.Text();
    }
  }
}

// All cases run with diagnostics switched on, so the form alone decides whether something is
// recorded. In the engine core Run passes a null record down, and neither the note about a context
// without a reading nor the applied rule leaves a trace.
TEST_F(ResolveTokenHomographsFormTest, OnlyThePipelineKeepsDiagnostics) {
  struct Case {
    AlgorithmForm form;
    const char* tokens;
    const char* recorded;  // a piece of the diagnostics; null: none at all
  } cases[] = {
      {AlgorithmForm::kPipeline, "more *bass", "Matching context [bass] for token ["},
      {AlgorithmForm::kEngineCore, "more *bass", nullptr},
      {AlgorithmForm::kPipeline, "the *ST", "rule: \"SAINT\""},
      {AlgorithmForm::kEngineCore, "the *ST", nullptr},
  };
  for (const Case& c : cases) {
    const std::string label = form_testing::FormLogs::Prefix(c.form) + c.tokens;
    Utterance utterance = MakeUtterance(c.tokens);
    form_testing::FormLogs log;
    EXPECT_TRUE(resolver(c.form).Run(&utterance, true));
    // Null asks for the diagnostics field to be unset, which is stricter than an empty record.
    if (c.recorded == nullptr) {
      EXPECT_FALSE(utterance.has_diagnostics()) << label << utterance.diagnostics().DebugString();
    } else {
      const std::string recorded = utterance.diagnostics().DebugString();
      EXPECT_NE(recorded.find(c.recorded), std::string::npos) << label << "\n" << recorded;
    }
  }
}

// Checks the splitter directly, since the position and length of a context window follow from its
// pieces. In the engine core " a " gives three pieces, which puts "a" at position 1 instead of 0,
// and an empty pattern gives one empty piece. In the pipeline an empty pattern gives no pieces,
// and such a context cannot match.
TEST(SplitContextPatternTest, EmptyPiecesStayOnlyInTheEngineCore) {
  struct Case {
    const char* pattern;
    AlgorithmForm form;
    std::vector<std::string> pieces;
  } cases[] = {
      {"off  the record", AlgorithmForm::kPipeline, {"off", "the", "record"}},
      {"off  the record", AlgorithmForm::kEngineCore, {"off", "", "the", "record"}},
      {" a ", AlgorithmForm::kPipeline, {"a"}},
      {" a ", AlgorithmForm::kEngineCore, {"", "a", ""}},
      {"", AlgorithmForm::kPipeline, {}},
      {"", AlgorithmForm::kEngineCore, {""}},
  };
  for (const Case& c : cases) {
    // The brackets make leading and trailing spaces of the pattern visible in a failure message.
    EXPECT_EQ(SplitContextPattern(c.pattern, c.form), c.pieces) << "[" << c.pattern << "]";
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
