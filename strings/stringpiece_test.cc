/*
 * Checks StringPiece, a view that does not own its bytes, against fixed inputs and expected
 * positions. The searches run mostly from tables whose rows carry a start position and the
 * expected index, while construction, comparison, trimming, copying and streaming are checked call
 * by call. The tests share no changeable state, so they can run in any order. The text behind a
 * view has to outlive it, which the case tables ensure by holding their strings for the whole
 * loop.
 */
#include "strings/stringpiece.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A search returns it for "not found"; given as the start of a backward search it means "from the
// end".
const StringPiece::size_type npos = StringPiece::npos;

TEST(StringPieceTest, NullAndEmptyViewsBehaveAlike) {
  const char* null_text = nullptr;
  StringPiece from_null(null_text);
  EXPECT_EQ(from_null.size(), 0);
  EXPECT_EQ(from_null.data(), nullptr);
  EXPECT_TRUE(from_null == StringPiece(""));
  EXPECT_TRUE(StringPiece() == StringPiece(""));
  EXPECT_EQ(from_null.ToString(), "");
  EXPECT_EQ(from_null.find(""), 0u);
  EXPECT_EQ(from_null.find('a'), npos);
  EXPECT_EQ(from_null.rfind('a'), npos);
  EXPECT_EQ(from_null.find_first_of("ab"), npos);
  // An empty set excludes no byte, but a view without bytes has none to report. On "abc" the same
  // search from the end gives 2.
  EXPECT_EQ(from_null.find_last_not_of(""), npos);
  EXPECT_TRUE(from_null.substr(3).empty());
}

TEST(StringPieceTest, Equality) {
  const std::string text = "abcabc";
  const StringPiece a(text.data(), 3);
  const StringPiece b(text.data() + 3, 3);
  EXPECT_TRUE(a == b);  // Same bytes at different addresses.
  EXPECT_FALSE(a == StringPiece(text.data(), 2));
  // With length 0 the bytes behind the pointers do not count, so views of different texts are
  // equal.
  EXPECT_TRUE(StringPiece(text.data(), 0) == StringPiece("xyz", 0));
  // The first differing byte decides, and a text that is a prefix of the other comes first: "ab"
  // is before "abc", but "b" is after it.
  EXPECT_LT(StringPiece("ab"), StringPiece("abc"));
  EXPECT_LT(StringPiece("ab\x80"), StringPiece("ab\x81"));
  EXPECT_GT(StringPiece("b"), StringPiece("abc"));
}

struct FindCase {
  const char* what;
  // A std::string, because one row of FindNeedle has zero bytes in text and needle, where a C
  // string would be cut off.
  std::string text;
  std::string needle;
  StringPiece::size_type start;
  StringPiece::size_type expected;
};

TEST(StringPieceTest, FindNeedle) {
  // An empty needle matches at each start up to and including the length: from 5 of five bytes it
  // gives 5, from 6 npos. In the zero-byte row the zero at 1 is followed by 'b', so the match is
  // the zero at 3.
  const FindCase cases[] = {
      {"empty needle in empty view from 0", "", "", 0, 0},
      {"empty needle in empty view from 1", "", "", 1, npos},
      {"empty needle from 2 of five bytes", "abcde", "", 2, 2},
      {"empty needle at the end", "abcde", "", 5, 5},
      {"empty needle past the end", "abcde", "", 6, npos},
      {"found", "abcabc", "bc", 0, 1},
      {"found after start", "abcabc", "bc", 2, 4},
      {"needle longer than rest", "abcabc", "abc", 4, npos},
      {"needle longer than view", "ab", "abc", 0, npos},
      {"start beyond length", "abc", "a", 10, npos},
      {"zero bytes inside", std::string("a\0b\0c", 5), std::string("\0c", 2), 0,
       3},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(StringPiece(c.text).find(StringPiece(c.needle), c.start),
              c.expected)
        << c.what;
  }
  EXPECT_TRUE(StringPiece("hello").contains("ll"));
  EXPECT_FALSE(StringPiece("hello").contains("lo!"));
}

