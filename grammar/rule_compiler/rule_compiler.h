// The grammar compiler: reads rule source files and writes the rules whose
// names are upper case into a grammar archive (an STTable FAR of byte-label
// standard FSTs, one per rule, keyed by the rule name).
//
// The rule language:
//
//   # a comment, to the end of the line
//   include "numbers.grm";   reads another source file (relative to this one)
//   name = expression;       defines a rule; a name is letters, digits, "_"
//
// A name made of upper-case letters, digits and "_" that begins with a letter
// ("ALL", "TOKENIZE_AND_CLASSIFY") is exported; every other rule is a helper.
// A rule can only use rules defined before it; defining a name twice is an
// error.
//
// Expressions, from the loosest binding to the tightest:
//
//   a | b        union
//   a - b        difference: the strings of acceptor a not in acceptor b
//   a @ b        composition: a's output read by b's input
//   a b          concatenation
//   a : b        cross product of two acceptors: every string of a rewritten
//                as every string of b (two literals are paired byte by byte)
//   a* a+ a?     closure; a{n}, a{m,n}, a{m,} repeat a n, m to n, m or more
//                times
//   a <w>        adds the cost w (tropical weight) to every path of a
//
// Atoms:
//
//   "text"       the string; escapes \" \\ \n \r \t \xHH
//   [a-z_]       one byte of the class; [^...] one byte (1 to 255) not in it;
//                escapes \] \\ \- \^ \n \r \t \xHH
//   name         a rule defined earlier
//   ( a )
//   file("x.tsv")       (a function's parenthesis follows its name directly)
//                       a string map: each line "input<TAB>output" pairs the
//                       two strings, a line without a tab accepts its text;
//                       empty lines and lines starting with "#" are skipped
//   optimize(a)         determinized and minimized, alignment kept
//   input(a) output(a)  one side of a, as an acceptor
//   invert(a)           input and output swapped
//   delay(a)            a, with its first input byte read before anything
//                       is written (a one-byte look-ahead, fst_ops.h)
//   lead(a)             delay(a), with the first byte written moved onto
//                       the arc that reads the first input byte
//   rewrite(tau, left, right, sigma)
//                       obligatory rewrite of tau between the contexts, over
//                       the strings of the one-byte acceptor sigma ("" for
//                       no context)
//
// No operation builds more than kMaxStates states (fst_ops.h), and one
// compilation builds at most 2^24 states in all; larger grammars fail.
// Expressions nest at most 200 deep.
//
// Errors name the file and line; a failed build writes no archive.
#ifndef GRAMMAR_RULE_COMPILER_RULE_COMPILER_H_
#define GRAMMAR_RULE_COMPILER_RULE_COMPILER_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grammar/rule_compiler/fst_ops.h"

namespace speech {
namespace tts {
namespace grammar_compiler {

class RuleCompiler {
 public:
  // Reads and evaluates one source file. False on the first error.
  bool CompileFile(const std::string& path);

  // Evaluates `source` as if read from `path` (includes resolve beside it).
  bool CompileSource(const std::string& source, const std::string& path);

  // The first error, as "file:line: message".
  const std::string& error() const { return error_; }

  // The rule of that name, or null.
  const Fst* GetRule(const std::string& name) const;

  // The names of the exported rules, sorted.
  std::vector<std::string> ExportedRules() const;

  // Writes the exported rules into an STTable archive at `path`, through a
  // temporary file beside it that is renamed on success and removed on
  // failure. False, with error(), when nothing is exported or writing fails.
  bool WriteArchive(const std::string& path);

  static bool IsExportedName(const std::string& name);

 private:
  friend class Parser;
  std::map<std::string, Fst> rules_;
  std::set<std::string> open_files_;
  std::string error_;
  // The states of every operation's result so far (see the source).
  int64_t built_states_ = 0;
};

}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_RULE_COMPILER_RULE_COMPILER_H_
