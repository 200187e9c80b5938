/*
 * Builds a tiny data set in memory and checks the tokenizer against it, from hand-picked edge
 * cases to random texts. FixtureContents fills the tables, Serialized turns them into bytes, and
 * one JapaneseTokenizer and one JapaneseTokenizerImpl made from those bytes are shared by the
 * tests. The tokenizer answers for segments, readings and POS strings, while the impl opens up the
 * lattice and the kanji number parser. Tests that need other costs or broken tables change a fresh
 * copy of the contents and make their own tokenizer, so the shared pair stays as it was. Since
 * connections cost the same, expected paths can be worked out by hand: word costs plus 10 per
 * connection.
 */
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

#include <android/host_log_sink.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {
namespace tokenizer {
namespace {

// POS ids of the fixture.
enum : uint16_t { kNone = 0, kNoun = 1, kNumber = 2, kCounter = 3, kParticle = 4, kPlace = 6 };
// The matrix is kPosCount by kPosCount and there is one name per id in pos_names, so valid ids are
// 0 to 7 and kPosCount itself serves as the first invalid id in BadDataSetsFailInit.
constexpr int kPosCount = 8;
constexpr int kConnection = 10;  // every connection costs the same

// A small data set made here: a few words, a uniform matrix, the POS
// tables and number tables of a handful of kanji numbers.
DataSetContents FixtureContents() {
  // After surface and reading come the word cost, two POS ids and the accent type. Accent type 0
  // makes the reading come out as ゆき_0, and -1 adds nothing. The costs are tuned to the tests:
  // changing one can flip an expected path or break a tie that a test depends on.
  const std::vector<DictionaryEntry> entries = {
      {"東京", "とーきょー", 100, kPlace, kPlace, -1},
      {"京都", "きょーと", 100, kPlace, kPlace, -1},
      {"東", "ひがし", 300, kNoun, kNoun, -1},
      {"都", "と", 350, kNoun, kNoun, -1},
      {"雪", "ゆき", 200, kNoun, kNoun, 0},
      {"雪国", "ゆきぐに", 250, kNoun, kNoun, -1},
      {"国", "くに", 200, kNoun, kNoun, -1},
      {"個", "こ", 100, kCounter, kCounter, -1},
      {"本", "ほん", 100, kCounter, kCounter, -1},
      {"謎", "なぞ", 100, kNone, kNone, -1},
      {"三", "さん", 500, kNumber, kNumber, -1},
      {"xy", "えっくすわい", 10, kNoun, kNoun, -1},
      {"あい", "あい", 110, kNoun, kNoun, -1},  // あ + い + one connection
      {"あ", "あ", 50, kNoun, kNoun, -1},
      {"い", "い", 50, kNoun, kNoun, -1},
      {"う", "う", 50, kNoun, kNoun, -1},
      {"は", "わ", 50, kParticle, kParticle, -1},
  };
  ReverseDictionaryCodec codec;
  DictionaryBuilder builder(&codec);
  for (const DictionaryEntry& e : entries) builder.Add(e);
  DataSetContents c;
  // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void and
  // this one returns the contents.
  EXPECT_TRUE(builder.Build(&c.dictionary_image));
  std::string error;
  // At resolution 1 a cost of 10 is stored as 10 steps, so path costs can be compared exactly in
  // NBestPaths.
  EXPECT_TRUE(WriteConnectionMatrix(std::vector<int>(kPosCount * kPosCount, kConnection), kPosCount,
                                    1, &c.matrix, &error));
  c.pos_names = {
      "BOS/EOS,*,*,*,*,*,*,*",           "名詞,一般,*,*,*,*,*,*",      "名詞,数,*,*,*,*,*,*",
      "名詞,接尾,助数詞,*,*,*,*,*",      "助詞,格助詞,一般,*,*,*,*,*", "記号,一般,*,*,*,*,*,*",
      "名詞,固有名詞,地域,一般,*,*,*,*", "動詞,自立,*,*,*,*,*,*"};
  // The table needs all 18 entries, since 17 make Init fail. Entries not set below stay 0.
  c.pos_rule_ids.assign(18, 0);
  c.pos_rule_ids[1] = kNoun;
  c.pos_rule_ids[4] = kNumber;
  c.pos_rule_ids[5] = kNumber;
  c.pos_rule_ids[17] = kCounter;
  c.pos_ranges.resize(18);
  c.pos_ranges[17] = {{kCounter, kCounter}};
  // The key is surface, tab, reading. The value takes the place of the last "*" of the POS string,
  // so 個 ends in "個,こ,こ" while 本, which has no entry, keeps its "*".
  c.counter_suffixes = {{"個\tこ", "個,こ,こ"}};
  // The ids in the number tables below are positions in this list: 0 is いち, 5 is ひゃく, 10 is びゃく.
  // Inserting a reading in the middle would shift the ids that follow it.
  c.number_readings = {"いち",   "に",   "さん", "ご", "せん",  "ひゃく",
                       "じゅー", "おく", "まん", "こ", "びゃく"};
  c.digits = {{"一", 0}, {"二", 1}, {"三", 2}, {"五", 3}};
  // The order carries meaning: larger units come first, and after a match the search goes on from
  // the next index, so 百千 stops after 百. Variants of one unit share a reading id and must be
  // neighbours, because after 千 the index skips 阡 as well.
  c.small_units = {{"千", 4}, {"阡", 4}, {"百", 5}, {"十", 6}};
  // Largest first here too: 万 may follow 億, but after 万 no unit is left, so 一万億 ends at 万.
  c.big_units = {{"億", 7}, {"万", 8}};
  c.number_suffixes = {{"個", 9}};
  // A rule maps a pair of reading ids to a new pair, with the former id in the high 16 bits and
  // the latter in the low 16. For 三百 the ids 2 and 5 give the key 131077, whose rule puts back 2
  // and 10.
  c.euphonic_rules = {{2 * 65536 + 5, 2 * 65536 + 10}};  // さん ひゃく -> さん びゃく
  return c;
}

// Also used on deliberately broken contents. Those must serialize without error, so that it is
// Init that turns them down.
std::string Serialized(const DataSetContents& c) {
  std::string bytes, error;
  EXPECT_TRUE(SerializeEmbeddedDataSet(c, &bytes, &error)) << error;
  return bytes;
}

std::string FixtureBytes() { return Serialized(FixtureContents()); }

// The three static members are made once for the suite and not changed by the tests, which keeps
// the many small cases cheap. A test that wants different data must build its own tokenizer.
class JapaneseTokenizerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The bytes live on the heap for the rest of the run, so the pointers handed to impl_ and
    // tokenizer_ stay valid as long as those two are in use.
    bytes_ = new std::string(FixtureBytes());
    impl_ = new JapaneseTokenizerImpl;
    // Both objects read the same bytes, which lets NBestPaths compare a cost from a lattice of
    // impl_ with one from tokenizer_.
    ASSERT_TRUE(impl_->InitFromBytes(bytes_->data(), bytes_->size()));
    tokenizer_ = new JapaneseTokenizer(bytes_->data(), bytes_->size());
  }
  // "surface/reading" per node.
  static std::string Segments(const std::string& text,
                              const std::vector<SegmentationConstraint>& constraints = {}) {
    std::vector<Node> nodes;
    EXPECT_TRUE(tokenizer_->Parse(text, constraints, &nodes)) << text;
    std::string out;
    // Spaces inside a surface or reading are kept, so they show up next to the separator: "23 個"
    // gives "23 /23  個/こ", where the first of the two spaces belongs to the number's reading.
    for (const Node& n : nodes) out += (out.empty() ? "" : " ") + n.surface + "/" + n.reading;
    return out;
  }
  static std::vector<Node> Nodes(const std::string& text,
                                 const std::vector<SegmentationConstraint>& constraints = {}) {
    std::vector<Node> nodes;
    EXPECT_TRUE(tokenizer_->Parse(text, constraints, &nodes)) << text;
    return nodes;
  }
  // Type 0 is a boundary at `position`, type 1 forbids one there, and type 2 fixes the reading of
  // the `length` bytes from `position`. Positions and lengths are in bytes, so a kana or kanji
  // counts 3. Types 0 and 1 leave length and reading at their defaults.
  static SegmentationConstraint At(int type, size_t position, size_t length = 0,
                                   const std::string& reading = "") {
    SegmentationConstraint c;
    c.type = type;
    c.position = position;
    c.length = length;
    c.reading = reading;
    return c;
  }
  static std::string* bytes_;
  static JapaneseTokenizerImpl* impl_;
  static JapaneseTokenizer* tokenizer_;
};