TEST(StringPieceTest, RfindNeedle) {
  // The start limits where a match may begin, not where it ends: "abc" from 2 in "abcabc" gives 0,
  // as the other copy begins at 3. A start that is too large is clamped, so an empty needle from
  // 10 on four bytes gives 4.
  const FindCase cases[] = {
      {"empty needle from 10 on four bytes", "abcd", "", 10, 4},
      {"empty needle from 2", "abcd", "", 2, 2},
      {"three-byte needle on two bytes", "ab", "abc", npos, npos},
      {"last occurrence", "abcabc", "abc", npos, 3},
      {"at or before start", "abcabc", "abc", 2, 0},
      {"not found", "abcabc", "cb", npos, npos},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(StringPiece(c.text).rfind(StringPiece(c.needle), c.start),
              c.expected)
        << c.what;
  }
}

TEST(StringPieceTest, ByteSearches) {
  const StringPiece s("aXbXc");
  EXPECT_EQ(s.find('X'), 1u);
  EXPECT_EQ(s.find('X', 2), 3u);
  EXPECT_EQ(s.find('X', 5), npos);
  EXPECT_EQ(s.rfind('X'), 3u);
  // A backward search includes its start: from 2 it passes 'b' and finds the 'X' at 1.
  EXPECT_EQ(s.rfind('X', 2), 1u);
  EXPECT_EQ(s.rfind('a', 0), 0u);
  EXPECT_EQ(s.rfind('c', 100), 4u);
  EXPECT_EQ(StringPiece("aaab").find_first_not_of('a'), 3u);
  EXPECT_EQ(StringPiece("aaa").find_first_not_of('a'), npos);
  EXPECT_EQ(StringPiece("baaa").find_last_not_of('a'), 0u);
  EXPECT_EQ(StringPiece("aaa").find_last_not_of('a'), npos);
}

struct SetCase {
  const char* what;
  // A pointer to member carries no default arguments, so each row has to state its start.
  StringPiece::size_type (StringPiece::*search)(StringPiece,
                                                StringPiece::size_type) const;
  const char* text;
  const char* set;
  StringPiece::size_type start;
  StringPiece::size_type expected;
};

TEST(StringPieceTest, SetSearches) {
  // No byte is in an empty set. The "of" searches therefore give npos, while the "not_of" searches
  // accept the first byte they look at: on "abc" that is 0 going forward, 2 going back from the
  // end and 1 going back from 1.
  const SetCase cases[] = {
      {"first_of", &StringPiece::find_first_of, "hello, world", ", ", 0, 5},
      {"first_of from start", &StringPiece::find_first_of, "a,b,c", ",;", 2, 3},
      {"first_of one byte", &StringPiece::find_first_of, "a,b", ",", 0, 1},
      {"first_of empty set", &StringPiece::find_first_of, "abc", "", 0, npos},
      {"first_of none", &StringPiece::find_first_of, "abc", "xy", 0, npos},
      {"first_of high bytes", &StringPiece::find_first_of, "ab\xe9", "\xe9\xff",
       0, 2},
      {"first_not_of", &StringPiece::find_first_not_of, "  \tx", " \t", 0, 3},
      {"first_not_of none", &StringPiece::find_first_not_of, "  ", " \t", 0,
       npos},
      {"first_not_of empty set", &StringPiece::find_first_not_of, "abc", "", 0,
       0},
      {"last_of", &StringPiece::find_last_of, "a,b;c", ",;", npos, 3},
      {"last_of before start", &StringPiece::find_last_of, "a,b;c", ",;", 2, 1},
      {"last_of empty set", &StringPiece::find_last_of, "abc", "", npos, npos},
      {"last_not_of", &StringPiece::find_last_not_of, "x \t ", " \t", npos, 0},
      {"last_not_of empty set", &StringPiece::find_last_not_of, "abc", "", npos,
       2},
      {"last_not_of empty set from 1", &StringPiece::find_last_not_of, "abc",
       "", 1, 1},
      {"last_not_of empty view", &StringPiece::find_last_not_of, "", "ab", npos,
       npos},
  };
  for (const SetCase& c : cases) {
    // The parentheses around the member access are needed because a call binds tighter than `.*`.
    EXPECT_EQ((StringPiece(c.text).*c.search)(StringPiece(c.set), c.start),
              c.expected)
        << c.what;
  }
}

