// ShrunkArray::Write: measures the values, searches the cheapest packing
// (simple mode, records, direct classes, lookup classes) and emits it.
//
// Terms: a "class" is one of the four 2-bit element codes of blocked mode;
// a direct class stores values in a fixed width, a lookup class stores an
// index into a table of frequent values, and class 3 may store a slot in the
// "record" area (four values of four widths per record). Costs are in bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "base/packed/shrunk_array_format.h"
#include "speech/portable/compat/logging.h"

namespace {

using shrunk_array_format::HeaderBits;
using shrunk_array_format::kOffsetMax;
using shrunk_array_format::PaddedCount;

constexpr int kProfileBits = 2;
constexpr int64_t kint64max = INT64_MAX;
constexpr int64_t kNoCost = INT64_MAX;

typedef std::array<int64_t, 65> Histogram;

// The zero test is required because __builtin_clzll is undefined for 0. The result runs from 0 to
// 64, for example 0 for 0, 1 for 1 and 8 for 255, which is why a Histogram has 65 slots.
int BitLength(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }
// Bits needed to number x different slots from 0. For 5 slots this is BitLength(4) = 3, for 4
// slots BitLength(3) = 2, and a single slot needs no index bits at all.
int CeilLog2(uint64_t x) { return x < 2 ? 0 : BitLength(x - 1); }

// The four record field widths for `count` values whose bit lengths are
// given by `hist`, taken in ascending order: sublex k holds sizes[k] values.
struct Records {
  uint64_t sizes[4];
  int widths[4];
  int64_t cost;
};

// Deals `count` values out so that the sizes differ by at most one and the earlier sublexes take
// the surplus: 10 gives 3, 3, 2, 2. Emit relies on this split when it maps slot j to sublex j & 3,
// element j / 4.
void SublexSizes(uint64_t count, uint64_t sizes[4]) {
  sizes[0] = (count + 3) / 4;
  sizes[1] = (count + 2) / 4;
  sizes[2] = (count + 1) / 4;
  sizes[3] = count / 4;
}

// Walks the histogram upward once, stopping for each sublex at the bit length of its last value.
// With 3 values of length 2 and 2 of length 5, the sizes 2, 1, 1, 1 get the widths 2, 2, 5, 5 and
// cost 4 + 2 + 5 + 5 = 16 bits.
Records RecordCost(const Histogram& hist, uint64_t count) {
  Records r;
  SublexSizes(count, r.sizes);
  uint64_t end = 0;
  int width = 0;
  uint64_t seen = 0;
  int reached = 1;
  r.cost = 0;
  for (int k = 0; k < 4; ++k) {
    end += r.sizes[k];
    if (r.sizes[k] > 0) {
      while (seen < end && width <= 64) seen += hist[width++];
      // `width` already points one past the last bucket read. Widths are at least 1 even when all
      // values are zero, because Emit stores three of the four widths minus one.
      reached = std::max(1, width - 1);
    }
    // An empty sublex repeats the width before it, so the widths never descend and stay storable
    // when count is below 4.
    r.widths[k] = reached;
    r.cost += static_cast<int64_t>(r.sizes[k]) * r.widths[k];
  }
  return r;
}

// Cost of 1..4 direct classes over the values counted in c[w], by the width
// of the widest class. T[k][q]: k + 1 classes, the widest of width q, for all
// values of bit length <= q; split[k][q]: the width of the next narrower
// class in that choice.
struct CostTables {
  int64_t t[4][65];
  int split[4][65];
};

// Dynamic programming over the width of the widest class. With c[2] = 10 and c[8] = 1, one class
// costs 8 * 11 = 88 bits, while two cost 2 * 10 + 8 * 1 = 28 and record split[1][8] = 2. Only
// widths in width_min..width_max are filled in; other entries stay uninitialized and must not be
// read.
void BuildTables(const Histogram& c, int width_min, int width_max, CostTables* tables) {
  int64_t prefix[66];
  prefix[0] = 0;
  for (int w = 0; w <= 64; ++w) prefix[w + 1] = prefix[w] + c[w];
  // Number of values whose bit length is above from_exclusive and at most `to`.
  auto sum = [&](int from_exclusive, int to) { return prefix[to + 1] - prefix[from_exclusive + 1]; };
  for (int w = width_min; w <= width_max; ++w) {
    tables->t[0][w] = static_cast<int64_t>(w) * prefix[w + 1];
    tables->split[0][w] = w;
  }
  for (int k = 0; k < 3; ++k) {
    // The four-class row is read only at width_max, by Choose, so its other columns are not
    // computed.
    const int from = k == 2 ? width_max : width_min;
    for (int q = from; q <= width_max; ++q) {
      // Starting from one class fewer means that an extra class which saves nothing repeats the
      // width q. The strict comparison below keeps that choice on ties.
      int64_t best = tables->t[k][q];
      int best_split = q;
      for (int d = q - 1; d >= width_min; --d) {
        const int64_t candidate = tables->t[k][d] + static_cast<int64_t>(q) * sum(d, q);
        if (candidate < best) {
          best = candidate;
          best_split = d;
        }
      }
      tables->t[k + 1][q] = best;
      tables->split[k + 1][q] = best_split;
    }
  }
}

// One packing: simple or blocked; in blocked mode classes 0..num_lookup-1
// are lookup classes, then the direct classes; class 3 holds records when
// `records` is set.
struct Packing {
  bool blocked = false;
  int num_lookup = 0;
  // An index width w also fixes the size of the class: its table has exactly 2^w entries.
  int lookup_index_width[3] = {0, 0, 0};
  int lookup_entry_width[3] = {0, 0, 0};
  int num_direct = 0;
  int direct_width[4] = {0, 0, 0, 0};
  bool records = false;
  int record_index_width = 0;
  int record_widths[4] = {0, 0, 0, 0};
  int64_t cost = 0;       // Bits, without header and padding.
  int64_t bits_lex = 0;   // Bits of the lookup areas and records.
};

// Serves a single Write call. Run calls Measure, Choose and Emit in that order: Measure fills the
// statistics, Choose leaves its decision in best_, and Emit reads both. The bit buffer must start
// empty, so a Writer is not meant to be reused.
template <typename T>
class Writer {
 public:
  Writer(const T* values, unsigned int n, int complexity)
      : values_(values), n_(n), complexity_(complexity) {}

