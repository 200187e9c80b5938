/*
 * Checks UnicodeUtils on valid, invalid and out-of-range text, with most inputs spelled as byte
 * escapes so that lengths and offsets can be counted. Error lines are compared through a
 * ScopedLogCapture, which has to exist before the call that logs. The normalisation test changes
 * the process-wide hooks, so it clears them at both ends.
 */
#include "i18n/unicode/unicode_utils.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "i18n/unicode/utf8_normalizers.h"

namespace speech {
namespace tts {
namespace {

// The bytes split as 61, C3 A9, FF and E2 82 AC, so the offset moves by 1, 2, 1 and 3. FF starts
// no sequence and costs one byte.
TEST(UnicodeUtilsTest, DecodeAdvancesAndNeverFails) {
  const std::string text = "a\xC3\xA9\xFF\xE2\x82\xAC";
  const struct {
    wchar_t code_point;
    int offset_after;
  } expected[] = {{'a', 1}, {0xE9, 3}, {0xFFFD, 4}, {0x20AC, 7}};
  int offset = 0;
  // `offset` carries over from one row to the next, so the rows have to stay in text order.
  for (const auto& e : expected) {
    wchar_t code_point = 0;
    EXPECT_TRUE(UnicodeUtils::DecodeUtf8Char(text.c_str(), &offset, &code_point));
    EXPECT_EQ(code_point, e.code_point);
    EXPECT_EQ(offset, e.offset_after);
  }
}

TEST(UnicodeUtilsTest, EncodeRefusesValuesAboveUnicode) {
  const struct {
    wchar_t code_point;
    bool ok;
    std::string bytes;
  } cases[] = {
      {'x', true, "x"},
      {0x10FFFF, true, "\xF4\x8F\xBF\xBF"},
      {0x110000, false, ""},
      // Negative also where wchar_t is unsigned (ARM).
      {static_cast<wchar_t>(-2), true, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // Four bytes are enough for the longest encoding, that of U+10FFFF in the table.
    char buffer[4];
    int length = 0;
    EXPECT_EQ(UnicodeUtils::EncodeUtf8Char(c.code_point, &length, buffer), c.ok) << c.code_point;
    if (c.ok) {
      EXPECT_EQ(std::string(buffer, length), c.bytes) << c.code_point;
    }
  }
}

TEST(UnicodeUtilsTest, ConvertsBetweenUtf8AndCodePoints) {
  const std::string text = "Za\xC5\xBC\xC3\xB3\xC5\x82\xF0\x9F\x98\x80";  // Zażół😀
  const std::vector<wchar_t> code_points = {'Z', 'a', 0x17C, 0xF3, 0x142, 0x1F600};
  EXPECT_EQ(UnicodeUtils::Utf8ToUnicode(text), code_points);
  // Starts non-empty to show that the old content is replaced, not appended to.
  std::string back = "old";
  EXPECT_TRUE(UnicodeUtils::UnicodeToUtf8(code_points, &back));
  EXPECT_EQ(back, text);
  // C3 announces a two-byte character but 28 cannot continue it. Only C3 is replaced; decoding
  // resumes at 28, which survives as '('.
  const std::vector<wchar_t> replaced = {0xFFFD, '('};
  EXPECT_EQ(UnicodeUtils::Utf8ToUnicode("\xC3\x28"), replaced);
  EXPECT_TRUE(UnicodeUtils::Utf8ToUnicode("").empty());
}

TEST(UnicodeUtilsTest, UnicodeToUtf8StopsAtTheFirstValueAboveUnicode) {
  android_host::ScopedLogCapture log;
  std::string text;
  // The offset in the log line counts code points, not bytes: 0x110000 is element 2. The 'x' after
  // it is never encoded.
  const std::vector<wchar_t> code_points = {'o', 'k', 0x110000, 'x'};
  EXPECT_FALSE(UnicodeUtils::UnicodeToUtf8(code_points, &text));
  EXPECT_EQ(text, "ok");
  EXPECT_NE(log.Text().find("ERROR: Failed to encode unicode character at offset 2"),
            std::string::npos)
      << log.Text();
}

TEST(UnicodeUtilsTest, SplitsAndReversesByCharacter) {
  EXPECT_TRUE(UnicodeUtils::Utf8StringToVector("").empty());
  // 80 is a continuation byte with no lead before it, so it forms an element by itself.
  const std::vector<std::string> characters = {"a", "\xC3\xA9", "\x80", "z"};
  EXPECT_EQ(UnicodeUtils::Utf8StringToVector("a\xC3\xA9\x80z"), characters);
  EXPECT_EQ(UnicodeUtils::ReverseUtf8("\xC3\xA9\xC5\x82"), "\xC5\x82\xC3\xA9");
  // The expected literal is split after AC because a hex escape takes in every hex digit that
  // follows, and b and a are hex digits.
  EXPECT_EQ(UnicodeUtils::ReverseUtf8("ab\xE2\x82\xAC\xFF"), "\xFF\xE2\x82\xAC" "ba");
  EXPECT_EQ(UnicodeUtils::ReverseUtf8(""), "");
}

TEST(UnicodeUtilsTest, CharacterClasses) {
  // Mostly non-ASCII samples, so that a check limited to ASCII would fail: Cyrillic letters, an
  // Arabic-Indic digit, the ideographic space and a title-case digraph.
  EXPECT_TRUE(UnicodeUtils::IsWideAlpha(0x436));
  EXPECT_FALSE(UnicodeUtils::IsWideAlpha('1'));
  EXPECT_TRUE(UnicodeUtils::IsWideDigit(0x0663));
  EXPECT_TRUE(UnicodeUtils::IsWideWhitespace(0x3000));
  EXPECT_TRUE(UnicodeUtils::IsWideUpper(0x416));
  EXPECT_TRUE(UnicodeUtils::IsWideLower(0x436));
  EXPECT_TRUE(UnicodeUtils::IsWideTitle(0x1C5));
  EXPECT_TRUE(UnicodeUtils::IsWidePunct('!'));
  EXPECT_FALSE(UnicodeUtils::IsWidePunct('a'));
}

TEST(UnicodeUtilsTest, Capitalization) {
  // `expected` holds the numeric values of Capitalization, so renumbering that enum breaks these
  // rows. In "1-a2B" the digits and the hyphen are skipped, a is the first cased character and B
  // the second, which gives 3 (kMixed).
  const struct {
    const char* what;
    std::string text;
    int expected;
  } cases[] = {
      {"initial upper", "Hello", 2},
      {"all upper", "HELLO", 1},
      {"all lower", "hello", 0},
      {"lower then upper", "hELLO", 3},
      {"upper, lower, upper", "HeLLo", 3},
      {"no cased character", "123", 4},
      {"empty", "", 4},
      {"single upper", "Q", 1},
      {"single lower", "q", 0},
      {"caseless characters skipped", "1-a2B", 3},
      {"upper after digits", "42ND", 1},
      {"title case then lower", "\xC7\x85" "abc", 2},
      {"title case then upper", "\xC7\x85" "AB", 1},
      {"Cyrillic initial upper", "\xD0\x96\xD0\xB6", 2},
      {"invalid byte pair", "\xC3\x28", -1},
      {"surrogate", "a\xED\xA0\x80", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeUtils::GetCapitalizationFromUTF8String(c.text), c.expected) << c.what;
  }
}

TEST(UnicodeUtilsTest, InvalidTextIsLogged) {
  android_host::ScopedLogCapture log;
  EXPECT_EQ(UnicodeUtils::GetCapitalizationFromUTF8StringImpl("\xC3\x28", 2), -1);
  // Compares the whole log, so a second error line for the same text would fail here.
  EXPECT_EQ(log.Text(), "ERROR: UTF8 string invalid!");
}

// The prefix shows in the output that this very function ran.
bool PrefixNfc(const std::string& in, std::string* out) {
  *out = "nfc:" + in;
  return true;
}
bool Fail(const std::string&, std::string*) { return false; }

TEST(UnicodeUtilsTest, NormalizationGoesThroughTheInstalledNormalizers) {
  // The engine installs its own normalizers when its host library loads.
  SetUtf8Normalizers(nullptr, nullptr);
  // A recognisable value, to prove below that a missing normaliser leaves the output alone.
  std::string out = "kept";
  {
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(UnicodeUtils::Utf8NormalizeToNFC("a", &out));
    EXPECT_FALSE(UnicodeUtils::Utf8NormalizeToNFKC("a", &out));
    EXPECT_EQ(log.Text(),
              "ERROR: No NFC normaliser is installed\nERROR: No NFKC normaliser is installed");
  }
  EXPECT_EQ(out, "kept");
  // The two behave differently on purpose: with the hooks swapped, the NFC call would return
  // false.
  SetUtf8Normalizers(&PrefixNfc, &Fail);
  EXPECT_TRUE(UnicodeUtils::Utf8NormalizeToNFC("x", &out));
  EXPECT_EQ(out, "nfc:x");
  EXPECT_FALSE(UnicodeUtils::Utf8NormalizeToNFKC("x", &out));
  // Without this, tests run later in the same process would still reach PrefixNfc and Fail.
  SetUtf8Normalizers(nullptr, nullptr);
}

}  // namespace
}  // namespace tts
}  // namespace speech
