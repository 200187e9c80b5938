// The shared shape of the engine core's context-clustering decision trees:
// a Predictee is what a tree is asked about, a QuestionBase a yes/no question
// about it, a DecisionTreeNodeBase a question with a yes and a no branch, and
// a DecisionTreeBase owns a tree of nodes from its root. Concrete questions,
// nodes and trees (and their files) belong to the code that uses them.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_DECISION_TREE_BASE_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_DECISION_TREE_BASE_H_

#include <string>

namespace speech {
namespace sonel {

class Predictee {
 public:
  virtual ~Predictee();
};

class QuestionBase {
 public:
  virtual ~QuestionBase();
  virtual bool Satisfies(const Predictee& predictee) const = 0;
  virtual std::string GetName() const = 0;
};

// A node refers to its question (owned elsewhere, shared between nodes) and
// to its branches (owned by the tree). Its destructor frees neither.
class DecisionTreeNodeBase {
 public:
  DecisionTreeNodeBase();
  virtual ~DecisionTreeNodeBase();
  DecisionTreeNodeBase(const DecisionTreeNodeBase&) = delete;
  DecisionTreeNodeBase& operator=(const DecisionTreeNodeBase&) = delete;

  const QuestionBase* question() const { return question_; }
  void set_question(const QuestionBase* question) { question_ = question; }
  DecisionTreeNodeBase* YesBranch() { return yes_branch_; }
  const DecisionTreeNodeBase* YesBranch() const { return yes_branch_; }
  DecisionTreeNodeBase* NoBranch() { return no_branch_; }
  const DecisionTreeNodeBase* NoBranch() const { return no_branch_; }
  void set_yes_branch(DecisionTreeNodeBase* node) { yes_branch_ = node; }
  void set_no_branch(DecisionTreeNodeBase* node) { no_branch_ = node; }

  // A leaf has neither branch.
  bool IsLeaf() const { return yes_branch_ == nullptr && no_branch_ == nullptr; }
  // The question's answer; false without a question.
  bool Satisfies(const Predictee& predictee) const;
  // The question's name; empty without a question.
  std::string GetName() const;

 private:
  const QuestionBase* question_;
  DecisionTreeNodeBase* yes_branch_;
  DecisionTreeNodeBase* no_branch_;
};

// Owns every node reachable from its root and deletes them (yes subtree, no
// subtree, then the node) when destroyed.
class DecisionTreeBase {
 public:
  DecisionTreeBase();
  virtual ~DecisionTreeBase();
  DecisionTreeBase(const DecisionTreeBase&) = delete;
  DecisionTreeBase& operator=(const DecisionTreeBase&) = delete;

  DecisionTreeNodeBase* root() const { return root_; }
  // Takes ownership of the tree under `root`; a previous, different tree is
  // deleted.
  void set_root(DecisionTreeNodeBase* root);

  // Nodes of the tree, or of the subtree under `node` (0 for none).
  int num_nodes() const { return num_nodes(root_); }
  int num_nodes(const DecisionTreeNodeBase* node) const;
  // Leaves of the tree, or of the subtree under `node` (0 for none).
  int num_leafs() const { return num_leafs(root_); }
  int num_leafs(const DecisionTreeNodeBase* node) const;

  // The leaf reached from the root by following the yes branch wherever a
  // node's question is satisfied and the no branch elsewhere. Null for an
  // empty tree, or when the branch to follow is missing.
  const DecisionTreeNodeBase* FindLeaf(const Predictee& predictee) const;

 private:
  static void DeleteTree(DecisionTreeNodeBase* node);

  DecisionTreeNodeBase* root_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_DECISION_TREE_BASE_H_
