// The lattice's debug dump after the tokenizer's search, over a dictionary
// of four words where the costs decide: "東京都" is 東 京都 (cost 430), and
// a traced 都 loses at the end of the sentence with its path 東京 都.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/lattice/lattice.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer_impl.h"

namespace ruzen {
namespace tokenizer {
namespace {

constexpr uint16_t kNoun = 1, kPlace = 2;
constexpr int kPosCount = 3;
constexpr int kConnection = 10;  // every connection

std::string DataSet() {
  ReverseDictionaryCodec codec;
  DictionaryBuilder builder(&codec);
  for (const DictionaryEntry& e : std::vector<DictionaryEntry>{
           {"東京", "とーきょー", 100, kPlace, kPlace, -1},
           {"京都", "きょーと", 100, kPlace, kPlace, -1},
           {"東", "ひがし", 300, kNoun, kNoun, -1},
           {"都", "と", 350, kNoun, kNoun, -1}}) {
    builder.Add(e);
  }
  DataSetContents c;
  EXPECT_TRUE(builder.Build(&c.dictionary_image));
  std::string error, bytes;
  EXPECT_TRUE(WriteConnectionMatrix(std::vector<int>(kPosCount * kPosCount, kConnection),
                                    kPosCount, 1, &c.matrix, &error));
  c.pos_names = {"BOS/EOS,*,*,*,*,*,*,*", "名詞,一般,*,*,*,*,*,*",
                 "名詞,固有名詞,地域,一般,*,*,*,*"};
  c.pos_rule_ids.assign(18, 0);
  c.pos_ranges.resize(18);
  EXPECT_TRUE(SerializeEmbeddedDataSet(c, &bytes, &error)) << error;
  return bytes;
}

class LatticeDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = DataSet();
    ASSERT_TRUE(impl_.InitFromBytes(bytes_.data(), bytes_.size()));
    ASSERT_TRUE(impl_.BuildLattice("東京都", {}, &lattice_));
  }
  void TearDown() override { Lattice::ResetDebugDisplayNode(); }

  std::string Dump(bool with_costs = true) const {
    if (!with_costs) return lattice_.DebugString();
    const Connector& connector = impl_.connector();
    return lattice_.DebugString([&connector](uint16_t rid, uint16_t lid) {
      return connector.GetTransitionCost(rid, lid);
    });
  }

  std::string bytes_;
  JapaneseTokenizerImpl impl_;
  Lattice lattice_;
};

TEST_F(LatticeDebugTest, TheBestPathWithItsCosts) {
  EXPECT_EQ(Dump(),
            "BOS BOS [con:0][lid:0][rid:0][wcost:0][cost:0]\n"
            "東 ひがし [con:10][lid:1][rid:1][wcost:300][cost:310]\n"
            "京都 きょーと [con:10][lid:2][rid:2][wcost:100][cost:420]\n"
            "EOS EOS [con:10][lid:0][rid:0][wcost:0][cost:430]\n");
}

TEST_F(LatticeDebugTest, ATracedNodeOffThePathSaysWhyItLost) {
  const std::string path = Dump();
  const struct {
    const char* name;
    size_t begin, end;
    const char* text;
    std::string explanation;  // after the path; "" for none
  } kCases[] = {
      // 東京 都 reaches the end at 470 + 10; 東 京都 at 430.
      {"a word that loses at the end", 6, 9, "都",
       "The path BOS 東京 都 was defeated by the path BOS 東 京都 connecting to the node EOS "
       "( + connection cost + wcost: 480 against 430)\n"},
      // 京都 covers 3..9: no path node begins where 東京 ends.
      {"a word whose end the path skips", 0, 6, "東京",
       "The path BOS 東京 was defeated: no node of the best path begins at 6\n"},
      {"a word on the path", 0, 3, "東", ""},
      {"no such word", 0, 3, "京", ""},
      {"a position past the text", 40, 43, "都", ""},
  };
  for (const auto& c : kCases) {
    Lattice::SetDebugDisplayNode(c.begin, c.end, c.text);
    EXPECT_EQ(Dump(), path + c.explanation) << c.name;
  }
  // Without the connection costs the sums are left out; reset, nothing.
  Lattice::SetDebugDisplayNode(6, 9, "都");
  EXPECT_EQ(Dump(false),
            path + "The path BOS 東京 都 was defeated by the path BOS 東 京都 connecting to the "
                   "node EOS\n");
  Lattice::ResetDebugDisplayNode();
  EXPECT_EQ(Dump(), path);
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
