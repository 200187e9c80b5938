/*
 * Descends, counts and frees binary question trees through raw branch pointers: set_root takes
 * over a linked tree, FindLeaf follows the answers of its nodes, and the destructor deletes what
 * the root reaches.
 */
#include "speech/sonel/engine/common/core/decision_tree_base.h"

namespace speech {
namespace sonel {

Predictee::~Predictee() = default;

QuestionBase::~QuestionBase() = default;

DecisionTreeNodeBase::DecisionTreeNodeBase()
    : question_(nullptr), yes_branch_(nullptr), no_branch_(nullptr) {}

DecisionTreeNodeBase::~DecisionTreeNodeBase() = default;

bool DecisionTreeNodeBase::Satisfies(const Predictee& predictee) const {
  return question_ != nullptr && question_->Satisfies(predictee);
}

std::string DecisionTreeNodeBase::GetName() const {
  return question_ == nullptr ? std::string() : question_->GetName();
}

DecisionTreeBase::DecisionTreeBase() : root_(nullptr) {}

DecisionTreeBase::~DecisionTreeBase() { DeleteTree(root_); }

void DecisionTreeBase::set_root(DecisionTreeNodeBase* root) {
  // Handing back the current root must not free it, or root_ would be left pointing at deleted
  // nodes.
  if (root_ != root) DeleteTree(root_);
  root_ = root;
}

void DecisionTreeBase::DeleteTree(DecisionTreeNodeBase* node) {
  if (node == nullptr) return;
  // The branch pointers are read from the node itself, so it has to outlive both calls.
  DeleteTree(node->YesBranch());
  DeleteTree(node->NoBranch());
  delete node;
}

int DecisionTreeBase::num_nodes(const DecisionTreeNodeBase* node) const {
  // Recursion on yes branches only; the chain of no branches is walked.
  int count = 0;
  for (; node != nullptr; node = node->NoBranch()) count += 1 + num_nodes(node->YesBranch());
  return count;
}

int DecisionTreeBase::num_leafs(const DecisionTreeNodeBase* node) const {
  int count = 0;
  for (; node != nullptr; node = node->NoBranch()) {
    // A leaf ends the chain of no branches. An inner node adds just the leaves of its yes side, 0
    // when that branch is missing.
    if (node->IsLeaf()) return count + 1;
    count += num_leafs(node->YesBranch());
  }
  return count;
}

const DecisionTreeNodeBase* DecisionTreeBase::FindLeaf(const Predictee& predictee) const {
  const DecisionTreeNodeBase* node = root_;
  while (node != nullptr && !node->IsLeaf()) {
    node = node->Satisfies(predictee) ? node->YesBranch() : node->NoBranch();
  }
  return node;
}

}  // namespace sonel
}  // namespace speech
