/*
 * Builds a lattice of candidate words over UTF-8 text, finds the cheapest path through it and
 * turns that path into output nodes. Loading comes first: Init checks the tables against the
 * connection matrix and each other, and the parsing code relies on those checks. MakeLattice cuts
 * the text into segments at boundary and reading constraints and fills them from left to right.
 * Viterbi then records a predecessor and a path cost in the nodes, and Parse walks the
 * predecessors back from the end. ParseNBest gives the same implementation to an iterator instead.
 * The public class drops its implementation when loading fails, so a null pointer there means that
 * nothing is loaded.
 */
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/number/number_util.h"
#include "japanese_segmenter/text/util.h"
#include "japanese_segmenter/tokenizer/best_path_iterator_impl.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {

namespace dictionary {

// Scans the (lower, upper) pairs of one list; both ends are inclusive, so (10, 12) accepts 10, 11
// and 12. Only a pair with 0xFFFF in both halves ends the list; a pair such as (5, 0xFFFF) is
// still an ordinary range.
bool POSMatcher::IsInRange(int rule, uint16_t id) const {
  for (const uint16_t* r = ranges_[rule]; !(r[0] == 0xFFFF && r[1] == 0xFFFF); r += 2) {
    if (r[0] <= id && id <= r[1]) return true;
  }
  return false;
}

}  // namespace dictionary

namespace tokenizer {
namespace {

constexpr char kUnknownPos[] = "UNKNOWN,*,*,*,*,*,*,*";
constexpr char kUndefinedPos[] = "不定,*,*,*,*,*,*,*";
constexpr char kCounterSuffixPos[] = "名詞,接尾,助数詞,*,*,*,*,";
// Rule ids and range lists the tokenizer reads.
constexpr size_t kRuleCount = dictionary::POSMatcher::kNumberSuffix + 1;

// The dictionary's words at one position, as lattice nodes.
class NodeListBuilder : public Dictionary::Callback {
 public:
  NodeListBuilder(size_t start, ConstraintSlice slice, Lattice* lattice)
      : start_(start), slice_(slice), lattice_(lattice) {}
  // The key is a prefix of the text from start_, so the word would end at start_ + key.size().
  // With start_ 3, a six-byte key and a constraint at 9, the word is passed over. The slice holds
  // only no-boundary constraints, because MakeLattice starts a new slice after each constraint of
  // another type.
  ResultType OnKey(StringPiece key) override {
    return HasConstraintAt(slice_, start_ + key.size()) ? TRAVERSE_NEXT_KEY : TRAVERSE_CONTINUE;
  }
  ResultType OnToken(StringPiece key, const Dictionary::Token& token) override {
    // A word of no bytes (only a damaged image holds one) would begin where
    // it ends and could become its own predecessor in the lattice.
    if (key.empty()) return TRAVERSE_CONTINUE;
    LatticeNode* node = lattice_->NewNode();
    node->key.assign(key.data(), key.size());
    node->value = token.value;
    node->lid = token.lid;
    node->rid = token.rid;
    node->wcost = node->raw_wcost = token.cost;
    // Pushes the node on the front of the list, which is later handed to the lattice as a whole.
    node->bnext = result_;
    result_ = node;
    return TRAVERSE_CONTINUE;
  }
  LatticeNode* result() const { return result_; }

