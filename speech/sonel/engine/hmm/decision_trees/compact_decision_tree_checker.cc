/*
 * Compares a compiled tree with its source by writing both as text and testing the texts for
 * equality. Each Describe overload walks its own representation with an explicit stack, yet emits
 * the same tokens in the same order, so a change to one must be made in the other. Validate
 * compares the node counts first and builds the texts only when they agree.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_checker.h"

#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

std::string CompactDecisionTreeChecker::Describe(const RegularDecisionTree& tree,
                                                 const CompactQuestionCompilerData& data) {
  std::string text;
  std::vector<const RegularTreeNode*> stack = {tree.root_node()};
  while (!stack.empty()) {
    const RegularTreeNode* node = stack.back();
    stack.pop_back();
    // Skips absent children, and makes a tree without a root give an empty text.
    if (node == nullptr) continue;
    if (node->IsLeaf()) {
      text += "LEAF" + std::to_string(node->pdf_index()) + " ";
      continue;
    }
    const auto* question = dynamic_cast<const PattMatchQuestion*>(node->question());
    std::string name;
    if (question == nullptr || !data.LookupQuestionCompactName(*question, name)) {
      // Compact descriptions contain only numbers after NODE, so this word forces a mismatch in
      // Validate.
      name = "UNKNOWN";
    }
    text += "NODE" + name + " ";
    // The stack is last in, first out: no goes in first so that yes comes out first. A root asking
    // question 5 with leaves 2 and 7 gives "NODE5 LEAF2 LEAF7 ".
    stack.push_back(node->no());
    stack.push_back(node->yes());
  }
  return text;
}

std::string CompactDecisionTreeChecker::Describe(const CompactDecisionTree& tree) {
  std::string text;
  std::vector<uint32_t> stack;
  if (tree.HasNode(0)) stack.push_back(0);
  while (!stack.empty()) {
    const uint32_t at = stack.back();
    stack.pop_back();
    const uint32_t r = tree.Rank(at);
    // Guards value(r), which has no range check; the text is then cut short.
    if (r >= tree.num_nodes()) break;
    const uint32_t yes = 2 * r + 1;
    const uint32_t no = 2 * r + 2;
    if (!tree.HasNode(yes) && !tree.HasNode(no)) {
      text += "LEAF" + std::to_string(tree.value(r)) + " ";
      continue;
    }
    text += "NODE" + std::to_string(tree.value(r)) + " ";
    if (tree.HasNode(no)) stack.push_back(no);
    if (tree.HasNode(yes)) stack.push_back(yes);
  }
  return text;
}

bool CompactDecisionTreeChecker::Validate(const RegularDecisionTree& regular,
                                          const CompactDecisionTree& compact,
                                          const CompactQuestionCompilerData& data) {
  if (regular.num_nodes() != compact.num_nodes()) {
    SONEL_ERROR("Number of nodes mismatch (%d <==> %d)", regular.num_nodes(),
                compact.num_nodes());
    return false;
  }
  // With two children under each internal node, the tagged pre-order text fixes the tree uniquely,
  // so equal texts mean equal shape, questions and pdf indices.
  if (Describe(regular, data) != Describe(compact)) {
    SONEL_ERROR("Structural mismatch!");
    SONEL_ERROR("[hmm decision tree] Validation failed!");
    return false;
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
