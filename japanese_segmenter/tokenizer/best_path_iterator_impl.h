// Internal: the n-best search. After the lattice and Viterbi of `Parse`, an
// A* search backwards from the end-of-sentence node, each node's Viterbi
// path cost being the exact estimate of the rest of the way to the
// beginning. Search nodes live in a deque, so the nodes pointing at each
// other keep their addresses.
#ifndef JAPANESE_SEGMENTER_TOKENIZER_BEST_PATH_ITERATOR_IMPL_H_
#define JAPANESE_SEGMENTER_TOKENIZER_BEST_PATH_ITERATOR_IMPL_H_

#include <cstddef>
#include <deque>
#include <queue>
#include <vector>

#include "japanese_segmenter/lattice/lattice.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

namespace ruzen {
namespace tokenizer {

class JapaneseTokenizerImpl;

struct AstarNode {
  const AstarNode* next;  // towards the end of sentence
  const ::ruzen::Node* node;
  size_t position;  // the lattice node's begin position
  int g;            // cost from here to the end of sentence
  int f;            // g + the estimate
};

class BestPathIteratorImpl {
 public:
  explicit BestPathIteratorImpl(const JapaneseTokenizerImpl* tokenizer) : tokenizer_(tokenizer) {}
  // Builds the lattice, runs Viterbi and finds the first path; false for
  // bad constraints.
  bool Start(StringPiece text, const std::vector<SegmentationConstraint>& constraints);
  bool Done() const { return current_ == nullptr && open_.empty(); }
  void Next();
  void Get(std::vector<Node>* nodes) const;
  int cost() const { return current_ == nullptr ? 0 : current_->g; }

 private:
  struct GreaterF {
    bool operator()(const AstarNode* a, const AstarNode* b) const { return a->f > b->f; }
  };
  void Push(const AstarNode* next, const ::ruzen::Node* node, int g, int f);

  const JapaneseTokenizerImpl* const tokenizer_;
  Lattice lattice_;
  std::vector<SegmentationConstraint> constraints_;
  std::priority_queue<const AstarNode*, std::vector<const AstarNode*>, GreaterF> open_;
  std::deque<AstarNode> pool_;
  const AstarNode* current_ = nullptr;
};

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TOKENIZER_BEST_PATH_ITERATOR_IMPL_H_
