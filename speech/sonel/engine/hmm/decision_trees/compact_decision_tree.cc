/*
 * Builds, walks, stores and checks decision trees kept as level-order bits plus one 16-bit value
 * per node. MakeFromRegular fills the shape and owned_values_ from a pointer tree, while
 * LoadMemoryMapped points values_ into the file's memory; readers use HasNode, Rank and value in
 * both cases. FindPdf starts at entry 0, turning an entry into a node number by rank and a node
 * number into child entries by arithmetic. Loading tests the sizes of the values but not their
 * meaning, which is left to a separate call of CheckIntegrity.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"

#include <queue>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace hmm {

CompactDecisionTree::CompactDecisionTree(unsigned int n)
    : num_nodes_(static_cast<uint16_t>(n)),
      owned_values_(n, CompactDecisionTreeNode::kDummy),
      owns_values_(true) {
  shape_.resize(2 * n + 1, false);
  values_ = reinterpret_cast<const unsigned char*>(owned_values_.data());
}

bool CompactDecisionTree::MakeCompactNode(const CompactQuestionCompilerData& data,
                                          const RegularTreeNode* node,
                                          CompactDecisionTreeNode* compact, bool leaf) {
  if (leaf) {
    const int pdf = node->pdf_index();
    // Tested on the int, before the narrowing cast could wrap it. 65534 and 65535 are refused,
    // which keeps 0xffff distinct as the unfilled mark.
    if (pdf > CompactDecisionTreeNode::kMaxPdf) {
      SONEL_ERROR("[hmm decision tree] PDF ID is too large. Use a bigger type for nodes");
      return false;
    }
    if (pdf <= 0) {
      SONEL_ERROR("[hmm decision tree] Invalid PDF for a leaf node");
      return false;
    }
    compact->value = static_cast<uint16_t>(pdf);
    return true;
  }
  if (node->node_number() > 0) {
    SONEL_ERROR("[hmm decision tree] Invalid non-leaf node index");
    return false;
  }
  // An absent question and one of another class both give null here and share the error below.
  const auto* question = dynamic_cast<const PattMatchQuestion*>(node->question());
  if (question == nullptr) {
    SONEL_ERROR("[hmm decision tree] Missing question at non-leaf node");
    return false;
  }
  unsigned short id = 0;
  // The lookup uses name and patterns together, so two questions that share a name but differ in
  // patterns keep separate numbers.
  if (!data.LookupQuestionCompactNameId(*question, id)) {
    SONEL_ERROR("[hmm decision tree] Missing compact version of question \"%s\"",
                question->name().c_str());
    return false;
  }
  compact->value = id;
  return true;
}

bool CompactDecisionTree::MakeFromRegular(const RegularDecisionTree& tree,
                                          const CompactQuestionCompilerData& data) {
  const int n = tree.num_nodes();
  if (n <= 0) {
    SONEL_ERROR("[hmm decision tree] Cannot compile an empty tree");
    return false;
  }
  if (static_cast<uint32_t>(n) > kMaxNodes) {
    SONEL_ERROR("[hmm decision tree] Tree has %d nodes, more than %d fit", n,
                static_cast<int>(kMaxNodes));
    return false;
  }
  num_nodes_ = static_cast<uint16_t>(n);
  shape_.resize(2 * n + 1, false);
  owned_values_.assign(n, CompactDecisionTreeNode::kDummy);
  // Taken after the assign, which may move the vector's storage.
  values_ = reinterpret_cast<const unsigned char*>(owned_values_.data());
  owns_values_ = true;
  std::queue<const RegularTreeNode*> entries;
  entries.push(tree.root_node());
  uint32_t r = 0;
  // k counts entries, absent children included, while r counts real nodes only, so r is the rank
  // of k when a value is written. A root with two leaves queues root, yes, no and four nulls: bits
  // 1110000, 7 entries for 3 nodes. num_nodes() must match the nodes reachable from the root,
  // since the shape and the values were sized from it.
  for (uint32_t k = 0; !entries.empty(); ++k) {
    const RegularTreeNode* node = entries.front();
    entries.pop();
    if (node == nullptr) continue;
    shape_.bits().set(k);
    const bool leaf = node->IsLeaf();
    if (!leaf && (node->yes() == nullptr || node->no() == nullptr)) {
      SONEL_ERROR("[hmm decision tree] Non-leaf node %d has one branch", node->node_number());
      return false;
    }
    CompactDecisionTreeNode compact;
    if (!MakeCompactNode(data, node, &compact, leaf)) return false;
    set_value(r++, compact.value);
    entries.push(node->yes());
    entries.push(node->no());
  }
  // Comes after the last bit is set, because ranks count the set bits.
  shape_.finalise();
  return true;
}

bool QuestionMatches(const CompactQuestionRegistry& /*questions*/, const CompactQuestion& q,
                     const std::string& /*spec*/, FastSpecQuery_by_Ulbrim* query_engine,
                     bool* query_answer) {
  if (query_engine == nullptr) return false;
  // The strings are alternatives: the first hit decides, and a question without strings answers
  // false.
  for (int k = 0; k < q.size; ++k) {
    const uint16_t index = q.index(k);
    SOFT_CHECK(query_engine->Query(index, query_answer), false);
    if (*query_answer) return true;
  }
  *query_answer = false;
  return true;
}

