/*
 * Checks label conversion in both directions, the refusal of malformed jamo, and the grapheme
 * converter built on top. Expected values are written as code points and turned into text or
 * labels by two small helpers, and error paths are checked through captured log text as well as
 * return values.
 */
#include "speech/tts/engine/phonology/analysis/label_util.h"

#include <gtest/gtest.h>

#include <iterator>

#include "android/host_log_sink.h"
#include "speech/tts/engine/phonology/analysis/hangeul_graphemes.h"

namespace speech {
namespace {

std::string Utf8(const std::vector<int>& code_points) {
  std::string text;
  nlp_fst::LabelsToUTF8String(code_points, &text);
  return text;
}

// Applies the jamo offset, so U+1100 becomes label 1.
std::vector<int> Labels(const std::vector<int>& code_points) {
  std::vector<int> labels;
  for (int c : code_points) labels.push_back(c - HangeulJamoLabelUtil::kLabelOffset);
  return labels;
}

TEST(HangeulJamoLabelUtilTest, DecomposesSyllables) {
  HangeulJamoLabelUtil util;
  std::vector<int> labels;
  ASSERT_TRUE(util.StringToLabels(Utf8({0xAC01, 0xAC00}), &labels));
  EXPECT_EQ(labels, Labels({0x1100, 0x1161, 0x11A8, 0x1100, 0x1161}));
  EXPECT_EQ(labels.front(), 1);
  EXPECT_FALSE(util.StringToLabels("a", &labels));   // Latin: no jamo label
  EXPECT_FALSE(util.StringToLabels("\xff", &labels));  // not UTF-8
  std::string text;
  ASSERT_TRUE(util.LabelsToString(Labels({0x1100, 0x1161, 0x11A8, 0x1100, 0x1161}), &text));
  EXPECT_EQ(text, Utf8({0xAC01, 0xAC00}));
}

// ComposeJamo is called directly with offset 0, so the cases are plain code points. U+1113 passes
// as a lead, but 0xAC00 + 19 * 588 is 0xD7A4, one past the last syllable, and the final flush
// refuses it.
TEST(HangeulJamoLabelUtilTest, ComposeRefusesInvalidSequences) {
  const std::vector<std::pair<std::vector<int>, std::string>> cases = {
      {{0x1161}, "Invalid jamo sequence"},                  // vowel first
      {{0x1175, 0x1100, 0x1161}, "Invalid jamo sequence"},  // any vowel first
      {{0x1100}, "Invalid jamo sequence"},                  // consonant without vowel
      {{0x1100, 0x1161, 0x1161}, "Invalid jamo sequence"},  // two vowels
      {{0x1100, 0x1161, 0x11A8, 0x11A8}, "Invalid jamo sequence"},
      {{0x1113, 0x1161}, "Invalid jamo sequence"},          // beyond the syllables
      {{0x11A8}, "Invalid jamo sequence"},
      {{0x41}, "Cannot compose jamo: 41"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps an earlier message from satisfying a later check.
    android_host::ScopedLogCapture capture;
    std::vector<int> out;
    EXPECT_FALSE(ComposeJamo(c.first.begin(), c.first.end(), 0, std::back_inserter(out)));
    EXPECT_NE(capture.Text().find(c.second), std::string::npos) << capture.Text();
  }
}

TEST(SymbolLabelUtilTest, MapsPiecesThroughTheTable) {
  nlp_fst::SymbolTable symbols;
  symbols.AddSymbol("<eps>", 0);
  symbols.AddSymbol("ka", 1);
  symbols.AddSymbol("ki", 2);
  SymbolLabelUtil util(&symbols, " ,");
  std::vector<int> labels;
  ASSERT_TRUE(util.StringToLabels(" ka,,ki ", &labels));
  EXPECT_EQ(labels, (std::vector<int>{1, 2}));
  std::string text;
  ASSERT_TRUE(util.LabelsToString({2, 1}, &text));
  // On input each separator character cuts by itself, but on output the separator string is
  // written whole, hence "ki ,ka".
  EXPECT_EQ(text, "ki ,ka");
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(util.StringToLabels("ka ku", &labels));
  EXPECT_FALSE(util.LabelsToString({7}, &text));
  EXPECT_NE(capture.Text().find("Unknown symbol: ku"), std::string::npos);
  EXPECT_NE(capture.Text().find("Unknown symbol label: 7"), std::string::npos);
}

TEST(HangeulGraphemesTest, WithAndWithoutSymbolTables) {
  tts::HangeulGraphemes arithmetic(false, nullptr, " ");
  std::string out;
  ASSERT_TRUE(arithmetic.HangeulToGraphemes("a" + Utf8({0xAC01}), &out));
  EXPECT_EQ(out, "a" + Utf8({0x1100, 0x1161, 0x11A8}));
  android_host::ScopedLogCapture capture;
  // Passing out as both input and output works here because the call fails before it touches
  // either.
  EXPECT_FALSE(arithmetic.GraphemesToHangeul(out, &out));
  EXPECT_NE(capture.Text().find(
                "Composition of Hangeul without symbol tables not implemented yet!"),
            std::string::npos);

  nlp_fst::SymbolTable jamo;
  jamo.AddSymbol("<eps>", 0);
  jamo.AddSymbol("g", 1);
  // The table keys must equal the jamo labels: U+1161 is 98 and U+11A8 is 169.
  jamo.AddSymbol("a", 0x1161 - 0x10FF);
  jamo.AddSymbol("k", 0x11A8 - 0x10FF);
  tts::HangeulGraphemes tables(true, &jamo, " ");
  ASSERT_TRUE(tables.HangeulToGraphemes(Utf8({0xAC01}), &out));
  EXPECT_EQ(out, "g a k");
  ASSERT_TRUE(tables.GraphemesToHangeul("g a k g a", &out));
  EXPECT_EQ(out, Utf8({0xAC01, 0xAC00}));
  EXPECT_FALSE(tables.HangeulToGraphemes("x", &out));
  // The capture opened for the arithmetic converter is still active and collects this message too.
  EXPECT_NE(capture.Text().find("Failed to convert Hangeul to labels!"), std::string::npos);
}

}  // namespace
}  // namespace speech
