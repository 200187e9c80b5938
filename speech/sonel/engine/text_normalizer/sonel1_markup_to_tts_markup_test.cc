// The conversion of the engine core's markup into the pipeline's: one row
// per field mapping, leading zeros, style names and the sentence-level parts.
#include "speech/sonel/engine/text_normalizer/sonel1_markup_to_tts_markup.h"

#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace internal {
namespace {

using testing_util::ScopedSonelLog;

// The pipeline form of one say given in text format, in one-line text
// format.
std::string ConvertedSay(const std::string& say_text) {
  // The caller passes the fields of one say, and the wrapper makes them a whole sentence, so each
  // row runs through the public entry point.
  markup::Sentence input;
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString("say { " + say_text + " }", &input))
      << say_text;
  tts::Sentence output;
  Sonel1MarkupToTtsMarkup(input, &output);
  EXPECT_EQ(output.say_size(), 1);
  std::string text;
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode leaves a space after the last field, which the loop below trims so that the
  // expected strings can end cleanly.
  printer.SetSingleLineMode(true);
  printer.PrintToString(output.say(0), &text);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(Sonel1MarkupToTtsMarkupTest, SayFields) {
  // The output strings list fields in the order of the pipeline schema and not in that of the
  // input: pause comes first in its input row and last in the output. Rows with a style on percent
  // or fraction, or with text in a date, pin that these are dropped. The last row expects an empty
  // say, not a missing one.
  const struct {
    const char* input;
    const char* output;
  } kCases[] = {
      {"text: \"hi\"", "text: \"hi\""},
      {"cardinal: -12", "cardinal { integer: \"-12\" }"},
      {"ordinal: 3", "ordinal { integer: \"3\" }"},
      {"decimal { number: 3 fraction: \"14\" negative: true style: \"s2\" }",
       "decimal { negative: true integer_part: \"3\" fractional_part: \"14\" style: 2 }"},
      {"measure { number: 5 units: \"meter\" units_prefix: \"kilo\" fraction: \"5\" style: \"m4\" }",
       "measure { decimal { integer_part: \"5\" fractional_part: \"5\" } units: \"kilometer\" "
       "style: 4 }"},
      // A measure wins over a percent.
      {"measure { number: 5 units: \"gram\" } percent { number: 7 }",
       "measure { decimal { integer_part: \"5\" } units: \"gram\" }"},
      {"percent { number: 7 fraction: \"5\" style: \"s3\" }",
       "measure { decimal { integer_part: \"7\" fractional_part: \"5\" } units: \"percent\" }"},
      {"fraction { numerator: 1 denominator: 2 style: \"s5\" }",
       "fraction { numerator: \"1\" denominator: \"2\" }"},
      {"money { major: 3 minor { number: 5 zeros: 1 } currency: \"USD\" style: \"s1\" }",
       "money { amount { integer_part: \"3\" fractional_part: \"05\" } currency: \"usd\" style: 1 }"},
      {"money { minor { number: 0 zeros: 2 } currency: \"EUR\" }",
       "money { amount { fractional_part: \"00\" } currency: \"eur\" }"},
      {"money { major: 4 }", "money { amount { integer_part: \"4\" fractional_part: \"0\" } currency: \"\" }"},
      {"telephone { country_code: 1 part { number: 555 } part { number: 12 zeros: 2 } style: \"t2\" }",
       "telephone { country_code: \"1\" number_part: \"555\" number_part: \"0012\" style: 2 }"},
      {"date { day: 3 month: MONTH12 year: 2024 style: \"d7\" text: \"x\" }",
       "date { day: \"3\" month: \"12\" year: \"2024\" style: 7 }"},
      {"time { hours: 3 minutes: 45 seconds: 2 zone: \"UTC\" style: \"t1\" }",
       "time { hours: 3 minutes: 45 seconds: 2 style: 1 zone: \"UTC\" }"},
      {"wordsequence { word { id: \"lead_v\" variant: \"v1\" } word { id: \"the\" } }",
       "word_sequence { id: \"lead_v\" variant: \"v1\" } word_sequence { id: \"the\" variant: \"\" }"},
      {"pause: 0.5 digit: \"12\" words: \"a b\" letters: \"abc\" verbatim: \"*\"",
       "digit: \"12\" words: \"a b\" letters: \"abc\" verbatim: \"*\" pause: 0.5"},
      {"foreign_language: \"fr\" alternative { key: 1 }", ""},
  };
  // The input text is added to each failure, since the rows have no names.
  for (const auto& c : kCases) EXPECT_EQ(ConvertedSay(c.input), c.output) << c.input;
}

TEST(Sonel1MarkupToTtsMarkupTest, StyleNames) {
  ScopedSonelLog log;
  EXPECT_EQ(StyleToInt("s3"), 3);
  EXPECT_EQ(StyleToInt("x12"), 12);
  // Checked before the short names are tried, so the warning found below must come from them and
  // not from "s3" or "x12".
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(StyleToInt("s"), 1);
  EXPECT_TRUE(log.Has("Failed to convert style [s]")) << log.Text();
  // An empty name takes the same fallback as "s" and must not reach the substring call.
  EXPECT_EQ(StyleToInt(""), 1);
}

TEST(Sonel1MarkupToTtsMarkupTest, SentenceStyleAndEntriesAppend) {
  markup::Sentence input;
  // The transform has no counterpart in the output; it is there to show that it does not disturb
  // the parts that are converted.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "say { text: \"a\" } style { money: \"s2\" date: \"d9\" } "
      "entry { id: \"w\" c: \"\" } transform { }",
      &input));
  tts::Sentence output;
  // A say that is in the output beforehand must stay at index 0, with the converted one behind it.
  output.add_say()->set_text("before");
  Sonel1MarkupToTtsMarkup(input, &output);
  ASSERT_EQ(output.say_size(), 2);
  EXPECT_EQ(output.say(0).text(), "before");
  EXPECT_EQ(output.say(1).text(), "a");
  EXPECT_EQ(output.style().money(), 2);
  EXPECT_EQ(output.style().date(), 9);
  // A style the input does not name stays unset; it does not get the fallback value 1.
  EXPECT_FALSE(output.style().has_time());
  ASSERT_EQ(output.entry_size(), 1);
  EXPECT_EQ(output.entry(0).id(), "w");

  tts::Sentence empty;
  Sonel1MarkupToTtsMarkup(markup::Sentence(), &empty);
  // Zero bytes prove that no style message was created, since even an empty submessage takes a tag
  // and a length when serialized.
  EXPECT_EQ(empty.ByteSizeLong(), 0u);
}

}  // namespace
}  // namespace internal
}  // namespace sonel
}  // namespace speech
