/*
 * Keeps the graph of candidate words over a key and edits it as the key changes. Each byte
 * position heads two chains: nodes beginning there, linked by bnext, and nodes ending there,
 * linked by enext. BOS sits in the end chain of position 0, EOS in the begin chain at the key's
 * length. SetKey lays out these arrays before Insert can use them; AddSuffix, ShrinkKey and
 * UpdateKey then keep the nodes that still fit. The allocator owns the nodes, so unlinking frees
 * nothing, while Clear makes every node pointer stale. DebugString relies on prev links and costs
 * that a search has filled in.
 */
#include "japanese_segmenter/lattice/lattice.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <vector>

#include "japanese_segmenter/base/logging.h"

namespace ruzen {
namespace {

// The node DebugString explains.
struct DebugDisplayNode {
  std::mutex mutex;
  bool set = false;
  size_t begin = 0, end = 0;
  std::string text;
};

// Allocated once and never deleted, so it stays usable while other static objects are being
// destroyed.
DebugDisplayNode& Traced() {
  static DebugDisplayNode* traced = new DebugDisplayNode;
  return *traced;
}

std::string Name(const Node& node) {
  if (node.node_type == Node::BOS_NODE) return "BOS";
  if (node.node_type == Node::EOS_NODE) return "EOS";
  return node.key;
}

// The keys of the path that ends in `node`, from its first node on.
std::string PathText(const Node* node) {
  std::vector<const Node*> path;
  // The limit ends the walk even if the prev links form a loop.
  for (const Node* n = node; n != nullptr && path.size() <= 1u << 20; n = n->prev) {
    path.push_back(n);
  }
  std::string text;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    text += (text.empty() ? "" : " ") + Name(**it);
  }
  return text;
}

}  // namespace

void Node::Init() {
  prev = next = bnext = enext = constrained_prev = nullptr;
  rid = lid = 0;
  begin_pos = end_pos = 0;
  wcost = cost = raw_wcost = 0;
  node_type = NOR_NODE;
  attributes = 0;
  key.clear();
  actual_key.clear();
  value.clear();
}

// Hands out nodes from blocks of kBlockSize. Init is needed on every node because Free keeps the
// first block, whose nodes still hold their earlier contents.
Node* NodeAllocator::NewNode() {
  if (blocks_.empty() || next_in_block_ == kBlockSize) {
    // The very first block must get index 0, so the index moves on only when a block was already
    // in use.
    if (!blocks_.empty()) ++block_index_;
    if (block_index_ == blocks_.size()) blocks_.emplace_back(new Node[kBlockSize]);
    next_in_block_ = 0;
  }
  Node* node = &blocks_[block_index_][next_in_block_++];
  node->Init();
  ++node_count_;
  return node;
}

// Keeps one block for the next key and rewinds to its start. Nodes handed out before are destroyed
// or will be reused.
void NodeAllocator::Free() {
  if (blocks_.size() > 1) blocks_.resize(1);
  block_index_ = 0;
  next_in_block_ = 0;
  node_count_ = 0;
}

Node* Lattice::NewBosNode() {
  Node* node = NewNode();
  node->value = "BOS";
  node->node_type = Node::BOS_NODE;
  return node;
}

Node* Lattice::NewEosNode(size_t pos) {
  Node* node = NewNode();
  node->value = "EOS";
  node->node_type = Node::EOS_NODE;
  node->begin_pos = node->end_pos = static_cast<uint32_t>(pos);
  return node;
}

void Lattice::SetKey(StringPiece key) {
  Clear();
  key_.assign(key.data(), key.size());
  const size_t n = key_.size() + 4;
  begin_nodes_.assign(n, nullptr);
  end_nodes_.assign(n, nullptr);
  cache_info_.assign(n, 0);
  end_nodes_[0] = NewBosNode();
  begin_nodes_[key_.size()] = NewEosNode(key_.size());
}