  void Run(uint64_t* descriptor, std::vector<uint64_t>* out);

 private:
  void Measure();
  void Choose();
  bool Search(int level, int min_width, uint64_t b, int64_t bound, Packing* result);
  bool SearchRecords(uint64_t b, int64_t bound, Packing* result);
  const Histogram& Rest(uint64_t e) const;
  int LookupEntryWidth(uint64_t b, uint64_t t) const;
  void Emit(uint64_t* descriptor, std::vector<uint64_t>* out);

  // Appends `bits` low bits of `value`.
  void Append(uint64_t value, int bits);
  void Flush();

  const T* values_;
  const uint64_t n_;
  const int complexity_;

  // Statistics.
  int width_min_ = 0;
  int width_max_ = 0;
  std::unordered_map<uint64_t, uint64_t> counts_;
  uint64_t distinct_ = 0;         // D
  uint64_t values_repeated_ = 0;  // R
  uint64_t singletons_ = 0;       // S
  // occ_ counts every occurrence by bit length, while single_ counts only the values that occur
  // exactly once. The first prices purely direct packings, the second the direct classes that
  // stand beside records.
  Histogram occ_{};
  Histogram single_{};
  std::vector<uint64_t> rep_;     // Repeated values, by count desc, value asc.
  std::vector<uint64_t> cum_;     // cum_[e]: total count of rep_[0..e-1].
  std::vector<uint64_t> maxval_;  // maxval_[e]: largest of rep_[0..e-1].
  // Keyed by a position e in rep_; holds the bit length histogram of the repeated values from e
  // onward.
  std::unordered_map<uint64_t, Histogram> rest_;
  CostTables single_tables_;

  Packing best_;

