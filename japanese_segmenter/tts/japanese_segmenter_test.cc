#include "japanese_segmenter/tts/japanese_segmenter.h"

#include <android/host_log_sink.h>

#include <cstdlib>
#include <cstring>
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
  static const std::string* bytes = new std::string(
      file::ReadFile(std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP/japanese.dict"));
  static const JapaneseSegmenter* segmenter = new JapaneseSegmenter(bytes->data(), bytes->size());
  return *segmenter;
}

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
  std::vector<Node> nodes(1);
  EXPECT_FALSE(segmenter.Parse("a", 1, {}, &nodes));
  EXPECT_EQ(1u, nodes.size());
  EXPECT_EQ(nullptr, segmenter.ParseNBest("a", 1, {}));
  const std::string junk(64, 'x');
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(segmenter.Init(junk.data(), junk.size()));
  EXPECT_FALSE(segmenter.Parse("a", 1, {}, &nodes));
  EXPECT_NE(std::string::npos, log.Text().find("ERROR"));
}

TEST(JapaneseSegmenterTest, SentencesOfTheRealDictionary) {
  const struct {
    const char* text;
    const char* segments;
  } kCases[] = {
      {"今日は良い天気です。", "今日/きょー は/わ 良い/よい 天気/てんき です/です 。/。"},
      {"東京へ行きます。", "東京/とーきょー へ/え 行き/いき ます/ます 。/。"},
      {"りんごを三個ください。", "りんご/りんご を/を 三/さん 個/こ ください/ください 。/。"},
  };
  for (const auto& c : kCases) {
    std::vector<Node> nodes;
    ASSERT_TRUE(Real().Parse(c.text, std::strlen(c.text), {}, &nodes)) << c.text;
    EXPECT_EQ(c.segments, Segments(nodes)) << c.text;
  }
}

TEST(JapaneseSegmenterTest, CounterSuffixAfterANumber) {
  const std::string text = "りんごを三個ください。";
  std::vector<Node> nodes;
  ASSERT_TRUE(Real().Parse(text.data(), text.size(), {}, &nodes));
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ("名詞,数,*,*,*,*,*,*", nodes[2].left_pos);
  EXPECT_EQ("個", nodes[3].surface);
  EXPECT_EQ(0u, nodes[3].left_pos.find("名詞,接尾,助数詞,*,*,*,*,")) << nodes[3].left_pos;
  EXPECT_EQ(nodes[3].left_pos, nodes[3].right_pos);
}

TEST(JapaneseSegmenterTest, EmptyTextLeavesTheNodes) {
  std::vector<Node> nodes(2);
  EXPECT_FALSE(Real().Parse("", 0, {}, &nodes));
  EXPECT_EQ(2u, nodes.size());
}

}  // namespace
}  // namespace tts
}  // namespace ruzen