TEST(StringPieceTest, SubstrClamps) {
  const StringPiece s("abc");
  EXPECT_TRUE(s.substr(10).empty());
  // The position is clamped to the length 3, so the empty result still points at the end of the
  // same text.
  EXPECT_EQ(s.substr(10).data(), s.data() + 3);
  EXPECT_EQ(s.substr(1, npos), "bc");
  EXPECT_EQ(s.substr(1, 1), "b");
  EXPECT_EQ(s.substr(0, 100), "abc");
  EXPECT_EQ(StringPiece(s, 1), "bc");
  // Two bytes follow from position 1, so the length 5 is cut to 2.
  EXPECT_EQ(StringPiece(s, 1, 5), "bc");
  EXPECT_EQ(StringPiece(s, 0, 2), "ab");
}

TEST(StringPieceTest, ConsumeLeavesViewOnFailure) {
  StringPiece s("abcd");
  EXPECT_TRUE(s.Consume("ab"));
  EXPECT_EQ(s, "cd");
  // The empty prefix counts as present: the call succeeds and removes nothing.
  EXPECT_TRUE(s.Consume(""));
  EXPECT_EQ(s, "cd");
  StringPiece one("a");
  EXPECT_FALSE(one.Consume("ab"));
  EXPECT_EQ(one, "a");
  StringPiece t("file.txt");
  EXPECT_TRUE(t.ConsumeFromEnd(".txt"));
  EXPECT_EQ(t, "file");
  EXPECT_FALSE(t.ConsumeFromEnd(".txt"));
}

TEST(StringPieceTest, CopyingOut) {
  const StringPiece s("hello");
  std::string target = "old content";
  s.CopyToString(&target);
  EXPECT_EQ(target, "hello");
  s.AppendToString(&target);
  EXPECT_EQ(target, "hellohello");
  StringPiece().AppendToString(&target);
  EXPECT_EQ(target, "hellohello");
  // Seven 'x' and the terminator fill the array, so bytes that copy leaves alone can be
  // recognised.
  char buf[8] = "xxxxxxx";
  // Copies "ell" from position 1 and adds no terminator, so buf[3] is still 'x'.
  EXPECT_EQ(s.copy(buf, 3, 1), 3u);
  EXPECT_EQ(std::string(buf, 4), "ellx");
  // From position 3 only "lo" is left: the result is the number of bytes copied, not the 100 asked
  // for.
  EXPECT_EQ(s.copy(buf, 100, 3), 2u);
  EXPECT_EQ(std::string(buf, 2), "lo");
}

TEST(StringPieceTest, StreamWritesZeroBytes) {
  std::ostringstream out;
  // Without the length the literal would be measured as a C string and end after "a".
  out << StringPiece("a\0b", 3);
  EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

TEST(StringPieceDeathTest, TooLongTextEndsTheProcess) {
  // 2147483648 is one more than a 32-bit int can hold, hence the shift in size_t. EXPECT_EXIT runs
  // the call in a child process and matches what that writes to stderr, so the test program itself
  // goes on.
  EXPECT_EXIT(StringPiece::LogFatalSizeTooBig(size_t{1} << 31,
                                              "size_t to int conversion"),
              testing::ExitedWithCode(1),
              "FATAL: size too big: 2147483648 details: size_t to int "
              "conversion");
}

}  // namespace
