// speech::sonel::Regexp: a compiled regular expression (RE2 syntax) with
// match, full-match and find-all queries. Expressions are compiled as UTF-8
// with leftmost-longest matching and an 8 MiB memory budget. A Regexp that
// failed to compile (or was never compiled) answers every query with false or
// 0.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_REGEXP_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_REGEXP_H_

#include <string>
#include <vector>

namespace re2 {
class RE2;
}

namespace speech {
namespace sonel {

// One match of GetAllMatches; offsets are bytes of the searched text.
struct RegMatch {
  int start = 0;        // first byte of the match
  int end = 0;          // just after the match
  std::string text;     // the matched text
  int group_count = 0;  // capturing groups of the expression
  int length = 0;       // end - start
  // Per capturing group, group 1 first: its text (empty for a group that did
  // not take part, whose offsets are then -1), first byte and end.
  std::vector<std::string> groups;
  std::vector<int> group_starts;
  std::vector<int> group_ends;
};

class Regexp {
 public:
  Regexp();
  ~Regexp();
  Regexp(const Regexp&) = delete;
  Regexp& operator=(const Regexp&) = delete;

  // Compiles `pattern`, replacing any earlier expression. On a syntax error
  // logs "Error in compiling regexp '<pattern>' : <reason>" at error level,
  // stays cleared and returns false.
  bool Compile(const std::string& pattern);
  // Forgets the expression.
  void Clear();
  // An expression is compiled.
  bool ok() const;
  // Capturing groups of the expression; -1 when none is compiled.
  int group_count() const { return group_count_; }

  // The expression matches somewhere in `text`.
  bool CheckMatch(const std::string& text) const;
  // The expression matches the whole of `text`.
  bool CheckFullMatch(const std::string& text) const;
  // Compiles `pattern` with RE2's default options for this call only; false
  // also when it does not compile.
  static bool CheckMatch(const std::string& text, const std::string& pattern);

  // Replaces *matches with the successive non-overlapping matches in `text`,
  // each search starting where the previous match ended (one character
  // further after an empty match), and returns their number.
  int GetAllMatches(const std::string& text, std::vector<RegMatch>* matches) const;

 private:
  re2::RE2* re_;
  int group_count_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_REGEXP_H_
