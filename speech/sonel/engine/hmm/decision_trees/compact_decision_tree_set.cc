/*
 * Holds one compact tree per state of a stream: the constructor makes them empty, the registry
 * fills them by compiling or loading, and FindPdfId passes a lookup to the tree of its state.
 */
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"

namespace speech {
namespace sonel {
namespace hmm {

CompactDecisionTreeSet::CompactDecisionTreeSet(size_t num_trees) {
  for (size_t i = 0; i < num_trees; ++i) trees_.emplace_back(new CompactDecisionTree);
}

bool CompactDecisionTreeSet::FindPdfId(const CompactDecisionTreeRegistry& registry,
                                       const std::string& name, unsigned short state,
                                       unsigned short& pdf,
                                       FastSpecQuery_by_Ulbrim* query) const {
  // States count from 0 by position, so a set of 3 trees takes states 0 to 2.
  if (state >= trees_.size()) {
    SONEL_ERROR("[hmm decision tree] Invalid state ID %d (models have %d states)", state,
                static_cast<int>(trees_.size()));
    return false;
  }
  return trees_[state]->FindPdf(name, registry.questions(), pdf, query);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
