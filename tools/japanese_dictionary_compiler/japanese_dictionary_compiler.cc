// japanese_dictionary_compiler: the Japanese tokenizer's dictionary data set
// from the text sources of Debian's mecab-ipadic (EUC-JP CSV entries,
// matrix.def, left-id.def) and the developers' number tables.
//
//   japanese_dictionary_compiler --ipadic=DIR --tables=FILE
//       [--unidic_lex=FILE] [--max_entries=N] [--surfaces_in=FILE] OUT
//
// Entries: UTF-8; the reading is the pronunciation field in hiragana; the
// POS names are left-id.def's with a last "*" field. With --unidic_lex (the
// text lexicon lex_3_1.csv of unidic-mecab) an entry whose surface and
// katakana reading equal lexicon lines' surface and kana field takes the
// first accent type of the aType field of the line that fits it best when
// it is 0..7: the line of the entry's word class (a common noun's before a
// given name's), then one with a type, then the most frequent
// (unidic::Choose). Costs: the signed source costs move into the
// unsigned stored ones without changing the order of any two paths over a
// text made of dictionary words: every word gets a cost per byte of its
// surface (the smallest that leaves no negative cycle, see ChooseShifts),
// row r of the matrix gets +x[r], column l gets -y[l], and every word with
// right id r and left id l gets -x[r] + y[l] (each word is followed by one
// connection and preceded by one); what no shift can absorb is clamped to
// 0..32767 and counted. --max_entries keeps the first N entries (files in
// name order), --surfaces_in only entries whose surface occurs in the given
// UTF-8 text. The output is written to a temporary file beside OUT and
// renamed on success.
#include <dirent.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/commandlineflags.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/text/util.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "tools/unidic_lexicon/unidic_lexicon.h"