 private:
  const size_t start_;
  const ConstraintSlice slice_;
  Lattice* const lattice_;
  LatticeNode* result_ = nullptr;
};

// Counts the entries of `values` before `end`.
template <typename T>
size_t CountUntil(const T* values, T end) {
  size_t n = 0;
  // A null table counts as empty, so it fails the minimum-length test in Init. A non-null table
  // must contain `end`, as nothing else stops the scan.
  if (values == nullptr) return 0;
  while (values[n] != end) ++n;
  return n;
}

}  // namespace

// Binary search for the first constraint at or after `pos`, so the slice must be sorted. With
// constraints at 3 and 9, position 6 finds the one at 9 and yields false. The type is not looked
// at.
bool HasConstraintAt(ConstraintSlice slice, size_t pos) {
  const SegmentationConstraint* c =
      std::lower_bound(slice.first, slice.second, pos,
                       [](const SegmentationConstraint& s, size_t p) { return s.position < p; });
  return c != slice.second && c->position == pos;
}

// "ハシ_1" gives "ハシ"; a reading without "_" comes back whole.
StringPiece RemovePronunciationType(StringPiece reading) {
  const size_t cut = reading.rfind('_');
  return cut == StringPiece::npos ? reading : reading.substr(0, cut);
}

bool JapaneseTokenizerImpl::InitFromBytes(const char* data, size_t size) {
  allocated_.reset(new AllocatedDataSet);
  EmbeddedDataSet data_set;
  if (!DeserializeEmbeddedDataSet(StringPiece(data, size), allocated_.get(), &data_set)) {
    return false;
  }
  return Init(data_set);
}

bool JapaneseTokenizerImpl::Init(const EmbeddedDataSet& data_set) {
  // Copies the struct of pointers and counts, not the tables behind them, so their memory must
  // stay alive as long as this object.
  data_set_ = data_set;
  // The matrix is loaded first because its size is passed to the dictionary and bounds the rule
  // ids below.
  connector_ =
      Connector::Create(data_set.matrix, data_set.matrix_size, Connector::kDefaultCacheSize);
  if (connector_ == nullptr) return false;
  // The size is compared with INT_MAX before the cast to int, so the cast cannot change the value.
  if (data_set.dictionary_image_size > INT_MAX ||
      !dictionary_.Init(&codec_, data_set.dictionary_image,
                        static_cast<int>(data_set.dictionary_image_size), connector_->size())) {
    RUZEN_ERROR << "Japanese tokenizer: the dictionary image does not load";
    return false;
  }
  pos_names_.clear();
  for (size_t i = 0; i < data_set.pos_name_count; ++i)
    pos_names_.emplace_back(data_set.pos_names[i]);
  // The highest rule used is 17, so both tables need at least 18 entries before their terminator.
  // This must precede the POSMatcher calls, which index the tables without a bound.
  if (CountUntil<uint16_t>(data_set.pos_rule_ids, 0xFFFF) < kRuleCount ||
      CountUntil<const uint16_t*>(data_set.pos_ranges, nullptr) < kRuleCount) {
    RUZEN_ERROR << "Japanese tokenizer: the data set's POS rule table or range lists are too short";
    return false;
  }
  pos_matcher_.reset(new dictionary::POSMatcher(data_set.pos_rule_ids, data_set.pos_ranges));
  number_id_ = pos_matcher_->GetId(dictionary::POSMatcher::kNumber);
  kanji_number_id_ = pos_matcher_->GetId(dictionary::POSMatcher::kKanjiNumber);
  number_suffix_id_ = pos_matcher_->GetId(dictionary::POSMatcher::kNumberSuffix);
  reading_span_id_ = pos_matcher_->GetId(dictionary::POSMatcher::kReadingSpan);
  // number_id_ becomes the lid and rid of generated nodes, and Viterbi passes those to the matrix.
  // Valid ids run from 0 to size - 1, so an id equal to the size is refused.
  for (uint16_t id : {number_id_, kanji_number_id_, number_suffix_id_, reading_span_id_}) {
    if (id >= connector_->size()) {
      RUZEN_ERROR << "Japanese tokenizer: POS rule id " << id << " lies beyond the matrix";
      return false;
    }
  }
  // Every reading id of the number tables must name a reading.
  const size_t readings = data_set.number_reading_count;
  // The second half of each entry is an index into the readings, so it must be below their count.
  // An empty table passes.
  auto ids_ok = [readings](const StringPieceAndUint16* begin, const StringPieceAndUint16* end) {
    for (const StringPieceAndUint16* p = begin; p != end; ++p) {
      if (p->second >= readings) return false;
    }
    return true;
  };
  bool ok = ids_ok(data_set.digits_begin, data_set.digits_end) &&
            ids_ok(data_set.number_suffixes_begin, data_set.number_suffixes_end) &&
            ids_ok(data_set.big_units, data_set.big_units + data_set.big_unit_count) &&
            ids_ok(data_set.small_units, data_set.small_units + data_set.small_unit_count);
  // A rule's value packs two reading ids, one in the high and one in the low 16 bits: 0x00030007
  // names readings 3 and 7, and needs at least 8 readings.
  for (const Uint32Pair* p = data_set.euphonic_rules_begin; ok && p != data_set.euphonic_rules_end;
       ++p) {
    ok = (p->second >> 16) < readings && (p->second & 0xFFFF) < readings;
  }
  if (!ok) {
    RUZEN_ERROR << "Japanese tokenizer: a number table names a reading the data set lacks";
    return false;
  }
  return true;
}

// Init does not compare the number of names with the matrix size, so an id beyond the names is
// caught here and gives an empty string.
StringPiece JapaneseTokenizerImpl::PosName(uint16_t id) const {
  return id < pos_names_.size() ? pos_names_[id] : StringPiece();
}

bool JapaneseTokenizerImpl::IsCounterSuffix(uint16_t lid, uint16_t rid) const {
  return pos_matcher_->IsInRange(dictionary::POSMatcher::kNumberSuffix, lid) &&
         pos_matcher_->IsInRange(dictionary::POSMatcher::kNumberSuffix, rid);
}

// Binary search, so the table must be sorted by its first member. The lower bound may be merely
// the next larger key, hence the equality test. `value` is left alone when nothing matches.
bool JapaneseTokenizerImpl::FindCounterSuffix(const std::string& key, StringPiece* value) const {
  const StringPiecePair* p = std::lower_bound(
      data_set_.counter_suffix_begin, data_set_.counter_suffix_end, key,
      [](const StringPiecePair& e, const std::string& k) { return e.first < StringPiece(k); });
  if (p == data_set_.counter_suffix_end || p->first != StringPiece(key)) return false;
  *value = p->second;
  return true;
}

LatticeNode* JapaneseTokenizerImpl::LookupNodes(StringPiece text, size_t pos, size_t end,
                                                ConstraintSlice slice, Lattice* lattice) const {
  NodeListBuilder builder(pos, slice, lattice);
  // The lookup sees only text[pos, end), so no word can cross the end of the segment.
  dictionary_.LookupPrefix(StringPiece(text.data() + pos, end - pos), &builder);
  return builder.result();
}

void JapaneseTokenizerImpl::InsertDictionaryNodes(StringPiece text, size_t begin, size_t end,
                                                  ConstraintSlice slice, Lattice* lattice) const {
  // Steps by bytes but works only where some node ends. If only a three-byte word starts at 0,
  // offsets 1 and 2 are skipped as unreachable. This depends on the preceding segment being filled
  // already, since its nodes must end at `begin`.
  for (size_t a = begin; a < end; ++a) {
    // A no-boundary constraint at the segment's start gives way to the
    // boundary there (skipping it would leave no path through the text).
    if (lattice->end_nodes(a) == nullptr || (a != begin && HasConstraintAt(slice, a))) continue;
    LatticeNode* list = LookupNodes(text, a, end, slice, lattice);
    if (list == nullptr) {
      // One unknown character, joined with the next while a constraint
      // forbids the boundary between them.
      size_t length = std::min(Util::OneCharLen(text.data() + a), end - a);
      // With three-byte characters from offset 0 and a constraint at 3 alone, the length grows
      // from 3 to 6 and stops there. Each step is clamped to the segment, so a character cut short
      // at the end does not run past it.
      while (a + length < end && HasConstraintAt(slice, a + length)) {
        length += std::min(Util::OneCharLen(text.data() + a + length), end - a - length);
      }
      list = lattice->NewNode();
      list->key.assign(text.data() + a, length);
      list->value = list->key;
      // This cost is also a marker: MakeOutputNodes recognises unknown words by this exact wcost,
      // so changing one place means changing the other.
      list->wcost = list->raw_wcost = kUnknownWordCost;
      const LatticeNode* before = lattice->end_nodes(a);
      // A space counts as part of a number when the only node ending before it is a number. If the
      // dictionary has no entry for any of its characters, "1 2" becomes three number nodes, which
      // MakeOutputNodes can join into one.
      if ((list->key == " " && before->enext == nullptr && before->rid == number_id_) ||
          NumberUtil::IsArabicNumber(list->key)) {
        list->lid = list->rid = number_id_;
      }
    }
    lattice->Insert(a, list);
  }
}

void JapaneseTokenizerImpl::MakeSubLattice(StringPiece text, size_t begin, size_t end,
                                           ConstraintSlice slice, Lattice* lattice) const {
  InsertDictionaryNodes(text, begin, end, slice, lattice);
  // Runs after the whole dictionary pass, so that pass does not see where the generated number
  // nodes of this segment end.
  InsertGenerativeKanjiNumberNodes(text, begin, end, slice, lattice);
}

void JapaneseTokenizerImpl::MakeSubLatticeForReading(StringPiece text, size_t begin, size_t end,
                                                     StringPiece reading, Lattice* lattice) const {
  InsertNodesForReading(text, begin, end, reading, lattice);
  FindBestPathForReading(begin, end, reading, lattice);
}

// Boundary and reading constraints close a segment; no-boundary ones stay in the slice of the
// segment around them. A reading at 3 of length 6 in a 12-byte text gives the segments [0, 3), the
// span [3, 9) and [9, 12).
void JapaneseTokenizerImpl::MakeLattice(StringPiece text,
                                        const std::vector<SegmentationConstraint>& constraints,
                                        Lattice* lattice) const {
  lattice->SetKey(text);
  size_t c = 0;
  const SegmentationConstraint* first = constraints.data();
  const SegmentationConstraint* const last = constraints.data() + constraints.size();
  for (const SegmentationConstraint* s = first; s != last; ++s) {
    if (s->type == SegmentationConstraint::kBoundary) {
      MakeSubLattice(text, c, s->position, ConstraintSlice(first, s), lattice);
      c = s->position;
      first = s + 1;
    } else if (s->type == SegmentationConstraint::kReading) {
      MakeSubLattice(text, c, s->position, ConstraintSlice(first, s), lattice);
      MakeSubLatticeForReading(text, s->position, s->position + s->length, s->reading, lattice);
      c = s->position + s->length;
      first = s + 1;
    }
  }
  // The rest after the last cut, or the whole text when nothing cuts it.
  MakeSubLattice(text, c, text.size(), ConstraintSlice(first, last), lattice);
}

// Nodes that begin at i take their cost from nodes that end at i. Going through the positions in
// order means those costs are already final. The loop includes i == size, where the
// end-of-sentence node begins.
void JapaneseTokenizerImpl::Viterbi(Lattice* lattice) const {
  const size_t size = lattice->key().size();
  for (size_t i = 0; i <= size; ++i) {
    for (LatticeNode* p = lattice->begin_nodes(i); p != nullptr; p = p->bnext) {
      // A node with a fixed predecessor takes over that path's cost unchanged; neither a
      // transition nor its own word cost is added.
      if (p->constrained_prev != nullptr) {
        p->prev = p->constrained_prev;
        p->cost = p->constrained_prev->cost;
        continue;
      }
      int32_t best = kMaxPathCost;
      LatticeNode* prev = nullptr;
      for (LatticeNode* r = lattice->end_nodes(i); r != nullptr; r = r->enext) {
        // A node whose successor is already set at this stage is not offered to others. Parse sets
        // `next` only after this pass.
        if (r->next != nullptr) continue;
        // In 64 bits: a transition costs up to 30000 times the matrix's
        // resolution (some 2^31), on top of a path cost up to kMaxPathCost.
        const int64_t c = int64_t{r->cost} + connector_->GetTransitionCost(r->rid, p->lid);
        // On a tie the first node in the list wins. A sum of kMaxPathCost or more is never taken,
        // so the narrowing fits, and `prev` stays null when no candidate is cheap enough.
        if (c < best) {
          best = static_cast<int32_t>(c);
          prev = r;
        }
      }
      p->prev = prev;
      // The cap leaves room for the next addition: 1073741823 plus the reading span cost 8388607
      // is 1082130430, still within 32 bits.
      p->cost = std::min<int32_t>(best + p->wcost, kMaxPathCost);
    }
  }
}

bool JapaneseTokenizerImpl::BuildLattice(StringPiece text,
                                         const std::vector<SegmentationConstraint>& constraints,
                                         Lattice* lattice) const {
  // Constraints in order, within the text, cutting it into segments that
  // do not overlap.
  size_t c = 0, previous = 0;
  for (const SegmentationConstraint& s : constraints) {
    const bool span = s.type == SegmentationConstraint::kReading;
    // `c` is the end of the last cut and `previous` the last position. A reading at 3 of length 6
    // moves `c` to 9, so a boundary at 6 is refused and one at 9 accepted. The position is checked
    // before the length, so the subtraction from the text size cannot wrap.
    if (s.type < SegmentationConstraint::kBoundary || s.type > SegmentationConstraint::kReading ||
        s.position < c || s.position < previous || s.position > text.size() ||
        (span && (s.length == 0 || s.length > text.size() - s.position))) {
      RUZEN_ERROR << "Japanese tokenizer: bad segmentation constraint (type " << s.type
                  << ", position " << s.position << ", length " << s.length << ")";
      return false;
    }
    if (s.type != SegmentationConstraint::kNoBoundary) c = s.position + (span ? s.length : 0);
    previous = s.position;
  }
  // Reached only when all constraints have passed, so a refusal leaves the lattice untouched.
  MakeLattice(text, constraints, lattice);
  Viterbi(lattice);
  return true;
}

void JapaneseTokenizerImpl::MakeOutputNodes(const std::vector<const LatticeNode*>& path,
                                            const std::vector<SegmentationConstraint>& constraints,
                                            std::vector<tokenizer::Node>* nodes) const {
  enum { kUnknown = 0, kNumber = 1, kWord = 2 };
  nodes->clear();
  size_t offset = 0;
  int last_type = kWord;
  // Type-0 constraints at a node's start offset (constraints are sorted
  // by position, offsets grow).
  size_t next_constraint = 0;
  // `next_constraint` only moves forward across calls, so positions must not decrease from one
  // call to the next. Several constraints may share a position, so the inner scan looks at each of
  // them without consuming it.
  auto boundary_at = [&constraints, &next_constraint](size_t pos) {
    while (next_constraint < constraints.size() && constraints[next_constraint].position < pos) {
      ++next_constraint;
    }
    for (size_t i = next_constraint; i < constraints.size() && constraints[i].position == pos;
         ++i) {
      if (constraints[i].type == SegmentationConstraint::kBoundary) return true;
    }
    return false;
  };
  for (const LatticeNode* n : path) {
    // The number test comes first because digits inserted as fallback nodes also carry the
    // unknown-word cost.
    const int type = n->lid == number_id_ && n->rid == number_id_ ? kNumber
                     : n->wcost == kUnknownWordCost               ? kUnknown
                                                                  : kWord;
    // Neighbouring numbers, or neighbouring unknown words, merge into one output node unless a
    // boundary constraint lies between them: "1" and "2" give "12", but stay apart with a boundary
    // at offset 1. Dictionary words are never merged.
    if (!nodes->empty() && type == last_type && type != kWord && !boundary_at(offset)) {
      nodes->back().surface += n->key;
      nodes->back().reading += n->value;
    } else {
      nodes->emplace_back();
      tokenizer::Node& out = nodes->back();
      out.surface = n->key;
      out.reading = n->value;
      // A counter suffix is looked up by surface, tab and reading without accent: "本" read "ホン_1"
      // is searched as "本\tホン". The value found completes the POS string, whose constant part ends
      // in a comma for it.
      StringPiece counter;
      if (type == kUnknown) {
        out.left_pos = out.right_pos = kUnknownPos;
      } else if (IsCounterSuffix(n->lid, n->rid) &&
                 FindCounterSuffix(n->key + "\t" + RemovePronunciationType(n->value).as_string(),
                                   &counter)) {
        out.left_pos = kCounterSuffixPos;
        counter.AppendToString(&out.left_pos);
        out.right_pos = out.left_pos;
      } else {
        // Id 0 gets the fixed undefined string and never reaches the name table.
        out.left_pos =
            n->lid == 0 ? StringPiece(kUndefinedPos).as_string() : PosName(n->lid).as_string();
        out.right_pos =
            n->rid == 0 ? StringPiece(kUndefinedPos).as_string() : PosName(n->rid).as_string();
      }
      last_type = type;
    }
    // Offsets count surface bytes, the same unit as constraint positions, and advance for merged
    // nodes too.
    offset += n->key.size();
  }
}

bool JapaneseTokenizerImpl::Parse(StringPiece text,
                                  const std::vector<SegmentationConstraint>& constraints,
                                  std::vector<tokenizer::Node>* nodes) const {
  if (text.empty()) return false;
  Lattice lattice;
  if (!BuildLattice(text, constraints, &lattice)) return false;
  std::vector<const LatticeNode*> path;
  LatticeNode* n = lattice.eos_nodes();
  // Walks back from the end node, linking each predecessor forward and collecting the words in
  // reverse. The end node is not collected, as only predecessors are pushed.
  for (; n->prev != nullptr; n = n->prev) {
    n->prev->next = n;
    if (n->prev->node_type != LatticeNode::BOS_NODE) path.push_back(n->prev);
  }
  // A walk that stops anywhere but at the beginning node met a node without a predecessor. `nodes`
  // is still untouched then.
  if (n->node_type != LatticeNode::BOS_NODE) {
    RUZEN_ERROR << "Japanese tokenizer: no path through the text";
    return false;
  }
  std::reverse(path.begin(), path.end());
  MakeOutputNodes(path, constraints, nodes);
  return true;
}

JapaneseTokenizer::JapaneseTokenizer() = default;

JapaneseTokenizer::JapaneseTokenizer(const char* data, size_t size) {
  RUZEN_CHECK(Init(data, size));
}

JapaneseTokenizer::JapaneseTokenizer(const EmbeddedDataSet& data_set) {
  RUZEN_CHECK(Init(data_set));
}

JapaneseTokenizer::~JapaneseTokenizer() = default;

bool JapaneseTokenizer::Init(const char* data, size_t size) {
  // The old implementation goes before the new one is loaded, so a failed reload loses the earlier
  // tables as well.
  impl_.reset(new JapaneseTokenizerImpl);
  if (impl_->InitFromBytes(data, size)) return true;
  impl_.reset();
  return false;
}

bool JapaneseTokenizer::Init(const EmbeddedDataSet& data_set) {
  impl_.reset(new JapaneseTokenizerImpl);
  if (impl_->Init(data_set)) return true;
  impl_.reset();
  return false;
}

bool JapaneseTokenizer::Parse(StringPiece text,
                              const std::vector<SegmentationConstraint>& constraints,
                              std::vector<Node>* nodes) const {
  return impl_ != nullptr && impl_->Parse(text, constraints, nodes);
}

std::unique_ptr<BestPathIterator> JapaneseTokenizer::ParseNBest(
    StringPiece text, const std::vector<SegmentationConstraint>& constraints) const {
  if (impl_ == nullptr || text.empty()) return nullptr;
  // The iterator gets a plain pointer, not ownership: the tokenizer must outlive it and must not
  // be initialised again while it is in use.
  std::unique_ptr<BestPathIteratorImpl> it(new BestPathIteratorImpl(impl_.get()));
  // Null is also the answer when the search does not start, not just for an empty text or missing
  // tables.
  if (!it->Start(text, constraints)) return nullptr;
  return std::unique_ptr<BestPathIterator>(new BestPathIterator(std::move(it)));
}

}  // namespace tokenizer
}  // namespace ruzen
