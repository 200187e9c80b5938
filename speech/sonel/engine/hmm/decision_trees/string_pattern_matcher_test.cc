/*
 * Compares StringPatternMatcher with hand-worked cases and with a slow recursive matcher on random
 * input, then checks the question classes that hold such patterns. The recursive matcher tries
 * each length a star can absorb, so it serves as the reference for the substring shortcut and the
 * slack limit of Match. The question tests need one matching pattern out of several for a yes, and
 * a question list that refuses a second entry of the same name.
 */
#include "speech/sonel/engine/hmm/decision_trees/string_pattern_matcher.h"

#include <random>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// The wildcard match by the textbook recursion, without shortcuts.
bool BruteForceMatch(const std::string& text, size_t t, const std::string& pattern, size_t p) {
  if (p == pattern.size()) return t == text.size();
  if (pattern[p] == '*') {
    // k runs up to and including text.size(), so a star can absorb nothing or all that is left.
    for (size_t k = t; k <= text.size(); ++k) {
      if (BruteForceMatch(text, k, pattern, p + 1)) return true;
    }
    return false;
  }
  // A '?' or a literal needs a character; this test also guards the read of text[t] below.
  if (t == text.size()) return false;
  if (pattern[p] != '?' && pattern[p] != text[t]) return false;
  return BruteForceMatch(text, t + 1, pattern, p + 1);
}

TEST(StringPatternMatcherTest, Cases) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"anything", "*", true},
      {"", "*", true},
      {"", "**", true},
      {"x^a-b+c=d", "*-b+*", true},
      {"x^a-b+c=d", "*-a+*", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abbc", "a?c", false},
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"aa^b-c", "aa^*", true},
      {"b^aa-c", "aa^*", false},
      {"x/K:2", "*/K:2", true},
      {"x/K:12", "*-2", false},
      {"a/J:5+x", "*/J:?+*", true},
      {"a/J:15+x", "*/J:?+*", false},
      {"ab", "abc*", false},      // more non-star characters than text
      {"ab", "???", false},
      {"xaaab", "*a*b", true},
      {"*?", "*?", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringPatternMatcher::Match(c.text, c.pattern), c.match)
        << c.text << " ~ " << c.pattern;
  }
  // The two strings are equal, so only the negative slack can make this false.
  EXPECT_FALSE(StringPatternMatcher::DPMatch("abc", "abc", 0, -1));
}

TEST(StringPatternMatcherTest, AgreesWithBruteForceOnRandomNamesAndPatterns) {
  // The fixed seed gives the same names and patterns on every run, so a failure can be repeated.
  std::mt19937 random(814);
  const char alphabet[] = "ab-+";
  const char pattern_alphabet[] = "ab-+*?";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = random() % 9; n > 0; --n) text += alphabet[random() % 4];
    std::string pattern;
    for (int n = random() % 7; n > 0; --n) pattern += pattern_alphabet[random() % 6];
    // Wrapping every fourth pattern in stars makes the substring shortcut for "*inner*" come up
    // often.
    if (round % 4 == 0) pattern = "*" + pattern + "*";
    EXPECT_EQ(StringPatternMatcher::Match(text, pattern), BruteForceMatch(text, 0, pattern, 0))
        << text << " ~ " << pattern;
  }
}

TEST(PattMatchQuestionTest, AnswersYesWhenOnePatternMatches) {
  PattMatchQuestion question("C-x", {"*-a+*", "*-i+*"});
  EXPECT_TRUE(question.Satisfies("p^q-i+r="));
  EXPECT_FALSE(question.Satisfies("p^q-u+r="));
  const std::string name = "p^q-a+r=";
  EXPECT_TRUE(question.Satisfies(PattMatchPredictee(name)));
  EXPECT_EQ(question.GetName(), "C-x");
}

TEST(PattMatchQuestionsTest, IndexesCountFromBothEndsAndNamesAreUnique) {
  PattMatchQuestions questions;
  EXPECT_TRUE(questions.push_back(new PattMatchQuestion("first", {"*a*"})));
  EXPECT_TRUE(questions.push_back(new PattMatchQuestion("second", {"*b*"})));
  PattMatchQuestion duplicate("first", {"*c*"});
  // The refused question lives on the stack, so push_back must not delete it.
  EXPECT_FALSE(questions.push_back(&duplicate));
  ASSERT_EQ(questions.size(), 2u);
  // operator[] counts from the newest entry and at() from the oldest, so index 0 names two
  // different questions.
  EXPECT_EQ(questions[0]->name(), "second");
  EXPECT_EQ(questions.at(0)->name(), "first");
  EXPECT_EQ(questions.Find("first")->patterns()[0], "*a*");
  questions.clear();
  EXPECT_TRUE(questions.empty());
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
