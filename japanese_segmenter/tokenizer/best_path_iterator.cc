/*
 * Yields the segmentations of one text one by one, lowest estimated total first. Start builds the
 * lattice and seeds the heap with the end-of-sentence node; each Next resumes from the heap the
 * previous call left and stops at the next complete path. Get turns that path into output nodes,
 * and the public class forwards to the implementation.
 */
#include <algorithm>
#include <memory>
#include <utility>

#include "japanese_segmenter/tokenizer/best_path_iterator_impl.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {
namespace tokenizer {

void BestPathIteratorImpl::Push(const AstarNode* next, const LatticeNode* node, int g, int f) {
  pool_.push_back(AstarNode{next, node, node->begin_pos, g, f});
  open_.push(&pool_.back());
}

bool BestPathIteratorImpl::Start(StringPiece text,
                                 const std::vector<SegmentationConstraint>& constraints) {
  // Kept as a member because Get hands the same constraints to MakeOutputNodes later.
  constraints_ = constraints;
  if (!tokenizer_->BuildLattice(text, constraints_, &lattice_)) return false;
  const LatticeNode* eos = lattice_.eos_nodes();
  Push(nullptr, eos, eos->wcost, eos->cost);
  Next();
  return true;
}

void BestPathIteratorImpl::Next() {
  current_ = nullptr;
  while (!open_.empty()) {
    const AstarNode* top = open_.top();
    open_.pop();
    const LatticeNode* node = top->node;
    // Reaching the beginning completes a path. If the heap runs dry instead, current_ stays null
    // and Done turns true.
    if (node->node_type == LatticeNode::BOS_NODE) {
      current_ = top;
      return;
    }
    if (node->constrained_prev != nullptr) {
      const LatticeNode* s = node->constrained_prev;
      // A constrained predecessor is the sole way on, so no transition cost is added and f passes
      // on unchanged.
      Push(top, s, s->wcost + top->g, top->f);
      continue;
    }
    for (const LatticeNode* r = lattice_.end_nodes(top->position); r != nullptr; r = r->enext) {
      if (r->next != nullptr) continue;
      const int64_t c = tokenizer_->connector().GetTransitionCost(r->rid, node->lid);
      const int g =
          static_cast<int>(std::min<int64_t>(int64_t{r->wcost} + top->g + c, kMaxPathCost));
      // r->cost already includes r->wcost. With top->g 100, c 20, wcost 30 and cost 250, g is 150
      // and f is 370. Summing in 64 bits lets the cap apply before narrowing.
      const int f =
          static_cast<int>(std::min<int64_t>(int64_t{r->cost} + top->g + c, kMaxPathCost));
      Push(top, r, g, f);
    }
  }
}

void BestPathIteratorImpl::Get(std::vector<Node>* nodes) const {
  nodes->clear();
  if (current_ == nullptr) return;
  std::vector<const LatticeNode*> path;
  // Starts one past the beginning node, so the path holds neither sentence boundary.
  for (const AstarNode* a = current_->next;
       a != nullptr && a->node->node_type != LatticeNode::EOS_NODE; a = a->next) {
    path.push_back(a->node);
  }
  tokenizer_->MakeOutputNodes(path, constraints_, nodes);
}

BestPathIterator::BestPathIterator(std::unique_ptr<BestPathIteratorImpl> impl)
    : impl_(std::move(impl)) {}
BestPathIterator::~BestPathIterator() = default;
bool BestPathIterator::Done() const { return impl_->Done(); }
void BestPathIterator::Next() { impl_->Next(); }
void BestPathIterator::Get(std::vector<Node>* nodes) const { impl_->Get(nodes); }
int BestPathIterator::cost() const { return impl_->cost(); }

}  // namespace tokenizer
}  // namespace ruzen
