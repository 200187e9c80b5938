/*
 * Checks case conversion from two sides: a table of exact results for chosen strings, and a sweep
 * over generated byte strings that are held to general properties only. The table pins the
 * mappings and the replacement of invalid bytes. The sweep runs the same three conversions and
 * asks Utf8Utils whether each result is valid. A separate test covers how the stored language code
 * is set and replaced.
 */
#include "i18n/unicode/utf8_case_converter.h"

#include <string>
#include <vector>

#include "grammar/utf8/utf8_utils.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

// The texts are std::string so that a row can hold a zero byte; what names the row in a failure
// message.
struct CaseCase {
  const char* what;
  std::string in;
  std::string lower;
  std::string upper;
  std::string title;
};

// The encoding of U+FFFD.
#define FFFD "\xEF\xBF\xBD"

TEST(Utf8CaseConverterTest, ConvertsCase) {
  // Literals are split where a letter such as "e" or "a" follows a hex escape, since the escape
  // would otherwise take it in as another hex digit. In the row "a\xFF\xC3(\x80z" the byte 0xC3
  // lacks its continuation, so it alone is replaced and "(" is read afresh.
  const CaseCase cases[] = {
      {"empty", "", "", "", ""},
      {"ASCII", "hEllo World", "hello world", "HELLO WORLD", "HEllo World"},
      {"starts upper, later upper kept", "HeLLO", "hello", "HELLO", "HeLLO"},
      {"starts with a digit", "1st", "1st", "1ST", "1st"},
      {"sharp s", "stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRASSE", "Stra\xC3\x9F" "e"},
      {"capital dotted I", "\xC4\xB0", "i", "\xC4\xB0", "\xC4\xB0"},
      {"ASCII and Cyrillic", "Moskva \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       "moskva \xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       "MOSKVA \xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",
       "Moskva \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
      {"Cyrillic first letter", "\xD0\xB6\xD0\xB6", "\xD0\xB6\xD0\xB6", "\xD0\x96\xD0\x96",
       "\xD0\x96\xD0\xB6"},
      {"title-case digraph", "\xC7\x86" "a", "\xC7\x86" "a", "\xC7\x84" "A", "\xC7\x85" "a"},
      {"upper-case digraph is kept by title", "\xC7\x84" "a", "\xC7\x86" "a", "\xC7\x84" "A",
       "\xC7\x84" "a"},
      {"four-byte Deseret", "\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80",
       "\xF0\x90\x90\x80"},
      // Each invalid byte becomes U+FFFD, as the decoder reads it.
      {"invalid bytes replaced", "a\xFF\xC3(\x80z", "a" FFFD FFFD "(" FFFD "z",
       "A" FFFD FFFD "(" FFFD "Z", "A" FFFD FFFD "(" FFFD "z"},
      {"invalid first byte replaced", "\xE9t\xE9", FFFD "t" FFFD, FFFD "T" FFFD, FFFD "t" FFFD},
      {"truncated sequence at the end", "ab\xE2\x82", "ab" FFFD FFFD, "AB" FFFD FFFD,
       "Ab" FFFD FFFD},
      {"over-long zero", "\xC0\x80x", FFFD FFFD "x", FFFD FFFD "X", FFFD FFFD "x"},
      {"encoded surrogate", "\xED\xA0\x80x", FFFD "x", FFFD "X", FFFD "x"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", FFFD, FFFD, FFFD},
      {"upper-case start keeps the rest but not its invalid bytes", "A\xFF" "b", "a" FFFD "b",
       "A" FFFD "B", "A" FFFD "b"},
      {"embedded zero byte", std::string("a\0b", 3), std::string("a\0b", 3),
       std::string("A\0B", 3), std::string("A\0b", 3)},
  };
  const Utf8CaseConverter converter("de");
  for (const CaseCase& c : cases) {
    EXPECT_EQ(converter.ToLower(c.in), c.lower) << c.what;
    EXPECT_EQ(converter.ToUpper(c.in), c.upper) << c.what;
    EXPECT_EQ(converter.ToTitle(c.in), c.title) << c.what;
  }
}

#undef FFFD

TEST(Utf8CaseConverterTest, OutputIsAlwaysValidUtf8) {
  // Every one- and two-byte string, and three- and four-byte strings over
  // every lead byte: the converted text is valid UTF-8 in every case, and
  // valid text gains no U+FFFD.
  const Utf8CaseConverter converter("en");
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    // Steps of 7 give 37 second bytes, from 0 to 252, nine of them continuation bytes. With the
    // six longer strings built on each pair, one lead byte yields 1 + 37 * 7 = 260 inputs, 66,560
    // in total.
    for (int b = 0; b < 256; b += 7) {
      // The braced characters set the length, so zero bytes stay in the string.
      inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
      // The lowest and highest continuation bytes, and "A", which breaks a sequence and has a
      // lower case.
      for (int c : {0x80, 0xBF, 0x41}) {
        inputs.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        inputs.push_back(
            {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), '\x80'});
      }
    }
  }
  for (const std::string& in : inputs) {
    const bool valid = Utf8Utils::IsStructurallyValid(in.data(), in.size());
    for (const std::string& out :
         {converter.ToLower(in), converter.ToUpper(in), converter.ToTitle(in)}) {
      // Stops at the first bad output instead of reporting thousands; PrintToString keeps
      // unprintable bytes readable.
      ASSERT_TRUE(Utf8Utils::IsStructurallyValid(out.data(), out.size()))
          << testing::PrintToString(in) << " -> " << testing::PrintToString(out);
      if (valid) {
        // No input contains U+FFFD, because its last byte 0xBD is never placed third or fourth.
        // For valid input both searches must therefore find nothing.
        EXPECT_EQ(out.find("\xEF\xBF\xBD"), in.find("\xEF\xBF\xBD"))
            << testing::PrintToString(in);
      }
    }
  }
}

TEST(Utf8CaseConverterTest, KeepsTheLanguageCode) {
  Utf8CaseConverter from_language(i18n::languages::HEBREW);
  EXPECT_EQ(from_language.language_code(), "iw");
  // Initialize keeps the string as given: "he" is not turned into the "iw" that the enum
  // constructor yields.
  from_language.Initialize("he");
  EXPECT_EQ(from_language.language_code(), "he");
  EXPECT_EQ(Utf8CaseConverter(i18n::languages::CHINESE_T).language_code(), "zh-TW");
}

}  // namespace
}  // namespace tts
}  // namespace speech