// Takes a list already linked by bnext and places all of it at `pos`, which must lie within the
// key. The list goes in front of the nodes already there.
void Lattice::Insert(size_t pos, Node* node) {
  if (node == nullptr) return;
  Node* last = nullptr;
  for (Node* n = node; n != nullptr; n = n->bnext) {
    // A node whose key runs past the end is clamped to it: at position 3 of a 6-byte key, a 6-byte
    // node ends at 6, not 9.
    const size_t end = std::min(pos + n->key.size(), key_.size());
    n->begin_pos = static_cast<uint32_t>(pos);
    n->end_pos = static_cast<uint32_t>(end);
    n->prev = nullptr;
    n->next = nullptr;
    n->cost = 0;
    n->enext = end_nodes_[end];
    end_nodes_[end] = n;
    last = n;
  }
  // The loop left `last` on the tail of the new list, so the old chain is joined there before the
  // head is replaced.
  last->bnext = begin_nodes_[pos];
  begin_nodes_[pos] = node;
}

void Lattice::Clear() {
  key_.clear();
  begin_nodes_.clear();
  end_nodes_.clear();
  cache_info_.clear();
  node_allocator_.Free();
  history_end_pos_ = 0;
}

size_t Lattice::cache_info(size_t pos) const {
  RUZEN_CHECK(pos <= key_.size());
  return cache_info_[pos];
}

void Lattice::SetCacheInfo(size_t pos, size_t value) {
  RUZEN_CHECK(pos <= key_.size());
  cache_info_[pos] = value;
}

// Removes `node` from the chains it begins and ends in.
void Lattice::Unlink(Node* node) {
  for (Node** p = &begin_nodes_[node->begin_pos]; *p != nullptr; p = &(*p)->bnext) {
    // `p` points at the link that leads to the node, so the head of the chain and an inner node
    // are removed in the same way.
    if (*p == node) {
      *p = node->bnext;
      break;
    }
  }
  for (Node** p = &end_nodes_[node->end_pos]; *p != nullptr; p = &(*p)->enext) {
    if (*p == node) {
      *p = node->enext;
      break;
    }
  }
}

// Prepares kept nodes for another search: those marked kRestoreCost get their raw word cost back,
// and other normal nodes leave the lattice. EOS is passed over and stays.
void Lattice::ResetNodeCost() {
  std::vector<Node*> dropped;
  for (size_t pos = 0; pos <= key_.size(); ++pos) {
    for (Node* n = begin_nodes_[pos]; n != nullptr; n = n->bnext) {
      if (n->node_type != Node::NOR_NODE) continue;
      if (n->attributes & Node::kRestoreCost) {
        n->wcost = n->raw_wcost;
      } else {
        // Collected first, so that no chain is edited while it is being walked.
        dropped.push_back(n);
      }
    }
  }
  for (Node* n : dropped) Unlink(n);
}

// Lengthens the key and keeps existing nodes and cache entries. EOS must move from the old end to
// the new one, or a path could finish in the middle of the key.
void Lattice::AddSuffix(StringPiece suffix) {
  if (!has_lattice()) {
    SetKey(suffix);
    return;
  }
  const size_t old_size = key_.size();
  for (Node** p = &begin_nodes_[old_size]; *p != nullptr; p = &(*p)->bnext) {
    if ((*p)->node_type == Node::EOS_NODE) {
      *p = (*p)->bnext;
      break;
    }
  }
  key_.append(suffix.data(), suffix.size());
  const size_t n = key_.size() + 4;
  begin_nodes_.resize(n, nullptr);
  end_nodes_.resize(n, nullptr);
  cache_info_.resize(n, 0);
  Node* eos = NewEosNode(key_.size());
  eos->bnext = begin_nodes_[key_.size()];
  begin_nodes_[key_.size()] = eos;
  // A fresh BOS replaces the whole end chain of position 0, so no links or costs from an earlier
  // search remain on it.
  end_nodes_[0] = NewBosNode();
}

void Lattice::ShrinkKey(size_t pos) {
  RUZEN_CHECK(pos <= key_.size());
  if (!has_lattice()) return;
  for (size_t p = 0; p <= key_.size(); ++p) {
    for (Node** n = &begin_nodes_[p]; *n != nullptr;) {
      // A node survives if it begins before `pos` and ends no later than it. With pos 6, a node
      // over 3..6 stays and one over 3..9 goes. The old EOS, which begins at the key's end, always
      // goes.
      if ((*n)->end_pos > pos || p >= pos) {
        *n = (*n)->bnext;
      } else {
        n = &(*n)->bnext;
      }
    }
  }
  key_.resize(pos);
  const size_t n = pos + 4;
  begin_nodes_.resize(n);
  end_nodes_.resize(n);
  cache_info_.resize(n);
  // Nodes ending beyond `pos` hang only in end chains past it, so emptying the remaining slots
  // there finishes their removal.
  for (size_t p = pos + 1; p < n; ++p) begin_nodes_[p] = end_nodes_[p] = nullptr;
  begin_nodes_[pos] = NewEosNode(pos);
  if (history_end_pos_ > pos) history_end_pos_ = pos;
}

