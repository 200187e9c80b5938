/*
 * These gtest cases pin the exact results of the split functions, edge by edge. The lazy
 * strings::Split results are turned into vectors of owned strings by one helper and compared
 * whole, while the container and in-place functions write into locals that are cleared between
 * calls, since those functions mostly append. Table-driven tests attach the case name or input to
 * each failure. The verbose logging flag is the one global a test changes, and that test sets it
 * to 0 again when it is done.
 */
#include "strings/split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <android/host_log_sink.h>

#include "speech/portable/compat/logging.h"

namespace {

typedef std::vector<std::string> Strings;

// Each delimiter and predicate pair gives a different Splitter type, hence the template. ToStrings
// copies the bytes, so the result may outlive the split text. It also calls begin(), which copies
// the stored delimiter, so a Limit count starts from zero on every call.
template <typename Splitter>
Strings Pieces(const Splitter& splitter) {
  return splitter.ToStrings();
}

TEST(SplitTest, Delimiters) {
  using strings::delimiter::AnyOf;
  using strings::delimiter::FixedLength;
  using strings::delimiter::Literal;
  using strings::delimiter::SingleChar;
  EXPECT_EQ(Pieces(strings::Split("a::b:c", Literal("::"))),
            (Strings{"a", "b:c"}));
  // An empty delimiter still has to move the walk on by one byte per piece, or the iterator would
  // never reach the end of the text.
  EXPECT_EQ(Pieces(strings::Split("abc", Literal(""))),
            (Strings{"a", "b", "c"}));
  EXPECT_EQ(Pieces(strings::Split("abc", AnyOf(""))), (Strings{"a", "b", "c"}));
  EXPECT_EQ(Pieces(strings::Split("a,b;c", AnyOf(",;"))),
            (Strings{"a", "b", "c"}));
  EXPECT_EQ(Pieces(strings::Split("a b", SingleChar(' '))),
            (Strings{"a", "b"}));
  EXPECT_EQ(Pieces(strings::Split("abcde", FixedLength(2))),
            (Strings{"ab", "cd", "e"}));
  // An exact multiple of the length must not add an empty piece: "cd" ends where the text ends,
  // and that is the iterator's stop condition.
  EXPECT_EQ(Pieces(strings::Split("abcd", FixedLength(2))),
            (Strings{"ab", "cd"}));
  // The first two searches reach AnyOf and cut off "a" and "b"; the third gets the empty view at
  // the end of the text, so the piece from position 4 is "c,d".
  EXPECT_EQ(
      Pieces(strings::Split("a,b,c,d", strings::delimiter::Limit(AnyOf(","), 2))),
      (Strings{"a", "b", "c,d"}));
  // The found delimiter also tells where the piece ends.
  const StringPiece text("x--y");
  // The iterator takes the piece's end from the view's address and the next start from its size:
  // here the piece ends at 1 and the next one starts at 1 + 2 = 3.
  const StringPiece found = Literal("--").Find(text, 0);
  EXPECT_EQ(found.data(), text.data() + 1);
  EXPECT_EQ(found.size(), 2);
  // With no match the view must sit at the end of the text, not be null, because the iterator
  // subtracts text.data() from it to get the length of the last piece.
  const StringPiece none = AnyOf(";").Find(text, 0);
  EXPECT_EQ(none.data(), text.data() + 4);
  EXPECT_TRUE(none.empty());
}

TEST(SplitTest, IteratorShapes) {
  using strings::delimiter::AnyOf;
  // `all` is the result with the default AllowEmpty, `non_empty` the one with SkipEmpty. For "a,"
  // the search after the comma starts at 2, the end of the text, and gives one empty piece there
  // before the walk stops.
  const struct {
    const char* what;
    StringPiece text;
    Strings all;
    Strings non_empty;
  } cases[] = {
      {"no delimiter", "abc", {"abc"}, {"abc"}},
      {"empty text", "", {""}, {}},
      {"null view", StringPiece(), {}, {}},
      {"delimiter at the end", "a,", {"a", ""}, {"a"}},
      {"adjacent delimiters", "a,,b", {"a", "", "b"}, {"a", "b"}},
      {"only delimiters", ",,", {"", "", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pieces(strings::Split(c.text, AnyOf(","))), c.all) << c.what;
    EXPECT_EQ(Pieces(strings::Split(c.text, AnyOf(","), strings::SkipEmpty())),
              c.non_empty)
        << c.what;
  }
  // A temporary string argument is kept alive by the splitter.
  auto owned = strings::Split(std::string("p,q"), AnyOf(","));
  EXPECT_EQ(Pieces(owned), (Strings{"p", "q"}));
  // The copy constructor points the copy's view at its own string when the source's view began at
  // the source's string. A view taken over unchanged would depend on the source staying alive.
  auto copy = owned;
  EXPECT_EQ(Pieces(copy), (Strings{"p", "q"}));
}

TEST(SplitTest, EntryPointsAppend) {
  Strings out = {"old"};
  SplitStringUsing("a,,b,", ",", &out);
  EXPECT_EQ(out, (Strings{"old", "a", "b"}));
  out.clear();
  SplitStringAllowEmpty("a,,b,", ",", &out);
  EXPECT_EQ(out, (Strings{"a", "", "b", ""}));
  out.clear();
  SplitStringAllowEmpty("", ",", &out);
  EXPECT_EQ(out, (Strings{""}));
  out.clear();
  SplitStringUsing("", ",", &out);
  EXPECT_TRUE(out.empty());
  out.clear();
  SplitStringIntoNPiecesAllowEmpty("a:b:c", ":", 2, &out);
  EXPECT_EQ(out, (Strings{"a", "b:c"}));
  out.clear();
  SplitStringIntoNPiecesAllowEmpty("a:b:c", ":", 0, &out);
  EXPECT_EQ(out, (Strings{"a", "b", "c"}));
  out.clear();
  SplitStringIntoNPiecesAllowEmpty("a::c", ":", 5, &out);
  EXPECT_EQ(out, (Strings{"a", "", "c"}));
  const std::string text = "x y  z";
  std::vector<StringPiece> views;
  SplitStringPieceToVector(text, " ", &views, true);
  ASSERT_EQ(views.size(), 3u);
  // The pieces are views, not copies: "z" is byte 5 of `text`, which must therefore outlive
  // `views`.
  EXPECT_EQ(views[2].data(), text.data() + 5);
  views.clear();
  SplitStringPieceToVector(text, " ", &views, false);
  // The two adjacent spaces now add an empty piece, giving "x", "y", "" and "z".
  EXPECT_EQ(views.size(), 4u);
}

TEST(SplitTest, KeyValues) {
  std::string key = "stale";
  Strings values = {"stale"};
  // The whole run " = " separates key and value, so neither keeps a space.
  EXPECT_TRUE(SplitStringIntoKeyValues("k = a|b", " =", "|", &key, &values));
  EXPECT_EQ(key, "k");
  EXPECT_EQ(values, (Strings{"a", "b"}));
  EXPECT_TRUE(SplitStringIntoKeyValues("k=a|b", "=", "", &key, &values));
  EXPECT_EQ(values, (Strings{"a|b"}));

  // The parse failures are logged at verbose level 1, so the flag must be raised before the calls
  // for the capture to see them.
  compat::FLAGS_v = 1;
  std::string log;
  {
    android_host::ScopedLogCapture capture;
  EXPECT_FALSE(SplitStringIntoKeyValues("novalue", "=", "", &key, &values));
  EXPECT_FALSE(SplitStringIntoKeyValues("k==", "=", "", &key, &values));
  // The key is stored before the value is looked for, so it is set even though the call returned
  // false.
  EXPECT_EQ(key, "k");
  EXPECT_FALSE(SplitStringIntoKeyValues("k=||", "=", "|", &key, &values));
    log = capture.Text();
  }
  compat::FLAGS_v = 0;
  EXPECT_NE(log.find("INFO: cannot parse"), std::string::npos);
  EXPECT_NE(log.find("cannot parse key from line: novalue"), std::string::npos);
  EXPECT_NE(log.find("cannot parse value from line: k=="), std::string::npos);
  EXPECT_NE(log.find("cannot parse value from line: k=||"), std::string::npos);

  std::vector<std::pair<std::string, std::string>> pairs = {{"old", "old"}};
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("a=b,c=d", "=", ",", &pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "b"}, {"c", "d"}}));
  // "oops" has no '=' and adds a pair of empty strings; "c=" keeps its key with an empty value.
  // Both pairs stay in the output although the result is false.
  EXPECT_FALSE(SplitStringIntoKeyValuePairs("a=b,oops,c=", "=", ",", &pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "b"}, {"", ""}, {"c", ""}}));
  // Without pair delimiters the whole line is one pair, cut at the '=', and the comma belongs to
  // the value.
  EXPECT_TRUE(SplitStringIntoKeyValuePairs("a=b,c", "=", "", &pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "b,c"}}));
}

