// Writes the range tables of the rune library (rune_tables.inc) from ICU's
// character database, restricted to the characters of Unicode 6.1.
//
// Run through generate.sh; the output is committed, the build never runs this.
//
// ICU carries the current character database. Each table keeps only
// characters assigned by Unicode 6.1 (u_charAge), and each case mapping only
// where its target is also a 6.1 character. Properties of old characters that
// changed after 6.1 are set back to their 6.1 values in Restore61Category().
// Two tables are older or fixed lists: the ideographs and the spaces; they are
// written from the lists below after every code point is checked against ICU.
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UChar32 kMaxRune = 0x10FFFF;
constexpr int kBias = 1048576;

bool InUnicode61(UChar32 c) {
  UVersionInfo age;
  u_charAge(c, age);
  if (age[0] == 0 && age[1] == 0) return false;  // unassigned
  return age[0] < 6 || (age[0] == 6 && age[1] <= 1);
}

// The general category a 6.1 character had in Unicode 6.1.
int8_t Restore61Category(UChar32 c) {
  // Cherokee syllables became upper-case letters in Unicode 8.0.
  if (c >= 0x13A0 && c <= 0x13F4) return U_OTHER_LETTER;
  // Georgian Mkhedruli became lower-case letters in Unicode 11.0.
  if ((c >= 0x10D0 && c <= 0x10FA) || (c >= 0x10FD && c <= 0x10FF)) return U_OTHER_LETTER;
  // The Mongolian Ali Gali baluda became non-spacing marks in Unicode 9.0.
  if (c == 0x1885 || c == 0x1886) return U_OTHER_LETTER;
  return u_charType(c);
}

bool IsLetterCategory(int8_t t) {
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER ||
         t == U_MODIFIER_LETTER || t == U_OTHER_LETTER;
}

struct Range {
  UChar32 first, last;
};

// The ideographs of the older table the engine has always used.
const Range kIdeographs[] = {
    {0x3006, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A},   {0x3400, 0x4DB5},
    {0x4E00, 0x9FBB}, {0xF900, 0xFA2D}, {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1D},
};

