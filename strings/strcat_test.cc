/*
 * Checks StrCat, StrAppend and strings::Hex by comparing the exact text they produce. The argument
 * counts exercise both the fixed overloads of StrCat and its template for nine or more.
 */
#include "strings/strcat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(StrCatTest, MixedArguments) {
  const std::string s = "str";
  EXPECT_EQ(StrCat(std::numeric_limits<int32_t>::min(), "x"), "-2147483648x");
  EXPECT_EQ(StrCat("a", s, StringPiece("piece")), "astrpiece");
  EXPECT_EQ(StrCat(uint64_t{18446744073709551615u}, "|", 0.1f),
            "18446744073709551615|0.1");
  EXPECT_EQ(StrCat(1, 2, 3, 4, 5), "12345");
  EXPECT_EQ(StrCat(1, 2, 3, 4, 5, 6, 7), "1234567");
  EXPECT_EQ(StrCat(1, 2, 3, 4, 5, 6, 7, 8), "12345678");
  EXPECT_EQ(StrCat(int64_t{-5}, size_t{6}, 0.5, 7u), "-560.57");
  EXPECT_EQ(StrCat("", ""), "");
  // The typed pointer selects the `const char*` constructor, where StringPiece turns null into an
  // empty view.
  const char* null_text = nullptr;
  EXPECT_EQ(StrCat(null_text, "b"), "b");
}

TEST(StrCatTest, NineOrMoreArguments) {
  EXPECT_EQ(StrCat(1, 2, 3, 4, 5, 6, 7, 8, 9), "123456789");
  // Twelve arguments: the last three travel through the template's `more` pack, where 11 is
  // converted to an AlphaNum.
  EXPECT_EQ(StrCat("a", "b", "c", "d", "e", "f", "g", "h", "i", "j", 11, "l"),
            "abcdefghij11l");
}

TEST(StrCatTest, Hex) {
  const struct {
    uint64_t value;
    int width;
    const char* text;
  } cases[] = {
      {255, 4, "00ff"},
      {0, 1, "0"},
      {0xabc, 1, "abc"},
      {0xabcdef, 2, "abcdef"},
      {0xffffffffffffffffu, 16, "ffffffffffffffff"},
      {1, 16, "0000000000000001"},
      {5, 40, "0000000000000005"},  // Width clamped to 16.
  };
  for (const auto& c : cases) {
    // The empty second argument is there because StrCat takes at least two.
    EXPECT_EQ(StrCat(strings::Hex(c.value, c.width), ""), c.text);
  }
}

TEST(StrAppendTest, AppendsBehindExistingText) {
  std::string target = "start:";
  StrAppend(&target, 1);
  StrAppend(&target, "a", 2);
  StrAppend(&target, "b", "c", 3);
  StrAppend(&target, 1, 2, 3, 4);
  StrAppend(&target, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  // Five arguments, so the last four parameters fall back to their defaults.
  StrAppend(&target, "|", 5, 6, 7, 8);
  EXPECT_EQ(target, "start:1a2bc31234123456789|5678");
  EXPECT_EQ(strings::gEmptyAlphaNum.size(), 0u);
}

}  // namespace
