// The HTS text form of one stream's decision trees: question lines
//
//   QS C-a { "*-a+*","*-aa+*" }
//
// and trees whose node lines name a node, a question, the no child and the
// yes child (a node number, or a leaf name in double quotes):
//
//   {*}[2].stream[1,2]
//   {
//      0 C-a    -1   "mcp_s2_2"
//     -1 C-b    "mcp_s2_3"   "mcp_s2_1"
//   }
//
// A tree may also be a single leaf name, or one node line without braces.
// Every function logs why it fails; a failed load leaves the set partly
// filled.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_IO_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_IO_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

// What the token reader found.
enum class HtsToken { kToken, kEnd, kError };

// Reads one token: white space is skipped; a lone ',' is an empty token; a
// token opened by '"' or '\'' runs to the next equal quote or ',' (both
// consumed, neither kept); any other token runs to the next white space or
// ',' (left unread). kEnd at the end of the data; kError after "File end
// within quoted string" or "String too long" (more than 1023 characters).
HtsToken ReadHtsToken(tts::FileResource* file, std::string* token);

// Reads one stream's text into `set` up to the end of the data or the token
// `closing` (when not empty). False after a failed question or tree, or
// "No trees loaded!" when no tree was read.
bool LoadHts(tts::FileResource* file, const std::string& closing, RegularDecisionTreeSet* set);
// Reads a question after its "QS"; a new question owned by the caller, or
// null when the data end early.
PattMatchQuestion* LoadQuestion(tts::FileResource* file);
// Reads the body of `tree` after its header, with the questions of `set`.
bool LoadHtsTree(tts::FileResource* file, RegularDecisionTreeSet* set, RegularDecisionTree* tree);

// Writes the set: its questions, then every tree (with its stream list when
// `with_streams` is set). False for a set without trees, or when a pattern
// cannot be written.
bool SaveHts(tts::FileResource* file, const RegularDecisionTreeSet* set, bool with_streams);
// Writes the questions, the most recently added first. False for a null
// file, and after "Pattern \"%s\" of question \"%s\" cannot be written" for
// a pattern holding a double quote or a comma, which would not read back.
bool SaveHtsQuestions(tts::FileResource* file, const PattMatchQuestions& questions);

// A new question named `name` with a copy of `patterns`, owned by the caller.
PattMatchQuestion* ComposeQuestion(const std::string& name,
                                   const std::vector<std::string>& patterns);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_IO_H_