TEST(SplitTest, Containers) {
  std::unordered_map<std::string, std::string> map = {{"a", "old"}};
  SplitStringToHashmapUsing("a,1,b,2,c", ",", &map);
  // The size is checked before the lookups because operator[] inserts a missing key, which would
  // hide that "c" had not been stored.
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["a"], "1");
  EXPECT_EQ(map["c"], "");
  std::set<std::string> set;
  SplitStringToSetUsing("b,a,,b", ",", &set);
  EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));
  std::unordered_set<std::string> hash_set;
  SplitStringToHashsetUsing("b,a,,b", ",", &hash_set);
  EXPECT_EQ(hash_set.size(), 2u);
}

TEST(SplitTest, Escaping) {
  const strings::CharSet delimiters(",");
  Strings out;
  // The bytes are a\,b,c\\,\x,, once the C++ escapes are resolved. The first comma is escaped and
  // joins "a,b", the double backslash becomes one, \x keeps its backslash, and the two empty
  // pieces at the end are dropped.
  SplitStringWithEscaping("a\\,b,c\\\\,\\x,,", delimiters, &out);
  EXPECT_EQ(out, (Strings{"a,b", "c\\", "\\x"}));
  out.clear();
  SplitStringWithEscapingAllowEmpty("a,,b\\", delimiters, &out);
  EXPECT_EQ(out, (Strings{"a", "", "b\\"}));
  std::set<std::string> set;
  SplitStringWithEscapingToSet("x,x,y", delimiters, &set);
  EXPECT_EQ(set.size(), 2u);
}

