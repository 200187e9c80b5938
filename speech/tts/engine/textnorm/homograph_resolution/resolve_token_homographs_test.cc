// The token-level resolver over small token lists and a grammar with one
// translation rule: every step, readings that fail to apply (a context
// without a reading, a translation rule the archive lacks, grammar output
// that does not merge), punctuation, and phrase breaks.
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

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
  std::string error;
  ASSERT_TRUE(grammar_testing::AddCompiledRules(source, grm, &error)) << error;
}

// Tokens: "name" a WORD, "*name" a HOMOGRAPH, "," a PUNCT, "|" a phrase
// break, "name/cardinal" a cardinal, "name/NN" a word of that category.
// Spellings are the lower-cased names.
Utterance MakeUtterance(const std::string& description) {
  Utterance utterance;
  std::istringstream in(description);
  std::string item;
  while (in >> item) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    if (item == "," || item == "|") {
      token->set_type(Token::PUNCT);
      token->set_name(item);
      if (item == "|") token->set_phrase_break(true);
      continue;
    }
    token->set_type(Token::WORD);
    if (item[0] == '*') {
      item = item.substr(1);
      token->set_type(Token::HOMOGRAPH);
    }
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
      const std::string tag = item.substr(slash + 1);
      item = item.substr(0, slash);
      if (tag == "cardinal") {
        token->set_type(Token::SEMIOTIC_CLASS);
        token->mutable_cardinal()->set_integer(item);
      } else {
        token->mutable_syntax()->set_category(tag);
      }
    }
    token->set_name(item);
    if (token->type() == Token::SEMIOTIC_CLASS) continue;
    std::string spelling;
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
      reading = "cardinal:" + token.cardinal().integer();
    }
    if (reading.empty()) continue;
    if (!text.empty()) text += ' ';
    text += reading;
  }
  return text;
}

class ResolveTokenHomographsTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    android_host::ScopedLogCapture capture;
    EXPECT_TRUE(resolver_.Run(&utterance, diagnostics));
    if (log != nullptr) *log = capture.Text();
    if (out != nullptr) *out = utterance;
    return Readings(utterance);
  }

  GrmManager grm_;
  ResolveTokenHomographs resolver_;
};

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
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.tokens), c.readings) << c.tokens;
}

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
  EXPECT_EQ(Resolve("broken *one", &log), "one_default");
  EXPECT_NE(log.find("Failed to rewrite homograph [one] with rule ABSENT."), std::string::npos)
      << log;
  EXPECT_EQ(Resolve("bad *one", &log), "one_default");
  EXPECT_NE(log.find("Failed to merge grammar output [cardinal {]"), std::string::npos) << log;
  EXPECT_EQ(Resolve("the *bass", &log), "bass_fish");
  EXPECT_NE(log.find("No default set for homograph [bass]"), std::string::npos) << log;

  // A context without a reading leaves one code note with diagnostics on.
  Utterance utterance;
  Resolve("*one more", nullptr, &utterance, true);
  const std::string diagnostics = utterance.diagnostics().DebugString();
  EXPECT_NE(diagnostics.find("Matching context [one] for token ["), std::string::npos)
      << diagnostics;
}

TEST_F(ResolveTokenHomographsTest, UnknownKeys) {
  std::string log;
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
  ResolveTokenHomographs resolver;
  ASSERT_TRUE(resolver.InitGrm(&grm_, definitions));
  Utterance utterance = MakeUtterance("a *x");
  android_host::ScopedLogCapture capture;
  resolver.Run(&utterance, false);
  EXPECT_EQ(Readings(utterance), "x2");
  EXPECT_NE(capture.Text().find("Could not find homograph [x] in phrase"), std::string::npos);
  EXPECT_FALSE(resolver.InitGrm(nullptr, definitions));
  EXPECT_NE(capture.Text().find("No grammar manager supplied!"), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