bool CompactDecisionTree::FindPdf(const std::string& spec,
                                  const CompactQuestionRegistry& questions,
                                  unsigned short& pdf,
                                  FastSpecQuery_by_Ulbrim* query_engine) const {
  // With a root and two leaves, entry 0 has rank 0 and children 1 and 2. The answer no leads to
  // entry 2, whose rank is 2; its child entries 5 and 6 are empty, so value(2) is the pdf index.
  uint32_t i = 0;
  while (true) {
    if (!HasNode(i)) return false;
    const uint32_t r = Rank(i);
    // value() does no range check of its own, so the rank is bounded here before it is used.
    if (r >= num_nodes_) return false;
    const uint32_t yes = 2 * r + 1;
    const uint32_t no = 2 * r + 2;
    if (!HasNode(yes) && !HasNode(no)) {
      pdf = value(r);
      return true;
    }
    const uint16_t number = value(r);
    if (number >= questions.num_questions()) return false;
    const CompactQuestion q = questions.question(number);
    bool query_answer = false;
    SOFT_CHECK(QuestionMatches( questions, q, spec, query_engine, &query_answer), false);  // NOLINT
    const uint32_t next = query_answer ? yes : no;
    // Requiring i to grow makes the loop finite, as HasNode fails beyond the last entry.
    if (next <= i) return false;  // only in a corrupt shape
    i = next;
  }
}

bool CompactDecisionTree::Save(tts::FileResource* file) const {
  // LoadMemoryMapped reads in this same order: shape, count, values. The values go out as raw
  // memory, two bytes each.
  return shape_.Save(file) && stored_io::WriteValue(file, num_nodes_) &&
         stored_io::WriteItems(file, values_, 2u * num_nodes_);
}

uint32_t CompactDecisionTree::EstimateBufferSize() const {
  // Repeats the stored layout of the bit vector and must change with it. For 3 nodes, 7 bits held
  // in one word give 12 bytes of bits and 13 of directory; 25 is padded to 28, then 2 for the
  // count and 6 for the values make 36.
  const uint32_t bits = num_bits();
  const uint32_t shape = (8 + 4 * shape_.bits().word_count()) +
                         (8 + 4 * (bits / 256 + 1) + (bits / 32 + 1));
  return (shape + 3) / 4 * 4 + 2 + 2 * num_nodes_;
}

bool CompactDecisionTree::LoadMemoryMapped(tts::FileResource* file) {
  // Cleared first, so after a failed load num_nodes_ stays 0 and FindPdf returns false even if the
  // shape was already read.
  owns_values_ = false;
  owned_values_.clear();
  values_ = nullptr;
  num_nodes_ = 0;
  uint16_t n = 0;
  if (!shape_.LoadMemoryMapped(file) || !stored_io::ReadValue(file, &n) ||
      !file->is_memory_mapped() || !stored_io::HasBytes(file, 2u * n)) {
    return false;
  }
  // Taken before Skip moves the position past the values. The address may be odd, which value()
  // copes with by copying bytes.
  const unsigned char* values = reinterpret_cast<const unsigned char*>(file->BufferPtr());
  if (!stored_io::Skip(file, 2u * n)) return false;
  num_nodes_ = n;
  values_ = values;
  return true;
}

bool CompactDecisionTree::CheckIntegrity(uint16_t num_questions) const {
  const uint32_t bits = num_bits();
  // A total rank equal to the node count means that each set entry has a rank below num_nodes_, so
  // value(r) in the loop stays inside the array.
  if (num_nodes_ == 0 || bits != 2u * num_nodes_ + 1 || !HasNode(0) ||
      Rank(bits) != num_nodes_) {
    SONEL_ERROR("[hmm decision tree] Corrupt tree shape (%d nodes in %d bits)", num_nodes_,
                static_cast<int>(bits));
    return false;
  }
  for (uint32_t i = 0; i < bits; ++i) {
    if (!HasNode(i)) continue;
    const uint32_t r = Rank(i);
    const bool yes = HasNode(2 * r + 1);
    const bool no = HasNode(2 * r + 2);
    const uint16_t v = value(r);
    if (yes != no) {
      SONEL_ERROR("[hmm decision tree] Node %d has one child", static_cast<int>(r));
      return false;
    }
    // Children after their parent: every walk from the root ends.
    if (yes && 2 * r + 1 <= i) {
      SONEL_ERROR("[hmm decision tree] Node %d precedes its parent", static_cast<int>(r));
      return false;
    }
    // An unfilled 0xffff at an internal node fails here with any registry, since a 16-bit question
    // count cannot exceed it.
    if (yes && v >= num_questions) {
      SONEL_ERROR("[hmm decision tree] Node %d asks missing question %d", static_cast<int>(r),
                  v);
      return false;
    }
    if (!yes && (v == 0 || v > CompactDecisionTreeNode::kMaxPdf)) {
      SONEL_ERROR("[hmm decision tree] Leaf %d has invalid PDF %d", static_cast<int>(r), v);
      return false;
    }
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