TEST(SplitDeathTest, ProgrammingErrorsAreFatal) {
  // EXPECT_EXIT runs the statement in a child process, so the fatal check ends only that child;
  // the exit code and the message are both compared.
  EXPECT_EXIT(strings::delimiter::FixedLength(0), testing::ExitedWithCode(1),
              "Check failed: length>0");
  Strings out;
  EXPECT_EXIT(SplitStringWithEscaping("a", strings::CharSet("\\"), &out),
              testing::ExitedWithCode(1), "is not allowed as a delimiter");
}

TEST(SplitTest, InPlaceAndCsv) {
  // This must be a writable array, as the delimiters are overwritten in place and the pieces point
  // into it.
  char line[] = "a,,b";
  std::vector<char*> pieces;
  SplitToVector(line, ",", &pieces, true);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_STREQ(pieces[1], "b");

  // In the second case the comma and the space inside the quotes stay, each "" gives one quote,
  // and " z" behind the closing quote is dropped. With ';' as the delimiter quotes are ordinary
  // bytes.
  const struct {
    const char* line;
    char delimiter;
    Strings fields;
  } cases[] = {
      {"a, b ,c", ',', {"a", "b", "c"}},
      {"\"x,\"\"y\"\" \" z,2", ',', {"x,\"y\" ", "2"}},
      {"a,", ',', {"a", ""}},
      {"a;\"b\"", ';', {"a", "\"b\""}},
      {"", ',', {}},
  };
  for (const auto& c : cases) {
    Strings fields;
    SplitCSVLineWithDelimiterForStrings(c.line, c.delimiter, &fields);
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST(SplitTest, StructuredLines) {
  std::vector<StringPiece> cols;
  // A literal cannot bind to char*, so this picks the view form. The last byte of the symbol list,
  // the quote, has no partner and closes itself.
  EXPECT_TRUE(SplitStructuredLine("a,(b,c),{d,[e]},\"f,g\"", ',', "(){}[]\"",
                                  &cols));
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1], "(b,c)");
  EXPECT_EQ(cols[3], "\"f,g\"");
  cols.clear();
  EXPECT_FALSE(SplitStructuredLine("a,(b", ',', "()", &cols));
  cols.clear();
  EXPECT_FALSE(SplitStructuredLine("a,b)", ',', "()", &cols));
  cols.clear();
  // The escaped comma does not split and the escaped bracket opens no region. The columns are
  // views, so the backslashes remain in them.
  EXPECT_TRUE(SplitStructuredLineWithEscapes("a\\,b,c\\(", ',', "()", &cols));
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0], "a\\,b");
  char line[] = "x,(y,z)";
  std::vector<char*> pieces;
  EXPECT_EQ(SplitStructuredLine(line, ',', "()", &pieces), nullptr);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_STREQ(pieces[1], "(y,z)");
  char bad[] = "x,)";
  pieces.clear();
  EXPECT_EQ(SplitStructuredLine(bad, ',', "()", &pieces), bad + 2);
}

TEST(SplitTest, OneTokenAtATime) {
  const char* cursor = "12,0x1f;-3,x";
  int i = 0;
  EXPECT_TRUE(SplitOneIntToken(&cursor, ",;", &i));
  EXPECT_EQ(i, 12);
  uint32_t u = 0;
  // This form takes the base from the prefix, so 0x1f reads as 31; the Decimal forms do not.
  EXPECT_TRUE(SplitOneUint32Token(&cursor, ",;", &u));
  EXPECT_EQ(u, 31u);
  int64_t l = 0;
  EXPECT_TRUE(SplitOneDecimalInt64Token(&cursor, ",;", &l));
  EXPECT_EQ(l, -3);
  // A failed read leaves the cursor in place, which lets the next call return the same "x" as a
  // string.
  EXPECT_FALSE(SplitOneIntToken(&cursor, ",;", &i));
  EXPECT_EQ(SplitOneStringToken(&cursor, ",;"), "x");
  EXPECT_EQ(cursor, nullptr);
  const char* numbers = "1.5 ff";
  double d = 0;
  EXPECT_TRUE(SplitOneDoubleToken(&numbers, " ", &d));
  EXPECT_EQ(d, 1.5);
  uint64_t h = 0;
  EXPECT_TRUE(SplitOneHexUint64Token(&numbers, " ", &h));
  EXPECT_EQ(h, 255u);
  EXPECT_EQ(numbers, nullptr);
  const char* decimal = "010x";
  EXPECT_FALSE(SplitOneDecimalIntToken(&decimal, ",", &i));
}

