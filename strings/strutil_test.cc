#include "strings/strutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "strings/ascii_ctype.h"
#include "strings/strip.h"

namespace {

TEST(AsciiCtypeTest, Classes) {
  EXPECT_EQ(kAsciiPropertyBits['a'], 0x01 | 0x04 | 0x80);
  EXPECT_EQ(kAsciiPropertyBits['G'], 0x01 | 0x04);
  EXPECT_EQ(kAsciiPropertyBits['5'], 0x04 | 0x80);
  EXPECT_EQ(kAsciiPropertyBits[' '], 0x08 | 0x20);
  EXPECT_EQ(kAsciiPropertyBits['\t'], 0x08 | 0x20 | 0x40);
  EXPECT_EQ(kAsciiPropertyBits['\n'], 0x08 | 0x40);
  EXPECT_EQ(kAsciiPropertyBits['~'], 0x10);
  EXPECT_EQ(kAsciiPropertyBits[0x7F], 0x40);
  for (int c = 0x80; c < 0x100; ++c) {
    EXPECT_EQ(kAsciiPropertyBits[c], 0) << c;
    EXPECT_EQ(static_cast<unsigned char>(kAsciiToLower[c]), c);
    EXPECT_EQ(static_cast<unsigned char>(kAsciiToUpper[c]), c);
  }
  EXPECT_EQ(kAsciiToLower['Q'], 'q');
  EXPECT_EQ(kAsciiToUpper['q'], 'Q');
  EXPECT_EQ(kAsciiToLower['['], '[');
}

TEST(StrUtilTest, CaseMapping) {
  std::string s = "MiXeD \xc3\x89 42";
  LowerString(&s);
  EXPECT_EQ(s, "mixed \xc3\x89 42");
  UpperString(&s);
  EXPECT_EQ(s, "MIXED \xc3\x89 42");
  char buf[6];
  LowerStringToBuf("ABCDEFGH", buf, sizeof(buf));
  EXPECT_STREQ(buf, "abcde");
  memset(buf, 'X', sizeof(buf));
  UpperStringToBuf("ab", buf, sizeof(buf));
  EXPECT_STREQ(buf, "AB");
  EXPECT_EQ(buf[sizeof(buf) - 1], '\0');  // Always terminated at the end.
  std::string title = "hello big-world";
  TitlecaseString(&title, " -");
  EXPECT_EQ(title, "Hello Big-World");
  const struct {
    const char* text;
    CapsType caps;
  } cases[] = {{"12 ?", CAPS_NOALPHA}, {"abc d", CAPS_LOWER},
               {"AB-C", CAPS_UPPER},   {"Hello", CAPS_FIRST},
               {"hEllo", CAPS_MIXED},  {"HeLlo", CAPS_MIXED}};
  for (const auto& c : cases) EXPECT_EQ(GetCapitalization(c.text), c.caps) << c.text;
  EXPECT_EQ(CaseCompare("abc", "ABC"), 0);
  EXPECT_LT(CaseCompare("ab", "ABC"), 0);
  EXPECT_GT(CaseCompare("abd", "ABC"), 0);
}

TEST(StrUtilTest, Replacing) {
  EXPECT_EQ(StringReplace("aaa", "", "x", true), "aaa");
  EXPECT_EQ(StringReplace("a.b.c", ".", "--", false), "a--b.c");
  EXPECT_EQ(StringReplace("a.b.c", ".", "--", true), "a--b--c");
  EXPECT_EQ(StringReplace("aaaa", "aa", "a", true), "aa");
  std::string appended = "pre:";
  StringReplace("xyx", "x", "z", true, &appended);
  EXPECT_EQ(appended, "pre:zyz");

  std::string s = "aaa";
  EXPECT_EQ(GlobalReplaceSubstring("aa", "b", &s), 1);
  EXPECT_EQ(s, "ba");
  s = "one two one";
  EXPECT_EQ(GlobalReplaceSubstring("one", "1", &s), 2);
  EXPECT_EQ(s, "1 two 1");
  EXPECT_EQ(GlobalReplaceSubstring("", "x", &s), 0);
  EXPECT_EQ(GlobalReplaceSubstring("zzz", "x", &s), 0);
  EXPECT_EQ(s, "1 two 1");
  std::string empty;
  EXPECT_EQ(GlobalReplaceSubstring("a", "b", &empty), 0);
  EXPECT_EQ(CountSubstring("aaa", "aa"), 2);
  EXPECT_EQ(CountSubstring("abc", "x"), 0);

  std::string grouped = "1234567";
  UniformInsertString(&grouped, 3, ",");
  EXPECT_EQ(grouped, "123,456,7");
  grouped = "123456";
  UniformInsertString(&grouped, 3, ",");
  EXPECT_EQ(grouped, "123,456");
  std::string inserted = "abcd";
  InsertString(&inserted, {0, 2, 4}, "|");
  EXPECT_EQ(inserted, "|ab|cd|");
}

TEST(StrUtilDeathTest, NullTargetIsFatal) {
  EXPECT_EXIT(GlobalReplaceSubstring("a", "b", nullptr),
              testing::ExitedWithCode(1), "Check failed: s != NULL");
  EXPECT_EXIT(CountSubstring("a", ""), testing::ExitedWithCode(1),
              "Check failed: substring.length\\(\\)>0");
}

TEST(StrUtilTest, EscapeStrForCSV) {
  const struct {
    const char* src;
    int size;
    int result;
    const char* written;
  } cases[] = {
      {"\"", 3, 2, "\"\""},
      {"\"", 2, -1, ""},
      {"a\"b", 10, 4, "a\"\"b"},
      {"abc", 4, 3, "abc"},
      {"abc", 3, -1, "ab"},  // Terminated behind the part that fitted.
      {"a\"", 3, -1, "a"},   // Never half of an escaped quote.
      {"", 1, 0, ""},
  };
  for (const auto& c : cases) {
    char dest[16];
    memset(dest, 'X', sizeof(dest));
    EXPECT_EQ(strings::EscapeStrForCSV(c.src, dest, c.size), c.result) << c.src;
    EXPECT_STREQ(dest, c.written) << c.src;
  }
}

TEST(StrUtilTest, Searching) {
  const char* text = "Hello World";
  EXPECT_EQ(strnstr(text, "World", 11), text + 6);
  EXPECT_EQ(strnstr(text, "World", 10), nullptr);
  EXPECT_EQ(strnstr(text, "", 0), text);
  EXPECT_EQ(strnprefix(text, 11, "Hell", 4), text + 4);
  EXPECT_EQ(strncaseprefix(text, 11, "hELL", 4), text + 4);
  EXPECT_EQ(strnprefix(text, 3, "Hell", 4), nullptr);
  EXPECT_EQ(strcasesuffix(text, "WORLD"), text + 6);
  EXPECT_EQ(strnsuffix(text, 11, "World", 5), text + 6);
  EXPECT_EQ(strncasesuffix(text, 11, "x", 1), nullptr);
  const char* list = "a,b,c";
  EXPECT_EQ(strchrnth(list, ',', 2), list + 3);
  EXPECT_EQ(strchrnth(list, ',', 3), nullptr);
  EXPECT_EQ(strchrnth(list, ',', 0), list);
  EXPECT_EQ(AdjustedLastPos(list, ',', 1), list + 1);
  EXPECT_EQ(AdjustedLastPos(list, ',', 5), list + 3);
  EXPECT_EQ(AdjustedLastPos(nullptr, ',', 1), nullptr);
  EXPECT_TRUE(IsAscii("abc", 3));
  EXPECT_FALSE(IsAscii("a\xc3", 2));
  EXPECT_TRUE(strings::IsPrint("a b~"));
  EXPECT_FALSE(strings::IsPrint("a\tb"));
  EXPECT_EQ(gstrcasestr(text, "WORLD"), text + 6);
  EXPECT_EQ(gstrcasestr(text, ""), text);
  EXPECT_EQ(gstrncasestr(text, "WORLD", 10), nullptr);
  const char* split = "x foo-bar";
  EXPECT_EQ(gstrncasestr_split(split, "FOO", '-', "BAR", 9), split + 2);
  EXPECT_EQ(gstrncasestr_split(split, "FOO", '-', "BAZ", 9), nullptr);
  const char* alnum = "The U.S.A. today";
  EXPECT_EQ(strcasestr_alnum(alnum, "usa"), alnum + 4);
  EXPECT_EQ(strcasestr_alnum(alnum, "us a t"), alnum + 4);
  EXPECT_EQ(strcasestr_alnum(alnum, "usb"), nullptr);
  const char* fields = "ab,abc,b";
  EXPECT_EQ(strstr_delimited(fields, "abc", ','), fields + 3);
  EXPECT_EQ(strstr_delimited(fields, "a", ','), nullptr);
  EXPECT_EQ(strstr_delimited(fields, "b", ','), fields + 7);
  EXPECT_EQ(strstr_delimited(fields, nullptr, ','), nullptr);
  EXPECT_EQ(FindNth("a.b.c", '.', 2), 3u);
  EXPECT_EQ(FindNth("a.b.c", '.', 3), StringPiece::npos);
  EXPECT_EQ(ReverseFindNth("a.b.c", '.', 1), 3u);
  EXPECT_EQ(ReverseFindNth("a.b.c", '.', 2), 1u);
  EXPECT_EQ(ReverseFindNth("a.b.c", '.', 3), StringPiece::npos);
  EXPECT_TRUE(OnlyWhitespace(""));
  EXPECT_TRUE(OnlyWhitespace(" \t\r\n"));
  EXPECT_FALSE(OnlyWhitespace(" \xa0"));
  EXPECT_EQ(strings::FindEol("ab\r\ncd"), std::make_pair(2u, 2));
  EXPECT_EQ(strings::FindEol("ab\rcd"), std::make_pair(2u, 1));
  EXPECT_EQ(strings::FindEol("abc"), std::make_pair(3u, 0));
}

TEST(StrUtilTest, TokensAndWords) {
  char text[] = "a,b;;c";
  char* cursor = text;
  std::vector<std::string> tokens;
  while (char* token = gstrsep(&cursor, ",;")) tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(cursor, nullptr);
  const char* end = nullptr;
  const char* input = "  first second";
  EXPECT_EQ(ScanForFirstWord(input, &end), input + 2);
  EXPECT_EQ(end, input + 7);
  EXPECT_EQ(ScanForFirstWord("   ", &end), nullptr);
  EXPECT_EQ(strings::ScanForFirstWord(" \tword rest"), "word");
  EXPECT_TRUE(strings::ScanForFirstWord("  ").empty());
  EXPECT_TRUE(IsIdentifier("_a1"));
  EXPECT_FALSE(IsIdentifier("1a"));
  EXPECT_FALSE(IsIdentifier("a-b"));
  const char* ident = "name(x)";
  EXPECT_EQ(AdvanceIdentifier(ident), ident + 4);
}

TEST(StrUtilTest, Buffers) {
  EXPECT_EQ(memcasecmp("ABC", "abd", 3), 'c' - 'd');
  EXPECT_EQ(memcasecmp("ABC", "abc", 3), 0);
  const char bytes[] = "aab\0ca";
  EXPECT_EQ(memspn(bytes, 6, "a"), 2u);
  EXPECT_EQ(memcspn(bytes, 6, "c"), 4u);
  EXPECT_EQ(mempbrk(bytes, 6, "cb"), bytes + 2);
  EXPECT_EQ(mempbrk(bytes, 6, "z"), nullptr);
  EXPECT_EQ(memmatch(bytes, 6, "\0c", 2), bytes + 3);
  EXPECT_EQ(memmatch(bytes, 6, "", 0), bytes);
  EXPECT_EQ(memmatch(bytes, 2, "aab", 3), nullptr);
  const char* hay = "xAbC";
  EXPECT_EQ(int_memmatch(hay, 4, "abc", 3, false), hay + 1);
  EXPECT_EQ(int_memmatch(hay, 4, "abc", 3, true), nullptr);
  char* copy = memdup("xyz", 3);
  EXPECT_EQ(memcmp(copy, "xyz", 3), 0);
  free(copy);
  char* dup = strndup_with_new("abcdef", 3);
  EXPECT_STREQ(dup, "abc");
  delete[] dup;
  dup = strdup_with_new("q");
  EXPECT_STREQ(dup, "q");
  delete[] dup;
  EXPECT_EQ(strdup_with_new(nullptr), nullptr);
}

TEST(StrUtilTest, Successors) {
  EXPECT_EQ(PrefixSuccessor("abc"), "abd");
  EXPECT_EQ(PrefixSuccessor("ab\xff\xff"), "ac");
  EXPECT_EQ(PrefixSuccessor("\xff"), "");
  EXPECT_EQ(ImmediateSuccessor("ab"), std::string("ab\0", 3));
  std::string sep;
  FindShortestSeparator("abcdef", "abzz", &sep);
  EXPECT_EQ(sep, "abd");
  FindShortestSeparator("abc", "abd", &sep);
  EXPECT_EQ(sep, "abc");  // The differing byte is the start's last.
  FindShortestSeparator("ab", "abc", &sep);
  EXPECT_EQ(sep, "ab");
}

TEST(StrUtilTest, Miscellaneous) {
  char buf[32];
  EXPECT_STREQ(FastTimeToBuffer(86400 * 365, buf),
               "Fri, 01 Jan 1971 00:00:00 GMT");
  EXPECT_EQ(strlen(FastTimeToBuffer(0, buf)), 29u);
  // A time after the year 9999 (only a 64-bit time_t holds one).
  if (sizeof(time_t) >= 8) {
    EXPECT_STREQ(FastTimeToBuffer(static_cast<time_t>(300000000000LL), buf),
                 "Invalid:300000000000");
  }
  EXPECT_EQ(SafeSnprintf(buf, 4, "%s", "abc"), 3);
  EXPECT_EQ(SafeSnprintf(buf, 4, "%s", "abcd"), 0);
  std::string s;
  FastStringAppend(&s, "abc", 2);
  EXPECT_EQ(s, "ab");
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("one\ntwo", f);
  rewind(f);
  EXPECT_TRUE(GetlineFromStdioFile(f, &s, '\n'));
  EXPECT_EQ(s, "one");
  EXPECT_FALSE(GetlineFromStdioFile(f, &s, '\n'));
  EXPECT_EQ(s, "two");
  fclose(f);
}

TEST(StripTest, Whitespace) {
  std::string s = " \t a b \n";
  StripWhitespace(&s);
  EXPECT_EQ(s, "a b");
  s = " \t\t ";
  StripWhitespace(&s);
  EXPECT_EQ(s, "");
  s = "\xa0x\xa0";
  StripWhitespace(&s);
  EXPECT_EQ(s, "\xa0x\xa0");
  const char* text = "  ab  ";
  int len = 6;
  StripWhitespace(&text, &len);
  EXPECT_EQ(std::string(text, len), "ab");
  s = "  x  ";
  StripLeadingWhitespace(&s);
  EXPECT_EQ(s, "x  ");
  StripTrailingWhitespace(&s);
  EXPECT_EQ(s, "x");
  s = "  a \t b  \tc  ";
  RemoveExtraWhitespace(&s);
  EXPECT_EQ(s, "a b\tc");
  s = "line\r\n";
  EXPECT_TRUE(StripTrailingNewline(&s));
  EXPECT_EQ(s, "line");
  EXPECT_FALSE(StripTrailingNewline(&s));
}

TEST(StripTest, AffixesAndSets) {
  EXPECT_EQ(StripPrefixString("foobar", "foo"), "bar");
  EXPECT_EQ(StripPrefixString("foobar", "bar"), "foobar");
  EXPECT_EQ(StripSuffixString("foobar", "bar"), "foo");
  std::string out;
  EXPECT_TRUE(TryStripPrefixString("foobar", "foo", &out));
  EXPECT_EQ(out, "bar");
  EXPECT_FALSE(TryStripSuffixString("foobar", "x", &out));
  EXPECT_EQ(out, "foobar");
  std::string s = "a-b_c";
  StripString(&s, "-_", ' ');
  EXPECT_EQ(s, "a b c");
  char buf[] = "x.y.z";
  StripString(buf, ".", '/');
  EXPECT_STREQ(buf, "x/y/z");
  s = "xxabcxx";
  EXPECT_EQ(TrimStringLeft(&s, "x"), 2);
  EXPECT_EQ(TrimStringRight(&s, "x"), 2);
  EXPECT_EQ(s, "abc");
  s = "--a--b-";
  TrimRunsInString(&s, "-");
  EXPECT_EQ(s, "a-b");
  char rm[] = "banana";
  EXPECT_EQ(strrm(rm, 'a'), 3);
  EXPECT_STREQ(rm, "bnn");
  char rmm[] = "banana";
  EXPECT_EQ(strrmm(rmm, "an"), 1);
  EXPECT_STREQ(rmm, "b");
  s = "banana";
  EXPECT_EQ(strrmm(&s, "b"), 5);
  EXPECT_EQ(s, "anana");
  s = "aa//b///c";
  EXPECT_EQ(StripDupCharacters(&s, '/', 0), 3);
  EXPECT_EQ(s, "aa/b/c");
  s = "//x//";
  EXPECT_EQ(StripDupCharacters(&s, '/', 2), 1);
  EXPECT_EQ(s, "//x/");
  s = std::string("a\0b\0", 4);
  RemoveNullsInString(&s);
  EXPECT_EQ(s, "ab");
  s = "a<b>c<d";
  StripMarkupTags(&s);
  EXPECT_EQ(s, "ac");
  EXPECT_EQ(OutputWithMarkupTagsStripped("<i>x</i>"), "x");
  s = "a{b}c{d";
  StripCurlyBraces(&s);
  EXPECT_EQ(s, "ac{d");
}

}  // namespace
