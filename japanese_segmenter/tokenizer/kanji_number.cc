// Numbers written with kanji digits and units: the longest expression at a
// position, split into digit and unit words and an optional suffix, with
// readings from the data set's tables, inserted as a fixed chain.
#include <algorithm>
#include <utility>
#include <vector>

#include "japanese_segmenter/text/util.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {
namespace tokenizer {
namespace {

// The byte of `key` at `i`, or -1 past its end (an ended key sorts first).
int ByteAt(StringPiece key, size_t i) {
  return i < key.size() ? static_cast<unsigned char>(key[i]) : -1;
}

// The longest-common-prefix candidate of sorted `[begin, end)` for `s`:
// true with its id when that one key equals the first bytes of `s`.
bool PrefixMatch(const StringPieceAndUint16* begin, const StringPieceAndUint16* end, StringPiece s,
                 size_t* length, uint16_t* id) {
  if (begin == end) return false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const int byte = static_cast<unsigned char>(s[i]);
    const StringPieceAndUint16* lo = std::lower_bound(
        begin, end, byte,
        [i](const StringPieceAndUint16& e, int b) { return ByteAt(e.first, i) < b; });
    const StringPieceAndUint16* hi = std::upper_bound(
        lo, end, byte,
        [i](int b, const StringPieceAndUint16& e) { return b < ByteAt(e.first, i); });
    if (lo == hi) break;
    begin = lo;
    end = hi;
  }
  // An empty key never matches (it would make a number of no bytes).
  if (i == 0 || begin->first.size() != i) return false;
  *length = i;
  *id = begin->second;
  return true;
}

bool StartsWith(StringPiece s, StringPiece prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The first unit of `units[k..count)` that begins `text`: its index, or count.
size_t FindUnit(const StringPieceAndUint16* units, size_t count, size_t k, StringPiece text) {
  for (; k < count; ++k) {
    if (!units[k].first.empty() && StartsWith(text, units[k].first)) return k;
  }
  return count;
}

// The index after unit `k`: spelling variants (the same reading id next in
// the table) cannot follow each other.
size_t NextUnit(const StringPieceAndUint16* units, size_t count, size_t k) {
  return k + 1 < count && units[k + 1].second == units[k].second ? k + 2 : k + 1;
}

// The unit of `units[k..count)` that begins `rest`, pushed as an item,
// followed by what `then(after the unit, next unit index)` matches: the bytes
// both take, or 0 when no unit begins `rest`.
template <typename Then>
size_t UnitThen(const StringPieceAndUint16* units, size_t count, size_t k, StringPiece rest,
                std::vector<std::pair<size_t, uint16_t>>* items, Then then) {
  if (k >= count) return 0;
  const size_t unit = FindUnit(units, count, k, rest);
  if (unit == count) return 0;
  const StringPieceAndUint16& u = units[unit];
  items->emplace_back(u.first.size(), u.second);
  return u.first.size() + then(rest.substr(u.first.size()), NextUnit(units, count, unit));
}

}  // namespace

size_t JapaneseTokenizerImpl::PrefixMatchKanjiNumberLessThan10000Internal(StringPiece text,
                                                                          std::vector<Item>* items,
                                                                          size_t k) const {
  size_t consumed = 0;
  size_t length;
  uint16_t id;
  if (PrefixMatch(data_set_.digits_begin, data_set_.digits_end, text, &length, &id)) {
    items->emplace_back(length, id);
    consumed = length;
  }
  return consumed + UnitThen(data_set_.small_units, data_set_.small_unit_count, k,
                            text.substr(consumed), items, [&](StringPiece after, size_t next) {
                              return PrefixMatchKanjiNumberLessThan10000Internal(after, items,
                                                                                 next);
                            });
}

size_t JapaneseTokenizerImpl::PrefixMatchKanjiNumberLessThan10000(StringPiece text,
                                                                  std::vector<Item>* items) const {
  return PrefixMatchKanjiNumberLessThan10000Internal(text, items, 0);
}

size_t JapaneseTokenizerImpl::PrefixMatchKanjiNumberInternal(StringPiece text,
                                                             std::vector<Item>* items,
                                                             size_t k) const {
  const size_t n = PrefixMatchKanjiNumberLessThan10000(text, items);
  if (n == 0) return 0;
  return n + UnitThen(data_set_.big_units, data_set_.big_unit_count, k, text.substr(n), items,
                      [&](StringPiece after, size_t next) {
                        return PrefixMatchKanjiNumberInternal(after, items, next);
                      });
}

size_t JapaneseTokenizerImpl::PrefixMatchKanjiNumber(StringPiece text,
                                                     std::vector<Item>* items) const {
  return PrefixMatchKanjiNumberInternal(text, items, 0);
}

void JapaneseTokenizerImpl::ApplyKanjiNumberEuphonicRule(std::vector<Item>* items) const {
  for (size_t j = 1; j < items->size(); ++j) {
    const uint32_t key = static_cast<uint32_t>((*items)[j - 1].second) * 65536 + (*items)[j].second;
    const Uint32Pair* rule =
        std::lower_bound(data_set_.euphonic_rules_begin, data_set_.euphonic_rules_end, key,
                         [](const Uint32Pair& p, uint32_t k) { return p.first < k; });
    if (rule == data_set_.euphonic_rules_end || rule->first != key) continue;
    (*items)[j - 1].second = static_cast<uint16_t>(rule->second >> 16);
    (*items)[j].second = static_cast<uint16_t>(rule->second & 0xFFFF);
  }
}

bool JapaneseTokenizerImpl::ParseKanjiNumberExpression(StringPiece text, std::vector<Piece>* pieces,
                                                       bool* has_suffix) const {
  std::vector<Item> items;
  const size_t n = PrefixMatchKanjiNumber(text, &items);
  if (items.empty()) return false;
  size_t length;
  uint16_t id;
  *has_suffix = PrefixMatch(data_set_.number_suffixes_begin, data_set_.number_suffixes_end,
                            text.substr(n), &length, &id);
  if (*has_suffix) items.emplace_back(length, id);
  ApplyKanjiNumberEuphonicRule(&items);
  pieces->clear();
  size_t pos = 0;
  for (const Item& item : items) {
    pieces->emplace_back(text.substr(pos, item.first),
                         StringPiece(data_set_.number_readings[item.second]));
    pos += item.first;
  }
  return true;
}

void JapaneseTokenizerImpl::InsertGenerativeKanjiNumberNodes(StringPiece text, size_t begin,
                                                             size_t end, ConstraintSlice slice,
                                                             Lattice* lattice) const {
  std::vector<Piece> pieces;
  size_t a = begin;
  while (a < end) {
    bool has_suffix = false;
    const StringPiece rest(text.data() + a, end - a);
    if (lattice->end_nodes(a) == nullptr || (a != begin && HasConstraintAt(slice, a)) ||
        !ParseKanjiNumberExpression(rest, &pieces, &has_suffix)) {
      a += std::max<size_t>(1, std::min(Util::OneCharLen(rest.data()), rest.size()));
      continue;
    }
    // Place names that would read as numbers.
    if (rest.size() > 5 && (StartsWith(rest, "三重") || StartsWith(rest, "千葉"))) {
      a += pieces.front().first.size();
      continue;
    }
    LatticeNode* prev = nullptr;
    for (size_t i = 0; i < pieces.size(); ++i) {
      LatticeNode* node = lattice->NewNode();
      node->key = pieces[i].first.as_string();
      node->value = pieces[i].second.as_string();
      const uint16_t id =
          has_suffix && i + 1 == pieces.size() ? number_suffix_id_ : kanji_number_id_;
      node->lid = node->rid = id;
      node->wcost = node->raw_wcost = prev == nullptr ? kKanjiNumberCost : 0;
      node->constrained_prev = prev;
      lattice->Insert(a, node);
      if (prev != nullptr) prev->next = node;
      prev = node;
      a += node->key.size();
    }
  }
}

}  // namespace tokenizer
}  // namespace ruzen