// 32-bit results are those of the C library where long has 32 bits,
// whatever the width of long here.
TEST(SplitTest, OneTokenOutOfThe32BitRange) {
  // Signed results clamp to the int32 range. Unsigned ones wrap a minus sign, so -5 gives
  // 4294967296 - 5 = 4294967291, but a magnitude above 4294967295 gives the maximum whatever its
  // sign.
  const struct {
    const char* text;
    int32_t as_int;
    uint32_t as_uint32;
  } cases[] = {
      {"4294967297", 2147483647, 4294967295u},
      {"-4294967297", -2147483647 - 1, 4294967295u},
      {"2147483648", 2147483647, 2147483648u},
      {"-5", -5, 4294967291u},
      {" -4294967295", -2147483647 - 1, 1u},
      {"99999999999999999999", 2147483647, 4294967295u},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    int i = 0;
    EXPECT_TRUE(SplitOneDecimalIntToken(&cursor, ",", &i)) << c.text;
    EXPECT_EQ(i, c.as_int) << c.text;
    // The first read reached the end of the text and set the cursor to null, so it has to be set
    // again.
    cursor = c.text;
    uint32_t u = 0;
    EXPECT_TRUE(SplitOneDecimalUint32Token(&cursor, ",", &u)) << c.text;
    EXPECT_EQ(u, c.as_uint32) << c.text;
  }
}

TEST(SplitTest, RangesAndLeadingValues) {
  // Both bounds start at -1, so -1 in an accepted case means that the bound was left unset.
  const struct {
    const char* text;
    bool ok;
    int from;
    int to;
  } cases[] = {
      {"3-7", true, 3, 7}, {"3", true, 3, -1}, {"-7", true, -1, 7},
      {"3-", true, 3, -1}, {"", true, -1, -1}, {"3-x", false, -1, -1},
      {"x", false, -1, -1}, {"3-7 rest", true, 3, 7},
  };
  for (const auto& c : cases) {
    int from = -1;
    int to = -1;
    EXPECT_EQ(SplitRange(c.text, &from, &to), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(from, c.from) << c.text;
      EXPECT_EQ(to, c.to) << c.text;
    }
  }
  std::vector<int32_t> values;
  const char* text = " 1 -2 3x 4";
  const char* stop = SplitLeadingDec32Values(text, &values);
  EXPECT_EQ(values, (std::vector<int32_t>{1, -2}));
  // "3x" is not a whole number, so 3 is not appended and the result points at its first byte,
  // offset 6.
  EXPECT_EQ(stop, text + 6);
  std::vector<int64_t> big;
  EXPECT_EQ(*SplitLeadingDec64Values("5000000000 6", &big), '\0');
  EXPECT_EQ(big, (std::vector<int64_t>{5000000000LL, 6}));
}

TEST(SplitTest, ClippingAndLines) {
  std::string s = "the quick brown fox";
  // Three of the 12 bytes go to the dots, leaving 9, exactly "the quick".
  ClipString(&s, 12);
  EXPECT_EQ(s, "the quick...");
  s = "abcdefghijklmnopqrstuvwxyz";
  ClipString(&s, 10);
  EXPECT_EQ(s, "abcdefg...");
  s = "abcdef";
  ClipString(&s, 3);
  EXPECT_EQ(s, "abc");
  s = "short";
  ClipString(&s, 10);
  EXPECT_EQ(s, "short");
  char buf[] = "the quick brown fox";
  ClipString(buf, 12);
  EXPECT_STREQ(buf, "the quick...");
  Strings lines;
  // "three four" would need 10 bytes, so "three" stands alone, while "four five" fits in exactly
  // 9.
  SplitStringToLines("one two three four five", 9, 0, &lines);
  EXPECT_EQ(lines, (Strings{"one two", "three", "four five"}));
  lines.clear();
  // The second line is the last one allowed and text remains, so the dots must fit within the 9
  // bytes too: "three..." takes 8.
  SplitStringToLines("one two three four five", 9, 2, &lines);
  EXPECT_EQ(lines, (Strings{"one two", "three..."}));
}

}  // namespace
