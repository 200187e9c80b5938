/*
 * Checks the segmenter against the compiled dictionary found through ENGINE_BINARY_DIR, mostly
 * through one shared instance, while the tests of Init and of the empty state build their own.
 * Expected results are written as surface/reading strings with the accent type cut off, so most
 * tests hold whether or not the dictionary has accents. The last large test also needs
 * ENGINE_SOURCE_DIR for its sentences and derives its constraints from an unconstrained parse of
 * each one.
 */
#include "japanese_segmenter/tts/japanese_segmenter.h"

#include <android/host_log_sink.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace ruzen {
namespace tts {
namespace {

using tokenizer::Node;
using tokenizer::SegmentationConstraint;

// The data set the build compiles from mecab-ipadic, loaded once.
const JapaneseSegmenter& Real() {
  // The segmenter reads these bytes in place, so they are loaded first and never freed. A
  // dictionary that does not load is fatal in the constructor and ends the whole run, not one
  // test.
  static const std::string* bytes = new std::string(
      file::ReadFile(std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP/japanese.dict"));
  static const JapaneseSegmenter* segmenter = new JapaneseSegmenter(bytes->data(), bytes->size());
  return *segmenter;
}

// Drops the accent type from the last underscore on: きょー_1 becomes きょー, and a reading without an
// underscore comes back whole.
std::string Cut(const std::string& reading) {
  const size_t cut = reading.rfind('_');
  return cut == std::string::npos ? reading : reading.substr(0, cut);
}

// "surface/reading" per node, readings without their accent type.
std::string Segments(const std::vector<Node>& nodes) {
  std::string out;
  for (const Node& n : nodes) out += (out.empty() ? "" : " ") + n.surface + "/" + Cut(n.reading);
  return out;
}

TEST(JapaneseSegmenterTest, WithoutDataNothingParses) {
  JapaneseSegmenter segmenter;
  // One node beforehand, so that the size check shows a failed Parse leaves the vector alone.
  std::vector<Node> nodes(1);
  EXPECT_FALSE(segmenter.Parse("a", 1, {}, &nodes));
  EXPECT_EQ(1u, nodes.size());
  EXPECT_EQ(nullptr, segmenter.ParseNBest("a", 1, {}));
  const std::string junk(64, 'x');
  // Must be in place before Init, whose ERROR line is checked below.
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(segmenter.Init(junk.data(), junk.size()));
  EXPECT_FALSE(segmenter.Parse("a", 1, {}, &nodes));
  EXPECT_NE(std::string::npos, log.Text().find("ERROR"));
}

// Each row fixes the full segmentation, so a change in word costs, connection costs or number
// handling that moves one boundary or reading shows up here. Arabic digits keep themselves as
// their reading, as in 1234/1234.
TEST(JapaneseSegmenterTest, SentencesOfTheRealDictionary) {
  const struct {
    const char* text;
    const char* segments;
  } kCases[] = {
      {"今日は良い天気です。", "今日/きょー は/わ 良い/よい 天気/てんき です/です 。/。"},
      {"東京へ行きます。", "東京/とーきょー へ/え 行き/いき ます/ます 。/。"},
      {"りんごを三個ください。", "りんご/りんご を/を 三/さん 個/こ ください/ください 。/。"},
      // Kanji numbers: generated from the number tables, with euphonic
      // changes; place names that begin like numbers stay words.
      {"三百円です。", "三百/さんびゃく 円/えん です/です 。/。"},
      {"二千五百万人", "二千五百万/にせんごひゃくまん 人/にん"},
      {"百", "百/ひゃく"},
      {"三重県に行く", "三重/みえ 県/けん に/に 行く/いく"},
      {"千葉市", "千葉/ちば 市/し"},
      {"1234個", "1234/1234 個/こ"},
      // Months whose digit reads differently before 月.
      {"四月と九月", "四/し 月/がつ と/と 九/く 月/がつ"},
      // Word costs that keep the source's order of paths: ので after an
      // adjective is one particle.
      {"暑いので窓を開けた。", "暑い/あつい ので/ので 窓/まど を/を 開け/あけ た/た 。/。"},
  };
  for (const auto& c : kCases) {
    std::vector<Node> nodes;
    // A failed parse stops the table, as there would be no nodes to compare; a wrong segmentation
    // is reported and the remaining rows still run.
    ASSERT_TRUE(Real().Parse(c.text, std::strlen(c.text), {}, &nodes)) << c.text;
    EXPECT_EQ(c.segments, Segments(nodes)) << c.text;
  }
}

#ifdef WITH_ACCENT_TYPES
// Compares the readings uncut, so it holds only for a dictionary built with accent types. Words
// without one, such as わ and です, carry no suffix.
TEST(JapaneseSegmenterTest, ReadingsCarryTheJoinedAccentTypes) {
  const std::string text = "今日は良い天気です。";
  std::vector<Node> nodes;
  ASSERT_TRUE(Real().Parse(text.data(), text.size(), {}, &nodes));
  std::string readings;
  for (const Node& n : nodes) readings += (readings.empty() ? "" : " ") + n.reading;
  EXPECT_EQ("きょー_1 わ よい_1 てんき_1 です 。", readings);
}
#endif

TEST(JapaneseSegmenterTest, CounterSuffixAfterANumber) {
  const std::string text = "りんごを三個ください。";
  std::vector<Node> nodes;
  ASSERT_TRUE(Real().Parse(text.data(), text.size(), {}, &nodes));
  // Guards the fixed indices below: りんご, を, 三, 個 put the number at 2 and the counter at 3.
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ("名詞,数,*,*,*,*,*,*", nodes[2].left_pos);
  EXPECT_EQ("個", nodes[3].surface);
  // Position 0 makes this a prefix match; the fields after the comma are left open.
  EXPECT_EQ(0u, nodes[3].left_pos.find("名詞,接尾,助数詞,*,*,*,*,")) << nodes[3].left_pos;
  EXPECT_EQ(nodes[3].left_pos, nodes[3].right_pos);
}

TEST(JapaneseSegmenterTest, NBestStartsWithTheBestPath) {
  const std::string text = "東京へ行きます。";
  std::vector<Node> best;
  ASSERT_TRUE(Real().Parse(text.data(), text.size(), {}, &best));
  std::unique_ptr<JapaneseSegmenter::BestPathIterator> it =
      Real().ParseNBest(text.data(), text.size(), {});
  ASSERT_NE(nullptr, it);
  std::vector<Node> nodes;
  // The iterator already stands on the best path when created; Next is not needed first.
  it->Get(&nodes);
  EXPECT_EQ(Segments(best), Segments(nodes));
  int last = it->cost();
  std::set<std::string> seen = {Segments(nodes)};
  for (int i = 0; i < 20 && !it->Done(); ++i) {
    it->Next();
    // Next may run out of paths, and then there is no cost or node list to read.
    if (it->Done()) break;
    // Equal costs are allowed, since different paths may tie.
    EXPECT_GE(it->cost(), last);
    last = it->cost();
    it->Get(&nodes);
    seen.insert(Segments(nodes));
  }
  EXPECT_GT(seen.size(), 1u);  // paths differing in POS alone look the same here
}

TEST(JapaneseSegmenterTest, InitReplacesTheTokenizer) {
  static const std::string* bytes = new std::string(
      file::ReadFile(std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP/japanese.dict"));
  JapaneseSegmenter segmenter;
  ASSERT_TRUE(segmenter.Init(bytes->data(), bytes->size()));
  std::vector<Node> nodes;
  // The size is in bytes: two characters of three bytes each.
  EXPECT_TRUE(segmenter.Parse("東京", 6, {}, &nodes));
  {
    android_host::ScopedLogCapture log;
    // Half a data set must be refused, and the refusal must also drop the tokenizer that was
    // working, which the next Parse shows.
    EXPECT_FALSE(segmenter.Init(bytes->data(), bytes->size() / 2));
  }
  EXPECT_FALSE(segmenter.Parse("東京", 6, {}, &nodes));
  ASSERT_TRUE(segmenter.Init(bytes->data(), bytes->size()));
  EXPECT_TRUE(segmenter.Parse("東京", 6, {}, &nodes));
  EXPECT_EQ("東京/とーきょー", Segments(nodes));
}

// The test sentences under random boundaries and no-boundaries, and with
// one word of the best path pinned to its reading: surfaces spell the
// text, boundaries fall where asked, the pinned span spells its reading.
TEST(JapaneseSegmenterTest, TestSentencesUnderConstraints) {
  const std::string all = file::ReadFile(std::string(std::getenv("ENGINE_SOURCE_DIR")) +
                                         "/japanese_segmenter/testdata/sentences.txt");
  // A fixed seed gives the same choices on each run, so a failure can be repeated.
  std::mt19937 random(11);
  int sentences = 0;
  for (size_t begin = 0; begin < all.size();) {
    size_t end = all.find('\n', begin);
    if (end == std::string::npos) end = all.size();
    const std::string text = all.substr(begin, end - begin);
    begin = end + 1;
    if (text.empty()) continue;
    ++sentences;
    std::vector<Node> best;
    ASSERT_TRUE(Real().Parse(text.data(), text.size(), {}, &best)) << text;
    // Pin one word of the best path, cut or join at random elsewhere.
    const size_t pinned = random() % best.size();
    std::vector<SegmentationConstraint> constraints;
    std::vector<size_t> cuts;
    size_t offset = 0, span_begin = 0, span_end = 0;
    // Walks the best path with `offset` as the byte position of word i, so constraints are added
    // in text order.
    for (size_t i = 0; i < best.size(); ++i) {
      if (i == pinned) {
        SegmentationConstraint c;
        c.type = SegmentationConstraint::kReading;
        c.position = offset;
        c.length = best[i].surface.size();
        c.reading = Cut(best[i].reading);
        constraints.push_back(c);
        span_begin = offset;
        span_end = offset + c.length;
      } else if (offset > 0 && offset > span_end && random() % 3 == 0) {
        // Taken at about one word start in three, but not at the start of the text nor at either
        // edge of the pinned word. Before the pinned word span_end is still 0, so the comparison
        // with it only matters afterwards.
        SegmentationConstraint c;
        c.type = random() % 2;
        c.position = offset;
        constraints.push_back(c);
        // Type 0 asks for a boundary and is checked below; type 1 asks for none and gets no check
        // of its own.
        if (c.type == 0) cuts.push_back(offset);
      }
      offset += best[i].surface.size();
    }
    std::vector<Node> nodes;
    ASSERT_TRUE(Real().Parse(text.data(), text.size(), constraints, &nodes)) << text;
    std::string spelled, span_reading;
    std::set<size_t> starts;
    for (const Node& n : nodes) {
      // Recorded before the surface is added, so it is the byte offset where the node begins.
      starts.insert(spelled.size());
      // The pinned word may come back as several nodes, so the readings of those starting inside
      // the span are joined. With a span of 0 to 6, nodes at 0 and 3 count and one at 6 does not.
      if (spelled.size() >= span_begin && spelled.size() < span_end) span_reading += Cut(n.reading);
      spelled += n.surface;
    }
    EXPECT_EQ(text, spelled);
    // No node starts at the end of the text, so a span reaching it needs the separate case.
    EXPECT_TRUE(starts.count(span_begin) && (span_end == text.size() || starts.count(span_end)))
        << text;
    EXPECT_EQ(Cut(best[pinned].reading), span_reading) << text;
    for (size_t cut : cuts) EXPECT_TRUE(starts.count(cut)) << text << " at " << cut;
  }
  // Without this count a missing or empty sentence file would skip the loop and pass.
  EXPECT_EQ(200, sentences);
}

TEST(JapaneseSegmenterTest, EmptyTextLeavesTheNodes) {
  std::vector<Node> nodes(2);
  EXPECT_FALSE(Real().Parse("", 0, {}, &nodes));
  EXPECT_EQ(2u, nodes.size());
}

}  // namespace
}  // namespace tts
}  // namespace ruzen
