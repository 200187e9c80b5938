// The learning side's feature index: tag sets, feature numbering, pruning,
// the text model and its conversion.
#include "crfpp_tts/encoder_feature_index.h"

#include <memory>
#include <string>

#include "crfpp_tts/crfpp_test_util.h"
#include "crfpp_tts/decoder_feature_index.h"
#include "crfpp_tts/model.h"
#include "crfpp_tts/tagger.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace crfpp_tts {
namespace {

// Two tags make the numbers easy to follow: a "U" feature takes 2 weights and a "B" feature takes
// 4.
TEST(EncoderFeatureIndexTest, TagSetsAndFeatureNumbers) {
  file::ScratchDir dir;
  EncoderFeatureIndex index;
  ASSERT_TRUE(index.open(dir.Write("t", "# c\n\nU0:%x[0,0]\nB\nX ignored\n").c_str(),
                         dir.Write("d", "a 1 z\n\tskipped\nb 2 y\n\nc 3 z\n").c_str()));
  // The rows have three columns and the last is the tag. The row that starts with a tab is
  // skipped; otherwise its single column would fail the width check.
  EXPECT_EQ(index.xsize(), 2u);
  // The data gives z, y, z; the result is sorted and free of duplicates.
  EXPECT_EQ(index.tags(), (std::vector<std::string>{"y", "z"}));
  EXPECT_STREQ(index.getTemplate(), "U0:%x[0,0]\nB\n");
  // "U" features take one weight per tag, the others one per tag pair.
  EXPECT_EQ(index.getID("U0:a"), 0);
  EXPECT_EQ(index.getID("B"), 2);
  // "B" holds weights 2 to 5, so the next free id is 6, and this feature brings the size to 8.
  EXPECT_EQ(index.getID("U0:b"), 6);
  // Asking again returns the same id and only raises the frequency, which is 2 below.
  EXPECT_EQ(index.getID("U0:a"), 0);
  EXPECT_EQ(index.size(), 8u);
  EXPECT_EQ(index.dictionary().at("U0:a").second, 2u);

  EncoderFeatureIndex ragged;
  // This reuses the template file written above, so the uneven rows are what fails.
  EXPECT_FALSE(ragged.open(dir.Path("t").c_str(), dir.Write("r", "a 1 z\nb y\n").c_str()));
  EXPECT_NE(std::string(ragged.what()).find("inconsistent column size: 3 2 "), std::string::npos);
  EncoderFeatureIndex missing;
  // The templates are read first, so the message names the template file.
  EXPECT_FALSE(missing.open("/nonexistent/t", dir.Path("d").c_str()));
  EXPECT_NE(std::string(missing.what()).find("open failed: /nonexistent/t"), std::string::npos);
}

TEST(EncoderFeatureIndexTest, ShrinkDropsRareFeaturesAndRenumbers) {
  file::ScratchDir dir;
  EncoderFeatureIndex index;
  ASSERT_TRUE(index.open(dir.Write("t", "U0:%x[0,0]\n").c_str(),
                         dir.Write("d", "a A\nb B\na A\n").c_str()));
  Allocator allocator;
  TaggerImpl tagger;
  tagger.open(&index, &allocator);
  // "a" occurs twice and "b" once, so a threshold of 2 keeps U0:a and drops U0:b.
  for (const char* row : {"a A", "b B", "a A"}) ASSERT_TRUE(tagger.add(row));
  ASSERT_TRUE(tagger.shrink());
  EXPECT_EQ(index.size(), 4u);  // U0:a at 0, U0:b at 2
  ASSERT_TRUE(index.shrink(2, &allocator));
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.dictionary().count("U0:b"), 0u);
  EXPECT_EQ(index.dictionary().at("U0:a").first, 0);
  const FeatureCache& cache = *allocator.feature_cache();
  // The list of "a" still holds its id followed by the -1 that ends it.
  EXPECT_EQ(cache[0][0], 0);
  EXPECT_EQ(cache[0][1], -1);
  EXPECT_EQ(cache[1][0], -1);  // "b" lost its only feature
}

