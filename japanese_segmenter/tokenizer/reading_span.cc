// Reading spans: the words of a span whose readings make up a given
// reading, the cheapest sequence of them that spells it exactly, pinned
// into the lattice; a node of the whole span with the reading as fallback.
#include <map>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {
namespace tokenizer {

// Fills the lattice for one reading span and must run before FindBestPathForReading, which only
// walks nodes already inserted. Besides the dictionary words it adds one node over the whole span
// that carries the given reading, so a complete spelling exists even when no words make it up.
void JapaneseTokenizerImpl::InsertNodesForReading(StringPiece text, size_t begin, size_t end,
                                                  StringPiece reading, Lattice* lattice) const {
  LatticeNode* whole = lattice->NewNode();
  whole->key.assign(text.data() + begin, end - begin);
  whole->value = reading.as_string();
  whole->lid = whole->rid = reading_span_id_;
  whole->wcost = whole->raw_wcost = kReadingSpanCost;
  lattice->Insert(begin, whole);
  const ConstraintSlice none(nullptr, nullptr);
  for (size_t b = begin; b < end; ++b) {
    // The found nodes, last found first; the kept ones keep that order.
    LatticeNode* kept = nullptr;
    LatticeNode** tail = &kept;
    for (LatticeNode* n = LookupNodes(text, b, end, none, lattice); n != nullptr;) {
      // Read before the relinking below sets bnext to null; otherwise the walk would end at the
      // first kept word.
      LatticeNode* next = n->bnext;
      // Only a first sieve: the reading may occur anywhere. For とーきょーと, 京都 きょーと passes although no
      // word may spell the とー before it, while 東 ひがし is dropped; the search checks the order.
      if (reading.find(RemovePronunciationType(n->value)) != StringPiece::npos) {
        n->bnext = nullptr;
        *tail = n;
        tail = &n->bnext;
      }
      n = next;
    }
    lattice->Insert(b, kept);
  }
}

// Shortest-path search over pairs of a node and the bytes of the reading used up through it. With
// 東 ひがし 300, 京都 きょーと 100 and a connection of 10, ひがしきょーと starts as (東, 9) at 300 and ends as (京都,
// 21) at 410, 21 being the reading's whole length.
void JapaneseTokenizerImpl::FindBestPathForReading(size_t begin, size_t end, StringPiece reading,
                                                   Lattice* lattice) const {
  typedef std::pair<const LatticeNode*, size_t> Extended;  // node, reading offset
  struct Record {
    int64_t cost;
    Extended from;
    bool has_from;
  };
  // The offset belongs to the key because paths reaching the same node may have used different
  // amounts of the reading; only equal offsets compete on cost.
  std::map<Extended, Record> records;
  // Node identity in order of first sight, for a fixed order of ties.
  std::unordered_map<const LatticeNode*, size_t> ordinal;
  auto ordinal_of = [&ordinal](const LatticeNode* n) {
    return ordinal.emplace(n, ordinal.size()).first->second;
  };
  // (cost, -offset, ordinal, node): the lowest cost first, then the larger offset.
  typedef std::tuple<int64_t, int64_t, size_t, const LatticeNode*> Entry;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  auto push = [&](const LatticeNode* n, size_t offset, int64_t cost) {
    queue.emplace(cost, -static_cast<int64_t>(offset), ordinal_of(n), n);
  };
  // Starting words count their own cost alone; the connection from whatever precedes the span is
  // left out.
  for (const LatticeNode* n = lattice->begin_nodes(begin); n != nullptr; n = n->bnext) {
    const StringPiece r = RemovePronunciationType(n->value);
    if (reading.compare(0, r.size(), r) != 0 || r.size() > reading.size()) continue;
    const Extended e(n, r.size());
    if (records.count(e) && records[e].cost <= n->wcost) continue;
    records[e] = Record{n->wcost, Extended(), false};
    push(n, r.size(), n->wcost);
  }
  // The queue is drained rather than left at the first full spelling, and an improved record is
  // pushed again, so a cheaper path found late still counts.
  while (!queue.empty()) {
    const Entry top = queue.top();
    queue.pop();
    const LatticeNode* n = std::get<3>(top);
    const size_t offset = static_cast<size_t>(-std::get<1>(top));
    const int64_t cost = std::get<0>(top);
    const Extended taken(n, offset);
    // An entry left behind by a later, cheaper record for the same pair.
    if (records[taken].cost < cost) continue;
    if (n->end_pos >= end) continue;
    const StringPiece left = reading.substr(offset);
    for (const LatticeNode* m = lattice->begin_nodes(n->end_pos); m != nullptr; m = m->bnext) {
      const StringPiece r = RemovePronunciationType(m->value);
      if (r.size() > left.size() || left.compare(0, r.size(), r) != 0) continue;
      const Extended e(m, offset + r.size());
      const int64_t c = cost + connector_->GetTransitionCost(n->rid, m->lid) + m->wcost;
      auto found = records.find(e);
      if (found != records.end() && found->second.cost <= c) continue;
      records[e] = Record{c, taken, true};
      push(m, e.second, c);
    }
  }
  LatticeNode* chosen = nullptr;
  int64_t best = 0;
  for (LatticeNode* n = lattice->end_nodes(end); n != nullptr; n = n->enext) {
    // Reaching the end of the span is not enough: the record must also have used the entire
    // reading.
    auto found = records.find(Extended(n, reading.size()));
    if (found == records.end() || n->begin_pos < begin) continue;
    if (chosen == nullptr || found->second.cost < best) {
      chosen = n;
      best = found->second.cost;
    }
  }
  if (chosen == nullptr) return;
  // The other nodes ending here, wherever they begin, take the fallback's cost.
  for (LatticeNode* n = lattice->end_nodes(end); n != nullptr; n = n->enext) {
    if (n != chosen) n->wcost = kReadingSpanCost;
  }
  // Walks the records back from the last word, linking each pair both ways. The first word has no
  // predecessor record, so its constrained_prev stays as it was.
  Extended at(chosen, reading.size());
  for (;;) {
    const Record& record = records[at];
    if (!record.has_from) break;
    LatticeNode* node = const_cast<LatticeNode*>(at.first);
    LatticeNode* from = const_cast<LatticeNode*>(record.from.first);
    node->constrained_prev = from;
    from->next = node;
    at = record.from;
  }
}

}  // namespace tokenizer
}  // namespace ruzen