void Lattice::UpdateKey(StringPiece key) {
  if (!has_lattice()) {
    SetKey(key);
    return;
  }
  // The comparison is by bytes, so the cut can fall inside a character: か (E3 81 8B) and き (E3 81
  // 8D) have 2 bytes in common, and a node over the whole か is dropped.
  size_t common = 0;
  while (common < key_.size() && common < key.size() && key_[common] == key[common]) ++common;
  ShrinkKey(common);
  AddSuffix(StringPiece(key.data() + common, key.size() - common));
}

void Lattice::SetDebugDisplayNode(size_t begin, size_t end, const std::string& text) {
  DebugDisplayNode& traced = Traced();
  std::lock_guard<std::mutex> lock(traced.mutex);
  traced.set = true;
  traced.begin = begin;
  traced.end = end;
  traced.text = text;
}

void Lattice::ResetDebugDisplayNode() {
  DebugDisplayNode& traced = Traced();
  std::lock_guard<std::mutex> lock(traced.mutex);
  traced.set = false;
  traced.text.clear();
}

// Lists the best path from BOS to EOS, then, if a traced node exists but is not on it, tells which
// path beat it.
std::string Lattice::DebugString(
    const std::function<int(uint16_t rid, uint16_t lid)>& transition_cost) const {
  if (!has_lattice()) return "";
  std::vector<const Node*> path;
  for (const Node* n = eos_nodes(); n != nullptr && path.size() <= key_.size() + 2; n = n->prev) {
    path.push_back(n);
  }
  std::reverse(path.begin(), path.end());
  std::ostringstream out;
  for (const Node* n : path) {
    // The connection cost is not stored but recovered: a node with cost 900 and wcost 300 after
    // one with cost 500 has 100.
    const int64_t connection =
        n->prev == nullptr ? 0 : int64_t{n->cost} - n->wcost - n->prev->cost;
    out << Name(*n) << " " << n->value << " [con:" << connection << "][lid:" << n->lid
        << "][rid:" << n->rid << "][wcost:" << n->wcost << "][cost:" << n->cost << "]\n";
  }

  size_t begin = 0, end = 0;
  std::string text;
  {
    // The traced values are copied inside this block, so the lock is not held while the lattice is
    // searched.
    DebugDisplayNode& traced = Traced();
    std::lock_guard<std::mutex> lock(traced.mutex);
    if (!traced.set) return out.str();
    begin = traced.begin;
    end = traced.end;
    text = traced.text;
  }
  // The traced position may have been set for a longer key; without this check it would index past
  // the chains.
  if (begin > key_.size()) return out.str();
  const Node* node = nullptr;
  for (const Node* n = begin_nodes_[begin]; n != nullptr; n = n->bnext) {
    if (n->end_pos == end && n->key == text) node = n;
  }
  if (node == nullptr || std::find(path.begin(), path.end(), node) != path.end()) {
    return out.str();
  }
  // Where the traced node ends, the path went on from another node.
  const Node* at = nullptr;
  for (const Node* n : path) {
    // BOS has no predecessor and is left out, since the message needs the path that leads to `at`.
    if (n->begin_pos == node->end_pos && n->prev != nullptr) at = n;
  }
  out << "The path " << PathText(node) << " was defeated";
  if (at == nullptr) {
    out << ": no node of the best path begins at " << node->end_pos << "\n";
    return out.str();
  }
  out << " by the path " << PathText(at->prev) << " connecting to the node " << Name(*at);
  if (transition_cost) {
    // What `at` would have cost if reached through the traced node: 700 + 200 + 100 = 1000, say,
    // against an actual 950. Widened to 64 bits so the sum cannot overflow.
    const int64_t through = int64_t{node->cost} + transition_cost(node->rid, at->lid) + at->wcost;
    out << " ( + connection cost + wcost: " << through << " against " << at->cost << ")";
  }
  out << "\n";
  return out.str();
}

}  // namespace ruzen
