/*
 * Checks the converters by parsing text-format messages, running one conversion and comparing the
 * debug strings of result and expectation. Comparing whole messages also catches fields that were
 * changed or created by accident. The cases concentrate on precedence between several classes
 * present at once, on the extra steps for money and verbatim, and on what stays untouched when
 * nothing matches.
 */
#include "speech/sonel2/arch/converters.h"

#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using google::protobuf::TextFormat;
using testing_util::ScopedSonelLog;

// Payloads with required fields left out are enough here.
template <typename T>
T Parse(const std::string& text) {
  // Builds a message from text. A syntax error or unknown field is reported with the text itself,
  // and the test goes on with whatever was parsed.
  T message;
  TextFormat::Parser parser;
  // Lets rows such as "money { }" or "measure { units: 'm' }" stay short, because missing required
  // fields no longer make the parse fail.
  parser.AllowPartialMessage(true);
  EXPECT_TRUE(parser.ParseFromString(text, &message)) << text;
  return message;
}

// Every class of a say or token, in the order of the copies, with a
// payload (any later row's field is present too, so only the first row's
// field may travel).
constexpr const char* kClasses[] = {
    "cardinal { integer: '1' }",
    "ordinal { integer: '2' }",
    "time { hours: 3 }",
    "date { day: '4' }",
    "fraction { numerator: '5' denominator: '6' }",
    "digit: '7'",
    "decimal { integer_part: '8' }",
    "measure { units: 'm' }",
    "verbatim: 'v'",
    "letters: 'abc'",
    "telephone { number_part: '12' }",
    "money { amount { integer_part: '9' } currency: 'usd' }",
    "electronic { domain: 'x.org' }",
};
// Derived from the array, so a new row is covered by the loop without a second edit.
constexpr int kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// From each row on, all later classes are present: the first one wins.
TEST(ConvertersTest, CopiesTakeTheFirstClassPresent) {
  // With first = 3 the message holds date through electronic, and date alone may be copied. Each
  // class thus gets a turn as the winner over those after it.
  for (int first = 0; first < kClassCount; ++first) {
    std::string all;
    for (int k = first; k < kClassCount; ++k) all += std::string(kClasses[k]) + " ";
    SCOPED_TRACE(all);
    const auto say = Parse<tts::Say>("text: 'x' " + all);
    // The token starts with a name and a type, so the comparison also shows that the copy leaves
    // unrelated fields alone.
    Token token = Parse<Token>("name: 'x' type: WORD");
    ASSERT_TRUE(SaySemioticClassAsToken(say, &token));
    EXPECT_EQ(token.ShortDebugString(),
              Parse<Token>(std::string("name: 'x' type: WORD ") + kClasses[first])
                  .ShortDebugString());

    // The same row for the opposite direction; the say starts empty, so the winning class must be
    // its entire content.
    const auto full = Parse<Token>(all);
    tts::Say back;
    ASSERT_TRUE(TokenSemioticClassAsSay(full, &back));
    EXPECT_EQ(back.ShortDebugString(), Parse<tts::Say>(kClasses[first]).ShortDebugString());
  }
}

// Covers the currency lower-casing, the emoji flag and the failure paths in both directions.
TEST(ConvertersTest, CopyExtrasAndUnknownClasses) {
  ScopedSonelLog log;
  Token token;
  ASSERT_TRUE(SaySemioticClassAsToken(
      Parse<tts::Say>("money { amount { integer_part: '9' } currency: 'USD' }"), &token));
  EXPECT_EQ(token.money().currency(), "usd");
  tts::Say say;
  ASSERT_TRUE(TokenSemioticClassAsSay(token, &say));
  // The reverse copy takes the currency as the token holds it, so 'USD' does not come back.
  EXPECT_EQ(say.money().currency(), "usd");

  // Drops the money payload so that the verbatim case starts from an empty token.
  token.Clear();
  ASSERT_TRUE(SaySemioticClassAsToken(Parse<tts::Say>("verbatim: ':)' concise_emoji: true"), &token));
  EXPECT_TRUE(token.concise_emoji());
  EXPECT_EQ(token.verbatim(), ":)");

  // None of these four says has a field from the copy order. The second shows that an emoji flag
  // without a verbatim is not a class.
  for (const char* unknown : {"text: 'x'", "concise_emoji: true", "address { }", "words: 'w'"}) {
    SCOPED_TRACE(unknown);
    Token untouched = Parse<Token>("name: 'n'");
    EXPECT_FALSE(SaySemioticClassAsToken(Parse<tts::Say>(unknown), &untouched));
    EXPECT_EQ(untouched.ShortDebugString(), "name: \"n\"");
  }
  // The log is read once, after all four failures.
  const std::string text = log.Text();
  int unknown_lines = 0;
  // Restarting one character past the last hit finds each occurrence of the message once.
  for (size_t at = text.find("Unknown semiotic class in Say proto."); at != std::string::npos;
       at = text.find("Unknown semiotic class in Say proto.", at + 1)) {
    ++unknown_lines;
  }
  // One error for each of the four rejected says, and none from the successful copies before them.
  EXPECT_EQ(unknown_lines, 4);

  // The token's address is outside the copy order, so the say must keep its text and gain nothing.
  tts::Say untouched = Parse<tts::Say>("text: 't'");
  EXPECT_FALSE(TokenSemioticClassAsSay(Parse<Token>("address { }"), &untouched));
  EXPECT_EQ(untouched.ShortDebugString(), "text: \"t\"");
}

