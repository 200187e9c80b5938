// Test fixtures for grammar archives: byte-mapping rules, the binary form of
// an FST, STTable archives written byte by byte (so that tests can also make
// damaged ones), and the OpenFst command-line tools.
#ifndef GRAMMAR_MANAGER_TESTING_GRAMMAR_FIXTURES_H_
#define GRAMMAR_MANAGER_TESTING_GRAMMAR_FIXTURES_H_

#include <string>
#include <utility>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/openfst.h"

namespace speech {
namespace tts {
namespace grammar_testing {

// A one-state loop (start and final) over the printable ASCII bytes that
// copies each byte except those in `changes`, which map to the paired byte
// (0: deleted); the bytes of `also_copied` (for example those of a UTF-8
// character) are copied too. Input-label sorted, properties stored.
nlp_fst::StdVectorFst ByteRule(const std::vector<std::pair<char, char>>& changes,
                               const std::string& also_copied = "");

// One pair of a string map: the input bytes and the output bytes they are
// rewritten to.
struct StringPair {
  std::string input;
  std::string output;
};

// A transducer rewriting each input of `pairs` to its output (the union of
// the pairs; with `repeated`, any sequence of them, the empty one included).
// Where the input occurs inside its output, the input bytes are copied in
// place and the rest of the output sits on epsilon inputs around them (so
// `{"hello", "tokens { name: \"hello\" } "}` reads "hello" where the name
// is written); otherwise the input is read first and the output written
// after it. Input-label sorted, properties stored.
nlp_fst::StdVectorFst StringMapRule(const std::vector<StringPair>& pairs, bool repeated);

// The OpenFst binary form of `fst`.
std::string FstBytes(const nlp_fst::StdFst& fst);

// One archive entry: a key and the bytes stored after it (normally
// FstBytes of a rule).
struct ArchiveEntry {
  std::string key;
  std::string fst_bytes;
};

// An STTable archive holding `entries` in the given order (any order, keys
// may repeat): header, entries, index of positions, entry count.
std::string STTableBytes(const std::vector<ArchiveEntry>& entries);

// Compiles `source` in the rule language of grammar/rule_compiler and adds
// its exported rules to `grm`; false, with the compiler's error in *error,
// when it does not compile.
bool AddCompiledRules(const std::string& source, GrmManager* grm, std::string* error);

// Runs `command` through the shell; true when it exits with status 0.
bool RunCommand(const std::string& command);

}  // namespace grammar_testing
}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_TESTING_GRAMMAR_FIXTURES_H_
