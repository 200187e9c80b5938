/*
 * Pins the exact results of the single-rune functions: decoding with and without a length limit,
 * encoding, and the length helpers. For decoding, the returned length matters as much as the rune,
 * because Runeerror has the same value as a genuine U+FFFD. Length 3 marks the genuine character,
 * 1 an invalid byte to step over, and 0 a sequence cut off by the limit.
 */
#include <string>

#include "gtest/gtest.h"
#include "i18n/utf/utf.h"

namespace {

struct DecodeCase {
  const char* what;
  std::string bytes;
  Rune rune;
  int length;
};

// Over-long forms are caught by value: F0 8F BF BF gives 0xFFFF, below the 0x10000 that four bytes
// require. Surrogates and values above U+10FFFF pass through, so callers that need strict UTF-8
// must check for them.
TEST(ChartoruneTest, DecodesValidAndRejectsInvalidSequences) {
  const DecodeCase cases[] = {
      {"ascii", "A", 'A', 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"over-long zero", "\xC0\x80", Runeerror, 1},
      {"over-long three-byte zero", std::string("\xE0\x80\x80", 3), Runeerror, 1},
      {"over-long four-byte form", "\xF0\x8F\xBF\xBF", Runeerror, 1},
      {"above U+10FFFF is still decoded", "\xF4\x90\x80\x80", 0x110000, 4},
      {"largest 21-bit value", "\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
      {"surrogate is not rejected", "\xED\xA0\x80", 0xD800, 3},
      {"continuation byte as lead", "\x80", Runeerror, 1},
      {"lead 0xF8", "\xF8\x88\x80\x80\x80", Runeerror, 1},
      {"bad continuation", "\xC3\x28", Runeerror, 1},
      {"terminator cuts the sequence", "\xE2\x82", Runeerror, 1},
      {"genuine U+FFFD", "\xEF\xBF\xBD", 0xFFFD, 3},
  };
  for (const DecodeCase& c : cases) {
    // No row expects 0, so a decoder that left the rune unwritten would fail.
    Rune rune = 0;
    // chartorune takes no limit and relies on the terminator that c_str() supplies: in E2 82 the
    // NUL is not a continuation byte, hence length 1, not 0.
    EXPECT_EQ(chartorune(&rune, c.bytes.c_str()), c.length) << c.what;
    EXPECT_EQ(rune, c.rune) << c.what;
  }
}

// The limit is tested before each continuation byte is read. E2 28 with two bytes available fails
// at 28 and returns 1, before the limit is reached.
TEST(CharntoruneTest, StopsAtTheGivenLength) {
  const struct {
    const char* what;
    const char* bytes;
    int available;
    Rune rune;
    int length;
  } cases[] = {
      {"lead alone", "\xC3\xA9", 1, Runeerror, 0},
      {"whole sequence", "\xC3\xA9", 2, 0xE9, 2},
      {"zero length", "A", 0, Runeerror, 0},
      {"negative length", "A", -3, Runeerror, 0},
      {"four bytes cut at three", "\xF0\x9F\x98\x80", 3, Runeerror, 0},
      {"bad continuation inside the length", "\xE2\x28\xAC", 2, Runeerror, 1},
      {"ascii", "z", 1, 'z', 1},
  };
  for (const auto& c : cases) {
    Rune rune = 0;
    EXPECT_EQ(charntorune(&rune, c.bytes, c.available), c.length) << c.what;
    EXPECT_EQ(rune, c.rune) << c.what;
  }
}

TEST(IsvalidcharntoruneTest, GenuineReplacementCharacterIsValid) {
  Rune rune = 0;
  int consumed = -1;
  EXPECT_TRUE(isvalidcharntorune("\xEF\xBF\xBD", 3, &rune, &consumed));
  EXPECT_EQ(rune, 0xFFFD);
  EXPECT_EQ(consumed, 3);
  EXPECT_FALSE(isvalidcharntorune("\xFF", 1, &rune, &consumed));
  EXPECT_EQ(consumed, 1);
  // A cut sequence consumes 0 bytes, so a loop that advances by consumed alone would not move on.
  EXPECT_FALSE(isvalidcharntorune("\xC3", 1, &rune, &consumed));
  EXPECT_EQ(consumed, 0);
  EXPECT_TRUE(isvalidcharntorune("\xC3\xA9", 2, &rune, &consumed));
  EXPECT_EQ(rune, 0xE9);
}

// The rows sit on both sides of each change of length, such as 0x7FF and 0x800, and at both ends
// of the valid range.
TEST(RunetocharTest, EncodesByValueAndReplacesOutOfRange) {
  const struct {
    Rune rune;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
      {-1, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    char out[UTFmax] = {};
    const int n = runetochar(out, &c.rune);
    // Building the string from n keeps the NUL that rune 0 encodes to.
    EXPECT_EQ(std::string(out, n), c.bytes) << std::hex << c.rune;
    EXPECT_EQ(runelen(c.rune), n) << std::hex << c.rune;
  }
}

TEST(RunenlenTest, SumsLengthsByValue) {
  const Rune runes[] = {'a', 0x7FF, 0x800, 0xFFFF, 0x10000, 0x110000};
  // 0x110000 counts as 4 by its value, although runetochar writes the three bytes of U+FFFD for
  // it.
  EXPECT_EQ(runenlen(runes, 6), 1 + 2 + 3 + 3 + 4 + 4);
  EXPECT_EQ(runenlen(runes, 0), 0);
}

// Only the lead byte and the length decide; continuation bytes are not examined.
TEST(FullruneTest, JudgesByLeadByte) {
  const struct {
    const char* bytes;
    int length;
    int full;
  } cases[] = {
      {"a", 0, 0},          {"a", -1, 0},         {"a", 1, 1},
      {"\xC3\xA9", 1, 0},   {"\xC3\xA9", 2, 1},   {"\xE2\x82\xAC", 2, 0},
      {"\xE2\x82\xAC", 3, 1}, {"\xF0\x9F\x98", 3, 0}, {"\xF0\x9F\x98\x80", 4, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fullrune(c.bytes, c.length), c.full) << c.bytes << " " << c.length;
  }
}

}  // namespace