TEST(ConvertersTest, ClassNames) {
  // The rows first show precedence, such as verbatim before letters although the text lists
  // letters first, then the fallback to the type. The empty row yields "word" because WORD is the
  // type an unset token reports.
  const struct {
    const char* token;
    const char* name;
  } cases[] = {
      {"cardinal { integer: '1' } money { }", "cardinal"},
      {"letters: 'ab' verbatim: 'v'", "verbatim"},
      {"letters: 'ab'", "lseq"},
      {"electronic { } concept: 'c'", "electronic"},
      {"concept: 'c' connector { }", "concept"},
      {"connector { }", "connector"},
      {"", "word"},
      {"type: HOMOGRAPH", "homograph"},
      {"type: EXL", "exl"},
      {"type: PUNCT", "unknown"},
      {"type: SEMIOTIC_CLASS percent { }", "unknown"},
      {"type: WORD address { } abbreviation { } duplicator { }", "word"},
  };
  for (const auto& c : cases) {
    // The row's text is printed on a mismatch, which identifies the failing case.
    EXPECT_EQ(TokenSemioticClass(Parse<Token>(c.token)), c.name) << c.token;
  }
}

TEST(ConvertersTest, RemoveStylesKeepsTheOtherClasses) {
  // Each style has a different number, so the expected text shows exactly which survive: 1 to 5
  // go, while money's 6 and decimal's 7 stay.
  tts::Say say = Parse<tts::Say>(
      "fraction { numerator: '1' denominator: '2' style: 1 } time { hours: 1 style: 2 } "
      "measure { units: 'm' style: 3 } telephone { number_part: '1' style: 4 } "
      "date { day: '1' style: 5 } money { amount { } currency: 'usd' style: 6 } "
      "decimal { integer_part: '1' style: 7 }");
  RemoveStylesFromSay(&say);
  EXPECT_EQ(say.ShortDebugString(),
            Parse<tts::Say>("fraction { numerator: '1' denominator: '2' } time { hours: 1 } "
                            "measure { units: 'm' } telephone { number_part: '1' } "
                            "date { day: '1' } money { amount { } currency: 'usd' style: 6 } "
                            "decimal { integer_part: '1' style: 7 }")
                .ShortDebugString());
}

// Covers both directions: the table for writing, the calls after it for reading.
TEST(ConvertersTest, MorphosyntacticFeaturesOfTheFirstClass) {
  // Each row writes 'f' into `token` and compares the whole message, so features landing on a
  // second class would show up as a difference.
  const struct {
    const char* what;
    const char* token;
    bool overwrite;
    const char* expected;
  } cases[] = {
      {"cardinal before money", "money { amount { } currency: 'usd' } cardinal { }", false,
       "cardinal { morphosyntactic_features: 'f' } money { amount { } currency: 'usd' }"},
      {"kept without overwrite", "cardinal { morphosyntactic_features: 'old' }", false,
       "cardinal { morphosyntactic_features: 'old' }"},
      {"replaced with overwrite", "cardinal { morphosyntactic_features: 'old' }", true,
       "cardinal { morphosyntactic_features: 'f' }"},
      {"decimal before time", "time { } decimal { }", false,
       "decimal { morphosyntactic_features: 'f' } time { }"},
      {"percent", "percent { } date { }", false,
       "percent { morphosyntactic_features: 'f' } date { }"},
      {"measure with an integer only", "measure { decimal { integer_part: '1' } }", false,
       "measure { decimal { integer_part: '1' } morphosyntactic_features: 'f' }"},
      {"measure with a fractional part, its own features kept",
       "measure { decimal { integer_part: '1' fractional_part: '5' } "
       "morphosyntactic_features: 'old' }",
       false,
       "measure { decimal { integer_part: '1' fractional_part: '5' "
       "morphosyntactic_features: 'f' } morphosyntactic_features: 'old' }"},
      {"address", "address { }", false, "address { morphosyntactic_features: 'f' }"},
      {"money's own field", "money { amount { } currency: 'usd' }", false,
       "money { amount { } currency: 'usd' morphosyntactic_features: 'f' }"},
      {"abbreviation last", "abbreviation { }", false,
       "abbreviation { morphosyntactic_features: 'f' }"},
      {"no class", "letters: 'ab' digit: '1'", false, "letters: 'ab' digit: '1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Token token = Parse<Token>(c.token);
    // True is expected for the "no class" row as well, where the token must come out unchanged.
    EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("f", &token, c.overwrite));
    EXPECT_EQ(token.ShortDebugString(), Parse<Token>(c.expected).ShortDebugString());
  }

  // A recognisable starting value, to prove that a failed read does not clear the output.
  std::string features = "before";
  // The cardinal is first in the order and has no features; the decimal's 'd' must not be used in
  // its place.
  EXPECT_FALSE(TokenMorphoSyntaxManipulator::GetFromToken(
      Parse<Token>("cardinal { } decimal { morphosyntactic_features: 'd' }"), &features));
  EXPECT_EQ(features, "before");
  EXPECT_FALSE(TokenMorphoSyntaxManipulator::GetFromToken(Parse<Token>("letters: 'x'"), &features));
  // A measure's features are read from the measure itself, so those on its nested decimal do not
  // count.
  EXPECT_FALSE(TokenMorphoSyntaxManipulator::GetFromToken(
      Parse<Token>("measure { decimal { fractional_part: '1' morphosyntactic_features: 'd' } }"),
      &features));
  // Both classes have features, and electronic precedes abbreviation in the order.
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::GetFromToken(
      Parse<Token>("electronic { morphosyntactic_features: 'e' } abbreviation { "
                   "morphosyntactic_features: 'a' }"),
      &features));
  EXPECT_EQ(features, "e");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
