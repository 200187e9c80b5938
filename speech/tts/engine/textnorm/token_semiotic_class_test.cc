/*
 * Checks the copies between Say and Token and the class names against small messages written in
 * protobuf text format. The table tests run one message per row, while the failure tests also read
 * the captured log, since the error text and the form it is logged for are part of the behaviour
 * under test.
 */
#include "speech/tts/engine/textnorm/token_semiotic_class.h"

#include <android/host_log_sink.h>

#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

// Accepts a message whose required fields are missing, so a case spells out only the fields it is
// about. The result has to be checked, as malformed text still gives false.
bool ParsePartial(const std::string& text, google::protobuf::Message* message) {
  google::protobuf::TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  return parser.ParseFromString(text, message);
}

struct ClassCase {
  const char* say;    // "" for none
  const char* token;  // the token made from the say
  const char* name;   // TokenSemioticClass of it
};

// The rows with two classes pin the order of the tests: digit wins over decimal although the
// decimal is written first.
TEST(TokenSemioticClassTest, SayToTokenAndName) {
  const ClassCase cases[] = {
      {"cardinal { integer: '1' } ordinal { integer: '2' }", "cardinal { integer: '1' }",
       "cardinal"},
      {"date { day: '1' } time { hours: 3 }", "time { hours: 3 }", "time"},
      {"decimal { integer_part: '1' } digit: '7'", "digit: '7'", "digit"},
      {"verbatim: ':)' concise_emoji: true", "verbatim: ':)' concise_emoji: true", "verbatim"},
      {"letters: 'abc'", "letters: 'abc'", "lseq"},
      {"money { amount { integer_part: '3' } currency: 'USD' }",
       "money { amount { integer_part: '3' } currency: 'usd' }", "money"},
      {"electronic { }", "electronic { }", "electronic"},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.say);
    Say say;
    ASSERT_TRUE(ParsePartial(c.say, &say));
    Token token;
    ASSERT_TRUE(SaySemioticClassAsToken(say, &token));
    Token expected;
    ASSERT_TRUE(ParsePartial(c.token, &expected));
    // Comparing the whole text also catches a field too many, such as the second class of the say.
    EXPECT_EQ(token.ShortDebugString(), expected.ShortDebugString());
    EXPECT_EQ(TokenSemioticClass(token), c.name);
    Say back;
    // Only the success of the reverse copy is checked, not what it wrote.
    EXPECT_TRUE(TokenSemioticClassAsSay(token, &back));
  }
}

TEST(TokenSemioticClassTest, SayWithoutClassFails) {
  Say say;
  say.set_text("x");
  ASSERT_TRUE(ParsePartial("address { }", &say));
  Token token;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(SaySemioticClassAsToken(say, &token));
  EXPECT_NE(capture.Text().find("Unknown semiotic class in Say proto."), std::string::npos);
  // The failed copy has left the token without a class, so the reverse copy has to fail as well.
  EXPECT_FALSE(TokenSemioticClassAsSay(token, &say));
}

TEST(TokenSemioticClassTest, SayWithoutClassFailsInTheLogOfTheForm) {
  for (AlgorithmForm form : {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore}) {
    Say say;
    say.set_text("x");
    Token token;
    // Declared inside the loop so that each form is judged by its own log lines.
    form_testing::FormLogs logs;
    EXPECT_FALSE(SaySemioticClassAsToken(say, &token, form));
    EXPECT_TRUE(logs.Only(form, "ERROR", "Unknown semiotic class in Say proto.")) << logs.Text();
  }
}

// Covers tokens without a copyable class: concept goes before connector, both go before the type,
// and fields such as percent or address do not affect the name.
TEST(TokenSemioticClassTest, NamesByType) {
  const struct {
    const char* token;
    const char* name;
  } cases[] = {
      {"concept: 'x' connector { }", "concept"},
      {"connector { }", "connector"},
      {"type: WORD percent { }", "word"},
      {"", "word"},  // an absent type reads as WORD
      {"type: HOMOGRAPH", "homograph"},
      {"type: EXL address { }", "exl"},
      {"type: PUNCT abbreviation { } duplicator { }", "unknown"},
  };
  for (const auto& c : cases) {
    Token token;
    ASSERT_TRUE(ParsePartial(c.token, &token)) << c.token;
    EXPECT_EQ(TokenSemioticClass(token), c.name) << c.token;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
