/*
 * Checks the text helpers against literal inputs and results, mostly at the edges: empty text,
 * saturated numbers, unpaired quotes, empty pieces and positions outside the text. Tables of cases
 * drive the number parsing and stripping checks; single expectations cover the rest. Helpers that
 * edit in place work on a named local string, and several checks start from what the previous call
 * left there, so their order matters. No state passes between tests.
 */
#include "speech/sonel/engine/common/core/string_utils.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace string_utils {
namespace {

typedef std::vector<std::string> Strings;

TEST(StringUtilsTest, NumberTests) {
  struct Case {
    const char* text;
    bool is_int;
    bool is_double;
  };
  // Leading white space is skipped but trailing is not, so " 12" passes and "12 " fails.
  // 2147483647 is refused as an integer because it cannot be told from a saturated result. In
  // "0x10" a base-10 parse stops at the x, while strtod reads hexadecimal.
  const Case kCases[] = {
      {"12", true, true},         {"12x", false, false},       {" 12", true, true},
      {"12 ", false, false},      {"2147483647", false, true}, {"-2147483648", false, true},
      {"2147483646", true, true}, {"99999999999", false, true}, {"", true, true},
      {"1.5", false, true},       {"0x10", false, true},       {"abc", false, false},
  };
  for (const Case& c : kCases) {
    // Names the failing row; the expectations below sit at the same source position for every row.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsInt(c.text), c.is_int);
    EXPECT_EQ(IsDouble(c.text), c.is_double);
  }
  EXPECT_EQ(ToInt("42abc"), 42);
  EXPECT_EQ(ToInt("99999999999"), 2147483647);
  EXPECT_EQ(ToInt64("99999999999"), 99999999999LL);
  EXPECT_FLOAT_EQ(ToFloat("2.5x"), 2.5f);
  EXPECT_TRUE(ToBool("TRUE"));
  EXPECT_TRUE(ToBool("T"));
  EXPECT_FALSE(ToBool("yes"));
  // Stripping leaves "1  2", whose two adjacent spaces enclose an empty piece, hence the 0 in the
  // middle.
  EXPECT_EQ(ToFloatVector(" 1  2 "), (std::vector<float>{1, 0, 2}));
  EXPECT_EQ(ToIntVector("1,2,,3", ','), (std::vector<int>{1, 2, 0, 3}));
}

TEST(StringUtilsTest, Formatting) {
  EXPECT_EQ(ToString(-5), "-5");
  EXPECT_EQ(ToString(static_cast<unsigned char>(200)), "200");
  EXPECT_EQ(ToString(-9000000000LL), "-9000000000");
  // Above the signed 64-bit maximum of about 9.22e18, so a signed conversion would print a wrong
  // number.
  EXPECT_EQ(ToString(18000000000000000000ULL), "18000000000000000000");
  EXPECT_EQ(ToString(0.5f), "0.500000");
  // 0.125 is exact in binary, so rounding to two digits is a true tie and goes to the even digit.
  EXPECT_EQ(ToString(0.125, 2), "0.12");
  EXPECT_EQ(EToString(1500.0f), "1.500000e+03");
  EXPECT_EQ(ToString(Strings{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(UnSplitString(Strings{"a", "b"}), "a b");
  EXPECT_EQ(UnSplitString(Strings{}), "");
}

TEST(StringUtilsTest, StrippingAndQuoting) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  const Case kStrips[] = {
      {" \ta b\t\r\n", "a b"},
      {"\rx", "\rx"},  // only blanks go at the front
      {" \t\r\n", ""},
  };
  for (const Case& c : kStrips) {
    std::string text = c.text;
    StripWhitespace(&text);
    EXPECT_EQ(text, c.stripped);
  }
  // In the last row one character is both the first and the last: removing it as one leaves an
  // empty text for the other check.
  const Case kQuotes[] = {{"\"ab\"", "ab"}, {"\"ab", "ab"}, {"ab\"", "ab"}, {"\"", ""}};
  for (const Case& c : kQuotes) {
    std::string text = c.text;
    StripQuotes(&text);
    EXPECT_EQ(text, c.stripped);
  }
  std::string marks = "'x'";
  StripQuoteMarks(&marks, "'\"");
  EXPECT_EQ(marks, "x");
  // A lone mark equals itself at both ends but is no pair, so it must stay.
  std::string single = "'";
  StripQuoteMarks(&single, "'");
  EXPECT_EQ(single, "'");
  std::string apostrophes = "'it'";
  TrimSingleQuote(&apostrophes, true);
  EXPECT_EQ(apostrophes, "it'");
  TrimSingleQuote(&apostrophes, false);
  EXPECT_EQ(apostrophes, "it");

  // Ends in a backslash on purpose: unless that one is doubled, it would escape the closing quote.
  const std::string tricky = "say \"hi\" \\ back\\";
  const std::string quoted = QuoteString(tricky);
  EXPECT_EQ(quoted, "\"say \\\"hi\\\" \\\\ back\\\\\"");
  // The outer quotes are cut off first because unescaping removes backslashes only.
  EXPECT_EQ(UnescapeString(quoted.substr(1, quoted.size() - 2)), tricky);
  EXPECT_EQ(UnescapeString("a\\nb\\"), "a\\nb");
  EXPECT_EQ(EscapeString("a;b", ";"), "a\\;b");
  EXPECT_EQ(EscapeString("ab", ";"), "ab");
}

TEST(StringUtilsTest, UnescapedQuotes) {
  const std::string text = "\"a\\\"b\\\\\"";  // "a\"b\\"
  EXPECT_TRUE(IsUnescapedQuote(text, 0));
  EXPECT_FALSE(IsUnescapedQuote(text, 3));  // after one backslash
  EXPECT_TRUE(IsUnescapedQuote(text, 7));   // after two backslashes
  EXPECT_FALSE(IsUnescapedQuote(text, 1));
  EXPECT_FALSE(IsUnescapedQuote(text, -1));
  EXPECT_FALSE(IsUnescapedQuote(text, 99));
}

TEST(StringUtilsTest, Splitting) {
  EXPECT_EQ(SplitString(",a,,b,", ','), (Strings{"a", "b"}));
  EXPECT_EQ(SplitString("a b;c", " ;"), (Strings{"a", "b", "c"}));
  // With the braces gone the text is "a,b,c"; nesting has no effect on the split.
  EXPECT_EQ(SplitBracketedString("{a,{b}},c", ','), (Strings{"a", "b", "c"}));
  EXPECT_EQ(SplitQuotedStrings("x \"a\" y \"b c\""), (Strings{"a", "b c"}));
  EXPECT_EQ(SplitQuotedStrings("\"a\" \"unmatched"), (Strings{"a"}));
}

TEST(StringUtilsTest, PiecesAndEdits) {
  EXPECT_EQ(before("a.b.c", '.'), "a");
  EXPECT_EQ(rbefore("a.b.c", '.'), "a.b");
  EXPECT_EQ(before("abc", '.'), "abc");
  EXPECT_EQ(before("a--b--c", "--"), "a");
  EXPECT_EQ(rbefore("a--b--c", "--"), "a--b");
  EXPECT_EQ(after("a.b.c", '.'), "b.c");
  EXPECT_EQ(after("abc", '.'), "");
  EXPECT_EQ(after("a--b", "--"), "b");
  EXPECT_TRUE(contains("abc", 'b'));
  EXPECT_FALSE(contains("abc", "bd"));
  EXPECT_EQ(front(""), 0);
  EXPECT_EQ(back("ab"), 'b');
  std::string text = "ac";
  insert(&text, 1, 'b');
  insert(&text, 99, "d");
  EXPECT_EQ(text, "abcd");
  remove(&text, 'b');
  EXPECT_EQ(text, "acd");
  std::string repeated = "aaa";
  // Scanning resumes after the inserted text, so three letters become six; rescanning the
  // replacement would never end.
  gsub(&repeated, "a", "aa");
  EXPECT_EQ(repeated, "aaaaaa");
  gsub(&repeated, "", "x");
  EXPECT_EQ(repeated, "aaaaaa");
  EXPECT_EQ(ToLower("AbC"), "abc");
  EXPECT_EQ(ToUpper("AbC"), "ABC");
  StringHashMap<bool> dictionary;
  StringListToDict({"x", "y"}, &dictionary, true);
  EXPECT_TRUE(dictionary["x"]);
  EXPECT_EQ(dictionary.size(), 2u);
}

}  // namespace
}  // namespace string_utils
}  // namespace sonel
}  // namespace speech
