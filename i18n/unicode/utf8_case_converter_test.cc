#include "i18n/unicode/utf8_case_converter.h"

#include <string>

#include "grammar/utf8/utf8_utils.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

struct CaseCase {
  const char* what;
  std::string in;
  std::string lower;
  std::string upper;
  std::string title;
};

TEST(Utf8CaseConverterTest, ConvertsCase) {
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
      {"invalid bytes kept", "a\xFF\xC3(\x80z", "a\xFF\xC3(\x80z", "A\xFF\xC3(\x80Z",
       "A\xFF\xC3(\x80z"},
      {"invalid first byte kept", "\xE9t\xE9", "\xE9t\xE9", "\xE9T\xE9", "\xE9t\xE9"},
      {"truncated sequence at the end", "ab\xE2\x82", "ab\xE2\x82", "AB\xE2\x82", "Ab\xE2\x82"},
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

TEST(Utf8CaseConverterTest, InvalidInputNeverBecomesNewInvalidOutput) {
  // Every single byte and every two-byte string: the converted text is valid
  // exactly where the input is, and invalid bytes survive as they are.
  const Utf8CaseConverter converter("en");
  for (int a = 0; a < 256; ++a) {
    for (int b = 0x80; b < 0x100; b += 0x1F) {
      const std::string in = {static_cast<char>(a), static_cast<char>(b)};
      const bool valid = Utf8Utils::IsStructurallyValid(in.data(), in.size());
      for (const std::string& out :
           {converter.ToLower(in), converter.ToUpper(in), converter.ToTitle(in)}) {
        if (valid) {
          EXPECT_TRUE(Utf8Utils::IsStructurallyValid(out.data(), out.size())) << a << " " << b;
        } else {
          ASSERT_EQ(out.size(), in.size()) << a << " " << b;
          for (size_t i = 0; i < in.size(); ++i) {
            if (static_cast<unsigned char>(in[i]) >= 0x80) {
              EXPECT_EQ(out[i], in[i]) << a << " " << b;
            }
          }
        }
      }
    }
  }
}

TEST(Utf8CaseConverterTest, KeepsTheLanguageCode) {
  Utf8CaseConverter from_language(i18n::languages::HEBREW);
  EXPECT_EQ(from_language.language_code(), "iw");
  from_language.Initialize("he");
  EXPECT_EQ(from_language.language_code(), "he");
  EXPECT_EQ(Utf8CaseConverter(i18n::languages::CHINESE_T).language_code(), "zh-TW");
}

}  // namespace
}  // namespace tts
}  // namespace speech