namespace {

constexpr int kMaxWordCost = 32767;
// The source cost of a Latin word whose katakana the sources lack: that of
// a common noun of middling frequency.
constexpr int kLatinWordCost = 5000;
constexpr int kMaxAccentType = 7;  // what a token can carry
constexpr int kRuleIds = 18;
constexpr int kReadingSpanRule = 1, kNumberRule = 4, kKanjiNumberRule = 5,
              kNumberSuffixRule = 17;
const char kCounterSuffixPos[] = "名詞,接尾,助数詞";
const char kNumberPos[] = "名詞,数,";

bool Fail(const std::string& message) {
  std::cerr << "japanese_dictionary_compiler: " << message << "\n";
  return false;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  std::string why;
  return file::ReadToolInput(path, out, &why) || Fail("cannot open " + why);
}

bool EucJpToUtf8(const std::string& in, const std::string& path, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Fail("no EUC-JP converter");
  out->assign(in.size() * 3 / 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = &(*out)[0];
  size_t dst_left = out->size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return Fail(path + ": not EUC-JP text");
  out->resize(out->size() - dst_left);
  return true;
}

bool ReadEucJp(const std::string& path, std::string* text) {
  std::string raw;
  return ReadWholeFile(path, &raw) && EucJpToUtf8(raw, path, text);
}

std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(c, start);
    parts.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool ParseInt(const std::string& s, int* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

struct SourceEntry {
  std::string surface;
  int lid, rid, cost;
  std::string pos;   // the six POS fields
  std::string base;  // base form
  std::string reading;  // katakana
  std::string pronunciation;
};

struct Sources {
  std::vector<std::string> pos_names;  // by id
  int size = 0;
  std::vector<int> matrix;             // signed, [rid * size + lid]
  std::vector<SourceEntry> entries;
};

bool ReadSources(const std::string& dir, Sources* s) {
  std::string text;
  if (!ReadEucJp(dir + "/left-id.def", &text)) return false;
  for (const std::string& line : Lines(text)) {
    const size_t space = line.find(' ');
    int id;
    if (space == std::string::npos || !ParseInt(line.substr(0, space), &id) ||
        id != static_cast<int>(s->pos_names.size())) {
      return Fail("left-id.def: bad line \"" + line + "\"");
    }
    s->pos_names.push_back(line.substr(space + 1) + ",*");
  }
  std::string matrix;
  if (!ReadWholeFile(dir + "/matrix.def", &matrix)) return false;
  // A hand-rolled scan: the file holds 1.7 million lines.
  const char* p = matrix.c_str();
  char* end;
  const long rows = std::strtol(p, &end, 10);
  const long columns = std::strtol(end, &end, 10);
  if (rows != columns || rows != static_cast<long>(s->pos_names.size())) {
    return Fail("matrix.def: a " + std::to_string(rows) + " x " + std::to_string(columns) +
                " matrix for " + std::to_string(s->pos_names.size()) + " POS ids");
  }
  s->size = static_cast<int>(rows);
  s->matrix.assign(static_cast<size_t>(rows) * rows, INT_MIN);
  for (long i = 0; i < rows * rows; ++i) {
    const long r = std::strtol(end, &end, 10);
    const long l = std::strtol(end, &end, 10);
    const long c = std::strtol(end, &end, 10);
    if (r < 0 || r >= rows || l < 0 || l >= rows || c < -65535 || c > 65535) {
      return Fail("matrix.def: bad line " + std::to_string(i + 2));
    }
    s->matrix[r * rows + l] = static_cast<int>(c);
  }
  if (std::count(s->matrix.begin(), s->matrix.end(), INT_MIN) != 0) {
    return Fail("matrix.def: pairs are missing");
  }
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return Fail("cannot list " + dir);
  // readdir64: on 32-bit systems plain readdir fails on 64-bit inode numbers.
  while (dirent64* e = readdir64(d)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) files.push_back(name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  if (files.empty()) return Fail(dir + ": no *.csv files");
  for (const std::string& file : files) {
    if (!ReadEucJp(dir + "/" + file, &text)) return false;
    for (const std::string& line : Lines(text)) {
      const std::vector<std::string> f = Split(line, ',');
      SourceEntry e;
      if (f.size() != 13 || !ParseInt(f[1], &e.lid) || !ParseInt(f[2], &e.rid) ||
          !ParseInt(f[3], &e.cost) || e.lid < 0 || e.lid >= s->size || e.rid < 0 ||
          e.rid >= s->size || f[0].empty()) {
        return Fail(file + ": bad entry \"" + line + "\"");
      }
      e.surface = f[0];
      e.pos = f[4] + "," + f[5] + "," + f[6] + "," + f[7] + "," + f[8] + "," + f[9];
      e.base = f[10];
      e.reading = f[11];
      e.pronunciation = f[12];
      s->entries.push_back(e);
    }
  }
  return true;
}

// The lexicon lines of unidic-mecab's lex_3_1.csv (see
// tools/unidic_lexicon) whose surface and kana field make one of the keys
// of `wanted` ("surface\tkana"): each key gets every such line's word
// class, cost and first accent type.
// Lexicon lines of a Latin surface (iPhone is read by i and Phone, NHK,
// WiFi) with a katakana pronunciation, one per surface: the best for a
// common noun (unidic::Choose).
struct LatinWord {
  std::string pron;  // katakana
  unidic::Candidate line;
};

bool IsLatinWord(const std::string& surface) {
  if (surface.empty()) return false;
  for (char c : surface) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

bool IsKatakana(const std::string& text) {
  // U+30A1..U+30FC: E3 82 A1 .. E3 83 BC.
  if (text.empty() || text.size() % 3 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 3) {
    const unsigned char a = text[i], b = text[i + 1], c = text[i + 2];
    const int code = a == 0xE3 ? (b - 0x80) << 6 | (c - 0x80) : -1;
    if (code < 0x30A1 - 0x3000 || code > 0x30FC - 0x3000) return false;
  }
  return true;
}

// A noun of the lexicon as the part of a compound: its kana, accent type
// and compound type.
struct CompoundPart {
  std::string kana;
  int accent;
  std::string con_type;
};
constexpr size_t kMaxPartBytes = 12;  // four characters

bool ReadAccentCandidates(const std::string& path,
                          std::unordered_map<std::string, std::vector<unidic::Candidate>>* wanted,
                          std::map<std::string, LatinWord>* latin,
                          std::unordered_map<std::string, std::vector<CompoundPart>>* parts) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::string key, error;
  const bool ok = unidic::ForEachLine(text, [&](const unidic::Line& line) {
    const unidic::WordClass word_class = unidic::ClassOfUnidicPos(line.pos);
    if (line.surface.size() <= kMaxPartBytes && line.a_con_type.compare(0, 1, "C") == 0 &&
        unidic::MatchRank(unidic::WordClass::kCommonNoun, word_class) >= 2) {
      auto& list = (*parts)[line.surface];
      const int accent = unidic::FirstAccentType(line.a_type);
      bool seen = false;
      for (const CompoundPart& part : list) seen = seen || part.kana == line.kana;
      if (!seen && accent >= 0) list.push_back({line.kana, accent, line.a_con_type});
    }
    if (IsLatinWord(line.surface) && IsKatakana(line.pron)) {
      const unidic::Candidate candidate{unidic::ClassOfUnidicPos(line.pos), line.cost,
                                        unidic::FirstAccentType(line.a_type)};
      auto it = latin->find(line.surface);
      if (it == latin->end()) {
        latin->emplace(line.surface, LatinWord{line.pron, candidate});
      } else if (unidic::Choose(unidic::WordClass::kCommonNoun, {it->second.line, candidate}) == 1) {
        it->second = LatinWord{line.pron, candidate};
      }
    }
    key.assign(line.surface);
    key += '\t';
    key += line.kana;
    auto found = wanted->find(key);
    if (found != wanted->end()) {
      found->second.push_back({unidic::ClassOfUnidicPos(line.pos), line.cost,
                               unidic::FirstAccentType(line.a_type)});
    }
    return true;
  }, &error);
  return ok || Fail(path + ": " + error);
}

// The developers' number tables: lines "digit|small_unit|big_unit|suffix
// WORD READING" and "euphonic PREVIOUS CURRENT NEW_PREVIOUS NEW_CURRENT";
// '#' starts a comment. Reading ids follow the first use of each reading.
// Lines "alias SURFACE WORD" go to `aliases` (the surface becomes a word
// with the reading, POS and cost of the source entry WORD), "word SURFACE
// READING LIKE [COST]" to `words` (a word with that reading and the POS and
// cost, or COST, of the entry LIKE), "drop SURFACE READING" to `drops` ("surface\treading"),
// "counter SURFACE READING" to `counters` (a counter, like a suffix, but no
// suffix of the kanji numbers).
struct TableWord {
  std::string surface, reading, like;
  int cost = -1;  // the source cost, -1 for LIKE's
};
bool ReadTables(const std::string& path, ruzen::tokenizer::DataSetContents* c,
                std::vector<std::pair<std::string, std::string>>* aliases,
                std::vector<TableWord>* words, std::set<std::string>* drops,
                std::vector<std::pair<std::string, std::string>>* counters) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::map<std::string, uint16_t> ids;
  auto id = [&](const std::string& reading) {
    auto it = ids.find(reading);
    if (it != ids.end()) return it->second;
    const uint16_t next = static_cast<uint16_t>(c->number_readings.size());
    c->number_readings.push_back(reading);
    ids[reading] = next;
    return next;
  };
  int number = 0;
  for (const std::string& raw : Split(text, '\n')) {
    ++number;
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.empty()) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (f[0] == "euphonic" && f.size() == 5) {
      const uint32_t key = static_cast<uint32_t>(id(f[1])) << 16 | id(f[2]);
      const uint32_t value = static_cast<uint32_t>(id(f[3])) << 16 | id(f[4]);
      c->euphonic_rules.emplace_back(key, value);
    } else if (f.size() == 3 && f[0] == "digit") {
      c->digits.emplace_back(f[1], id(f[2]));
    } else if (f.size() == 3 && f[0] == "small_unit") {
      c->small_units.emplace_back(f[1], id(f[2]));
    } else if (f.size() == 3 && f[0] == "big_unit") {
      c->big_units.emplace_back(f[1], id(f[2]));
    } else if (f.size() == 3 && f[0] == "suffix") {
      c->number_suffixes.emplace_back(f[1], id(f[2]));
      counters->emplace_back(f[1], f[2]);
    } else if (f.size() == 3 && f[0] == "counter") {
      counters->emplace_back(f[1], f[2]);
    } else if (f.size() == 3 && f[0] == "alias") {
      aliases->emplace_back(f[1], f[2]);
    } else if ((f.size() == 4 || f.size() == 5) && f[0] == "word") {
      TableWord word{f[1], f[2], f[3]};
      if (f.size() == 5 && (!ParseInt(f[4], &word.cost) || word.cost < 0)) {
        return Fail(where + "bad cost \"" + f[4] + "\"");
      }
      words->push_back(word);
    } else if (f.size() == 3 && f[0] == "drop") {
      drops->insert(f[1] + "\t" + f[2]);
    } else {
      return Fail(where + "bad line \"" + raw + "\"");
    }
  }
  return true;
}

int FindPos(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The shifts x[r] (added to row r of the matrix) and y[l] (subtracted from
// column l) for the word costs `word_costs` (one per kept entry); a word
// with right id r and left id l takes -x[r] + y[l]. They solve the
// difference constraints "every stored connection >= 0" (y[l] - x[r] <=
// m(r, l)) and "every stored word >= 0" (x[r] - y[l] <= the cheapest word
// cost of the pair (l, r)), found by Bellman-Ford passes from x = y = 0;
// then every row rises as far as its words allow.
// A cycle word, connection, word, ... of negative total cost (in the
// sources 連盟 after 連盟 costs -6654) leaves no solution: a pass that finds
// one among its predecessors returns kNegativeCycle.
enum class Shifts { kFound, kNegativeCycle, kUnsettled };

Shifts ChooseShifts(const Sources& s, const std::vector<const SourceEntry*>& kept,
                    const std::vector<long>& word_costs, std::vector<long>* x_out,
                    std::vector<long>* y_out) {
  const int n = s.size;
  struct Pair {
    int lid, rid;
    long bound;
  };
  std::vector<Pair> pairs;
  {
    std::map<std::pair<int, int>, long> cheapest;
    for (size_t i = 0; i < kept.size(); ++i) {
      auto it = cheapest.emplace(std::make_pair(kept[i]->lid, kept[i]->rid), word_costs[i]).first;
      it->second = std::min(it->second, word_costs[i]);
    }
    for (const auto& p : cheapest) pairs.push_back({p.first.first, p.first.second, p.second});
  }
  std::vector<long>& x = *x_out;
  std::vector<long>& y = *y_out;
  x.assign(n, 0);
  y.assign(n, 0);
  std::vector<int> from_row(n, -1), from_pair(n, -1), state(n);
  // Without a negative cycle the values settle within 2n passes.
  for (int pass = 0; pass <= 2 * n + 1; ++pass) {
    bool changed = false;
    for (int r = 0; r < n; ++r) {
      const int* row = &s.matrix[static_cast<size_t>(r) * n];
      for (int l = 0; l < n; ++l) {
        if (x[r] + row[l] < y[l]) y[l] = x[r] + row[l], from_row[l] = r, changed = true;
      }
    }
    for (size_t p = 0; p < pairs.size(); ++p) {
      const long v = y[pairs[p].lid] + pairs[p].bound;
      if (v < x[pairs[p].rid]) {
        x[pairs[p].rid] = v, from_pair[pairs[p].rid] = static_cast<int>(p), changed = true;
      }
    }
    if (!changed) {
      // Rows without a negative value stayed at 0: each row rises to its
      // tightest bound, where the cheapest word of its pairs costs 0 (the
      // connections of the row only grow), so fewer long words pass the
      // top of the stored costs.
      std::vector<long> tightest(n, LONG_MAX);
      for (const Pair& p : pairs) {
        tightest[p.rid] = std::min(tightest[p.rid], y[p.lid] + p.bound);
      }
      for (int r = 0; r < n; ++r) {
        if (tightest[r] != LONG_MAX) x[r] = tightest[r];
      }
      return Shifts::kFound;
    }
    // A cycle of predecessors (row r got its value through a pair, whose
    // column got its value from another row) has a negative total.
    auto next = [&](int r) { return from_pair[r] < 0 ? -1 : from_row[pairs[from_pair[r]].lid]; };
    std::fill(state.begin(), state.end(), 0);
    for (int start = 0; start < n; ++start) {
      int r = start;
      while (r >= 0 && state[r] == 0) state[r] = start + 1, r = next(r);
      if (r >= 0 && state[r] == start + 1) return Shifts::kNegativeCycle;
    }
  }
  return Shifts::kUnsettled;
}

struct Options {
  std::string ipadic, unidic_lex, tables, surfaces_in, out;
  long max_entries = -1;
};

bool Compile(const Options& options) {
  Sources s;
  if (!ReadSources(options.ipadic, &s)) return false;
  // Entries kept.
  std::string surfaces_text;
  if (!options.surfaces_in.empty() && !ReadWholeFile(options.surfaces_in, &surfaces_text)) {
    return false;
  }
  ruzen::tokenizer::DataSetContents contents;
  std::vector<std::pair<std::string, std::string>> aliases;
  std::vector<TableWord> words;
  std::set<std::string> drops;
  std::vector<std::pair<std::string, std::string>> counter_words;
  if (!ReadTables(options.tables, &contents, &aliases, &words, &drops, &counter_words)) {
    return false;
  }
  // Number words spelled with the tables' digits and units alone (三, 百,
  // 万) are left out: the segmenter makes such numbers from the tables,
  // with the readings that change between neighbours (三百 さんびゃく).
  std::vector<std::string> number_words;
  for (const auto* table : {&contents.digits, &contents.small_units, &contents.big_units}) {
    for (const auto& word : *table) number_words.push_back(word.first);
  }
  auto spelled_by_tables = [&number_words](const std::string& surface) {
    for (size_t pos = 0; pos < surface.size();) {
      size_t next = pos;
      for (const std::string& w : number_words) {
        if (surface.compare(pos, w.size(), w) == 0) next = pos + w.size();
      }
      if (next == pos) return false;
      pos = next;
    }
    return true;
  };
  // A big unit alone (万) stays a word: after Arabic digits (12万) the
  // segmenter makes no number of it, and the grammar reads the digits and
  // the unit together.
  auto is_big_unit = [&contents](const std::string& surface) {
    for (const auto& unit : contents.big_units) {
      if (unit.first == surface) return true;
    }
    return false;
  };
  std::vector<const SourceEntry*> kept;
  long number_words_left_out = 0;
  for (const SourceEntry& e : s.entries) {
    if (options.max_entries >= 0 && static_cast<long>(kept.size()) >= options.max_entries) break;
    if (!options.surfaces_in.empty() && surfaces_text.find(e.surface) == std::string::npos) {
      continue;
    }
    if (StartsWith(e.pos, kNumberPos) && spelled_by_tables(e.surface) &&
        !is_big_unit(e.surface)) {
      ++number_words_left_out;
      continue;
    }
    kept.push_back(&e);
  }
  // Every suffix of the number tables is a counter with the tables'
  // reading: the sources give 月 がつ only as a common noun or a plain
  // suffix, so after a number the common noun 月 つき won. A missing one
  // is added with the counter POS and the lowest cost of the surface's
  // entries.
  std::deque<SourceEntry> made;  // entries added or changed, at stable addresses
  // With a subset of the entries a table line may name one left out.
  const bool subset = options.max_entries >= 0 || !options.surfaces_in.empty();
  std::map<const SourceEntry*, const SourceEntry*> alias_of;  // an alias takes its word's accent
  const int counter_pos = FindPos(s.pos_names, std::string(kCounterSuffixPos) + ",*,*,*,*,*");
  for (const auto& suffix : counter_words) {
    const std::string& reading = suffix.second;
    bool found = false;
    long cost = LONG_MAX;
    for (const SourceEntry* e : kept) {
      if (e->surface != suffix.first) continue;
      std::string hiragana;
      ruzen::Util::KatakanaToHiragana(e->pronunciation, &hiragana);
      found = found || (StartsWith(e->pos, kCounterSuffixPos) && hiragana == reading);
      cost = std::min<long>(cost, e->cost);
    }
    if (found || cost == LONG_MAX || counter_pos < 0) continue;
    SourceEntry e;
    e.surface = suffix.first;
    e.lid = e.rid = counter_pos;
    e.cost = static_cast<int>(cost);
    e.pos = std::string(kCounterSuffixPos) + ",*,*,*";
    e.base = suffix.first;
    ruzen::Util::HiraganaToKatakana(reading, &e.reading);
    e.pronunciation = e.reading;
    made.push_back(e);
  }
  // The kept entry of a surface with the lowest cost (the first of equals),
  // or null.
  auto cheapest_kept = [&kept](const std::string& surface) {
    const SourceEntry* cheapest = nullptr;
    for (const SourceEntry* e : kept) {
      if (e->surface == surface && (cheapest == nullptr || e->cost < cheapest->cost)) cheapest = e;
    }
    return cheapest;
  };
  for (const auto& alias : aliases) {
    const SourceEntry* word = cheapest_kept(alias.second);
    if (word == nullptr && subset) continue;
    if (word == nullptr) return Fail(options.tables + ": no entry " + alias.second);
    SourceEntry e = *word;
    e.surface = alias.first;
    made.push_back(e);
    alias_of[&made.back()] = word;
  }
  for (const auto& word : words) {
    const SourceEntry* like = cheapest_kept(word.like);
    if (like == nullptr && subset) continue;
    if (like == nullptr) return Fail(options.tables + ": no entry " + word.like);
    SourceEntry e = *like;
    if (word.cost >= 0) e.cost = word.cost;
    e.surface = e.base = word.surface;
    ruzen::Util::HiraganaToKatakana(word.reading, &e.reading);
    e.pronunciation = e.reading;
    made.push_back(e);
  }
  const size_t added = made.size();
  for (size_t i = 0; i < added; ++i) kept.push_back(&made[i]);
  // Entries the tables drop.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&drops](const SourceEntry* e) {
               std::string hiragana;
               ruzen::Util::KatakanaToHiragana(e->pronunciation, &hiragana);
               return drops.count(e->surface + "\t" + hiragana) > 0;
             }),
             kept.end());
  // Accent types, joined by surface and katakana reading.
  std::unordered_map<std::string, std::vector<unidic::Candidate>> accents;
  std::map<std::string, LatinWord> latin;
  std::unordered_map<std::string, std::vector<CompoundPart>> parts;
  if (!options.unidic_lex.empty()) {
    accents.reserve(kept.size() * 2);
    for (const SourceEntry* e : kept) accents[e->surface + "\t" + e->reading];
    if (!ReadAccentCandidates(options.unidic_lex, &accents, &latin, &parts)) return false;
  }
  // A noun the lexicon lacks (it cuts 新幹線 into 新 幹線) takes the compound
  // accent of two lexicon nouns that spell it, surface and kana (the first
  // cut from the left that fits).
  auto compound_accent = [&parts](const SourceEntry* e) {
    for (size_t cut = 3; cut + 3 <= e->surface.size(); cut += 3) {
      const auto first = parts.find(e->surface.substr(0, cut));
      const auto second = parts.find(e->surface.substr(cut));
      if (first == parts.end() || second == parts.end()) continue;
      for (const CompoundPart& a : first->second) {
        if (e->reading.compare(0, a.kana.size(), a.kana) != 0) continue;
        for (const CompoundPart& b : second->second) {
          if (e->reading.size() != a.kana.size() + b.kana.size() ||
              e->reading.compare(a.kana.size(), std::string::npos, b.kana) != 0) {
            continue;
          }
          return unidic::JoinCompound(unidic::StartPhrase(unidic::Moras(a.kana), a.accent),
                                      unidic::Moras(b.kana), b.accent, b.con_type)
              .nucleus;
        }
      }
    }
    return -1;
  };
  // The loanword list: the lexicon's Latin words the sources lack become
  // nouns (proper nouns for its proper ones) with the cost of the source
  // entry of their katakana, else kLatinWordCost; the transliterator reads
  // only what neither knows.
  long latin_words = 0;
  {
    std::set<std::string> surfaces;
    for (const SourceEntry* e : kept) surfaces.insert(e->surface);
    std::map<std::string, const SourceEntry*> by_surface;
    for (const SourceEntry* e : kept) {
      auto it = by_surface.emplace(e->surface, e).first;
      if (e->cost < it->second->cost) it->second = e;
    }
    const std::string common = "名詞,一般,*,*,*,*", proper = "名詞,固有名詞,一般,*,*,*";
    const int common_id = FindPos(s.pos_names, common + ",*,*"),
              proper_id = FindPos(s.pos_names, proper + ",*,*");
    for (const auto& word : latin) {
      if (surfaces.count(word.first) || common_id < 0 || proper_id < 0) continue;
      const unidic::WordClass c = word.second.line.word_class;
      const bool is_proper = c == unidic::WordClass::kPersonName ||
                             c == unidic::WordClass::kPlaceName ||
                             c == unidic::WordClass::kProperNoun;
      SourceEntry e;
      e.surface = e.base = word.first;
      e.pos = is_proper ? proper : common;
      e.lid = e.rid = is_proper ? proper_id : common_id;
      const auto kana = by_surface.find(word.second.pron);
      e.cost = kana != by_surface.end() ? kana->second->cost : kLatinWordCost;
      e.reading = e.pronunciation = word.second.pron;
      made.push_back(e);
      kept.push_back(&made.back());
      accents[e.surface + "\t" + e.reading].push_back(word.second.line);
      ++latin_words;
    }
  }
  // The lexicon line each entry takes, or null.
  auto line_of = [&accents](const SourceEntry* e) -> const unidic::Candidate* {
    const auto it = accents.find(e->surface + "\t" + e->reading);
    if (it == accents.end() || it->second.empty()) return nullptr;
    return &it->second[unidic::Choose(unidic::ClassOfIpadicPos(e->pos), it->second)];
  };
  const int n = s.size;
  std::vector<long> x, y;
  // Every path over a text covers the same bytes, so a cost per byte added
  // to every word moves all of them by the same amount: the smallest one
  // that leaves no cycle of negative cost (found by halving; the sources
  // need 1404) lets every word cost stay at or above 0.
  auto with_length_cost = [&kept](long per_byte) {
    std::vector<long> costs(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      costs[i] = kept[i]->cost + per_byte * static_cast<long>(kept[i]->surface.size());
    }
    return costs;
  };
  long low = 0, high = kMaxWordCost;
  while (low < high) {
    const long middle = (low + high) / 2;
    if (ChooseShifts(s, kept, with_length_cost(middle), &x, &y) == Shifts::kFound) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const long length_cost = low;
  const std::vector<long> word_costs = with_length_cost(length_cost);
  if (ChooseShifts(s, kept, word_costs, &x, &y) != Shifts::kFound) {
    return Fail("no length cost up to " + std::to_string(kMaxWordCost) +
                " per byte leaves the costs without a cycle of negative total");
  }
  std::vector<int> costs(static_cast<size_t>(n) * n);
  long clamped_connections = 0;
  for (int r = 0; r < n; ++r) {
    for (int l = 0; l < n; ++l) {
      long c = s.matrix[static_cast<size_t>(r) * n + l] + x[r] - y[l];
      if (c < 0 || c > 0xFFFF) ++clamped_connections, c = std::max(0L, std::min(0xFFFFL, c));
      costs[static_cast<size_t>(r) * n + l] = static_cast<int>(c);
    }
  }
  long matched = 0, with_accent = 0, above_range = 0, compounds = 0;
  std::string error;
  if (!ruzen::WriteConnectionMatrix(costs, n, 1, &contents.matrix, &error)) return Fail(error);
  ruzen::tokenizer::ReverseDictionaryCodec codec;
  ruzen::tokenizer::DictionaryBuilder builder(&codec);
  long clamped_below = 0, clamped_above = 0;
  std::set<std::string> counter_keys;
  for (size_t i = 0; i < kept.size(); ++i) {
    const SourceEntry* e = kept[i];
    ruzen::tokenizer::DictionaryEntry entry;
    entry.key = e->surface;
    ruzen::Util::KatakanaToHiragana(e->pronunciation, &entry.value);
    long cost = word_costs[i] - x[e->rid] + y[e->lid];
    if (cost < 0 || cost > kMaxWordCost) {
      ++(cost < 0 ? clamped_below : clamped_above);
      cost = std::max(0L, std::min<long>(kMaxWordCost, cost));
    }
    entry.cost = static_cast<int>(cost);
    entry.lid = static_cast<uint16_t>(e->lid);
    entry.rid = static_cast<uint16_t>(e->rid);
    // Number words take no accent type: the segmenter joins a run of them
    // into one word, whose reading would hold a type after every piece.
    const auto alias = alias_of.find(e);
    const SourceEntry* accent_of = alias == alias_of.end() ? e : alias->second;
    const unidic::Candidate* line = line_of(accent_of);
    if (line == nullptr && !parts.empty() && !StartsWith(e->pos, kNumberPos) &&
        unidic::MatchRank(unidic::WordClass::kCommonNoun, unidic::ClassOfIpadicPos(e->pos)) >= 2) {
      const int compound = compound_accent(accent_of);
      if (compound >= 0 && compound <= kMaxAccentType) entry.accent = compound, ++compounds;
    }
    if (line != nullptr && !StartsWith(e->pos, kNumberPos)) {
      const int type = line->accent;
      ++matched;
      if (type > kMaxAccentType) ++above_range;
      if (type >= 0 && type <= kMaxAccentType) {
        entry.accent = type;
        ++with_accent;
      }
    }
    builder.Add(entry);
    if (StartsWith(e->pos, kCounterSuffixPos) &&
        counter_keys.insert(e->surface + "\t" + entry.value).second) {
      contents.counter_suffixes.emplace_back(e->surface + "\t" + entry.value, e->base);
    }
  }
  if (!builder.Build(&contents.dictionary_image)) return Fail("cannot build the dictionary");
  contents.pos_names = s.pos_names;
  const int general_noun = FindPos(s.pos_names, "名詞,一般,*,*,*,*,*,*");
  const int number = FindPos(s.pos_names, "名詞,数,*,*,*,*,*,*");
  const int counter = FindPos(s.pos_names, "名詞,接尾,助数詞,*,*,*,*,*");
  if (general_noun < 0 || number < 0 || counter < 0) {
    return Fail("left-id.def lacks the general noun, number or counter-suffix POS");
  }
  contents.pos_rule_ids.assign(kRuleIds, 0);
  contents.pos_rule_ids[kReadingSpanRule] = static_cast<uint16_t>(general_noun);
  contents.pos_rule_ids[kNumberRule] = static_cast<uint16_t>(number);
  contents.pos_rule_ids[kKanjiNumberRule] = static_cast<uint16_t>(number);
  contents.pos_rule_ids[kNumberSuffixRule] = static_cast<uint16_t>(counter);
  contents.pos_ranges.resize(kRuleIds);
  for (int id = 0; id < n; ++id) {
    if (!StartsWith(s.pos_names[id], kCounterSuffixPos)) continue;
    auto& list = contents.pos_ranges[kNumberSuffixRule];
    if (!list.empty() && list.back().second + 1 == id) {
      list.back().second = static_cast<uint16_t>(id);
    } else {
      list.emplace_back(id, id);
    }
  }
  std::string bytes;
  if (!ruzen::tokenizer::SerializeEmbeddedDataSet(contents, &bytes, &error)) return Fail(error);
  if (!speech::ReplaceFileAndSidecar(options.out, bytes)) return Fail("cannot write " + options.out);
  std::cout << "japanese_dictionary_compiler: entries " << kept.size() << " of "
            << s.entries.size() << ", number words left out " << number_words_left_out
            << ", POS ids " << n << ", counter suffixes "
            << contents.counter_suffixes.size() << ", accents joined " << with_accent;
  if (options.unidic_lex.empty()) {
    std::cout << " (no accent source)";
  } else {
    std::cout << " (" << matched << " entries matched, " << above_range << " with a type above "
              << kMaxAccentType << ") and compound accents " << compounds;
  }
  std::cout << ", "
            << "length cost " << length_cost << " per byte, clamped word costs "
            << clamped_below + clamped_above << " (" << clamped_below << " at 0, "
            << clamped_above << " at " << kMaxWordCost << "), clamped connection costs "
            << clamped_connections << ", Latin words of the lexicon " << latin_words
            << ", words of the tables " << added << " added and "
            << drops.size() << " dropped, data set " << bytes.size() << " bytes\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: japanese_dictionary_compiler --ipadic=DIR --tables=FILE "
      "[--unidic_lex=FILE] [--max_entries=N] [--surfaces_in=FILE] OUT\n";
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&arg](const char* flag, std::string* out) {
      const size_t length = std::strlen(flag);
      if (arg.compare(0, length, flag) != 0) return false;
      *out = arg.substr(length);
      return true;
    };
    std::string v;
    if (value("--ipadic=", &options.ipadic) || value("--tables=", &options.tables) ||
        value("--unidic_lex=", &options.unidic_lex) ||
        value("--surfaces_in=", &options.surfaces_in)) {
      continue;
    }
    if (value("--max_entries=", &v)) {
      int n;
      if (!ParseInt(v, &n) || n < 0) {
        std::cerr << "japanese_dictionary_compiler: bad --max_entries\n";
        return 2;
      }
      options.max_entries = n;
    } else if (arg.compare(0, 2, "--") != 0 && options.out.empty()) {
      options.out = arg;
    } else {
      options.out.clear();
      break;
    }
  }
  if (options.ipadic.empty() || options.tables.empty() || options.out.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  return Compile(options) ? 0 : 1;
}
