// The tree shape of a LOUDS trie: after a leading 1 0 for the root, one 1
// per child and a 0 for each node in breadth-first order (nodes numbered
// from 1, the root). A node is its 1 bit's position (edge index) and its id.
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_H_

#include <cstdint>

#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"

namespace ruzen {
namespace storage {
namespace louds {

class Louds {
 public:
  class Node {
   public:
    // The root.
    constexpr Node() : edge_index_(0), node_id_(1) {}
    int edge_index() const { return edge_index_; }
    int node_id() const { return node_id_; }

   private:
    friend class Louds;
    int edge_index_;
    int node_id_;
  };

  // Indexes the `length` bytes of louds bits in place.
  void Init(const uint8_t* image, int length) { index_.Init(image, length); }
  void Reset() { index_.Reset(); }

  // Number of nodes (the 1 bits, the root's included).
  int num_nodes() const { return index_.GetNum1Bits(); }
  static bool IsRoot(const Node& node) { return node.node_id_ == 1; }
  // True when `node` stands on a 1 bit, i.e. it is a node at all: a node
  // moved past the last child of its parent is not.
  bool IsValidNode(const Node& node) const { return index_.Get(node.edge_index_); }

  // Moves to the first child position of the node (check IsValidNode: a
  // node without children ends up on its terminating 0).
  void MoveToFirstChild(Node* node) const {
    const int zero = index_.Select0(node->node_id_);
    if (zero < 0) {
      node->edge_index_ = index_.bit_length();
      return;
    }
    node->edge_index_ = zero + 1;
    node->node_id_ = zero + 2 - node->node_id_;
  }
  static void MoveToNextSibling(Node* node) {
    ++node->edge_index_;
    ++node->node_id_;
  }
  // Moves to the parent; false (node unchanged) at the root or when the
  // bits do not lead to one.
  bool MoveToParent(Node* node) const {
    const int parent_id = node->edge_index_ - node->node_id_ + 1;
    if (IsRoot(*node) || parent_id < 1) return false;
    const int edge = index_.Select1(parent_id);
    if (edge < 0) return false;
    node->edge_index_ = edge;
    node->node_id_ = parent_id;
    return true;
  }
  // The node of a given id (1 .. num_nodes()); false otherwise.
  bool NodeFromId(int node_id, Node* node) const {
    const int edge = index_.Select1(node_id);
    if (edge < 0) return false;
    node->edge_index_ = edge;
    node->node_id_ = node_id;
    return true;
  }

  const SimpleSuccinctBitVectorIndex& bits() const { return index_; }

 private:
  SimpleSuccinctBitVectorIndex index_{32};
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_H_
