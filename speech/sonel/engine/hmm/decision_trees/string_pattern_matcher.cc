/*
 * Matches a whole text against a pattern in which '*' stands for any run of characters, even none,
 * and '?' for exactly one. Patterns of the form *text* become a plain substring search; the rest
 * go to a backtracking matcher.
 */
#include "speech/sonel/engine/hmm/decision_trees/string_pattern_matcher.h"

#include <cstddef>

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// DPMatch from text position t and pattern position p.
bool MatchFrom(const std::string& text, size_t t, const std::string& pattern, size_t p,
               int used, int slack) {
  while (true) {
    // `used` counts the characters taken by stars. They can take no more than `slack`, so a branch
    // beyond it is dropped early.
    if (used > slack) return false;
    const bool text_done = t == text.size();
    const bool pattern_done = p == pattern.size();
    if (text_done && pattern_done) return true;
    if (pattern_done) return false;
    const char c = pattern[p];
    if (c == '*') {
      // Let the star absorb one more character first, else drop it.
      if (!text_done && MatchFrom(text, t + 1, pattern, p, used + 1, slack)) return true;
      ++p;
      continue;
    }
    if (text_done) return false;
    if (c != '?' && c != text[t]) return false;
    ++t;
    ++p;
  }
}

}  // namespace

bool StringPatternMatcher::Match(const std::string& text, const std::string& pattern) {
  int stars = 0;
  int questions = 0;
  int non_stars = 0;
  for (char c : pattern) {
    if (c == '*') {
      ++stars;
    } else {
      ++non_stars;
      if (c == '?') ++questions;
    }
  }
  if (stars == 2 && questions == 0 && pattern.front() == '*' && pattern.back() == '*') {
    // "*-a+*" searches for "-a+"; "**" searches for zero characters and matches any text.
    return text.find(pattern.data() + 1, 0, pattern.size() - 2) != std::string::npos;
  }
  // For "b^*" on "b^xy" the slack is 4 - 2 = 2; it is negative if the text is too short to match.
  return DPMatch(text, pattern, 0, static_cast<int>(text.size()) - non_stars);
}

bool StringPatternMatcher::DPMatch(const std::string& text, const std::string& pattern,
                                   int used, int slack) {
  if (slack < 0) return false;
  return MatchFrom(text, 0, pattern, 0, used, slack);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