std::string* JapaneseTokenizerTest::bytes_;
JapaneseTokenizerImpl* JapaneseTokenizerTest::impl_;
JapaneseTokenizer* JapaneseTokenizerTest::tokenizer_;

// Two cases rest on cost sums. For あいう, あい/う costs 110 + 50 + 3 * 10 = 190 and あ/い/う costs 150 + 4
// * 10 = 190, an exact tie. For 東京都 the cheapest free path is 東/京都 at 430, so the boundary at byte
// 6 is what forces 東京/都 at 480.
TEST_F(JapaneseTokenizerTest, SegmentationEdgeCases) {
  const struct {
    const char* name;
    std::string text;
    std::vector<SegmentationConstraint> constraints;
    const char* segments;
  } kCases[] = {
      {"unknown characters merge", "ぬぬ", {}, "ぬぬ/ぬぬ"},
      {"a boundary splits an unknown run", "ぬぬ", {At(0, 3)}, "ぬ/ぬ ぬ/ぬ"},
      {"a boundary wins over a no-boundary at the same place",
       "ぬぬ",
       {At(0, 3), At(1, 3)},
       "ぬ/ぬ ぬ/ぬ"},
      {"a no-boundary right after a span",
       "雪ぬぬ",
       {At(2, 0, 3, "ゆき"), At(1, 3)},
       "雪/ゆき_0 ぬぬ/ぬぬ"},
      {"digits the dictionary lacks are one number", "23", {}, "23/23"},
      {"a boundary splits a digit run", "23", {At(0, 1)}, "2/2 3/3"},
      {"a space after a number joins it", "23 個", {}, "23 /23  個/こ"},
      {"a space elsewhere stays unknown", "個 ", {}, "個/こ  / "},
      {"a word ends before a letter", "xyb", {}, "xy/えっくすわい b/b"},
      {"no boundary between two letters", "xyb", {At(1, 2)}, "xyb/xyb"},
      {"the predecessor inserted later wins a tie", "あいう", {}, "あ/あ い/い う/う"},
      {"longest path of a boundary", "東京都", {At(0, 6)}, "東京/とーきょー 都/と"},
      {"accent types follow the reading", "雪", {}, "雪/ゆき_0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.segments, Segments(c.text, c.constraints)) << c.name;
}

// Covers the sources of a POS string: a fixed one for unknown text, the number POS for digits, 不定
// for a word with POS id 0, the counter-suffix map, and the plain name table.
TEST_F(JapaneseTokenizerTest, PosStrings) {
  const struct {
    const char* text;
    // Which node of the parse to look at: in 23個 the two digits form node 0, so the counter is
    // node 1.
    size_t index;
    const char* left;
    const char* right;
  } kCases[] = {
      {"ぬ", 0, "UNKNOWN,*,*,*,*,*,*,*", "UNKNOWN,*,*,*,*,*,*,*"},
      {"23", 0, "名詞,数,*,*,*,*,*,*", "名詞,数,*,*,*,*,*,*"},
      {"謎", 0, "不定,*,*,*,*,*,*,*", "不定,*,*,*,*,*,*,*"},
      // A counter word listed in the counter-suffix map, and one that is not.
      {"23個", 1, "名詞,接尾,助数詞,*,*,*,*,個,こ,こ", "名詞,接尾,助数詞,*,*,*,*,個,こ,こ"},
      {"23本", 1, "名詞,接尾,助数詞,*,*,*,*,*", "名詞,接尾,助数詞,*,*,*,*,*"},
      {"東京", 0, "名詞,固有名詞,地域,一般,*,*,*,*", "名詞,固有名詞,地域,一般,*,*,*,*"},
  };
  for (const auto& c : kCases) {
    const std::vector<Node> nodes = Nodes(c.text);
    // Fatal, because the lines after it index into `nodes`.
    ASSERT_LT(c.index, nodes.size()) << c.text;
    EXPECT_EQ(c.left, nodes[c.index].left_pos) << c.text;
    EXPECT_EQ(c.right, nodes[c.index].right_pos) << c.text;
  }
}

// Calls the parser directly, without lattice or costs. In 二千五百万 the part below 10000 takes 二千,
// then 五百 with the units after 千, and then the big unit 万 closes it. 百 alone works because the
// digit is optional, but a big unit needs something before it, so 万 alone is no number.
TEST_F(JapaneseTokenizerTest, KanjiNumberExpressions) {
  const struct {
    const char* name;
    const char* text;
    const char* pieces;  // "surface/reading" per piece; "" = no number
    bool has_suffix;
  } kCases[] = {
      {"euphonic change", "三百", "三/さん 百/びゃく", false},
      {"digits and units", "二千五百万", "二/に 千/せん 五/ご 百/ひゃく 万/まん", false},
      {"a unit alone", "百", "百/ひゃく", false},
      {"a small unit before a larger one ends the number", "百千", "百/ひゃく", false},
      {"a big unit before a larger one ends the number", "一万億", "一/いち 万/まん", false},
      {"a spelling variant cannot follow its unit", "千阡", "千/せん", false},
      {"a big unit alone is no number", "万", "", false},
      {"a counter suffix", "三個", "三/さん 個/こ", true},
      {"not a number", "雪", "", false},
  };
  for (const auto& c : kCases) {
    std::vector<JapaneseTokenizerImpl::Piece> pieces;
    bool has_suffix = false;
    // On failure the parser returns before it writes to `pieces` or `has_suffix`, so their
    // contents are compared only when a number was found.
    const bool found = impl_->ParseKanjiNumberExpression(c.text, &pieces, &has_suffix);
    std::string out;
    for (const auto& p : pieces) {
      out += (out.empty() ? "" : " ") + p.first.as_string() + "/" + p.second.as_string();
    }
    // An empty expected string stands for "no number", so this compares whether a number was
    // expected with whether one was found.
    EXPECT_EQ(*c.pieces != '\0', found) << c.name;
    if (found) {
      EXPECT_EQ(c.pieces, out) << c.name;
      EXPECT_EQ(c.has_suffix, has_suffix) << c.name;
    }
  }
}

// Checks which number nodes enter the lattice, whatever path wins later. 三重県 and 千葉市 begin with a
// kanji digit or unit, but they are 9 bytes long and start with a listed place name, so no chain
// is made.
TEST_F(JapaneseTokenizerTest, KanjiNumberChainsInTheLattice) {
  const struct {
    const char* text;
    int chain_nodes;  // generated nodes (first cost 550, the others 0)
  } kCases[] = {
      {"二千五百万", 5}, {"三個", 2}, {"三重県", 0},  // a place name, no number at its start
      {"千葉市", 0},     {"雪", 0},
  };
  for (const auto& c : kCases) {
    Lattice lattice;
    ASSERT_TRUE(impl_->BuildLattice(c.text, {}, &lattice));
    int chain = 0;
    for (size_t i = 0; i <= lattice.key().size(); ++i) {
      for (const LatticeNode* n = lattice.begin_nodes(i); n != nullptr; n = n->bnext) {
        // The head of a chain has no constrained_prev and is known by its cost; the later nodes
        // cost 0 and are known by their link. The dictionary's own 三 costs 500 and so is not
        // counted.
        if (n->constrained_prev != nullptr || n->wcost == kKanjiNumberCost) ++chain;
      }
    }
    EXPECT_EQ(c.chain_nodes, chain) << c.text;
  }
  // A number chain comes out as one number node; its suffix as the counter.
  EXPECT_EQ("二千五百万/にせんごひゃくまん", Segments("二千五百万"));
  // The chain's word costs are 550 + 0, less than the 500 + 100 of the dictionary's 三 and 個.
  EXPECT_EQ("三/さん 個/こ", Segments("三個"));
  EXPECT_EQ("名詞,接尾,助数詞,*,*,*,*,個,こ,こ", Nodes("三個")[1].left_pos);
}

// When words in the span can spell the given reading they are used. Otherwise one node covers the
// whole span, with the requested reading and the noun POS, so a valid span does not make the parse
// fail.
TEST_F(JapaneseTokenizerTest, ReadingSpans) {
  const struct {
    const char* name;
    std::string text;
    SegmentationConstraint span;
    const char* segments;
    const char* left_pos;  // of the first node
  } kCases[] = {
      {"a word spelling the reading", "雪国", At(2, 0, 6, "ゆきぐに"), "雪国/ゆきぐに",
       "名詞,一般,*,*,*,*,*,*"},
      {"readings compare without the accent type", "雪", At(2, 0, 3, "ゆき"), "雪/ゆき_0",
       "名詞,一般,*,*,*,*,*,*"},
      {"no path spells it: the whole span", "雪国", At(2, 0, 6, "ゆきこく"), "雪国/ゆきこく",
       "名詞,一般,*,*,*,*,*,*"},
      {"no word for the reading: the whole span", "雪", At(2, 0, 3, "あめ"), "雪/あめ",
       "名詞,一般,*,*,*,*,*,*"},
      {"words around the span", "は雪は", At(2, 3, 3, "ゆき"), "は/わ 雪/ゆき_0 は/わ",
       "助詞,格助詞,一般,*,*,*,*,*"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.segments, Segments(c.text, {c.span})) << c.name;
    EXPECT_EQ(c.left_pos, Nodes(c.text, {c.span})[0].left_pos) << c.name;
  }
  // Only the words whose readings occur in the given reading enter the span.
  Lattice lattice;
  ASSERT_TRUE(impl_->BuildLattice("雪国", {At(2, 0, 6, "ゆきこく")}, &lattice));
  // 国 would start at byte 3, but its reading くに does not occur in ゆきこく. Unknown nodes are kept out
  // of the span as well.
  EXPECT_EQ(nullptr, lattice.begin_nodes(3));
  int at_start = 0;
  for (const LatticeNode* n = lattice.begin_nodes(0); n != nullptr; n = n->bnext) ++at_start;
  // 雪国 also starts at 0 but is left out, since ゆきぐに does not occur in ゆきこく. ゆき does, so 雪 enters
  // although no path can complete the reading.
  EXPECT_EQ(2, at_start);  // 雪 and the whole span
}

TEST_F(JapaneseTokenizerTest, BadRequests) {
  // Starts with one node so that the size check can show that a failed parse of an empty text
  // leaves the caller's vector alone.
  std::vector<Node> nodes(1);
  EXPECT_FALSE(tokenizer_->Parse("", {}, &nodes));
  EXPECT_EQ(1u, nodes.size());
  // 雪国 is 6 bytes long, so position 7 and a span of 9 bytes both run past its end. Constraints
  // must also come in order of position.
  const std::vector<SegmentationConstraint> kBad[] = {
      {At(0, 7)},                       // beyond the text
      {At(0, 3), At(1, 1)},             // out of order
      {At(1, 6), At(1, 3)},             // out of order within a segment
      {At(2, 0, 9, "ゆき")},            // a span beyond the text
      {At(2, 0, 0, "ゆき")},            // an empty span
      {At(2, 0, 3, "ゆき"), At(0, 1)},  // a boundary inside a span
      {At(5, 0)},                       // no such type
  };
  for (const auto& constraints : kBad) {
    // A new capture for each request, so a message logged for an earlier one cannot satisfy the
    // check.
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(tokenizer_->Parse("雪国", constraints, &nodes));
    EXPECT_NE(std::string::npos, log.Text().find("bad segmentation constraint"));
    EXPECT_EQ(nullptr, tokenizer_->ParseNBest("雪国", constraints));
  }
}

TEST_F(JapaneseTokenizerTest, LongTextsKeepTheirPositions) {
  // The loop stops at 11667 words, 70002 bytes, which is more than a 16-bit position can hold.
  std::string text;
  while (text.size() < 70000) text += "東京";
  const std::vector<Node> nodes = Nodes(text);
  ASSERT_EQ(text.size() / 6, nodes.size());
  for (const Node& n : nodes) ASSERT_EQ("東京", n.surface);
  // A boundary between every two words, and a no-boundary inside each.
  std::vector<SegmentationConstraint> constraints;
  // Steps through the character starts: multiples of 6 lie between two words and get a boundary,
  // and the others lie between 東 and 京 and get a no-boundary. The result must match the free
  // parse.
  for (size_t p = 3; p < text.size(); p += 3) constraints.push_back(At(p % 6 == 0 ? 0 : 1, p));
  const std::vector<Node> constrained = Nodes(text, constraints);
  ASSERT_EQ(nodes.size(), constrained.size());
  EXPECT_EQ("東京", constrained.back().surface);
}

TEST_F(JapaneseTokenizerTest, NBestPaths) {
  // 東/京都 costs 300 + 100, 東京/都 100 + 350, each with three connections.
  std::unique_ptr<BestPathIterator> it = tokenizer_->ParseNBest("東京都", {});
  ASSERT_NE(nullptr, it);
  std::vector<std::string> paths;
  std::vector<int> costs;
  for (; !it->Done(); it->Next()) {
    std::vector<Node> nodes;
    it->Get(&nodes);
    // An empty result also ends the loop, in case the end shows only in Get. Either way Done must
    // be true afterwards.
    if (nodes.empty()) break;
    std::string out;
    for (const Node& n : nodes) out += (out.empty() ? "" : " ") + n.surface;
    paths.push_back(out);
    costs.push_back(it->cost());
  }
  EXPECT_TRUE(it->Done());
  // The list is compared whole, so it also states that there is no third path such as 東/京/都 with
  // an unknown 京.
  ASSERT_EQ((std::vector<std::string>{"東 京都", "東京 都"}), paths);
  EXPECT_EQ((std::vector<int>{400 + 3 * kConnection, 450 + 3 * kConnection}), costs);
  // The first path is Parse's (texts without ties: among equal costs the
  // order is free), its cost the end's Viterbi cost; costs never decrease.
  for (const std::string text : {"東京は", "二千五百万個", "は雪国は", "23 個ぬ"}) {
    Lattice lattice;
    ASSERT_TRUE(impl_->BuildLattice(text, {}, &lattice));
    std::unique_ptr<BestPathIterator> n = tokenizer_->ParseNBest(text, {});
    ASSERT_NE(nullptr, n);
    std::vector<Node> first;
    n->Get(&first);
    const std::vector<Node> best = Nodes(text);
    ASSERT_EQ(best.size(), first.size()) << text;
    for (size_t i = 0; i < best.size(); ++i) {
      EXPECT_EQ(best[i].surface, first[i].surface) << text;
      EXPECT_EQ(best[i].reading, first[i].reading) << text;
      EXPECT_EQ(best[i].left_pos, first[i].left_pos) << text;
    }
    EXPECT_EQ(lattice.eos_nodes()->cost, n->cost()) << text;
    int last = n->cost();
    // Long texts can have a great many paths, so the order of costs is checked on at most 50
    // steps.
    for (int count = 0; !n->Done() && count < 50; ++count, n->Next()) {
      if (n->Done()) break;
      EXPECT_GE(n->cost(), last) << text;
      last = n->cost();
    }
  }
  EXPECT_EQ(nullptr, tokenizer_->ParseNBest("", {}));
}

// Random texts of the fixture's words, numbers, digits, letters and spaces
// under random valid constraints: every parse succeeds, its surfaces
// spell the text, no node crosses a boundary, and a reading span comes out
// as nodes spelling its reading.
TEST_F(JapaneseTokenizerTest, RandomTextsAndConstraints) {
  const std::vector<std::string> pieces = {"東京", "都", "雪", "国", "個", "三", "二", "千",
                                           "百",   "万", "億", "謎", "あ", "い", "う", "は",
                                           "ぬ",   "x",  "y",  "b",  "1",  "2",  " ",  "３"};
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Holds piece starts and finally the text's end. 東京 is one piece of two characters, so
    // constraints fall between pieces and not inside it.
    std::vector<size_t> boundaries = {0};  // character starts
    const int length = 1 + random() % 12;
    for (int i = 0; i < length; ++i) {
      text += pieces[random() % pieces.size()];
      boundaries.push_back(text.size());
    }
    std::vector<SegmentationConstraint> constraints;
    std::vector<size_t> cuts;
    std::string span_reading;
    size_t span_begin = 0, span_end = 0;
    // Leaves out position 0 and the end of the text, so each cut has text on both sides and must
    // turn up as the start of a node.
    for (size_t i = 1; i + 1 < boundaries.size(); ++i) {
      // Kinds 3 to 5 add nothing, which leaves about half of the positions free.
      const int kind = random() % 6;
      const size_t p = boundaries[i];
      if (!constraints.empty() && constraints.back().type == 2 &&
          p < constraints.back().position + constraints.back().length) {
        continue;
      }
      if (kind == 0) {
        constraints.push_back(At(0, p));
        cuts.push_back(p);
      } else if (kind == 1) {
        constraints.push_back(At(1, p));
      } else if (kind == 2 && span_reading.empty()) {
        span_begin = p;
        // The span covers exactly one piece, so the next position is its end, where another
        // constraint is allowed again.
        span_end = boundaries[i + 1];
        // The same reading is asked for whatever the piece is. On 雪 a word can spell it; on most
        // others the whole-span node has to step in.
        span_reading = "ゆき";
        constraints.push_back(At(2, p, span_end - p, span_reading));
      }
    }
    std::vector<Node> nodes;
    std::string described;
    for (const auto& c : constraints) {
      described += " " + std::to_string(c.type) + "@" + std::to_string(c.position);
    }
    ASSERT_TRUE(tokenizer_->Parse(text, constraints, &nodes)) << text << described;
    std::string spelled;
    std::vector<size_t> starts;
    std::string span_spelled;
    for (const Node& n : nodes) {
      starts.push_back(spelled.size());
      // Without a span both ends are 0 and the condition is false for all nodes.
      if (spelled.size() >= span_begin && spelled.size() < span_end) {
        // The accent type has to go first: 雪 reads ゆき_0, but the request was ゆき.
        span_spelled += RemovePronunciationType(n.reading).as_string();
      }
      spelled += n.surface;
      EXPECT_FALSE(n.left_pos.empty()) << text;
    }
    EXPECT_EQ(text, spelled);
    for (size_t cut : cuts) {
      EXPECT_TRUE(std::find(starts.begin(), starts.end(), cut) != starts.end())
          << text << " cut at " << cut;
    }
    if (!span_reading.empty()) {
      EXPECT_EQ(span_reading, span_spelled) << text;
    }
    std::unique_ptr<BestPathIterator> it = tokenizer_->ParseNBest(text, constraints);
    ASSERT_NE(nullptr, it);
    for (int i = 0; i < 3 && !it->Done(); ++i, it->Next()) {
      it->Get(&nodes);
      spelled.clear();
      for (const Node& n : nodes) spelled += n.surface;
      // Get may be the call that finds no further path, so the surfaces are compared only while
      // the iterator is not done.
      if (!it->Done()) {
        EXPECT_EQ(text, spelled);
      }
    }
  }
}

// Bytes that are not UTF-8 still come out whole.
TEST_F(JapaneseTokenizerTest, ArbitraryBytes) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string text(1 + random() % 20, '\0');
    // About two bytes in three are arbitrary and the rest are 0xE3 or 0xE4, lead bytes of
    // three-byte UTF-8 characters. That often yields sequences cut short, also at the end of the
    // text, where the character length must be limited to the bytes left.
    for (char& c : text) c = static_cast<char>(random() % 3 ? random() : 0xE3 + random() % 2);
    std::vector<Node> nodes;
    ASSERT_TRUE(tokenizer_->Parse(text, {}, &nodes));
    std::string spelled;
    for (const Node& n : nodes) spelled += n.surface;
    EXPECT_EQ(text, spelled);
  }
}

