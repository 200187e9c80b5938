/*
 * Tests Regexp on groups, match length, empty matches, UTF-8 and compile errors. The fixture
 * routes log output through RecordingSink into lines_, so a test can check both that an error was
 * logged and that a good run logged nothing. The sink is a plain function without a context
 * argument, which is why it reaches the fixture through g_lines.
 */
#include "speech/sonel/engine/common/core/regexp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

std::vector<std::string>* g_lines = nullptr;

void RecordingSink(LogLevel level, const char*, const char* text) {
  g_lines->push_back(std::to_string(level) + " " + text);
}

class RegexpTest : public testing::Test {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    Logger::SetCallback(&RecordingSink);
  }
  void TearDown() override {
    // The callback is removed before g_lines is cleared, since the sink dereferences that pointer
    // untested.
    Logger::SetCallback(nullptr);
    g_lines = nullptr;
  }
  std::vector<std::string> lines_;
};

TEST_F(RegexpTest, OptionalGroupInTwoMatches) {
  Regexp re;
  ASSERT_TRUE(re.Compile("a(b)?c"));
  EXPECT_EQ(re.group_count(), 1);
  std::vector<RegMatch> matches;
  ASSERT_EQ(re.GetAllMatches("xac abc", &matches), 2);
  EXPECT_EQ(matches[0].start, 1);
  EXPECT_EQ(matches[0].end, 3);
  EXPECT_EQ(matches[0].text, "ac");
  EXPECT_EQ(matches[0].length, 2);
  EXPECT_EQ(matches[0].group_count, 1);
  // The group took no part in "ac", yet it still has an entry, so group indexes stay the same from
  // match to match.
  EXPECT_EQ(matches[0].groups, std::vector<std::string>{""});
  EXPECT_EQ(matches[1].start, 4);
  EXPECT_EQ(matches[1].end, 7);
  EXPECT_EQ(matches[1].text, "abc");
  EXPECT_EQ(matches[1].groups, std::vector<std::string>{"b"});
  EXPECT_EQ(matches[1].group_starts, std::vector<int>{5});
  EXPECT_EQ(matches[1].group_ends, std::vector<int>{6});
  EXPECT_TRUE(lines_.empty());
}

TEST_F(RegexpTest, LeftmostLongest) {
  Regexp re;
  // Leftmost-first matching would stop at "a"; the longest rule picks "ab" although it is the
  // later alternative.
  ASSERT_TRUE(re.Compile("a|ab"));
  std::vector<RegMatch> matches;
  ASSERT_EQ(re.GetAllMatches("xab", &matches), 1);
  EXPECT_EQ(matches[0].text, "ab");
  EXPECT_EQ(matches[0].length, 2);
}

TEST_F(RegexpTest, EmptyMatchesMoveOnByOneCharacter) {
  Regexp re;
  ASSERT_TRUE(re.Compile("x*"));
  std::vector<RegMatch> matches;
  // h, é (two bytes), x x, o, and the end.
  ASSERT_EQ(re.GetAllMatches("h\xC3\xA9xxo", &matches), 5);
  // The step from 1 to 3 skips both bytes of é. The match "xx" ends at 5, where the next search
  // finds an empty match before the o.
  const int starts[] = {0, 1, 3, 5, 6};
  const int lengths[] = {0, 0, 2, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(matches[i].start, starts[i]) << i;
    EXPECT_EQ(matches[i].length, lengths[i]) << i;
  }
  ASSERT_EQ(re.GetAllMatches("", &matches), 1);
  EXPECT_EQ(matches[0].start, 0);
}

TEST_F(RegexpTest, MatchAndFullMatch) {
  Regexp re;
  ASSERT_TRUE(re.Compile("[0-9]+"));
  const struct {
    const char* text;
    bool match;
    bool full;
  } cases[] = {{"123", true, true}, {"a12b", true, false}, {"abc", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(re.CheckMatch(c.text), c.match) << c.text;
    EXPECT_EQ(re.CheckFullMatch(c.text), c.full) << c.text;
  }
  EXPECT_TRUE(Regexp::CheckMatch("tel 555", "\\d{3}"));
  EXPECT_FALSE(Regexp::CheckMatch("tel", "\\d{3}"));
}

TEST_F(RegexpTest, Utf8AndUnicodeClasses) {
  Regexp re;
  ASSERT_TRUE(re.Compile("\\p{Han}+"));
  std::vector<RegMatch> matches;
  // The literal is split before "cd" because c and d are hex digits and would otherwise be read as
  // part of the \x87 escape. The two Han characters take three bytes each, hence length 6 from
  // offset 2.
  ASSERT_EQ(re.GetAllMatches("ab\xE4\xB8\xAD\xE6\x96\x87" "cd", &matches), 1);
  EXPECT_EQ(matches[0].start, 2);
  EXPECT_EQ(matches[0].length, 6);
  ASSERT_TRUE(re.Compile("^.$"));
  EXPECT_TRUE(re.CheckMatch("\xC3\xA9"));  // one character, two bytes
}

TEST_F(RegexpTest, CompileErrorIsLoggedOnceAndClears) {
  Regexp re;
  EXPECT_FALSE(re.ok());
  EXPECT_EQ(re.group_count(), -1);
  ASSERT_TRUE(re.Compile("(a)(b)"));
  EXPECT_TRUE(re.ok());
  // A good expression is in place when this compile fails, so the checks below show that it is
  // dropped and not kept.
  EXPECT_FALSE(re.Compile("(ab"));
  EXPECT_FALSE(re.ok());
  EXPECT_EQ(re.group_count(), -1);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].rfind("4 [regexp.cc:", 0), 0u) << lines_[0];
  EXPECT_NE(lines_[0].find("] Error in compiling regexp '(ab' : missing )"), std::string::npos)
      << lines_[0];
  // Starts with three entries to show that the vector is emptied even when nothing is compiled.
  std::vector<RegMatch> matches(3);
  EXPECT_EQ(re.GetAllMatches("ab", &matches), 0);
  EXPECT_TRUE(matches.empty());
  EXPECT_FALSE(re.CheckMatch("ab"));
  EXPECT_FALSE(re.CheckFullMatch("ab"));
  re.Clear();
  EXPECT_FALSE(re.ok());
}

}  // namespace
}  // namespace sonel
}  // namespace speech
