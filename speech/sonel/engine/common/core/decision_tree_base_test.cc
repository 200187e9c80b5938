/*
 * Exercises the tree base classes with two small questions about a phone name and a node type that
 * logs its own deletion. The tests link nodes by hand, pass the root to a DecisionTreeBase and
 * check the counts, the leaf reached and the order of deletion. Questions live on the stack
 * because neither nodes nor trees free them, while nodes given to a tree come from new because the
 * tree deletes them.
 */
#include "speech/sonel/engine/common/core/decision_tree_base.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

struct Phone : Predictee {
  explicit Phone(std::string name) : name(std::move(name)) {}
  std::string name;
};

class IsVowel : public QuestionBase {
 public:
  bool Satisfies(const Predictee& predictee) const override {
    // The downcast is unchecked, so these questions may be asked about a Phone and no other
    // Predictee.
    const std::string& name = static_cast<const Phone&>(predictee).name;
    // Position 0 means the name starts with a vowel; an empty name gives npos and so false.
    return name.find_first_of("aeiou") == 0;
  }
  std::string GetName() const override { return "C-Vowel"; }
};

class IsNasal : public QuestionBase {
 public:
  bool Satisfies(const Predictee& predictee) const override {
    const std::string& name = static_cast<const Phone&>(predictee).name;
    return name == "m" || name == "n";
  }
  std::string GetName() const override { return "C-Nasal"; }
};

// Records the order in which nodes are destroyed.
class Node : public DecisionTreeNodeBase {
 public:
  Node(int id, std::vector<int>* destroyed) : id_(id), destroyed_(destroyed) {}
  ~Node() override { destroyed_->push_back(id_); }
  int id() const { return id_; }

 private:
  int id_;
  std::vector<int>* destroyed_;
};

TEST(DecisionTreeBaseTest, EmptyTree) {
  DecisionTreeBase tree;
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_EQ(tree.num_nodes(), 0);
  EXPECT_EQ(tree.num_leafs(), 0);
  EXPECT_EQ(tree.FindLeaf(Phone("a")), nullptr);
}

TEST(DecisionTreeBaseTest, NodeWithoutQuestion) {
  DecisionTreeNodeBase node;
  EXPECT_TRUE(node.IsLeaf());
  EXPECT_FALSE(node.Satisfies(Phone("a")));
  EXPECT_EQ(node.GetName(), "");
  IsVowel vowel;
  node.set_question(&vowel);
  EXPECT_TRUE(node.Satisfies(Phone("a")));
  EXPECT_EQ(node.GetName(), "C-Vowel");
}

TEST(DecisionTreeBaseTest, CountsWalksAndDeletesTheTree) {
  // 1: vowel? yes -> 2 (leaf); no -> 3: nasal? yes -> 4 (leaf); no -> 5 (leaf)
  const IsVowel vowel;
  const IsNasal nasal;
  // Lives outside the inner block because the node destructors write to it when the tree goes away
  // at the end of that block.
  std::vector<int> destroyed;
  {
    DecisionTreeBase tree;
    auto* n1 = new Node(1, &destroyed);
    auto* n2 = new Node(2, &destroyed);
    auto* n3 = new Node(3, &destroyed);
    auto* n4 = new Node(4, &destroyed);
    auto* n5 = new Node(5, &destroyed);
    n1->set_question(&vowel);
    n1->set_yes_branch(n2);
    n1->set_no_branch(n3);
    n3->set_question(&nasal);
    n3->set_yes_branch(n4);
    n3->set_no_branch(n5);
    tree.set_root(n1);

    EXPECT_EQ(tree.num_nodes(), 5);
    EXPECT_EQ(tree.num_nodes(n3), 3);
    EXPECT_EQ(tree.num_nodes(n2), 1);
    EXPECT_EQ(tree.num_leafs(), 3);
    EXPECT_EQ(tree.num_leafs(n3), 2);
    EXPECT_TRUE(n2->IsLeaf());
    EXPECT_FALSE(n1->IsLeaf());

    const struct {
      const char* phone;
      int leaf;
    } cases[] = {{"a", 2}, {"m", 4}, {"t", 5}};
    // "t" is neither vowel nor nasal, so it takes the no branch at nodes 1 and 3 and ends at 5;
    // "m" turns off at 3 and reaches 4.
    for (const auto& c : cases) {
      const auto* leaf = static_cast<const Node*>(tree.FindLeaf(Phone(c.phone)));
      ASSERT_NE(leaf, nullptr) << c.phone;
      EXPECT_EQ(leaf->id(), c.leaf) << c.phone;
    }
    EXPECT_TRUE(destroyed.empty());
  }
  // Yes subtree, no subtree, then the node.
  EXPECT_EQ(destroyed, (std::vector<int>{2, 4, 5, 3, 1}));
}

TEST(DecisionTreeBaseTest, SingleNodeTreeAndReplacedRoot) {
  // Declared before the tree and so destroyed after it: node 8 is still in the tree when the test
  // ends and records itself then.
  std::vector<int> destroyed;
  DecisionTreeBase tree;
  tree.set_root(new Node(7, &destroyed));
  EXPECT_EQ(tree.num_nodes(), 1);
  EXPECT_EQ(tree.num_leafs(), 1);
  EXPECT_TRUE(tree.root()->IsLeaf());
  tree.set_root(tree.root());
  EXPECT_TRUE(destroyed.empty());
  tree.set_root(new Node(8, &destroyed));
  EXPECT_EQ(destroyed, std::vector<int>{7});
}

TEST(DecisionTreeBaseTest, MissingBranchEndsTheWalkWithoutALeaf) {
  const IsVowel vowel;
  DecisionTreeBase tree;
  auto* root = new DecisionTreeNodeBase;
  root->set_question(&vowel);
  // With a yes branch alone the root is no leaf, so "t" is sent to the null no branch and FindLeaf
  // returns null, not the root.
  root->set_yes_branch(new DecisionTreeNodeBase);
  tree.set_root(root);
  EXPECT_EQ(tree.FindLeaf(Phone("a")), root->YesBranch());
  EXPECT_EQ(tree.FindLeaf(Phone("t")), nullptr);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
