// A trie of byte strings in LOUDS form, read in place from its image:
//
//   int32 louds bytes, int32 terminal bytes, int32 bits per label (8),
//   int32 label count (> 0), the louds bits, the terminal bits, the labels
//
// (little-endian). Terminal bit id - 1 is set when a key ends at node id;
// label id - 1 is the byte on the edge into node id. A key's id is the
// number of terminal nodes before its node in breadth-first order. Keys are
// at most kMaxDepth bytes long. LoudsTrieBuilder writes such images.
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_H_

#include <cstddef>
#include <cstdint>

#include "japanese_segmenter/storage/louds/louds.h"
#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"
#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace storage {
namespace louds {

class LoudsTrie {
 public:
  typedef Louds::Node Node;
  static constexpr int kMaxDepth = 256;

  LoudsTrie() = default;
  LoudsTrie(const LoudsTrie&) = delete;
  LoudsTrie& operator=(const LoudsTrie&) = delete;

  // Opens the `size` bytes of `image` in place (they must outlive the
  // trie). A header that is not the one above, sizes that run past the
  // image, or bits that do not describe a tree in breadth-first order with
  // a label and a terminal bit for every node (and no terminal bit beyond
  // the last node) give false with an ERROR line, and the trie stays
  // closed. Every walk of an open trie then stays inside the image, and a
  // move to the parent lowers the node id.
  bool Open(const uint8_t* image, size_t size);
  void Close();

  int num_keys() const { return terminal_.GetNum1Bits(); }

  bool IsTerminalNode(const Node& node) const { return terminal_.Get(node.node_id() - 1); }
  // The byte on the edge into `node` (0 for a node outside the trie).
  uint8_t GetEdgeLabelToParentNode(const Node& node) const {
    return node.node_id() >= 1 && node.node_id() <= num_labels_ ? labels_[node.node_id() - 1] : 0;
  }
  // From `node`, the child whose edge is labelled `label`; false (node then
  // past the children) when there is none.
  bool MoveToChildByLabel(uint8_t label, Node* node) const;
  // MoveToChildByLabel for each byte of `key`; false at the first miss.
  bool Traverse(StringPiece key, Node* node) const;
  // The id of `key`, or -1.
  int ExactSearch(StringPiece key) const;
  // The id of the key ending at a terminal node.
  int GetKeyIdOfTerminalNode(const Node& node) const { return terminal_.Rank1(node.node_id() - 1); }
  // The node where key `key_id` ends; false for an id out of range.
  bool GetTerminalNodeFromKeyId(int key_id, Node* node) const;
  // Writes the key of `node` backwards into `buffer` (kMaxDepth + 1 bytes,
  // the last one NUL) and sets `key` to it. False when the path to the root
  // is longer than kMaxDepth bytes or the bits do not lead to the root.
  bool RestoreKeyString(Node node, char* buffer, StringPiece* key) const;
  // The same for key `key_id`.
  bool RestoreKeyStringById(int key_id, char* buffer, StringPiece* key) const;

 private:
  Louds louds_;
  SimpleSuccinctBitVectorIndex terminal_{32};
  const uint8_t* labels_ = nullptr;
  int num_labels_ = 0;
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_H_