TEST(EncoderFeatureIndexTest, TextModelsConvertToTheSameBinaryModel) {
  file::ScratchDir dir;
  EncoderFeatureIndex index;
  ASSERT_TRUE(index.open(dir.Write("t", "U0:%x[0,0]\nB\n").c_str(),
                         dir.Write("d", "a x A\nb y B\n").c_str()));
  Allocator allocator;
  TaggerImpl tagger;
  tagger.open(&index, &allocator);
  for (const char* row : {"a x A", "b y B"}) ASSERT_TRUE(tagger.add(row));
  ASSERT_TRUE(tagger.shrink());
  // By id: U0:a has weights 0 and 1, U0:b has 2 and 3, and B has 4 to 7 for the tag pairs AA, AB,
  // BA and BB. The largest magnitude is already 1, so normalising leaves the values as they are.
  std::vector<double> alpha = {0.5, -0.25, 0.0, 1.0, 0.75, 0.125, -1.0, 0.0};
  ASSERT_EQ(alpha.size(), index.size());
  index.set_alpha(alpha.data());
  const std::string binary = dir.Path("m");
  ASSERT_TRUE(index.save(binary.c_str(), true));
  // Only column 0 is used: the written model reads one column.
  EXPECT_EQ(file::ReadFile(binary + ".txt"),
            "version: 100\ncost-factor: 1\nmaxid: 8\nxsize: 1\n\nA\nB\n\nU0:%x[0,0]\nB\n\n"
            "4 B\n0 U0:a\n2 U0:b\n\n0.5000000000000000\n-0.2500000000000000\n"
            "0.0000000000000000\n1.0000000000000000\n0.7500000000000000\n"
            "0.1250000000000000\n-1.0000000000000000\n0.0000000000000000\n");
  // This index has seen neither templates nor training data, so all it writes comes from the text
  // model.
  EncoderFeatureIndex converter;
  const std::string converted = dir.Path("c");
  ASSERT_TRUE(converter.convert((binary + ".txt").c_str(), converted.c_str())) << converter.what();
  testing_util::ModelParts original, copy;
  ASSERT_TRUE(testing_util::SplitModel(file::ReadFile(binary), &original));
  ASSERT_TRUE(testing_util::SplitModel(file::ReadFile(converted), &copy));
  EXPECT_EQ(copy.head, original.head);
  EXPECT_EQ(copy.weights, original.weights);
  // The tries are compared by size alone; the getID checks below cover the ids they hold.
  EXPECT_EQ(copy.trie.size(), original.trie.size());
  std::unique_ptr<Model> model(createModel(("-m " + converted).c_str()));
  ASSERT_NE(model, nullptr) << getLastError();
  std::unique_ptr<Tagger> t(model->createTagger());
  // A then B scores 0.5 + 1.0 + 0.125 = 1.625, ahead of A then A with 0.5 + 0.0 + 0.75 = 1.25.
  EXPECT_STREQ(t->parse("a\nb\n"), "a\tA\nb\tB\n\n");
  DecoderFeatureIndex* read = static_cast<ModelImpl*>(model.get())->feature_index();
  EXPECT_EQ(read->getID("B"), 4);
  EXPECT_EQ(read->getID("U0:a"), 0);
  EXPECT_EQ(read->getID("U0:b"), 2);

  const std::string good = file::ReadFile(binary + ".txt");
  // All damaged files are written before the loop reads the first one, so each needs a name of its
  // own.
  int made = 0;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // Only the first match is replaced, and the text must contain it: replace throws when find
    // returns npos.
    text.replace(text.find(from), from.size(), to);
    return dir.Write("bad" + std::to_string(made++) + ".txt", text);
  };
  // Dropping one weight leaves 7 against a maxid of 8. Id 7 for U0:b would need weights 7 and 8,
  // past the last index, and the 9000-byte tag exceeds the 8191-byte line limit.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {replaced("maxid: 8\n", ""), "maxid is not defined: "},
      {replaced("xsize: 1\n", ""), "xsize is not defined: "},
      {replaced("0.1250000000000000\n", ""), "file is broken: "},
      {replaced("2 U0:b\n", "2 U0:b extra\n"), "format error: "},
      {replaced("2 U0:b\n", "7 U0:b\n"), "file is broken: "},
      {replaced("A\nB\n", std::string(9000, 'A') + "\n"), "format error: "},
      {"/nonexistent/text", "open failed: /nonexistent/text"},
  };
  for (const auto& c : cases) {
    EncoderFeatureIndex bad;
    EXPECT_FALSE(bad.convert(c.path.c_str(), dir.Path("never").c_str())) << c.reason;
    EXPECT_NE(std::string(bad.what()).find(c.reason), std::string::npos) << bad.what();
    // convert finishes its checks before it saves, so none of these cases creates the output file.
    EXPECT_FALSE(file::Exists(dir.Path("never")));
  }
}

}  // namespace
}  // namespace crfpp_tts