  // Emission.
  std::vector<uint64_t>* out_ = nullptr;
  uint64_t bit_buffer_ = 0;
  int bits_buffered_ = 0;
};

// At complexity 1 only the largest value is needed, since Choose then stops at a single fixed
// width; the maps and tables stay empty. Otherwise this collects the counts, the frequency order
// and the suffix histograms that let Search price a split without rescanning the values.
template <typename T>
void Writer<T>::Measure() {
  if (complexity_ == 1) {
    uint64_t largest = 0;
    for (uint64_t i = 0; i < n_; ++i) largest = std::max<uint64_t>(largest, values_[i]);
    width_max_ = BitLength(largest);
    width_min_ = width_max_;
    return;
  }
  uint64_t smallest = ~uint64_t{0}, largest = 0;
  counts_.reserve(std::min<uint64_t>(n_, 1 << 20));
  for (uint64_t i = 0; i < n_; ++i) {
    const uint64_t v = values_[i];
    ++counts_[v];
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
    ++occ_[BitLength(v)];
  }
  width_min_ = BitLength(smallest);
  width_max_ = BitLength(largest);
  distinct_ = counts_.size();
  std::vector<std::pair<uint64_t, uint64_t>> repeated;  // (count, value)
  for (const auto& entry : counts_) {
    if (entry.second >= 2) {
      repeated.emplace_back(entry.second, entry.first);
    } else {
      ++single_[BitLength(entry.first)];
    }
  }
  values_repeated_ = repeated.size();
  singletons_ = distinct_ - values_repeated_;
  // Breaking ties by value makes the order independent of the hash map's iteration order, so equal
  // input gives equal output.
  std::sort(repeated.begin(), repeated.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  size_t i = 0;
  rep_.resize(values_repeated_);
  for (const auto& entry : repeated) rep_[i++] = entry.second;
  CHECK_EQ(i, values_repeated_) << " " << i << "==" << values_repeated_;

  // Histograms of rep_[e..R-1] for every e that the search can reach: sums
  // of at most three powers of two (complexity 2 needs only e = 0).
  std::vector<uint64_t> marks = {0};
  if (complexity_ == 3) {
    cum_.assign(values_repeated_ + 1, 0);
    maxval_.assign(values_repeated_ + 1, 0);
    for (uint64_t e = 0; e < values_repeated_; ++e) {
      cum_[e + 1] = cum_[e] + counts_[rep_[e]];
      maxval_[e + 1] = std::max(maxval_[e], rep_[e]);
    }
    for (int x = 0; x < 64; ++x) {
      for (int y = x; y < 64; ++y) {
        for (int z = y; z < 64; ++z) {
          // Or-ing equal powers collapses them, but no sum is lost: 4 + 4 is the single power 8,
          // and 4 + 4 + 4 is 8 + 4. Three powers suffice because Search nests at most three lookup
          // classes, each of 2^w entries.
          const uint64_t e = (uint64_t{1} << x) | (uint64_t{1} << y) | (uint64_t{1} << z);
          if (e <= values_repeated_) marks.push_back(e);
        }
        const uint64_t e = (uint64_t{1} << x) | (uint64_t{1} << y);
        if (e <= values_repeated_) marks.push_back(e);
      }
    }
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  } else {
    cum_.assign(1, 0);
    maxval_.assign(1, 0);
  }
  Histogram total{};
  for (uint64_t v : rep_) ++total[BitLength(v)];
  Histogram prefix{};
  uint64_t e = 0;
  // The marks are sorted, so `prefix` only ever grows and all suffix histograms together take one
  // pass over rep_.
  for (uint64_t mark : marks) {
    while (e < mark) ++prefix[BitLength(rep_[e++])];
    Histogram rest;
    for (int w = 0; w <= 64; ++w) rest[w] = total[w] - prefix[w];
    rest_[mark] = rest;
  }
  BuildTables(single_, width_min_, width_max_, &single_tables_);
}

// `e` must be one of the positions marked in Measure; at() throws for any other.
template <typename T>
const Histogram& Writer<T>::Rest(uint64_t e) const {
  return rest_.at(e);
}

// Entry width of a lookup class holding rep_[b..b+t-1].
template <typename T>
int Writer<T>::LookupEntryWidth(uint64_t b, uint64_t t) const {
  // If the running maximum rises within the slice, the new maximum belongs to the slice and gives
  // its width directly. Otherwise a larger value lies before b, and the slice's widest value is
  // found as the highest bit length where the two suffix histograms differ.
  if (maxval_[b + t] != maxval_[b]) return BitLength(maxval_[b + t]);
  const Histogram& before = Rest(b);
  const Histogram& after = Rest(b + t);
  for (int w = 64; w >= 0; --w) {
    if (before[w] != after[w]) return w;
  }
  return 0;
}

// Level 1: every value not in a lookup class is a record.
template <typename T>
bool Writer<T>::SearchRecords(uint64_t b, int64_t bound, Packing* result) {
  const uint64_t count = distinct_ - b;
  const int index_width = CeilLog2(count);
  Histogram hist = Rest(b);
  for (int w = 0; w <= 64; ++w) hist[w] += single_[w];
  const Records records = RecordCost(hist, count);
  // Every occurrence pays for an index, every distinct value once for its record field. With b =
  // 0, 100 elements and 5 distinct 8-bit values, this is 3 * 100 + 40 = 340 bits, against 800 for
  // plain 8-bit fields.
  const int64_t cost = index_width * static_cast<int64_t>(n_ - cum_[b]) + records.cost;
  // `bound` is exclusive, and on failure *result is left untouched, so callers can keep an earlier
  // find there.
  if (cost >= bound) return false;
  *result = Packing();
  result->records = true;
  result->record_index_width = index_width;
  std::copy(records.widths, records.widths + 4, result->record_widths);
  result->cost = cost;
  result->bits_lex = records.cost;
  return true;
}

// Finds the cheapest use of `level` remaining classes for the values left once rep_[0..b-1] have
// gone to outer lookup classes. Returns true only for a cost strictly below `bound`, and that cost
// leaves out the outer classes. Lookup classes, direct classes and the record class of a result
// found from level 4 always add up to four.
template <typename T>
bool Writer<T>::Search(int level, int min_width, uint64_t b, int64_t bound, Packing* result) {
  if (level == 1) return SearchRecords(b, bound, result);
  bool found = false;
  // Phase A: level - 1 direct classes for the singletons up to width i, the
  // rest as records.
  {
    // At first the records hold just the remaining repeated values, and all singletons are direct.
    // Each turn of the loop then moves the singletons of bit length i into the records, updating
    // the number of records, their occurrences and their histogram together.
    uint64_t count = values_repeated_ - b;
    uint64_t record_elements = (n_ - cum_[b]) - singletons_;
    Histogram hist = Rest(b);
    for (int i = width_max_; i >= width_min_; --i) {
      // Keeps the record index at least as wide as the preceding lookup index, and with min_width
      // 0 rejects an empty record area. The test against 64 keeps the shift defined.
      if (min_width < 64 && count >= (uint64_t{1} << min_width)) {
        const int index_width = CeilLog2(count);
        const int64_t m = index_width * static_cast<int64_t>(record_elements);
        // Both factors of m can only grow as i falls, so no narrower direct limit can get below
        // the bound again.
        if (m >= bound) break;
        const int64_t t = m + single_tables_.t[level - 2][i];
        if (t < bound) {
          const Records records = RecordCost(hist, count);
          if (t + records.cost < bound) {
            bound = t + records.cost;
            found = true;
            *result = Packing();
            result->num_direct = level - 1;
            int width = i;
            // Follows the splits from the widest class down, so direct_width ends up in ascending
            // order, which the class choice in Emit depends on.
            for (int k = level - 2, c = level - 2; c >= 0; --c) {
              result->direct_width[c] = width;
              width = single_tables_.split[k][width];
              --k;
            }
            result->records = true;
            result->record_index_width = index_width;
            std::copy(records.widths, records.widths + 4, result->record_widths);
            result->cost = bound;
            result->bits_lex = records.cost;
          }
        }
      }
      count += single_[i];
      record_elements += single_[i];
      hist[i] += single_[i];
    }
  }
  // Phase B: a lookup class of 2^(min_width + j) of the most frequent values.
  for (int j = 0; min_width + j < 63; ++j) {
    const int index_width = min_width + j;
    const uint64_t t = uint64_t{1} << index_width;
    // The table must be filled entirely with repeated values, and more than 1.5 * t distinct
    // values must be left: t = 8 needs at least 13. Hence some values always remain for the inner
    // search. Both conditions get harder as t doubles, so the loop can end here.
    if (t > values_repeated_ - b || t + t / 2 >= distinct_ - b) break;
    const int64_t m = static_cast<int64_t>(cum_[b + t] - cum_[b]) * index_width;
    if (m >= bound) continue;
    const int entry_width = LookupEntryWidth(b, t);
    const int64_t f = static_cast<int64_t>(t) * entry_width;
    if (m + f >= bound) continue;
    Packing sub;
    // The inner search gets only what is left of the budget, so anything it finds improves the
    // total. Passing index_width as its minimum keeps index widths from shrinking from class to
    // class, giving the most frequent values the shortest indexes.
    if (!Search(level - 1, index_width, b + t, bound - m - f, &sub)) continue;
    bound = m + f + sub.cost;
    found = true;
    *result = Packing();
    result->num_lookup = 1 + sub.num_lookup;
    result->lookup_index_width[0] = index_width;
    result->lookup_entry_width[0] = entry_width;
    // The inner classes move up by one to make room for this one as class 0.
    for (int k = 0; k < sub.num_lookup; ++k) {
      result->lookup_index_width[k + 1] = sub.lookup_index_width[k];
      result->lookup_entry_width[k + 1] = sub.lookup_entry_width[k];
    }
    result->num_direct = sub.num_direct;
    std::copy(sub.direct_width, sub.direct_width + 4, result->direct_width);
    result->records = sub.records;
    result->record_index_width = sub.record_index_width;
    std::copy(sub.record_widths, sub.record_widths + 4, result->record_widths);
    result->cost = bound;
    result->bits_lex = f + sub.bits_lex;
  }
  return found;
}

// Starts from one fixed width and lets each richer packing replace it only if strictly cheaper.
// Blocked candidates must also make up for their header.
template <typename T>
void Writer<T>::Choose() {
  best_ = Packing();
  best_.num_direct = 1;
  best_.direct_width[0] = width_max_;
  best_.cost = static_cast<int64_t>(width_max_) * n_;
  if (complexity_ == 1) return;
  int64_t best_cost = best_.cost;

  // a. Simple mode with records.
  Packing packing;
  if (SearchRecords(0, best_cost, &packing)) {
    best_ = packing;
    best_cost = packing.cost;
  }
  // b. Blocked mode, four direct classes.
  const int64_t header_bits = HeaderBits(PaddedCount(n_));
  CostTables occ_tables;
  BuildTables(occ_, width_min_, width_max_, &occ_tables);
  const int64_t direct_cost = occ_tables.t[3][width_max_];
  bool direct_taken = false;
  // The 63 is the most alignment padding that Emit can put in front of a blocked packing.
  if (direct_cost + header_bits + 63 < best_cost) {
    best_ = Packing();
    best_.blocked = true;
    best_.num_direct = 4;
    best_.direct_width[3] = width_max_;
    // Each split names the width at which to read the next smaller table, so the widths must be
    // resolved from class 3 down to class 0.
    best_.direct_width[2] = occ_tables.split[3][width_max_];
    best_.direct_width[1] = occ_tables.split[2][best_.direct_width[2]];
    best_.direct_width[0] = occ_tables.split[1][best_.direct_width[1]];
    best_.cost = direct_cost;
    best_cost = direct_cost + header_bits;
    direct_taken = true;
  }
  // c. Blocked mode with lookup classes.
  if (complexity_ == 3) {
    // Against a direct blocked packing the header is common to both sides, so the bare costs are
    // compared. Against a simple packing, header and worst padding come off the budget first,
    // which may leave nothing to search for.
    const int64_t bound = direct_taken ? direct_cost : best_cost - header_bits - 63;
    if (bound > 0 && Search(4, 0, 0, bound, &packing)) {
      best_ = packing;
      best_.blocked = true;
    }
  }
}

// Fills words from the lowest bit up; `bits` must be 0..64. With 60 bits buffered, appending 10
// puts the low 4 into the finished word and carries the other 6 over.
template <typename T>
void Writer<T>::Append(uint64_t value, int bits) {
  if (bits == 0) return;
  if (bits < 64) value &= (uint64_t{1} << bits) - 1;
  bit_buffer_ |= value << bits_buffered_;
  if (bits_buffered_ + bits >= 64) {
    out_->push_back(bit_buffer_);
    const int used = 64 - bits_buffered_;
    // With an empty buffer and a 64-bit value nothing is carried over, and a shift by 64 would be
    // undefined. After each call bits_buffered_ is again in 0..63.
    bit_buffer_ = used == 64 ? 0 : value >> used;
    bits_buffered_ = bits - used;
  } else {
    bits_buffered_ += bits;
  }
}

// Zero-fills the last partial word, so the next array appended to the same vector starts on a word
// boundary.
template <typename T>
void Writer<T>::Flush() {
  if (bits_buffered_ > 0) out_->push_back(bit_buffer_);
  bit_buffer_ = 0;
  bits_buffered_ = 0;
}

// Appends padding, records, lookup tables, the class-code header if blocked, and the element
// fields, then fills the descriptor. Offsets count bits from the start of `out`, including what it
// held before, so several arrays can share one vector.
template <typename T>
void Writer<T>::Emit(uint64_t* descriptor, std::vector<uint64_t>* out) {
  out_ = out;
  const Packing& p = best_;
  const uint64_t best_bits_lex_ = p.bits_lex;
  CHECK_LE(out_->size(), (kOffsetMax - bits_buffered_ - best_bits_lex_) >> 6)
      << " " << out_->size() << "<=" << ((kOffsetMax - bits_buffered_ - best_bits_lex_) >> 6)
      << ": ShrunkArray capacity exceeded";
  for (int p_index = 0; p_index < p.num_lookup; ++p_index) {
    const int* best_width_main_ = p.lookup_index_width;
    const int p = p_index;
    // `coded` below keeps the class in the top two bits of a word, which leaves 62 for the index.
    CHECK_LE(best_width_main_[p], 64 - kProfileBits)
        << " " << best_width_main_[p] << "<=" << 64 - kProfileBits;
  }

  // Class widths (raw field widths) and lookup entry widths, by class.
  int width[4] = {0, 0, 0, 0};
  int lexwidth[3] = {0, 0, 0};
  int direct_first = 0, direct_count = 0;
  // Without a direct class this stays below every bit length present, so all singletons become
  // records.
  int width_direct_max = width_min_ - 1;
  if (!p.blocked) {
    width[3] = p.records ? p.record_index_width : p.direct_width[0];
    if (!p.records) {
      direct_first = 3;
      direct_count = 1;
    }
  } else if (!p.records) {
    for (int c = 0; c < 4; ++c) width[c] = p.direct_width[c];
    direct_count = 4;
  } else {
    for (int c = 0; c < p.num_lookup; ++c) {
      width[c] = p.lookup_index_width[c];
      lexwidth[c] = p.lookup_entry_width[c];
    }
    direct_first = p.num_lookup;
    direct_count = p.num_direct;
    for (int k = 0; k < p.num_direct; ++k) {
      width[direct_first + k] = p.direct_width[k];
      width_direct_max = std::max(width_direct_max, p.direct_width[k]);
    }
    width[3] = p.record_index_width;
  }

  // Values that are not stored directly: (class << 62) | raw field.
  std::unordered_map<uint64_t, uint64_t> coded;
  uint64_t values_lex_nonlast = 0;
  for (int c = 0; c < p.num_lookup; ++c) values_lex_nonlast += uint64_t{1} << width[c];
  CHECK_LE(values_lex_nonlast, values_repeated_)
      << " " << values_lex_nonlast << "<=" << values_repeated_;

  // Padding goes in front so that the tables end, and the header starts, on a word boundary: 100
  // table bits get 28 bits of padding, making 128.
  if (p.blocked) Append(0, static_cast<int>((64 - (p.bits_lex & 63)) & 63));

  if (p.records) {
    CHECK_GE(width_direct_max + 1, width_min_)
        << " " << width_direct_max + 1 << ">=" << width_min_;
    std::vector<uint64_t> record_values(rep_.begin() + values_lex_nonlast, rep_.end());
    for (const auto& entry : counts_) {
      if (entry.second == 1 && BitLength(entry.first) > width_direct_max) {
        record_values.push_back(entry.first);
      }
    }
    // RecordCost assigned its widths in ascending order, so the values must be sorted the same way
    // or they would not fit their fields.
    std::sort(record_values.begin(), record_values.end());
    const uint64_t values_lex_last = record_values.size();
    const uint64_t count = values_lex_last;
    if (p.record_index_width < 63) {
      constexpr uint64_t kint64one = 1;
      const int profile = 3;
      const int best_width_main_[4] = {width[0], width[1], width[2], width[3]};
      CHECK_LE(values_lex_last, kint64one << best_width_main_[profile])
          << " " << values_lex_last << "<=" << (kint64one << best_width_main_[profile]);
    }
    uint64_t sizes[4];
    SublexSizes(count, sizes);
    uint64_t start[4];
    start[0] = 0;
    for (int k = 1; k < 4; ++k) start[k] = start[k - 1] + sizes[k - 1];
    // Slots are written from last to first, so slot 0 ends up nearest the end and an incomplete
    // record lies at the far end, where it does not disturb the spacing. Of 10 values, slot 9 is
    // in sublex 1 at element 2, which is record_values[3 + 2].
    for (uint64_t j = count; j-- > 0;) {
      const int k = j & 3;
      const uint64_t v = record_values[start[k] + j / 4];
      Append(v, p.record_widths[k]);
      coded[v] = (uint64_t{3} << 62) | j;
    }
  }
  // Lookup areas of classes 2, 1, 0: entry e of class c is rep_[first + e].
  {
    std::vector<uint64_t> first(3, 0);
    uint64_t next = 0;
    for (int c = 0; c < p.num_lookup; ++c) {
      first[c] = next;
      next += uint64_t{1} << width[c];
    }
    // Also written backward: entry 0 of class 0 ends exactly at offset_base, so entry e of that
    // class starts (e + 1) * lexwidth[0] bits before it.
    for (int c = p.num_lookup; c-- > 0;) {
      for (uint64_t e = uint64_t{1} << width[c]; e-- > 0;) {
        const uint64_t v = rep_[first[c] + e];
        Append(v, lexwidth[c]);
        coded[v] = (static_cast<uint64_t>(c) << 62) | e;
      }
    }
  }

  const uint64_t offset_base_ = 64 * out_->size() + bits_buffered_;
  // The descriptor shifts this offset left by 13, so its top 13 bits must be zero.
  CHECK_EQ(offset_base_ << 13 >> 13, offset_base_) << " " << (offset_base_ << 13 >> 13)
                                                   << "==" << offset_base_;
  const uint64_t offset_base = offset_base_;

  auto class_of = [&](uint64_t v, uint64_t* raw) -> int {
    // Coded values come first: a repeated value may be small enough for a direct class, but its
    // cost was counted in a table. For the rest, ascending widths make the first fit the
    // narrowest; with widths 2, 5 and 9, the value 17 takes the 5-bit class.
    if (!coded.empty()) {
      const auto it = coded.find(v);
      if (it != coded.end()) {
        *raw = it->second & ((uint64_t{1} << 62) - 1);
        return static_cast<int>(it->second >> 62);
      }
    }
    *raw = v;
    for (int c = direct_first; c < direct_first + direct_count; ++c) {
      if (width[c] == 64 || v <= (uint64_t{1} << width[c]) - 1) return c;
    }
    CHECK(false) << ": value without a class";
    return 3;
  };

  if (p.blocked) {
    CHECK_EQ(bits_buffered_, 0) << " " << bits_buffered_ << "==" << 0;
    CHECK_EQ(bit_buffer_, 0u) << " " << bit_buffer_ << "==" << 0;
    const uint64_t padded = PaddedCount(n_);
    uint64_t offset = offset_base + HeaderBits(padded);
    uint64_t p32 = 0;
    uint64_t code = 0;
    uint64_t raw;
    for (uint64_t i = 0; i < padded; ++i) {
      // Positions past the end borrow the class of the first value. They add to the running
      // offset, but no fields are written for them.
      const int c = class_of(values_[i < n_ ? i : 0], &raw);
      code |= static_cast<uint64_t>(c) << (2 * (i & 31));
      offset += width[c];
      if ((i & 31) != 31) continue;
      // A full group of 128 codes takes five words: two code words, an offset word, two code
      // words. The offset word holds the field position after 32 elements and, in its low 13 bits,
      // the distance to the position after 96. That distance spans 64 fields of at most 64 bits,
      // so it is at most 4096 and fits.
      switch ((i >> 5) & 3) {
        case 0:
          CHECK_LE(offset, kOffsetMax) << " " << offset << "<=" << kOffsetMax
                                      << ": ShrunkArray capacity exceeded";
          p32 = offset;
          Append(code, 64);
          break;
        case 1:
          Append(code, 64);
          break;
        case 2:
          Append((p32 << 13) | (offset - p32), 64);
          Append(code, 64);
          break;
        case 3:
          Append(code, 64);
          break;
      }
      code = 0;
    }
    // A group that ends after two code words never reaches case 2, so its offset is written here
    // with a zero distance.
    if (padded % 128 == 64) Append(p32 << 13, 64);
    if (padded % 32 != 0) Append(code, static_cast<int>(2 * (padded % 32)));
    // The fields must follow in the same order and with the same widths that the header pass added
    // up, or the stored offsets would miss them.
    for (uint64_t i = 0; i < n_; ++i) {
      const int c = class_of(values_[i], &raw);
      Append(raw, width[c]);
    }
  } else {
    uint64_t raw;
    for (uint64_t i = 0; i < n_; ++i) {
      class_of(values_[i], &raw);
      Append(raw, width[3]);
    }
  }
  Flush();

  const int z = p.records ? p.record_widths[3] : 1;
  // From bit 0: 7 bits for the width of class 3, 6 for the last record width minus one, and the
  // rest for the offset. Storing z - 1 lets widths 1..64 fit in 6 bits.
  descriptor[0] = static_cast<uint64_t>(width[3]) | (static_cast<uint64_t>(z - 1) << 7) |
                  (offset_base << 13);
  uint64_t d1 = 0;
  if (p.blocked) {
    d1 = static_cast<uint64_t>(width[0]) | (static_cast<uint64_t>(lexwidth[0]) << 7) |
         (static_cast<uint64_t>(width[1]) << 14) | (static_cast<uint64_t>(lexwidth[1]) << 21) |
         (static_cast<uint64_t>(width[2]) << 28) | (static_cast<uint64_t>(lexwidth[2]) << 35) |
         (uint64_t{1} << 63);
  }
  if (p.records) {
    // The first record width is stored as it is and is at least 1, so this field is nonzero
    // exactly when there are records.
    d1 |= (static_cast<uint64_t>(p.record_widths[0]) << 42) |
          (static_cast<uint64_t>(p.record_widths[1] - 1) << 49) |
          (static_cast<uint64_t>(p.record_widths[2] - 1) << 55);
  }
  descriptor[1] = d1;
}

template <typename T>
void Writer<T>::Run(uint64_t* descriptor, std::vector<uint64_t>* out) {
  CHECK_GE(complexity_, 1) << " " << complexity_ << ">=" << 1;
  CHECK_LE(complexity_, 3) << " " << complexity_ << "<=" << 3;
  // An empty array is two zero descriptor words and adds nothing to the output.
  if (n_ == 0) {
    descriptor[0] = descriptor[1] = 0;
    return;
  }
  Measure();
  if (width_max_ > 0) {
    // Ensures that the count times the largest width fits in int64_t before Choose multiplies
    // them. Width 0 is skipped because it would be the divisor.
    const int64_t positions_ = static_cast<int64_t>(n_);
    CHECK_LE(positions_, kint64max / width_max_)
        << " " << positions_ << "<=" << kint64max / width_max_ << ": ShrunkArray raw input too big";
  }
  Choose();
  Emit(descriptor, out);
}

template <typename T>
void WriteValues(const T* values, unsigned int n, int complexity, uint64_t* descriptor,
                 std::vector<uint64_t>* out) {
  CHECK(descriptor != nullptr);
  CHECK(out != nullptr);
  Writer<T>(values, n, complexity).Run(descriptor, out);
}

}  // namespace

// All overloads widen the elements to uint64_t before use, so equal values give the same packing
// whatever the element type.
void ShrunkArray::Write(const uint8_t* values, unsigned int n, int complexity,
                        uint64_t* descriptor, std::vector<uint64_t>* out) {
  WriteValues(values, n, complexity, descriptor, out);
}

void ShrunkArray::Write(const uint16_t* values, unsigned int n, int complexity,
                        uint64_t* descriptor, std::vector<uint64_t>* out) {
  WriteValues(values, n, complexity, descriptor, out);
}

void ShrunkArray::Write(const uint32_t* values, unsigned int n, int complexity,
                        uint64_t* descriptor, std::vector<uint64_t>* out) {
  WriteValues(values, n, complexity, descriptor, out);
}

void ShrunkArray::Write(const uint64_t* values, unsigned int n, int complexity,
                        uint64_t* descriptor, std::vector<uint64_t>* out) {
  WriteValues(values, n, complexity, descriptor, out);
}
