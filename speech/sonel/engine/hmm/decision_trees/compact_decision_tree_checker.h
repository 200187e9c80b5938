// CompactDecisionTreeChecker: proves that a compiled compact tree has the
// shape, questions and leaves of its regular source, by comparing the
// pre-order descriptions of both ("NODE<question number> " for an internal
// node, "LEAF<pdf> " for a leaf; yes branch before no branch).
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_CHECKER_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_CHECKER_H_

#include <string>

#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_questions.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"

namespace speech {
namespace sonel {
namespace hmm {

class CompactDecisionTreeChecker {
 public:
  // False after "Number of nodes mismatch (%d <==> %d)", or after
  // "Structural mismatch!" and "[hmm decision tree] Validation failed!".
  static bool Validate(const RegularDecisionTree& regular, const CompactDecisionTree& compact,
                       const CompactQuestionCompilerData& data);

  // The two descriptions.
  static std::string Describe(const RegularDecisionTree& tree,
                              const CompactQuestionCompilerData& data);
  static std::string Describe(const CompactDecisionTree& tree);
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_CHECKER_H_