// The white space of Unicode 6.1 without U+180E, plus the byte-order mark.
const Range kSpaces[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0},
    {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
    {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

[[noreturn]] void Fail(const char* what, UChar32 c) {
  std::fprintf(stderr, "make_rune_tables: %s U+%04X\n", what, static_cast<unsigned>(c));
  std::exit(1);
}

std::vector<UChar32> Collect(const std::function<bool(UChar32)>& member) {
  std::vector<UChar32> out;
  for (UChar32 c = 0; c <= kMaxRune; ++c) {
    if (member(c)) out.push_back(c);
  }
  return out;
}

// A set of code points, each with a delta (0 for class tables), packed in
// three passes: first every run of two or more consecutive code points with
// one delta becomes a range, then every run of two or more of what is left
// that steps by two with one delta becomes an alternating entry, and the rest
// become singles. Without alternating entries, ranges and singles alone.
struct Packed {
  std::vector<std::vector<long>> ranges, alternating, singles;
};

Packed Pack(std::map<UChar32, long> points, bool with_delta, bool with_alternating) {
  Packed out;
  auto same = [&](UChar32 c, long d) {
    auto it = points.find(c);
    return it != points.end() && it->second == d;
  };
  auto entry = [&](std::vector<long> row, long d) {
    if (with_delta) row.push_back(d + kBias);
    return row;
  };
  // Takes runs with the given step out of points, in code point order.
  auto take_runs = [&](int step, std::vector<std::vector<long>>* rows) {
    std::vector<std::pair<UChar32, long>> order(points.begin(), points.end());
    for (const auto& [c, d] : order) {
      if (!same(c, d) || !same(c + step, d)) continue;
      UChar32 last = c + step;
      while (same(last + step, d)) last += step;
      rows->push_back(entry({c, last}, d));
      for (UChar32 x = c; x <= last; x += step) points.erase(x);
    }
  };
  take_runs(1, &out.ranges);
  if (with_alternating) take_runs(2, &out.alternating);
  for (const auto& [c, d] : points) out.singles.push_back(entry({c}, d));
  return out;
}

void WriteTable(FILE* f, const std::string& name, const std::vector<std::vector<long>>& rows,
                int width) {
  std::fprintf(f, "static const Rune %s[] = {\n", name.c_str());
  for (const auto& row : rows) {
    std::fprintf(f, "   ");
    for (long v : row) std::fprintf(f, " 0x%lx,", v);
    std::fprintf(f, "\n");
  }
  if (rows.empty()) {
    std::fprintf(f, "   ");
    for (int k = 0; k < width; ++k) std::fprintf(f, " 0,");
    std::fprintf(f, "  // unused\n");
  }
  std::fprintf(f, "};\n");
  std::fprintf(f, "static const int %s_count = %zu;\n\n", name.c_str(), rows.size());
}

void WritePacked(FILE* f, const std::string& name, const Packed& p, bool with_delta) {
  WriteTable(f, name + "_ranges", p.ranges, with_delta ? 3 : 2);
  WriteTable(f, name + "_alternating", p.alternating, with_delta ? 3 : 2);
  WriteTable(f, name + "_singles", p.singles, with_delta ? 2 : 1);
  std::fprintf(stderr, "%-10s ranges %zu alternating %zu singles %zu\n", name.c_str(),
               p.ranges.size(), p.alternating.size(), p.singles.size());
}

// Shapes of the class tables: ranges only (single code points as ranges of
// one), ranges and singles, or all three.
enum class Shape { kRanges, kRangesAndSingles, kAll };

void WriteClass(FILE* f, const std::string& name, const std::vector<UChar32>& points,
                Shape shape) {
  std::map<UChar32, long> members;
  for (UChar32 c : points) members[c] = 0;
  Packed packed = Pack(members, false, shape == Shape::kAll);
  if (shape == Shape::kRanges) {
    for (const auto& single : packed.singles) packed.ranges.push_back({single[0], single[0]});
    packed.singles.clear();
    std::sort(packed.ranges.begin(), packed.ranges.end());
  }
  WritePacked(f, name, packed, false);
}

void WriteCase(FILE* f, const std::string& name, UChar32 (*map)(UChar32)) {
  std::map<UChar32, long> points;
  for (UChar32 c = 0; c <= kMaxRune; ++c) {
    if (!InUnicode61(c)) continue;
    const UChar32 m = map(c);
    if (m == c || !InUnicode61(m)) continue;
    points[c] = static_cast<long>(m) - c;
  }
  WritePacked(f, name, Pack(points, true, true), true);
}

std::vector<UChar32> FromRanges(const Range* ranges, size_t n) {
  std::vector<UChar32> out;
  for (size_t i = 0; i < n; ++i) {
    for (UChar32 c = ranges[i].first; c <= ranges[i].last; ++c) out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rune_tables OUTPUT\n");
    return 2;
  }
  for (UChar32 c : FromRanges(kIdeographs, sizeof(kIdeographs) / sizeof(kIdeographs[0]))) {
    if (!u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) Fail("not an ideograph:", c);
  }
  for (UChar32 c : FromRanges(kSpaces, sizeof(kSpaces) / sizeof(kSpaces[0]))) {
    if (c != 0xFEFF && !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) Fail("not white space:", c);
  }

  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  char icu_version[U_MAX_VERSION_STRING_LENGTH];
  UVersionInfo unicode;
  u_getUnicodeVersion(unicode);
  u_versionToString(unicode, icu_version);
  std::fprintf(f,
               "// Generated by i18n/utf/gen/generate.sh from ICU's character database\n"
               "// (Unicode %s), restricted to Unicode 6.1. Do not edit.\n"
               "// Entries: ranges (first, last), alternating runs (first, last: every\n"
               "// second code point) and singles; case tables add the delta + 1048576.\n\n",
               icu_version);

  auto category_is = [](int8_t want) {
    return [want](UChar32 c) { return InUnicode61(c) && Restore61Category(c) == want; };
  };
  // Upper and lower case: the letters of the category, and the cased symbols
  // and letter numbers (Roman numerals, circled and squared letters).
  auto cased = [](int8_t letter_category, UProperty cased_property) {
    return [=](UChar32 c) {
      if (!InUnicode61(c)) return false;
      const int8_t t = Restore61Category(c);
      return t == letter_category ||
             ((t == U_LETTER_NUMBER || t == U_OTHER_SYMBOL) && u_hasBinaryProperty(c, cased_property));
    };
  };
  WriteClass(f, "ideographic",
             FromRanges(kIdeographs, sizeof(kIdeographs) / sizeof(kIdeographs[0])), Shape::kRanges);
  WriteClass(f, "space", FromRanges(kSpaces, sizeof(kSpaces) / sizeof(kSpaces[0])), Shape::kRanges);
  WriteClass(f, "digit", Collect(category_is(U_DECIMAL_DIGIT_NUMBER)), Shape::kRanges);
  WriteClass(f, "alpha", Collect([](UChar32 c) {
               return InUnicode61(c) && IsLetterCategory(Restore61Category(c));
             }),
             Shape::kRangesAndSingles);
  WriteClass(f, "upper", Collect(cased(U_UPPERCASE_LETTER, UCHAR_UPPERCASE)), Shape::kAll);
  WriteClass(f, "lower", Collect(cased(U_LOWERCASE_LETTER, UCHAR_LOWERCASE)), Shape::kAll);
  // Title case: the title-case letters and every letter that is the
  // title-case mapping of another letter.
  std::set<UChar32> title;
  for (UChar32 c = 0; c <= kMaxRune; ++c) {
    if (!InUnicode61(c)) continue;
    if (Restore61Category(c) == U_TITLECASE_LETTER) title.insert(c);
    const UChar32 t = u_totitle(c);
    if (t != c && InUnicode61(t)) title.insert(t);
  }
  WriteClass(f, "title", std::vector<UChar32>(title.begin(), title.end()), Shape::kAll);
  WriteCase(f, "toupper", &u_toupper);
  WriteCase(f, "tolower", &u_tolower);
  WriteCase(f, "totitle", &u_totitle);
  std::fclose(f);
  return 0;
}