// A matrix at the largest resolution (65535): a noun after a noun costs 254
// steps of it (16.6 million), a particle after a noun the one-byte
// "infinite" cost (30000 steps, near 2^31, more than any path may cost).
// After a dozen nouns the path cost and that step added up past 32 bits:
// the sanitizers reported it, and the wrapped sum made the impossible step
// the cheapest. Summed in 64 bits, the particle has no path (the parse
// fails) and the nouns alone still parse.
TEST_F(JapaneseTokenizerTest, HugeTransitionCostsDoNotOverflow) {
  DataSetContents c = FixtureContents();
  std::vector<int> costs(kPosCount * kPosCount, kConnection);
  // The row is the POS on the left and the column the one that follows it.
  costs[kNoun * kPosCount + kNoun] = 508;        // 254 at resolution 2
  costs[kNoun * kPosCount + kParticle] = 65535;  // beyond 254 * 2: the infinite byte
  std::string error;
  ASSERT_TRUE(WriteConnectionMatrix(costs, kPosCount, 2, &c.matrix, &error)) << error;
  // Patched after writing, so the stored steps stay as they are while their worth grows: 254 *
  // 65535 is 16,645,890 and 30000 * 65535 is 1,966,050,000. Both bytes are equal, so their order
  // does not matter.
  c.matrix[2] = '\xff';  // the resolution, now 65535
  c.matrix[3] = '\xff';
  const std::string bytes = Serialized(c);
  JapaneseTokenizer tokenizer(bytes.data(), bytes.size());
  std::string nouns;
  // Gives 24 characters, at the fewest 16 nouns (あい and う eight times). Their 15 transitions cost
  // about 250 million, and one infinite step on top of that exceeds 2^31 - 1.
  for (int i = 0; i < 8; ++i) nouns += "あいう";
  std::vector<Node> nodes;
  ASSERT_TRUE(tokenizer.Parse(nouns, {}, &nodes));
  std::string surfaces;
  for (const Node& n : nodes) surfaces += n.surface;
  EXPECT_EQ(surfaces, nouns);
  EXPECT_FALSE(tokenizer.Parse(nouns + "は", {}, &nodes));
}

