// Character classes and case mappings over the generated range tables.
#include "i18n/utf/utf.h"

namespace {

#include "i18n/utf/rune_tables.inc"

constexpr Rune kCaseBias = 1048576;

// The last entry (of `count` entries, `width` values each) whose first code
// point is not greater than `rune`, or null.
const Rune* Search(Rune rune, const Rune* table, int count, int width) {
  while (count > 1) {
    const int half = count / 2;
    const Rune* middle = table + half * width;
    if (rune >= middle[0]) {
      table = middle;
      count -= half;
    } else {
      count = half;
    }
  }
  if (count == 1 && rune >= table[0]) return table;
  return nullptr;
}

// The three tables of one class or case mapping (see rune_tables.inc).
struct Tables {
  const Rune* ranges;
  int range_count;
  const Rune* alternating;
  int alternating_count;
  const Rune* singles;
  int single_count;
};

#define RUNE_TABLES(name)                                                       \
  Tables {                                                                      \
    name##_ranges, name##_ranges_count, name##_alternating,                     \
        name##_alternating_count, name##_singles, name##_singles_count          \
  }

// Whether an entry covers `rune`: ranges first, then alternating runs, then
// singles. For case tables (`mapped`), *delta receives the entry's stored
// delta, bias included.
bool Find(Rune rune, const Tables& t, bool mapped, Rune* delta) {
  const int extra = mapped ? 1 : 0;
  const Rune* p = Search(rune, t.ranges, t.range_count, 2 + extra);
  if (p != nullptr && rune <= p[1]) {
    if (mapped) *delta = p[2];
    return true;
  }
  p = Search(rune, t.alternating, t.alternating_count, 2 + extra);
  if (p != nullptr && rune <= p[1] && (rune - p[0]) % 2 == 0) {
    if (mapped) *delta = p[2];
    return true;
  }
  p = Search(rune, t.singles, t.single_count, 1 + extra);
  if (p != nullptr && rune == p[0]) {
    if (mapped) *delta = p[1];
    return true;
  }
  return false;
}

int IsIn(Rune rune, const Tables& t) { return Find(rune, t, false, nullptr) ? 1 : 0; }

Rune Map(Rune rune, const Tables& t) {
  Rune delta = 0;
  return Find(rune, t, true, &delta) ? rune + delta - kCaseBias : rune;
}

}  // namespace

extern "C" {

int isideographicrune(Rune rune) { return IsIn(rune, RUNE_TABLES(ideographic)); }
int isspacerune(Rune rune) { return IsIn(rune, RUNE_TABLES(space)); }
int isdigitrune(Rune rune) { return IsIn(rune, RUNE_TABLES(digit)); }
int isalpharune(Rune rune) { return IsIn(rune, RUNE_TABLES(alpha)); }
int isupperrune(Rune rune) { return IsIn(rune, RUNE_TABLES(upper)); }
int islowerrune(Rune rune) { return IsIn(rune, RUNE_TABLES(lower)); }
int istitlerune(Rune rune) { return IsIn(rune, RUNE_TABLES(title)); }

Rune toupperrune(Rune rune) { return Map(rune, RUNE_TABLES(toupper)); }
Rune tolowerrune(Rune rune) { return Map(rune, RUNE_TABLES(tolower)); }
Rune totitlerune(Rune rune) { return Map(rune, RUNE_TABLES(totitle)); }

}  // extern "C"
