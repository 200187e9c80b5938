// The data set the build compiled from mecab-ipadic, checked against the
// sources parsed here: every entry with its reading, ids and cost, the
// matrix shifts, the tables, and best paths over 200 sentences with the
// signed source costs and with the stored ones. Also the tool's counts and
// prefix lookups over a small fixture it makes.
#include <iconv.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"

namespace {

using ruzen::StringPiece;
using ruzen::tokenizer::Dictionary;

const std::string kIpadic = IPADIC_DIR;

std::string Utf8(const std::string& euc) {
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  std::string out(euc.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(euc.data());
  size_t src_left = euc.size(), dst_left = out.size();
  char* dst = &out[0];
  EXPECT_NE(static_cast<size_t>(-1), iconv(cd, &src, &src_left, &dst, &dst_left));
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

// Katakana U+30A1..U+30F6 to hiragana (0x60 lower); everything else stays.
std::string Hiragana(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c0 = s[i];
    if (c0 == 0xE3 && i + 2 < s.size()) {
      const int cp = ((c0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      if (cp >= 0x30A1 && cp <= 0x30F6) {
        const int h = cp - 0x60;
        out.push_back(static_cast<char>(0xE0 | (h >> 12)));
        out.push_back(static_cast<char>(0x80 | ((h >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (h & 0x3F)));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

struct Entry {
  std::string surface, pos, base, reading;  // reading: hiragana pronunciation
  int lid, rid, cost;
  std::string kana;  // the katakana reading field
};

// The sources, parsed once for all tests.
struct Sources {
  int n = 0;
  std::vector<int> matrix;  // signed
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::vector<int>> by_surface;
  size_t longest = 0;
};

const Sources& GetSources() {
  static Sources* sources = [] {
    auto* s = new Sources;
    std::ifstream m(kIpadic + "/matrix.def");
    int rows, columns;
    m >> rows >> columns;
    s->n = rows;
    s->matrix.assign(static_cast<size_t>(rows) * rows, 0);
    for (int r, l, c; m >> r >> l >> c;) s->matrix[static_cast<size_t>(r) * rows + l] = c;
    std::vector<std::string> files;
    FILE* ls = popen(("ls " + kIpadic + "/*.csv").c_str(), "r");
    char path[4096];
    while (std::fgets(path, sizeof(path), ls)) {
      files.push_back(path);
      files.back().pop_back();
    }
    pclose(ls);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
      std::istringstream in(Utf8(file::ReadFile(f)));
      for (std::string line; std::getline(in, line);) {
        std::vector<std::string> p;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) p.push_back(x);
        EXPECT_EQ(13u, p.size()) << line;
        Entry e{p[0], p[4] + "," + p[5] + "," + p[6], p[10], Hiragana(p[12]),
                std::atoi(p[1].c_str()), std::atoi(p[2].c_str()), std::atoi(p[3].c_str()),
                p[11]};
        s->by_surface[e.surface].push_back(static_cast<int>(s->entries.size()));
        s->longest = std::max(s->longest, e.surface.size());
        s->entries.push_back(e);
      }
    }
    return s;
  }();
  return *sources;
}


class Collector : public Dictionary::Callback {
 public:
  ResultType OnToken(StringPiece, const Dictionary::Token& t) override {
    tokens.push_back(t);
    return TRAVERSE_CONTINUE;
  }
  std::vector<Dictionary::Token> tokens;
};

struct Loaded;
long LengthCost(const Sources& s, Loaded* d);

// A data set file read into 4-aligned memory and opened.
struct Loaded {
  explicit Loaded(const std::string& path) {
    const std::string bytes = file::ReadFile(path);
    words.resize(bytes.size() / 4 + 1);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(words.data()));
    ok = ruzen::tokenizer::DeserializeEmbeddedDataSet(
        StringPiece(reinterpret_cast<const char*>(words.data()), bytes.size()), &allocated, &set);
    if (!ok) return;
    connector = ruzen::Connector::Create(set.matrix, set.matrix_size);
    ok = connector != nullptr && dictionary.Init(&codec, set.dictionary_image,
                                                 static_cast<int>(set.dictionary_image_size),
                                                 connector->size());
    if (!ok) return;
    const Sources& s = GetSources();
    shifts.resize(static_cast<size_t>(s.n) * s.n);
    for (int r = 0; r < s.n; ++r) {
      for (int l = 0; l < s.n; ++l) {
        shifts[static_cast<size_t>(r) * s.n + l] =
            connector->LookupCost(r, l) - s.matrix[static_cast<size_t>(r) * s.n + l];
      }
    }
    length_cost = LengthCost(s, this);
  }
  // The shift of pair (r, l): stored minus source connection cost.
  long Shift(int r, int l) const {
    return shifts[static_cast<size_t>(r) * connector->size() + l];
  }
  // The source cost of `e` plus the length cost, shifted: the stored cost
  // unless it was clamped.
  long Shifted(const Sources& s, const Entry& e) const;
  // What the dictionary stores for `e`.
  long StoredCost(const Sources& s, const Entry& e) const {
    return std::max(0L, std::min(32767L, Shifted(s, e)));
  }
  std::vector<uint32_t> words;
  std::vector<long> shifts;
  long length_cost = -1;  // per byte of a surface, read off the first unique entry
  ruzen::tokenizer::AllocatedDataSet allocated;
  ruzen::tokenizer::EmbeddedDataSet set;
  std::unique_ptr<ruzen::Connector> connector;
  ruzen::tokenizer::ReverseDictionaryCodec codec;
  Dictionary dictionary;
  bool ok = false;
};

// The length cost, from the first source entry whose surface has no other
// entry; every test then checks it on all the others.
long LengthCost(const Sources& s, Loaded* d) {
  for (const Entry& e : s.entries) {
    if (s.by_surface.at(e.surface).size() != 1) continue;
    Collector collector;
    d->dictionary.LookupExact(e.surface, &collector);
    if (collector.tokens.size() != 1) return -1;
    const long extra = collector.tokens[0].cost - (e.cost - d->Shift(e.rid, e.lid));
    return extra % static_cast<long>(e.surface.size()) == 0
               ? extra / static_cast<long>(e.surface.size())
               : -1;
  }
  return -1;
}

long Loaded::Shifted(const Sources& s, const Entry& e) const {
  return e.cost + length_cost * static_cast<long>(e.surface.size()) -
         Shift(e.rid, e.lid);
}

Loaded& Full() {
  static Loaded* loaded =
      new Loaded(std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP/japanese.dict");
  return *loaded;
}




TEST(JapaneseDictionaryCompilerTest, MatrixShiftsKeepThePathOrder) {
  const Sources& s = GetSources();
  Loaded& d = Full();
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(1316, s.n);
  ASSERT_EQ(s.n, d.connector->size());
  EXPECT_EQ(1, d.connector->GetResolution());
  // stored(r, l) = source(r, l) + x[r] - y[l]: a word between a row and a
  // column can take the opposite shift, so every path moves by the same
  // amount only when the shifts have this form.
  const long d00 = d.Shift(0, 0);
  for (int r = 0; r < s.n; ++r) {
    const long dr0 = d.Shift(r, 0);
    for (int l = 0; l < s.n; ++l) {
      ASSERT_EQ(dr0 + d.Shift(0, l) - d00, d.Shift(r, l))
          << r << " " << l;
    }
  }
}

// The number words the compiler leaves out (the segmenter makes them from
// the number tables): POS 名詞,数 and spelled with kanji digits and units,
// but for a big unit alone (万 stays a word, for 12万); and the entries the
// tables drop.
bool LeftOut(const Entry& e) {
  static const std::set<std::string> kNumberCharacters = {
      "〇", "零", "一", "二", "三", "四", "五", "六", "七", "八", "九",
      "十", "拾", "百", "佰", "千", "阡", "万", "萬", "億", "兆", "京"};
  static const std::set<std::string> kBigUnits = {"京", "兆", "億", "万", "萬"};
  static const std::set<std::string> kDropped = {"春の\tはるの", "大勢\tたいせい",
                                                 "日間\tにちかん", "雨\tう"};
  if (kDropped.count(e.surface + "\t" + e.reading)) return true;
  if (kBigUnits.count(e.surface)) return false;
  if (e.pos.compare(0, std::strlen("名詞,数,"), "名詞,数,") != 0) return false;
  for (size_t i = 0; i < e.surface.size(); i += 3) {
    if (!kNumberCharacters.count(e.surface.substr(i, 3))) return false;
  }
  return true;
}

TEST(JapaneseDictionaryCompilerTest, EveryEntryIsFoundWithItsReadingIdsAndCost) {
  const Sources& s = GetSources();
  Loaded& d = Full();
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(392127u, s.entries.size());
  ASSERT_GT(d.length_cost, 0);
  long below = 0, above = 0, missing = 0, accented = 0, left_out = 0;
  size_t shortest_above = SIZE_MAX;
  // What number_tables.txt adds: counters the sources lack, days of the
  // week in parentheses, words.
  const std::set<std::string> added = {"月\tがつ", "つ\tつ", "洗濯物\tせんたくもの",
                                       "数日\tすーじつ", "一日中\tいちにちじゅー",
                                       "Wi-Fi\tわいふぁい"};
  for (const std::string& key : added) {
    const std::string surface = key.substr(0, key.find('\t'));
    Collector collector;
    d.dictionary.LookupExact(surface, &collector);
    bool found = false;
    for (const auto& t : collector.tokens) {
      found = found || t.value.compare(0, key.size() - surface.size() - 1,
                                       key.substr(surface.size() + 1)) == 0;
    }
    EXPECT_TRUE(found) << key;
  }
  for (const char* day : {"(月)", "(火)", "(水)", "(木)", "(金)", "(土)", "(日)"}) {
    Collector collector;
    d.dictionary.LookupExact(day, &collector);
    ASSERT_EQ(collector.tokens.size(), 1u) << day;
    const std::string& value = collector.tokens[0].value;
    const std::string reading = value.substr(0, value.rfind('_'));  // the accent type cut off
    EXPECT_EQ(reading.find("よーび"), reading.size() - 9) << day;
  }
  std::map<std::pair<int, int>, long> cheapest;  // by left and right id
  for (const auto& group : s.by_surface) {
    Collector collector;
    d.dictionary.LookupExact(group.first, &collector);
    // Readings with their ids, and costs with their ids: entries of one
    // surface and ids may swap costs (the more frequent reading the lower).
    std::multiset<std::tuple<std::string, int, int>> want, got;
    std::multiset<std::tuple<int, int, long>> want_costs, got_costs;
    for (int i : group.second) {
      const Entry& e = s.entries[i];
      if (LeftOut(e)) {
        ++left_out;
        continue;
      }
      const long shifted = d.Shifted(s, e);
      below += shifted < 0;
      if (shifted > 32767) ++above, shortest_above = std::min(shortest_above, e.surface.size());
      auto it = cheapest.emplace(std::make_pair(e.lid, e.rid), shifted).first;
      it->second = std::min(it->second, shifted);
      want.insert({e.reading, e.lid, e.rid});
      want_costs.insert({e.lid, e.rid, d.StoredCost(s, e)});
    }
    for (const auto& t : collector.tokens) {
      // Readings compare without the accent type ("_" and one digit 0..7).
      std::string reading = t.value;
      const size_t cut = reading.rfind('_');
      if (cut != std::string::npos) {
        EXPECT_EQ(cut + 2, reading.size()) << reading;
        EXPECT_TRUE(reading[cut + 1] >= '0' && reading[cut + 1] <= '7') << reading;
        reading.resize(cut);
        ++accented;
      }
      // A word the tables added is no source entry.
      if (added.count(group.first + "\t" + reading) && !want.count({reading, t.lid, t.rid})) {
        continue;
      }
      got.insert({reading, t.lid, t.rid});
      got_costs.insert({t.lid, t.rid, t.cost});
    }
    if (want != got || want_costs != got_costs) ++missing;
    EXPECT_EQ(want, got) << group.first;
    EXPECT_EQ(want_costs, got_costs) << group.first;
    if (missing > 5) break;
  }
  std::printf(
      "entries %zu, number words left out %ld, length cost %ld per byte, clamped word costs %ld at "
      "0 and %ld at 32767 (surfaces of %zu bytes and more), with accent types %ld\n",
      s.entries.size(), left_out, d.length_cost, below, above, shortest_above, accented);
  EXPECT_EQ(0, missing);
  EXPECT_EQ(18, left_out) << "the 14 kanji digits and small units of Noun.number.csv and the "
                               "4 entries the tables drop";
  // A quick script over the same sources matched 243,586 entries.
  if (std::ifstream(UNIDIC_LEX).good()) {
    EXPECT_GT(accented, 235000);
  }
  // With the length cost no cycle is negative (連盟 after 連盟 costs -6654
  // in the sources): the shifts absorb every negative cost, and the
  // cheapest word of every pair of ids costs 0. Only long words pass the
  // top (4,240 words, each more than 32767 above the cheapest of its pair).
  EXPECT_EQ(0, below);
  EXPECT_LT(above, 5000);
  EXPECT_GE(shortest_above, 21u);
  // (but for the pairs where a word of number_tables.txt is the cheapest).
  int above_zero = 0;
  for (const auto& pair : cheapest) {
    EXPECT_GE(pair.second, 0) << pair.first.first << " " << pair.first.second;
    above_zero += pair.second > 0;
  }
  EXPECT_LE(above_zero, 2);
}

// Accent types of common words: the lexicon line of the word's class (not
// a given name's), a compound of two lexicon nouns, an alias's word, a
// Latin word of the lexicon.
TEST(JapaneseDictionaryCompilerTest, AccentTypesOfCommonWords) {
  if (!std::ifstream(UNIDIC_LEX).good()) GTEST_SKIP() << "no unidic-mecab lexicon";
  Loaded& d = Full();
  ASSERT_TRUE(d.ok);
  const struct {
    const char* surface;
    const char* value;  // one of the surface's readings
  } kCases[] = {
      {"雪", "ゆき_2"},          {"夏", "なつ_2"},     {"川", "かわ_2"},
      {"大学", "だいがく_0"},    {"これ", "これ_0"},   {"鳥", "とり_0"},
      {"新幹線", "しんかんせん_3"}, {"図書館", "としょかん_2"},
      {"(月)", "げつよーび_3"},  {"NHK", "えぬえいちけー_6"},
  };
  for (const auto& c : kCases) {
    Collector collector;
    d.dictionary.LookupExact(c.surface, &collector);
    std::set<std::string> values;
    for (const auto& t : collector.tokens) values.insert(t.value);
    EXPECT_TRUE(values.count(c.value)) << c.surface;
  }
}

TEST(JapaneseDictionaryCompilerTest, TablesComeFromTheSources) {
  const Sources& s = GetSources();
  Loaded& d = Full();
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(static_cast<size_t>(s.n), d.set.pos_name_count);
  EXPECT_STREQ("BOS/EOS,*,*,*,*,*,BOS/EOS,*", d.set.pos_names[0]);
  EXPECT_STREQ("動詞,自立,*,*,五段・カ行促音便,連用形,行く,*", d.set.pos_names[706]);
  const int number = d.set.pos_rule_ids[4], counter = d.set.pos_rule_ids[17];
  EXPECT_STREQ("名詞,数,*,*,*,*,*,*", d.set.pos_names[number]);
  EXPECT_EQ(number, d.set.pos_rule_ids[5]);
  EXPECT_STREQ("名詞,接尾,助数詞,*,*,*,*,*", d.set.pos_names[counter]);
  EXPECT_STREQ("名詞,一般,*,*,*,*,*,*", d.set.pos_names[d.set.pos_rule_ids[1]]);
  // Range list 17 holds exactly the counter-suffix POS ids.
  std::set<int> in_ranges, expected;
  for (const uint16_t* p = d.set.pos_ranges[17]; p[0] != 0xFFFF; p += 2) {
    for (int id = p[0]; id <= p[1]; ++id) in_ranges.insert(id);
  }
  for (size_t id = 0; id < d.set.pos_name_count; ++id) {
    if (std::string(d.set.pos_names[id]).rfind("名詞,接尾,助数詞", 0) == 0) expected.insert(id);
  }
  EXPECT_EQ(expected, in_ranges);
  // The counter-suffix map: one key per surface and reading of the
  // counter entries, sorted.
  std::map<std::string, std::string> counters;
  for (const Entry& e : s.entries) {
    if (e.pos == "名詞,接尾,助数詞") counters.insert({e.surface + "\t" + e.reading, e.base});
  }
  // and the counters number_tables.txt adds and drops.
  counters.insert({"月\tがつ", "月"});
  counters.insert({"つ\tつ", "つ"});
  counters.erase("日間\tにちかん");
  ASSERT_EQ(counters.size(),
            static_cast<size_t>(d.set.counter_suffix_end - d.set.counter_suffix_begin));
  auto it = counters.begin();
  for (auto* p = d.set.counter_suffix_begin; p != d.set.counter_suffix_end; ++p, ++it) {
    EXPECT_EQ(it->first, p->first);
  }
  EXPECT_GE(d.set.number_reading_count, 20u);
  EXPECT_EQ(11, d.set.digits_end - d.set.digits_begin);
  EXPECT_GT(d.set.euphonic_rules_end - d.set.euphonic_rules_begin, 10);
}

// ---- Best paths over dictionary words only.

struct Word {
  size_t begin, end;
  int lid, rid;
  long cost;         // the cost the search uses
  long source_cost;  // the source entry's signed cost
  bool clamped;      // the stored cost was clamped
};

// The cheapest segmentation of `text` into `words` (BOS and EOS have POS
// id 0); empty when none covers the text.
std::vector<Word> BestPath(const std::string& text, const std::vector<Word>& words,
                           const std::function<long(int, int)>& connection) {
  const size_t n = text.size();
  std::vector<long> best(words.size(), LONG_MAX);
  std::vector<int> back(words.size(), -1);
  std::vector<std::vector<int>> ending(n + 1);
  std::vector<int> order(words.size());
  for (size_t i = 0; i < words.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return words[a].begin < words[b].begin; });
  for (int i : order) {
    const Word& w = words[i];
    if (w.begin == 0) {
      best[i] = connection(0, w.lid) + w.cost;
    } else {
      for (int p : ending[w.begin]) {
        if (best[p] == LONG_MAX) continue;
        const long c = best[p] + connection(words[p].rid, w.lid) + w.cost;
        if (c < best[i]) best[i] = c, back[i] = p;
      }
    }
    ending[w.end].push_back(i);
  }
  long total = LONG_MAX;
  int last = -1;
  for (int p : ending[n]) {
    if (best[p] == LONG_MAX) continue;
    const long c = best[p] + connection(words[p].rid, 0);
    if (c < total) total = c, last = p;
  }
  std::vector<Word> path;
  for (int p = last; p >= 0; p = back[p]) path.push_back(words[p]);
  std::reverse(path.begin(), path.end());
  return path;
}

long SourceCostOf(const std::vector<Word>& path, const Sources& s) {
  long total = 0;
  int rid = 0;
  for (const Word& w : path) {
    total += s.matrix[static_cast<size_t>(rid) * s.n + w.lid] + w.source_cost;
    rid = w.rid;
  }
  return total + s.matrix[static_cast<size_t>(rid) * s.n];
}

TEST(JapaneseDictionaryCompilerTest, BestPathsAgreeOnTwoHundredSentences) {
  const Sources& s = GetSources();
  Loaded& d = Full();
  ASSERT_TRUE(d.ok);
  std::ifstream in(std::string(std::getenv("ENGINE_SOURCE_DIR")) +
                   "/japanese_segmenter/testdata/sentences.txt");
  int sentences = 0, plain = 0, same_plain = 0, numbers = 0, same_numbers = 0, clamped_paths = 0,
      uncovered = 0;
  for (std::string line; std::getline(in, line);) {
    ++sentences;
    // Source words: every entry whose surface starts at a character start,
    // but the number words the dictionary leaves out (the segmenter makes
    // them from the number tables).
    std::vector<Word> source_words, stored_words;
    std::set<std::pair<size_t, size_t>> spans;
    for (size_t b = 0; b < line.size(); ++b) {
      if ((static_cast<unsigned char>(line[b]) & 0xC0) == 0x80) continue;
      for (size_t len = 1; b + len <= line.size() && len <= s.longest; ++len) {
        auto it = s.by_surface.find(line.substr(b, len));
        if (it == s.by_surface.end()) continue;
        for (int i : it->second) {
          const Entry& e = s.entries[i];
          if (LeftOut(e)) continue;
          const long shifted = d.Shifted(s, e);
          source_words.push_back(
              {b, b + len, e.lid, e.rid, e.cost, e.cost, shifted < 0 || shifted > 32767});
        }
      }
      // Stored words, each with the source cost of an entry it stands for.
      Collector collector;
      d.dictionary.LookupPrefix(StringPiece(line).substr(b), &collector);
      for (const auto& t : collector.tokens) {
        long source = LONG_MAX;
        bool clamped = false;
        for (int i : s.by_surface.at(t.key)) {
          const Entry& e = s.entries[i];
          if (e.lid == t.lid && e.rid == t.rid && d.StoredCost(s, e) == t.cost &&
              e.cost < source) {
            source = e.cost;
            const long shifted = d.Shifted(s, e);
            clamped = shifted < 0 || shifted > 32767;
          }
        }
        if (source == LONG_MAX) continue;  // a word number_tables.txt adds
        stored_words.push_back({b, b + t.key.size(), t.lid, t.rid, t.cost, source, clamped});
      }
    }
    const auto source_path = BestPath(line, source_words, [&s](int r, int l) {
      return static_cast<long>(s.matrix[static_cast<size_t>(r) * s.n + l]);
    });
    const auto stored_path = BestPath(line, stored_words, [&d](int r, int l) {
      return static_cast<long>(d.connector->GetTransitionCost(r, l));
    });
    if (source_path.empty()) {
      ++uncovered;
      EXPECT_TRUE(stored_path.empty()) << line;
      continue;
    }
    ASSERT_FALSE(stored_path.empty()) << line;
    // Same path up to ties: the stored choice costs as much under the
    // source costs as the source's own best.
    const bool same = SourceCostOf(stored_path, s) == SourceCostOf(source_path, s);
    const bool kanji_number = [&line] {
                                for (const char* k : {"〇", "一", "二", "三", "四", "五", "六",
                                                      "七", "八", "九", "十", "百", "千", "万"}) {
                                  if (line.find(k) != std::string::npos) return true;
                                }
                                return false;
                              }();
    bool clamped_word = false;
    for (const auto* path : {&source_path, &stored_path}) {
      for (const Word& w : *path) clamped_word |= w.clamped;
    }
    // Paths without clamped words cost the same constant more in stored
    // costs than in source costs, so they cannot disagree.
    EXPECT_TRUE(same || clamped_word) << line;
    if (kanji_number) {
      ++numbers;
      same_numbers += same;
    } else {
      ++plain;
      same_plain += same;
    }
    clamped_paths += clamped_word;
  }
  std::printf(
      "sentences %d: %d without kanji numbers, %d of them with the same path; %d with kanji "
      "numbers, %d the same; %d with a clamped word on a path; %d not covered\n",
      sentences, plain, same_plain, numbers, same_numbers, clamped_paths, uncovered);
  EXPECT_EQ(200, sentences);
  EXPECT_EQ(plain, same_plain);
  EXPECT_EQ(numbers, same_numbers);
}

// ---- The tool itself, on a fixture of the first entries.

class FixtureTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& flags, const std::string& out, int* status) {
    const std::string command =
        file::BuildToolCommand("japanese_dictionary_compiler") + " --ipadic=" + kIpadic +
        " --tables=" + std::getenv("ENGINE_SOURCE_DIR") +
        "/tools/japanese_dictionary_compiler/number_tables.txt " + flags + " " + out + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), p)) output.append(buffer, n);
    *status = pclose(p);
    return output;
  }
  file::ScratchDir scratch_;
};

TEST_F(FixtureTest, CountsAndPrefixLookupsOfASmallDictionary) {
  const Sources& s = GetSources();
  const int kEntries = 3000;
  int status;
  const std::string out = scratch_.Path("small.dict");
  const std::string printed = Run("--max_entries=" + std::to_string(kEntries), out, &status);
  ASSERT_EQ(0, status) << printed;
  Loaded d(out);
  ASSERT_TRUE(d.ok);
  long clamped = 0;
  for (int i = 0; i < kEntries; ++i) {
    const Entry& e = s.entries[i];
    const long shifted = d.Shifted(s, e);
    clamped += shifted < 0 || shifted > 32767;
  }
  EXPECT_NE(std::string::npos,
            printed.find("entries " + std::to_string(kEntries) + " of 392127,")) << printed;
  EXPECT_NE(std::string::npos,
            printed.find("length cost " + std::to_string(d.length_cost) +
                         " per byte, clamped word costs " + std::to_string(clamped) + " ("))
      << printed;
  // LookupPrefix at every character of a text made of fixture surfaces
  // against a scan of the fixture's entries.
  std::string text;
  for (int i = 0; i < kEntries; i += 97) text += s.entries[i].surface;
  int found = 0;
  for (size_t b = 0; b < text.size(); ++b) {
    if ((static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
    std::vector<std::tuple<std::string, std::string, int, int, long>> want, got;
    for (size_t len = 1; b + len <= text.size(); ++len) {
      std::vector<std::tuple<std::string, std::string, int, int, long>> of_key;
      // The scan: the fixture's entries of this surface, in source order.
      auto it = s.by_surface.find(text.substr(b, len));
      if (it == s.by_surface.end()) continue;
      for (int i : it->second) {
        const Entry& e = s.entries[i];
        if (i < kEntries) {
          of_key.emplace_back(e.surface, e.reading, e.lid, e.rid, d.StoredCost(s, e));
        }
      }
      want.insert(want.end(), of_key.begin(), of_key.end());
    }
    Collector collector;
    d.dictionary.LookupPrefix(StringPiece(text).substr(b), &collector);
    for (const auto& t : collector.tokens) got.emplace_back(t.key, t.value, t.lid, t.rid, t.cost);
    EXPECT_EQ(want, got) << text.substr(b);
    found += got.size();
  }
  EXPECT_GT(found, 30);
}

// One line of unidic's text lexicon: 33 fields, the cost 4th, the POS
// 5th to 8th, the kana 25th, aType 29th. A case's line is "TYPE" or
// "TYPE/POS/COST".
std::string LexLine(const std::string& surface, const std::string& kana,
                    const std::string& spec) {
  const size_t slash = spec.find('/');
  const std::string accent = spec.substr(0, slash);
  std::string pos = "*,*,*,*", cost = "100";
  if (slash != std::string::npos) {
    const size_t second = spec.find('/', slash + 1);
    pos = spec.substr(slash + 1, second - slash - 1);
    cost = spec.substr(second + 1);
  }
  std::string line = surface + ",1,1," + cost + "," + pos;
  for (int i = 8; i < 33; ++i) {
    line += ",";
    line += i == 24 ? kana : i == 28 ? accent : i == 11 ? "\"a,b\"" : "*";
  }
  return line + "\n";
}

TEST_F(FixtureTest, AccentTypesJoinedBySurfaceAndKana) {
  const Sources& s = GetSources();
  const int kEntries = 400;
  // Each case names an entry by index; the lexicon gets its lines in order.
  const struct {
    int entry;
    std::vector<std::string> accents;  // lexicon lines of the entry's key
    bool same_kana;
    int expected;  // -1: no accent
  } kCases[] = {
      {0, {"2"}, true, 2},
      {40, {"\"3,0\""}, true, 3},   // the first of several types
      {80, {"*"}, true, -1},          // no type
      {120, {"9"}, true, -1},         // beyond what a token holds
      {160, {"1", "4"}, true, 1},     // the first of equal lines wins
      // The fixture's entries are adjectives: a given name's and a noun's
      // line (the noun's the most frequent) give way to the adjective's.
      {280, {"1/名詞,固有名詞,人名,名/10", "4/名詞,普通名詞,一般,*/20",
             "2/形容詞,一般,*,*/900", "3/形容詞,一般,*,*/950"}, true, 2},
      {200, {"5"}, false, -1},        // another kana
      {240, {"0"}, true, 0},
  };
  std::string lex = LexLine("\"x,y\"", "エックス", "1");
  std::map<std::string, int> expected;  // surface \t kana -> type
  for (const auto& c : kCases) {
    const Entry& e = s.entries[c.entry];
    const std::string kana = c.same_kana ? e.kana : e.kana + "ア";
    for (const std::string& a : c.accents) lex += LexLine(e.surface, kana, a);
    if (c.same_kana) expected.emplace(e.surface + "\t" + e.kana, c.expected);
  }
  int status;
  const std::string out = scratch_.Path("accents.dict");
  const std::string printed = Run("--max_entries=" + std::to_string(kEntries) +
                                      " --unidic_lex=" + scratch_.Write("lex.csv", lex),
                                  out, &status);
  ASSERT_EQ(0, status) << printed;
  Loaded d(out);
  ASSERT_TRUE(d.ok);
  // Every fixture entry of a case's surface, with its expected reading.
  int joined = 0;
  for (const auto& c : kCases) {
    const std::string& surface = s.entries[c.entry].surface;
    std::multiset<std::string> want, got;
    for (int i : s.by_surface.at(surface)) {
      if (i >= kEntries) continue;
      const Entry& e = s.entries[i];
      auto it = expected.find(e.surface + "\t" + e.kana);
      const int type = it == expected.end() ? -1 : it->second;
      joined += type >= 0;
      want.insert(type < 0 ? e.reading : e.reading + "_" + std::to_string(type));
    }
    Collector collector;
    d.dictionary.LookupExact(surface, &collector);
    for (const auto& t : collector.tokens) got.insert(t.value);
    EXPECT_EQ(want, got) << surface;
  }
  EXPECT_NE(std::string::npos, printed.find("accents joined " + std::to_string(joined) + " "))
      << printed;
}

TEST_F(FixtureTest, BadSourcesFailWithoutTouchingTheOutput) {
  const std::string out = scratch_.Write("keep.dict", "old");
  int status;
  const std::string printed =
      Run("--ipadic=" + scratch_.path() + " --max_entries=10", out, &status);
  EXPECT_NE(0, status);
  EXPECT_NE(std::string::npos, printed.find("cannot open")) << printed;
  EXPECT_EQ("old", file::ReadFile(out));
  // A device as the tables (the later flag wins) is no file to read.
  const std::string device = Run("--tables=/dev/zero --max_entries=10", out, &status);
  EXPECT_NE(0, status);
  EXPECT_NE(std::string::npos, device.find("/dev/zero is not a regular file")) << device;
  EXPECT_EQ("old", file::ReadFile(out));
}

}  // namespace
