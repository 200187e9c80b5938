/*
 * Tests substring queries over a model name: a FastSpecQueryData holds the patterns reduced to
 * plain texts, and a matcher built on it is asked whether a text occurs in a name, by the text
 * itself or by its 16-bit index among the patterns. The query tests keep one order: Initialize the
 * data, build the matcher on it, Initialize the matcher with a name, then Query. Query's return
 * value tells whether it could answer, and the answer itself comes back through the pointer. A
 * random test holds the quicker matchers to SlowPatternMatcher, and the last tests drive the
 * pattern matchers and the trie search directly.
 */
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/decision_trees/substring_trie.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Counts the text queries that reach the indexed search.
class CountingQuery : public FastSpecQuery_by_Ulbrim {
 public:
  using FastSpecQuery_by_Ulbrim::FastSpecQuery_by_Ulbrim;
  using FastSpecQuery_by_Ulbrim::Query;
  // The index overload must come through this virtual one for its searches to be counted.
  // Declaring it here would hide the base's other overloads, so the using-declaration above keeps
  // them callable.
  bool Query(const std::string& text, bool* answer) override {
    ++text_queries;
    return FastSpecQuery_by_Ulbrim::Query(text, answer);
  }
  int text_queries = 0;
};

// Draws a length from 0 to max_length inclusive, so empty texts occur, then picks from the first
// `letters` characters of the alphabet. `letters` must lie between 1 and the alphabet's length.
std::string RandomText(std::mt19937* random, int max_length, const char* alphabet, int letters) {
  std::string text;
  for (int n = (*random)() % (max_length + 1); n > 0; --n) text += alphabet[(*random)() % letters];
  return text;
}

TEST(FastSpecQueryDataTest, ReducesPatternsToTheirTexts) {
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(std::vector<std::string>{"*-a+*", "x*y", "*"}));
  EXPECT_EQ(data.patterns(), (std::vector<std::string>{"-a+", "xy", ""}));
  EXPECT_EQ(data.longest_pattern_length(), 3);
  ASSERT_NE(data.trie(), nullptr);

  const char* strings[] = {"*ab*", "*", "**c", "d"};
  const unsigned char sizes[] = {4, 1, 3, 1};
  // This overload reads parallel arrays of pointers and byte lengths, so each size must match its
  // string. The second Initialize must replace the three earlier patterns, and "**c" is expected
  // to keep one star.
  ASSERT_TRUE(data.Initialize(strings, sizes, 4));
  EXPECT_EQ(data.patterns(), (std::vector<std::string>{"ab", "", "*c", "d"}));
}

TEST(FastSpecQueryTest, EdgeCases) {
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(std::vector<std::string>{"*aab*", "*zz*", "*", "*a-b*"}));
  struct Case {
    const char* name;
    const char* text;
    bool occurs;
  } cases[] = {
      {"aaab", "aab", true},             // the linear scan case
      {"xyz", "q", false},               // rarest character absent
      {"anything", "", true},            // empty text
      {"aaaaaaaaaaaaaaaaaaaab", "aab", true},  // pivot 'a' beyond 15 occurrences
      {"aaaaaaaaaaaaaaaaaaaaa-b", "a-b", true},
      {"bbbbbbbbbbbbbbbbbbbbbbbbba", "ba", true},
      {"ab", "abc", false},
  };
  for (const Case& c : cases) {
    FastSpecQuery_by_Ulbrim query(data);
    ASSERT_TRUE(query.Initialize(c.name));
    // Starts from the wrong answer, so a Query that returns true without writing its result fails
    // the check.
    bool answer = !c.occurs;
    // The text need not be among the patterns: "q", "ba" and "abc" are not.
    ASSERT_TRUE(query.Query(std::string(c.text), &answer));
    EXPECT_EQ(answer, c.occurs) << c.name << " / " << c.text;
  }
}

TEST(FastSpecQueryTest, LongNamesTakeTheLinearScanWithTheSameAnswers) {
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(std::vector<std::string>{"*0123456789*"}));
  std::string name(240, 'x');
  name += "0123456789";  // 250 characters, kept as 260
  FastSpecQuery_by_Ulbrim query(data);
  ASSERT_TRUE(query.Initialize(name));
  bool answer = false;
  // Index 0 is the text that fills the last ten characters of the name, so a scan stopping short
  // of the end would miss it.
  ASSERT_TRUE(query.Query(uint16_t{0}, &answer));
  EXPECT_TRUE(answer);
  // "x012" does occur, where the last x meets the digits; the mismatch comes at the fifth
  // character, '4' against '3'.
  ASSERT_TRUE(query.Query(std::string("x0124"), &answer));
  EXPECT_FALSE(answer);
}

