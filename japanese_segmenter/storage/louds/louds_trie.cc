#include "japanese_segmenter/storage/louds/louds_trie.h"

#include <cstdint>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/port.h"

namespace ruzen {
namespace storage {
namespace louds {
namespace {

// For each byte, read least significant bit first as steps of +1 (a 1 bit)
// and -1 (a 0 bit): the lowest running sum reached and the number of 0 bits.
struct ByteWalk {
  int8_t lowest[256];
  int8_t zeros[256];
  ByteWalk() {
    for (int b = 0; b < 256; ++b) {
      int sum = 0, low = 0, z = 0;
      for (int i = 0; i < 8; ++i) {
        if ((b >> i) & 1) {
          ++sum;
        } else {
          --sum;
          ++z;
        }
        if (sum < low) low = sum;
      }
      lowest[b] = static_cast<int8_t>(low);
      zeros[b] = static_cast<int8_t>(z);
    }
  }
};

// True when the louds bits of `nodes` nodes (their 1 bits) describe a tree
// in breadth-first order. The child list of node k begins after the k-th 0
// bit, so at least k nodes must come before that 0 for its children to have
// ids above k; then every node's parent has a lower id, and a walk to the
// parent always reaches the root. The (nodes + 1)-th 0 ends the last list.
bool IsBreadthFirstTree(const uint8_t* bits, int bytes, int nodes) {
  static const ByteWalk walk;
  int ones = 0, zeros = 0, at = 0;
  // Whole bytes without the (nodes + 1)-th 0: each 0 needs as many 1 bits
  // before it as there are 0 bits up to it. With 32 more 1 bits than 0 bits
  // so far (nodes waiting for their lists), a whole word passes unread.
  while (at < bytes) {
    if (ones - zeros >= 32 && at + 4 <= bytes) {
      const int word_zeros = 32 - __builtin_popcount(LoadUint32LE(bits + at));
      if (zeros + word_zeros <= nodes) {
        zeros += word_zeros;
        ones += 32 - word_zeros;
        at += 4;
        continue;
      }
    }
    const uint8_t byte = bits[at];
    if (zeros + walk.zeros[byte] > nodes) break;
    if (ones - zeros + walk.lowest[byte] < 0) return false;
    zeros += walk.zeros[byte];
    ones += 8 - walk.zeros[byte];
    ++at;
  }
  for (int i = at * 8; i < bytes * 8; ++i) {
    if ((bits[i / 8] >> (i % 8)) & 1) {
      ++ones;
    } else if (++zeros > nodes) {
      return true;
    } else if (ones < zeros) {
      return false;
    }
  }
  return false;  // the last list does not end
}

}  // namespace

bool LoudsTrie::Open(const uint8_t* image, size_t size) {
  Close();
  if (image == nullptr || size < 16) {
    RUZEN_ERROR << "LOUDS trie: image of " << size << " bytes is shorter than its header";
    return false;
  }
  const int32_t louds_size = static_cast<int32_t>(LoadUint32LE(image));
  const int32_t terminal_size = static_cast<int32_t>(LoadUint32LE(image + 4));
  const int32_t bits_per_label = static_cast<int32_t>(LoadUint32LE(image + 8));
  const int32_t label_count = static_cast<int32_t>(LoadUint32LE(image + 12));
  if (bits_per_label != 8) {
    RUZEN_ERROR << "LOUDS trie: " << bits_per_label << " bits per label, not 8";
    return false;
  }
  const int32_t max_bytes = SimpleSuccinctBitVectorIndex::kMaxBytes;
  if (label_count <= 0 || louds_size <= 0 || terminal_size < 0 || louds_size > max_bytes ||
      terminal_size > max_bytes) {
    RUZEN_ERROR << "LOUDS trie: bad sizes in the header (louds " << louds_size << ", terminal "
                << terminal_size << ", labels " << label_count << " bytes)";
    return false;
  }
  const uint64_t needed = 16ull + louds_size + terminal_size + label_count;
  if (needed > size) {
    RUZEN_ERROR << "LOUDS trie: image of " << size << " bytes is shorter than its header says ("
                << needed << " bytes)";
    return false;
  }
  louds_.Init(image + 16, louds_size);
  terminal_.Init(image + 16 + louds_size, terminal_size);
  labels_ = image + 16 + louds_size + terminal_size;
  num_labels_ = label_count;
  // The root's 1 0, and a label and a terminal bit for every node.
  const int nodes = louds_.num_nodes();
  if (!louds_.bits().Get(0) || louds_.bits().Get(1) || nodes > label_count ||
      nodes > terminal_.bit_length()) {
    RUZEN_ERROR << "LOUDS trie: the bits do not describe a trie of " << label_count << " labels";
    Close();
    return false;
  }
  // Key ids count terminal bits: none may stand beyond the last node.
  if (terminal_.Rank1(nodes) != terminal_.GetNum1Bits()) {
    RUZEN_ERROR << "LOUDS trie: terminal bits are set beyond its " << nodes << " nodes";
    Close();
    return false;
  }
  if (!IsBreadthFirstTree(image + 16, louds_size, nodes)) {
    RUZEN_ERROR << "LOUDS trie: the louds bits of " << nodes
                << " nodes do not describe a tree in breadth-first order";
    Close();
    return false;
  }
  return true;
}

void LoudsTrie::Close() {
  louds_.Reset();
  terminal_.Reset();
  labels_ = nullptr;
  num_labels_ = 0;
}

bool LoudsTrie::MoveToChildByLabel(uint8_t label, Node* node) const {
  louds_.MoveToFirstChild(node);
  while (louds_.IsValidNode(*node)) {
    if (labels_[node->node_id() - 1] == label) return true;
    Louds::MoveToNextSibling(node);
  }
  return false;
}

bool LoudsTrie::Traverse(StringPiece key, Node* node) const {
  for (char c : key) {
    if (!MoveToChildByLabel(static_cast<uint8_t>(c), node)) return false;
  }
  return true;
}

int LoudsTrie::ExactSearch(StringPiece key) const {
  if (labels_ == nullptr) return -1;
  Node node;
  if (!Traverse(key, &node) || !IsTerminalNode(node)) return -1;
  return GetKeyIdOfTerminalNode(node);
}

bool LoudsTrie::GetTerminalNodeFromKeyId(int key_id, Node* node) const {
  const int position = terminal_.Select1(key_id + 1);
  if (key_id < 0 || position < 0) return false;
  return louds_.NodeFromId(position + 1, node);
}

bool LoudsTrie::RestoreKeyString(Node node, char* buffer, StringPiece* key) const {
  if (node.node_id() < 1 || node.node_id() > louds_.num_nodes()) return false;
  char* const end = buffer + kMaxDepth;
  *end = '\0';
  char* p = end;
  while (!Louds::IsRoot(node)) {
    if (p == buffer) {
      RUZEN_ERROR << "LOUDS trie: a key is longer than " << kMaxDepth << " bytes";
      return false;
    }
    *--p = static_cast<char>(labels_[node.node_id() - 1]);
    if (!louds_.MoveToParent(&node)) return false;
  }
  *key = StringPiece(p, end - p);
  return true;
}

bool LoudsTrie::RestoreKeyStringById(int key_id, char* buffer, StringPiece* key) const {
  Node node;
  return GetTerminalNodeFromKeyId(key_id, &node) && RestoreKeyString(node, buffer, key);
}

}  // namespace louds
}  // namespace storage
}  // namespace ruzen
