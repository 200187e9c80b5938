// Compact decision trees of compressed HMM voices: the shape of a tree is a
// level-order bit sequence with a rank directory, and every node is one
// 16-bit value, a pdf index at a leaf or a compact question number at an
// internal node.
//
// Level order lists the root, then for every real node its yes child and
// its no child (absent children as empty entries): n nodes give 2n + 1
// entries, bit k set when entry k is a real node. Node r (the (r + 1)-th
// set bit) has its children at entries 2r + 1 (yes) and 2r + 2 (no).
//
// Stored form of a tree: the SuccinctBitVector, uint16 n, n uint16 values.
// A loaded tree refers to the mapped data, which must outlive it.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/succinct_bit_vector.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_questions.h"
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"

namespace speech {
namespace sonel {
namespace hmm {

class CompactDecisionTreeRegistry;

// One node value: a pdf index (1 to 65533) at a leaf, a compact question
// number at an internal node; 0xffff while not filled.
struct CompactDecisionTreeNode {
  static constexpr uint16_t kDummy = 0xffff;
  static constexpr uint16_t kMaxPdf = 65533;
  uint16_t value = kDummy;
  bool is_dummy() const { return value == kDummy; }
};

class CompactDecisionTree {
 public:
  // Largest node count the stored form holds.
  static constexpr uint32_t kMaxNodes = 65535;

  CompactDecisionTree() = default;
  // n nodes, 2n + 1 zero bits, every value 0xffff.
  explicit CompactDecisionTree(unsigned int n);
  CompactDecisionTree(const CompactDecisionTree&) = delete;
  CompactDecisionTree& operator=(const CompactDecisionTree&) = delete;

  // Compiles `tree` with the question numbers of `data`. False after
  // logging the first node that cannot be represented.
  bool MakeFromRegular(const RegularDecisionTree& tree, const CompactQuestionCompilerData& data);
  // Fills one value; `leaf` says whether the node is a leaf.
  static bool MakeCompactNode(const CompactQuestionCompilerData& data, const RegularTreeNode* node,
                              CompactDecisionTreeNode* compact, bool leaf);

  // The pdf index that `name` reaches; `query` is a matcher initialised
  // with `name` over the query data of the registry that holds `questions`.
  bool FindPdf(const std::string& spec, const CompactQuestionRegistry& questions,
               unsigned short& pdf, FastSpecQuery_by_Ulbrim* query_engine) const;

  bool Save(tts::FileResource* file) const;
  // Exactly the bytes Save writes.
  uint32_t EstimateBufferSize() const;
  // Refers to the stored form at the position of a memory-backed file.
  bool LoadMemoryMapped(tts::FileResource* file);

  // Checks a loaded tree against itself and its question registry: the
  // shape holds n nodes in 2n + 1 bits with a root, every internal node has
  // both children and a question number below `num_questions`, every leaf
  // a pdf index from 1 to 65533. Logs the first fault.
  bool CheckIntegrity(uint16_t num_questions) const;

  uint16_t num_nodes() const { return num_nodes_; }
  const SuccinctBitVector& shape() const { return shape_; }
  uint32_t num_bits() const { return shape_.bits().size(); }
  // Whether entry i is a real node (false outside the shape).
  bool HasNode(uint32_t i) const { return i < num_bits() && shape_.bits().test(i); }
  // The number of real nodes before entry i.
  uint32_t Rank(uint32_t i) const { return shape_.rank_1(i); }
  uint16_t value(uint32_t r) const {
    uint16_t v;
    memcpy(&v, values_ + 2 * r, 2);
    return v;
  }

 private:
  void set_value(uint32_t r, uint16_t v) { owned_values_[r] = v; }

  uint16_t num_nodes_ = 0;
  SuccinctBitVector shape_;
  const unsigned char* values_ = nullptr;
  std::vector<uint16_t> owned_values_;
  bool owns_values_ = false;
};

// Whether one of the question's strings occurs in the matcher's name
// (*answer); false when a query fails.
bool QuestionMatches(const CompactQuestionRegistry& questions, const CompactQuestion& q,
                     const std::string& spec, FastSpecQuery_by_Ulbrim* query_engine,
                     bool* query_answer);

// The compact trees of one stream, tree i for state i.
class CompactDecisionTreeSet {
 public:
  explicit CompactDecisionTreeSet(size_t num_trees);

  // The pdf index of `name` in the tree of `state`; false after "[hmm
  // decision tree] Invalid state ID %d (models have %d states)" for a state
  // without tree, or when the lookup fails.
  bool FindPdfId(const CompactDecisionTreeRegistry& registry, const std::string& name,
                 unsigned short state, unsigned short& pdf,
                 FastSpecQuery_by_Ulbrim* query) const;

  size_t size() const { return trees_.size(); }
  CompactDecisionTree& tree(size_t i) { return *trees_[i]; }
  const CompactDecisionTree& tree(size_t i) const { return *trees_[i]; }

 private:
  std::vector<std::unique_ptr<CompactDecisionTree>> trees_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_H_