// Each broken data set must make Init return false and log an error, and the tokenizer must then
// refuse to parse. The contents differ from the fixture in one table each, so a failure points to
// the check for that table.
TEST_F(JapaneseTokenizerTest, BadDataSetsFailInit) {
  std::string bytes = *bytes_;
  const struct {
    const char* name;
    std::string data;
  } kCases[] = {
      {"empty", ""},
      {"cut short", bytes.substr(0, bytes.size() / 2)},
      {"one byte more", bytes + std::string(1, '\0')},
  };
  DataSetContents short_rules = FixtureContents();
  short_rules.pos_rule_ids.resize(17);
  DataSetContents short_ranges = FixtureContents();
  short_ranges.pos_ranges.resize(17);
  DataSetContents rule_beyond_matrix = FixtureContents();
  // Ids run from 0 to kPosCount - 1, so this is the smallest one out of range.
  rule_beyond_matrix.pos_rule_ids[4] = kPosCount;
  DataSetContents word_beyond_matrix = FixtureContents();
  {
    ReverseDictionaryCodec codec;
    DictionaryBuilder builder(&codec);
    builder.Add({"雪", "ゆき", 10, kPosCount, 1, -1});
    // Drops the fixture's dictionary so that the one-word image stands alone.
    word_beyond_matrix.dictionary_image.clear();
    ASSERT_TRUE(builder.Build(&word_beyond_matrix.dictionary_image));
  }
  DataSetContents bad_reading = FixtureContents();
  // The table has 11 readings, ids 0 to 10, so 11 is the first id beyond it.
  bad_reading.digits[0].second = 11;
  DataSetContents bad_rule = FixtureContents();
  // Only the low half of the replacement is out of range; the rule's key and the high half stay
  // valid.
  bad_rule.euphonic_rules[0].second = 2 * 65536 + 11;
  DataSetContents bad_matrix = FixtureContents();
  bad_matrix.matrix[0] ^= 1;
  const struct {
    const char* name;
    std::string data;
  } kContents[] = {
      {"rule table too short", Serialized(short_rules)},
      {"range lists too short", Serialized(short_ranges)},
      {"a rule id beyond the matrix", Serialized(rule_beyond_matrix)},
      {"a word's POS id beyond the matrix", Serialized(word_beyond_matrix)},
      {"a number reading id beyond the table", Serialized(bad_reading)},
      {"a euphonic rule's id beyond the table", Serialized(bad_rule)},
      {"a matrix with a wrong magic", Serialized(bad_matrix)},
  };
  // The tokenizer is default-constructed so that Init's own result can be checked. The parse
  // afterwards shows that a failed Init leaves an object that can still be called and returns
  // false.
  auto check = [](const char* name, const std::string& data) {
    JapaneseTokenizer tokenizer;
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(tokenizer.Init(data.data(), data.size())) << name;
    EXPECT_NE(std::string::npos, log.Text().find("ERROR")) << name;
    std::vector<Node> nodes;
    EXPECT_FALSE(tokenizer.Parse("雪", {}, &nodes)) << name;
  };
  for (const auto& c : kContents) check(c.name, c.data);
  // These cases damage the serialized bytes themselves, including one extra byte at the end: the
  // size has to fit exactly, not just be large enough.
  for (const auto& c : kCases) {
    JapaneseTokenizer tokenizer;
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(tokenizer.Init(c.data.data(), c.data.size())) << c.name;
    EXPECT_NE(std::string::npos, log.Text().find("ERROR")) << c.name;
    std::vector<Node> nodes;
    EXPECT_FALSE(tokenizer.Parse("雪", {}, &nodes));
  }
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
