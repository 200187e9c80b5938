// Chunk classification over a small "CLASSIFY" string map and a lexicon of
// three words: windows of three, two and one tokens, typed tokens ending a
// chunk, the lexicon step, and the two failures that end a run.
#include "speech/tts/engine/textnorm/classify_grm.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace speech {
namespace tts {
namespace {

const char kPhonology[] = R"(
  language: "en" region: "US" wordid_definition: ".+" spelling_definition: "[a-z]+"
  legalizing_vowel: "e"
  phoneme_def { name: "w" } phoneme_def { name: "d" } phoneme_def { name: "l" }
  phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "e" } stress_def { stress: 1 vowels: "e" }
)";

const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "word" p { id: "en-US.0" v: "w e1 d" } s { id: "en.0" v: "word" } c: "" }
w { id: "lead_n" p { id: "en-US.0" v: "l e1 d" } s { id: "en.0" v: "lead" } c: "" }
w { id: "lead_v" p { id: "en-US.0" v: "l e1 d" } s { id: "en.0" v: "lead" } c: "" }
)";

// Compiles `source` (rule language of grammar/rule_compiler) into `grm`.
void AddRules(const std::string& source, GrmManager* grm) {
  std::string error;
  ASSERT_TRUE(grammar_testing::AddCompiledRules(source, grm, &error)) << error;
}

// Each token as name/type, with skip, wordid, spelling and class payloads.
std::string Tokens(const Utterance& utterance) {
  std::string text;
  for (const Token& token : utterance.linguistic().tokens()) {
    if (!text.empty()) text += ' ';
    text += token.name() + "/" + (token.has_type() ? Token::Type_Name(token.type()) : "-");
    if (token.skip()) text += "/skip";
    if (token.has_wordid()) text += "/" + token.wordid();
    if (token.has_cardinal()) text += "/cardinal:" + token.cardinal().integer();
    if (token.has_ordinal()) text += "/ordinal:" + token.ordinal().integer();
    if (token.has_digit()) text += "/digit:" + token.digit();
    if (token.has_verbatim()) text += "/verbatim:" + token.verbatim();
  }
  return text;
}

// Tokens from "name" items: "name_" has next_space, "name!" is typed PUNCT.
Utterance MakeUtterance(const std::vector<std::string>& items) {
  Utterance utterance;
  for (std::string item : items) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    if (!item.empty() && item.back() == '_') {
      token->set_next_space(true);
      item.pop_back();
    } else if (!item.empty() && item.back() == '!') {
      token->set_type(Token::PUNCT);
      item.pop_back();
    }
    token->set_name(item);
  }
  return utterance;
}

class ClassifyGrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    AddRules(R"(CLASSIFY = ("a b c " : "cardinal { integer: \"3\" }")
                         | ("d e " : "ordinal { integer: \"2\" }")
                         | ("gh" : "digit: \"7\"")
                         | ("bad" : "cardinal { integer: ");)",
             &grm_);
    ASSERT_TRUE(classify_.InitGrm(&grm_, &phonology_, &lexicon_));
  }

  std::string Run(const std::vector<std::string>& items, bool expected = true) {
    Utterance utterance = MakeUtterance(items);
    EXPECT_EQ(classify_.Run(&utterance, false), expected);
    return Tokens(utterance);
  }

  Phonology phonology_;
  FlexibleLexicon lexicon_;
  GrmManager grm_;
  ClassifyGrm classify_;
};

TEST_F(ClassifyGrmTest, Windows) {
  struct Case {
    std::vector<std::string> items;
    const char* tokens;
  } cases[] = {
      // Three tokens, the last one's space included, become one.
      {{"a_", "b_", "c_", "word"},
       "a/SEMIOTIC_CLASS/cardinal:3 b/SEMIOTIC_CLASS/skip c/SEMIOTIC_CLASS/skip word/WORD/word"},
      // Three rejected, two accepted; the third starts its own windows.
      {{"d_", "e_", "f"}, "d/SEMIOTIC_CLASS/ordinal:2 e/SEMIOTIC_CLASS/skip f/EXL"},
      // A typed token may end a chunk, not sit inside one.
      {{"g", "h!"}, "g/SEMIOTIC_CLASS/digit:7 h/SEMIOTIC_CLASS/skip"},
      {{"g", "h!", "x!"}, "g/SEMIOTIC_CLASS/digit:7 h/SEMIOTIC_CLASS/skip x/PUNCT"},
      // The lexicon step.
      {{"word", "lead", "zz", "Q1", ""},
       "word/WORD/word lead/HOMOGRAPH zz/EXL Q1/SEMIOTIC_CLASS/verbatim:Q1 "
       "/SEMIOTIC_CLASS/verbatim:"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.items), c.tokens) << c.tokens;
}

TEST_F(ClassifyGrmTest, Failures) {
  android_host::ScopedLogCapture capture;
  // The run ends at the token; what was parsed of it stays.
  EXPECT_EQ(Run({"word", "bad", "lead"}, false), "word/WORD/word bad/-/cardinal: lead/-");
  EXPECT_NE(capture.Text().find("Failed to parse token generated from [bad] using grammar "
                                "[CLASSIFY]"),
            std::string::npos)
      << capture.Text();

  GrmManager empty;
  ClassifyGrm classify;
  EXPECT_FALSE(classify.InitGrm(&empty, &phonology_, &lexicon_));
  EXPECT_NE(capture.Text().find("Grammar must contain FST \"CLASSIFY\""), std::string::npos);
  EXPECT_EQ(classify.name(), "classify_grm");
}

TEST_F(ClassifyGrmTest, ClassNames) {
  Token token;
  EXPECT_EQ(classify_.ClassName(token), "UNDEFINED");
  token.set_letters("ab");
  EXPECT_EQ(classify_.ClassName(token), "LETTERS");
  token.set_verbatim("x");
  EXPECT_EQ(classify_.ClassName(token), "VERBATIM");
  token.mutable_percent();
  EXPECT_EQ(classify_.ClassName(token), "PERCENT");
  token.mutable_cardinal();
  EXPECT_EQ(classify_.ClassName(token), "CARDINAL");
}

}  // namespace
}  // namespace tts
}  // namespace speech
