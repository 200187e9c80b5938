// The candidate words of one text: for every byte position the chain of
// nodes beginning there and the chain of nodes ending there, with the
// beginning-of-sentence node (ending at 0) and the end-of-sentence node
// (beginning at the text length). Nodes come from blocks of 1024 owned by
// the lattice; their addresses stay valid until `Clear` or destruction.
//
// Positions are 32-bit, so texts longer than 65,535 bytes keep correct
// positions.
#ifndef JAPANESE_SEGMENTER_LATTICE_LATTICE_H_
#define JAPANESE_SEGMENTER_LATTICE_LATTICE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {

struct Node {
  enum NodeType { NOR_NODE = 0, BOS_NODE = 1, EOS_NODE = 2 };
  // Word cost restored by ResetNodeCost.
  static constexpr uint32_t kRestoreCost = 0x40;

  Node* prev;              // predecessor on the best path
  Node* next;              // successor on the path (preset inside fixed chains)
  Node* bnext;             // next node beginning at the same position
  Node* enext;             // next node ending at the same position
  Node* constrained_prev;  // a predecessor the search must take
  uint16_t rid;
  uint16_t lid;
  uint32_t begin_pos;
  uint32_t end_pos;
  int32_t wcost;
  int32_t cost;
  int32_t raw_wcost;
  int32_t node_type;
  uint32_t attributes;
  std::string key;
  std::string actual_key;
  std::string value;

  Node() { Init(); }
  void Init();
};

// Hands out nodes from blocks of 1024; `Free` keeps the first block.
class NodeAllocator {
 public:
  static constexpr size_t kBlockSize = 1024;
  NodeAllocator() = default;
  NodeAllocator(const NodeAllocator&) = delete;
  NodeAllocator& operator=(const NodeAllocator&) = delete;
  // A node with every field zeroed and empty strings.
  Node* NewNode();
  void Free();
  size_t node_count() const { return node_count_; }

 private:
  std::vector<std::unique_ptr<Node[]>> blocks_;
  size_t block_index_ = 0;
  size_t next_in_block_ = 0;
  size_t node_count_ = 0;
};

class Lattice {
 public:
  Lattice() = default;
  Lattice(const Lattice&) = delete;
  Lattice& operator=(const Lattice&) = delete;

  // Clears, then makes room for `key` and puts the sentence nodes.
  void SetKey(StringPiece key);
  const std::string& key() const { return key_; }
  // Puts the list of nodes linked by bnext at `pos`: positions set, each at
  // the front of its end chain, the whole list before the begin chain.
  void Insert(size_t pos, Node* node);
  Node* NewNode() { return node_allocator_.NewNode(); }
  NodeAllocator* node_allocator() { return &node_allocator_; }

  Node* begin_nodes(size_t pos) const { return begin_nodes_[pos]; }
  Node* end_nodes(size_t pos) const { return end_nodes_[pos]; }
  Node* bos_nodes() const { return end_nodes_[0]; }
  Node* eos_nodes() const { return begin_nodes_[key_.size()]; }
  bool has_lattice() const { return !begin_nodes_.empty(); }

  // Empties the key and the chains and frees all node blocks but one.
  void Clear();

  // Bookkeeping the tokenizer does not use.
  void set_history_end_pos(size_t pos) { history_end_pos_ = pos; }
  size_t history_end_pos() const { return history_end_pos_; }
  size_t cache_info(size_t pos) const;
  void SetCacheInfo(size_t pos, size_t value);
  // For every node but the sentence nodes: restores wcost from raw_wcost
  // when attribute kRestoreCost is set, otherwise unlinks the node.
  void ResetNodeCost();
  // Extends the key by `suffix`; the end-of-sentence node moves to the new
  // end and a new beginning-of-sentence node is made.
  void AddSuffix(StringPiece suffix);
  // Drops every node ending after `pos` and ends the key there.
  void ShrinkKey(size_t pos);
  // Keeps the nodes within the common prefix of the old and new key.
  void UpdateKey(StringPiece key);

  // The node to explain in DebugString, for the whole process: the one
  // spanning [begin, end) with the key `text`. Reset forgets it.
  static void SetDebugDisplayNode(size_t begin, size_t end, const std::string& text);
  static void ResetDebugDisplayNode();
  // After the search (prev and cost set): one line per node of the best
  // path from the beginning to the end of the sentence,
  //   <key> <value> [con:<c>][lid:<l>][rid:<r>][wcost:<w>][cost:<t>]
  // with c the connection cost the path paid to reach the node. When a
  // traced node lies off that path, a last line says why it lost: at the
  // path node beginning where it ends, "The path <its path> was defeated by
  // the path <the winner's path> connecting to the node <key> ( +
  // connection cost + wcost: <through it> against <cost>)"; the sums need
  // `transition_cost` (rid, lid), without which the parenthesis is left
  // out. Paths are their keys from the first word, "BOS" and "EOS" for the
  // sentence nodes.
  std::string DebugString(
      const std::function<int(uint16_t rid, uint16_t lid)>& transition_cost = nullptr) const;

 private:
  Node* NewBosNode();
  Node* NewEosNode(size_t pos);
  void Unlink(Node* node);

  std::string key_;
  size_t history_end_pos_ = 0;
  std::vector<Node*> begin_nodes_;
  std::vector<Node*> end_nodes_;
  std::vector<size_t> cache_info_;
  NodeAllocator node_allocator_;
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_LATTICE_LATTICE_H_
