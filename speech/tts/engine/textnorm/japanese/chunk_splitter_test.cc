/*
 * Checks the splitter on small hand-made chunk sets, and the reading check of TTSUtils on a few
 * strings.
 */
#include "speech/tts/engine/textnorm/japanese/chunk_splitter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

TEST(ChunkSplitterTest, LongestChunkElseOneCharacter) {
  // ち is a prefix of ちゃ, so ちゃか shows that the longer chunk wins, while 漢 and a are in no chunk
  // and come out alone.
  const ChunkSplitter splitter({"ち", "ちゃ", "か", "ん"});
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      {"ちゃか", {"ちゃ", "か"}},
      {"ちか", {"ち", "か"}},
      {"漢aちゃん", {"漢", "a", "ちゃ", "ん"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitter.Split(c.text), c.pieces);
  }
  // An empty set builds no trie, so the text falls apart into characters.
  EXPECT_EQ(ChunkSplitter({}).Split("かな"), (std::vector<std::string>{"か", "な"}));
}

TEST(TTSUtilsTest, ValidReadings) {
  EXPECT_TRUE(TTSUtils::IsValidPron("かーな"));
  EXPECT_FALSE(TTSUtils::IsValidPron("カナ"));
  EXPECT_FALSE(TTSUtils::IsValidPron("かa"));
  EXPECT_FALSE(TTSUtils::IsValidPron(""));
}

}  // namespace
}  // namespace japanese
}  // namespace tts
}  // namespace speech