TEST(FastSpecQueryTest, CachesAnswersByIndexAndRefusesUnknownIndices) {
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(std::vector<std::string>{"*ab*", "*cd*"}));
  CountingQuery query(data);
  ASSERT_TRUE(query.Initialize("xxabyy"));
  bool answer = false;
  ASSERT_TRUE(query.Query(uint16_t{0}, &answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(query.Query(uint16_t{0}, &answer));
  EXPECT_TRUE(answer);
  // Two queries for index 0 leave the count at 1, so the second was answered without a search.
  EXPECT_EQ(query.text_queries, 1);
  ASSERT_TRUE(query.Query(uint16_t{1}, &answer));
  EXPECT_FALSE(answer);
  // Two patterns make 0 and 1 the valid indices; 2 is the first one past the end.
  EXPECT_FALSE(query.Query(uint16_t{2}, &answer));
}

TEST(FastSpecQueryTest, FastMatchersAgreeWithTheSlowMatcher) {
  std::mt19937 random(2718);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> patterns;
    // Lengths of 0 to 4 over four letters make empty and repeated texts likely among the twenty.
    for (int p = 0; p < 20; ++p) patterns.push_back("*" + RandomText(&random, 4, "ab-c", 4) + "*");
    FastSpecQueryData data;
    ASSERT_TRUE(data.Initialize(patterns));
    // Short names use the character index, long ones the scan; few letters
    // make pivots that occur more than 15 times.
    const std::string name = RandomText(&random, round % 3 == 0 ? 300 : 60, "ab-c", 4);
    FastSpecQuery_by_Ulbrim fast(data);
    TrieSpecQuery trie(data);
    ASSERT_TRUE(fast.Initialize(name));
    ASSERT_TRUE(trie.Initialize(name));
    for (size_t i = 0; i < patterns.size(); ++i) {
      const bool expected = SlowPatternMatcher(name, 0, data.patterns()[i]);
      EXPECT_EQ(FallbackPatternMatcher(name, 0, data.patterns()[i]), expected);
      bool answer = !expected;
      ASSERT_TRUE(fast.Query(static_cast<uint16_t>(i), &answer));
      EXPECT_EQ(answer, expected) << name << " / " << data.patterns()[i];
      // The trie keeps the last index of equal texts, and never reports the
      // empty one.
      const bool last_of_equals =
          std::find(data.patterns().begin() + i + 1, data.patterns().end(),
                    data.patterns()[i]) == data.patterns().end();
      // If "ab" stood at indices 3 and 9, the trie would be asked about 9 and not about 3.
      if (!data.patterns()[i].empty() && last_of_equals) {
        ASSERT_TRUE(trie.Query(static_cast<uint16_t>(i), &answer));
        EXPECT_EQ(answer, expected) << name << " / " << data.patterns()[i];
      }
    }
  }
}

TEST(FastSpecQueryTest, TrieQueryRefusesTexts) {
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(std::vector<std::string>{"*ab*"}));
  TrieSpecQuery query(data);
  ASSERT_TRUE(query.Initialize("ab"));
  bool answer = false;
  // Refused although "ab" is both a pattern and the name.
  EXPECT_FALSE(query.Query(std::string("ab"), &answer));
}

// "abcab" holds "ab" at 0 and 3. A start of 1 still reaches the second one, a start of 4 leaves a
// single character, and a negative start must not prevent a match.
TEST(PatternMatcherTest, StartPositions) {
  EXPECT_TRUE(SlowPatternMatcher("abcab", 1, "ab"));
  EXPECT_FALSE(SlowPatternMatcher("abcab", 4, "ab"));
  EXPECT_TRUE(FallbackPatternMatcher("abcab", -3, "ab"));
  EXPECT_FALSE(FallbackPatternMatcher("abcab", 4, "ab"));
}

TEST(SubstringTrieTest, SearchFindsEveryPatternThatOccurs) {
  std::unique_ptr<SubstringTrie> trie(
      SubstringTrie::BuildFromPatterns(std::vector<std::string>{"ab", "b", "abc"}));
  ASSERT_EQ(trie->pattern_count(), 3);
  SubstringSearcher searcher(trie.get());
  std::vector<bool> found;
  searcher.Search("xabc", &found);
  EXPECT_EQ(found, (std::vector<bool>{true, true, true}));
  // Emptied between searches, so no flag of the former name can carry over.
  found.clear();
  searcher.Search("xab", &found);
  EXPECT_EQ(found, (std::vector<bool>{true, true, false}));
  // More active states than the first pool holds.
  found.clear();
  std::unique_ptr<SubstringTrie> deep(
      SubstringTrie::BuildFromPatterns(std::vector<std::string>{std::string(30, 'a') + "b"}));
  SubstringSearcher deep_searcher(deep.get());
  // After 30 a's a match may have begun at each of the last 30 positions, so 30 partial matches
  // are alive together. The one that skips the first ten a's is completed by the b.
  deep_searcher.Search(std::string(40, 'a') + "b", &found);
  EXPECT_EQ(found, (std::vector<bool>{true}));

  std::unique_ptr<SubstringTrie> indexed(SubstringTrie::BuildFromPatterns(
      std::vector<std::pair<std::string, uint16_t>>{{"q", 4}, {"r", 1}}));
  // The count is the highest given index plus one, 4 + 1, although two texts were added.
  EXPECT_EQ(indexed->pattern_count(), 5);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
