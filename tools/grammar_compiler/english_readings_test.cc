// Readings of the English archive through the token text parser, the token
// serializer and the grammar manager (english_textnorm_testing.h).
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace tts {
namespace {

using english_testing::EnglishNormalizer;

// Extraction with >> splits on runs of whitespace, so leading, trailing and doubled spaces drop
// out and one space goes before each word but the first: "  two  twenty " becomes "two twenty".
// Blank text gives an empty string.
std::string Collapse(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::string out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

class EnglishReadingsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests use normalizer_
  // without checking the load again. gtest builds a new fixture for each test, so each one loads
  // its own normalizer.
  void SetUp() override { ASSERT_TRUE(normalizer_.Load()); }
  EnglishNormalizer normalizer_;
};

TEST_F(EnglishReadingsTest, ReadingsOfTheClasses) {
  for (const auto& c : english_testing::kReadings) {
    EXPECT_EQ(normalizer_.Read(c.text), c.words) << "[" << c.text << "]";
  }
}

// An address Say reaches the tokenizer as "address { " + its serialized
// text + " }" and comes back as one address token that "ALL" reads.
TEST_F(EnglishReadingsTest, AddressSayIsOneToken) {
  Address address;
  address.mutable_thoroughfare()->set_number("221");
  address.mutable_thoroughfare()->set_name("Baker Street");
  address.set_locality("London");
  ProtobufSerializer serializer(&address, nullptr, 0);
  const std::string text = "address { " + serializer.SerializeToString() + " }";
  Utterance utterance;
  ASSERT_TRUE(normalizer_.Tokenize(text, &utterance)) << text;
  // Fatal, because tokens(0) below needs an element to exist.
  ASSERT_EQ(utterance.linguistic().tokens_size(), 1) << utterance.linguistic().ShortDebugString();
  const Token& token = utterance.linguistic().tokens(0);
  EXPECT_EQ(token.address().locality(), "London");
  EXPECT_EQ(token.address().thoroughfare().number(), "221");
  // House number 221 is read as a single digit and then a pair, "two" and "twenty one". Collapse
  // keeps the check independent of how the grammar spaces its words.
  EXPECT_EQ(Collapse(normalizer_.Verbalize(token)), "two twenty one baker street london");
}

// Adjacent tokens keep their names and spans under the look-ahead
// correction.
TEST_F(EnglishReadingsTest, AdjacentTokensKeepNamesAndSpans) {
  // Spans are zero-based and the end index is inclusive: in "Smith," the word covers 0 to 4 and
  // the comma 5 to 5. Spaces count in the indexes but belong to no token, so in "  Hi,  you " the
  // word "you" is at 7 to 9. Give names and spans the same length, since one index walks both.
  const struct {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      {"Smith,", {"Smith", ","}, {{0, 0 + 4}, {5, 5}}},
      {"at Elm St.", {"at", "Elm", "St."}, {{0, 1}, {3, 5}, {7, 9}}},
      {"(12)", {"(", "12", ")"}, {{0, 0}, {1, 2}, {3, 3}}},
      {"  Hi,  you ", {"Hi", ",", "you"}, {{2, 3}, {4, 4}, {7, 9}}},
      {"\"Hello.\"", {"\"", "Hello", ".", "\""}, {{0, 0}, {1, 5}, {6, 6}, {7, 7}}},
      {"$5.", {"$5", "."}, {{0, 1}, {2, 2}}},
  };
  for (const auto& c : cases) {
    Utterance utterance;
    ASSERT_TRUE(normalizer_.Tokenize(c.text, &utterance)) << c.text;
    const auto& tokens = utterance.linguistic().tokens();
    // Stops before the loop, which would index past the end of c.names and c.spans if the
    // tokenizer made extra tokens.
    ASSERT_EQ(tokens.size(), static_cast<int>(c.names.size()))
        << c.text << ": " << utterance.linguistic().ShortDebugString();
    for (int i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].name(), c.names[i]) << c.text << " token " << i;
      EXPECT_EQ(static_cast<int>(tokens[i].start_index()), c.spans[i].first) << c.text << " " << i;
      EXPECT_EQ(static_cast<int>(tokens[i].end_index()), c.spans[i].second) << c.text << " " << i;
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
