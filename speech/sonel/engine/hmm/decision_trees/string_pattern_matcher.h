// StringPatternMatcher: the wildcard match of decision-tree questions.
//
// '*' matches any run of characters (also none), '?' exactly one character,
// any other character itself, and the pattern must cover the whole text.
// Characters compare as bytes.
//
//   StringPatternMatcher::Match("a^b-c+d=e", "*-c+*")   // true
//   StringPatternMatcher::Match("abc", "a?c")           // true
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_STRING_PATTERN_MATCHER_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_STRING_PATTERN_MATCHER_H_

#include <string>

namespace speech {
namespace sonel {
namespace hmm {

class StringPatternMatcher {
 public:
  // Whether `pattern` matches the whole of `text`. A pattern "*inner*" with
  // exactly those two stars and no '?' is a plain substring test of inner;
  // every other pattern goes through DPMatch with the slack
  // text length - number of non-star pattern characters.
  static bool Match(const std::string& text, const std::string& pattern);

  // The recursive match of `pattern` against `text`, where the stars
  // together may absorb at most `slack` characters and `used` have been
  // absorbed already. False at once for a negative slack.
  static bool DPMatch(const std::string& text, const std::string& pattern, int used,
                      int slack);
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_STRING_PATTERN_MATCHER_H_
