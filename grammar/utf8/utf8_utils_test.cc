/*
 * Checks the byte-level UTF-8 routines, mostly with tables of input and expected result that
 * include malformed, empty and truncated text. Hex escapes spell out the invalid sequences, and
 * table failures print the text concerned.
 */
#include "grammar/utf8/utf8_utils.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace {

TEST(Utf8UtilsTest, StructuralValidity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The first case gives its length because the NUL would otherwise end the string. The invalid
  // ones are an overlong NUL, the surrogate U+D800, U+110000 just past the Unicode limit, and a
  // lead byte without its continuation.
  const std::vector<Case> cases = {
      {std::string("a\0b", 3), true}, {"\xC3\xA9", true},        {"", true},
      {"\xC0\x80", false},            {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},
      {"\xC3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Utils::IsStructurallyValid(c.bytes.data(), c.bytes.size()), c.valid)
        << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8UtilsTest, AsciiAndTrailBytes) {
  EXPECT_TRUE(Utf8Utils::IsASCII7BIT(nullptr, 0));
  EXPECT_TRUE(Utf8Utils::IsASCII7BIT("a\0b", 3));
  EXPECT_FALSE(Utf8Utils::IsASCII7BIT("ab\x80", 3));
  EXPECT_TRUE(Utf8Utils::IsASCII7BIT("ab\x80", 2)) << "bytes beyond the length are not read";
  EXPECT_TRUE(Utf8Utils::IsTrailByte('\x80'));
  EXPECT_TRUE(Utf8Utils::IsTrailByte('\xBF'));
  EXPECT_FALSE(Utf8Utils::IsTrailByte('\x7F'));
  EXPECT_FALSE(Utf8Utils::IsTrailByte('\xC0'));
}

TEST(Utf8UtilsDeathTest, NegativeLengthIsAProgrammingError) {
  EXPECT_EXIT(Utf8Utils::IsASCII7BIT("a", -1), testing::ExitedWithCode(1),
              "Check failed: text_len>=0 -1>=0");
  // A length of 1 passes the length check, so this call reaches the null check behind it.
  EXPECT_EXIT(Utf8Utils::IsASCII7BIT(nullptr, 1), testing::ExitedWithCode(1),
              "Check failed: text != NULL");
}

TEST(Utf8UtilsTest, BackUpOneCharacter) {
  const char text[] = "a\xC3\xA9";
  EXPECT_EQ(Utf8Utils::BackUpOneUTF8Character(text, text + 3), text + 1);
  EXPECT_EQ(Utf8Utils::BackUpOneUTF8Character(text, text + 1), text);
  EXPECT_EQ(Utf8Utils::BackUpOneUTF8Character(text, text), text);
  // With continuation bytes alone there is no character start to stop at, so the bound at the
  // start ends the walk.
  const char trails[] = "\x80\x80";
  EXPECT_EQ(Utf8Utils::BackUpOneUTF8Character(trails, trails + 2), trails);
}

TEST(Utf8UtilsTest, SplitIntoCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  // One literal is split before the letter a because a hex escape takes in every hex digit that
  // follows it.
  const std::vector<Case> cases = {
      {"", {}},
      {"\x80\x80" "a", {"\x80\x80", "a"}},
      {"a\xC3\xA9\xE2", {"a", "\xC3\xA9", "\xE2"}},
  };
  for (const Case& c : cases) {
    // The old element must be gone afterwards, since the call replaces the contents.
    std::vector<std::string> pieces = {"old"};
    Utf8Utils::SplitIntoCharacters(c.text, &pieces);
    EXPECT_EQ(pieces, c.pieces) << testing::PrintToString(c.text);
  }
}

TEST(Utf8UtilsTest, Latin1ToLower) {
  struct Case {
    std::string text;
    bool ok;
    std::string lowered;  // When not ok, the text must come back unchanged.
  };
  // The case "ABC\x01" fails only after three letters that do have a path, which shows that no
  // partly lowered text is left behind. The 200 letters each have a path and fail by length alone.
  const std::vector<Case> cases = {
      {"Hello, World!\t\r\n\f", true, "hello, world!\t\r\n\f"},
      {"\xC3\x80\xC3\x96\xC3\x98\xC3\x9E", true, "\xC3\xA0\xC3\xB6\xC3\xB8\xC3\xBE"},  // ÀÖØÞ
      {"\xC3\x97\xC3\x9F\xC2\xA0\xC3\xBF", true, "\xC3\x97\xC3\x9F\xC2\xA0\xC3\xBF"},  // ×ß nbsp ÿ
      {"ABC", true, "abc"},
      {"\xC3\x84\xC3\xA4", true, "\xC3\xA4\xC3\xA4"},  // Ää
      {"", true, ""},
      {"ABC\x01", false, ""},        // control byte
      {"a\x0B", false, ""},          // vertical tab
      {"a\x7F", false, ""},          // DEL
      {"\xE2\x82\xAC", false, ""},   // U+20AC
      {"A\xC2\x85", false, ""},      // C1 control
      {"\xC4\x80", false, ""},       // above U+00FF
      {"AB\xC3", false, ""},         // ends after a lead byte
      {"\xA9", false, ""},           // stray continuation byte
      {std::string(200, 'A'), false, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(Utf8Utils::Latin1ToLower(&text), c.ok) << testing::PrintToString(c.text);
    EXPECT_EQ(text, c.ok ? c.lowered : c.text) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace speech
