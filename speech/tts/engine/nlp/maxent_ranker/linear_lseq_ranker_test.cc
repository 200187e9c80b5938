// The ranker's candidates, features and scores, without a grammar (the
// abstraction handed in) and without a lexicon.
#include "speech/tts/engine/nlp/maxent_ranker/linear_lseq_ranker.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/nlp/maxent_ranker/testing/ranker_model_testing.h"

namespace speech {
namespace tts {
namespace {

// Neither Setup nor LoadModel is needed here, since the candidates depend only on the number of
// characters.
TEST(LinearLseqRankerTest, VariantsInOrder) {
  LinearLseqRanker ranker("ABSTRACTIFY");
  std::vector<std::string> variants;
  ranker.MakeVariants("äbc", &variants);  // three characters, four bytes
  EXPECT_EQ(variants, (std::vector<std::string>{"AAA", "LLL", "LAA", "ALL", "LLA", "AAL"}));
  // MakeVariants appends, so the list must be emptied for the check on the empty word to mean
  // anything.
  variants.clear();
  ranker.MakeVariants("", &variants);
  EXPECT_TRUE(variants.empty());
}

TEST(LinearLseqRankerTest, FeaturesOfATwoLetterWord) {
  LseqFeatureExtractor extractor;
  extractor.Setup(nullptr, nullptr);
  std::vector<std::string> features;
  // The tagging reads only "a", so the lexicon feature is present, and it is 0 because there is no
  // lexicon.
  ASSERT_TRUE(extractor.ExtractFeaturesWithAbstraction("ab", "AL", "cc", &features));
  // Six windows of the four characters "#ab#", each paired with the word and then the abstraction,
  // give 12 strings; the length and lexicon features make 14. The comparison also fixes their
  // order.
  EXPECT_EQ(features, (std::vector<std::string>{
                          "#ab#:#AL#", "#cc#:#AL#", "#ab:#AL", "#cc:#AL", "#a:#A", "#c:#A",
                          "ab#:AL#", "cc#:AL#", "ab:AL", "cc:AL", "b#:L#", "c#:L#", "len:2",
                          "aswdindict:0"}));
  // One-kind taggings have no lexicon feature.
  features.clear();
  ASSERT_TRUE(extractor.ExtractFeaturesWithAbstraction("ab", "LL", "cc", &features));
  EXPECT_EQ(features.back(), "len:2");

  android_host::ScopedLogCapture capture;
  // The sizes in the message include the boundary marks: "#ab#" is 4 and "#A#" is 3.
  EXPECT_FALSE(extractor.ExtractFeaturesWithAbstraction("ab", "A", "cc", &features));
  EXPECT_NE(capture.Text().find("Size mismatch between utf8_word [4] and utf8_tagging [3]."),
            std::string::npos);
  // The tagging now has the right length, so the check reached is the one on the abstraction.
  EXPECT_FALSE(extractor.ExtractFeaturesWithAbstraction("ab", "AA", "c", &features));
  EXPECT_NE(capture.Text().find("Size mismatch between utf8_word [4] and utf8_abstract [3]."),
            std::string::npos);
  // Without a grammar the rewrite fails silently.
  EXPECT_FALSE(extractor.ExtractFeatures("ab", "AA", "ABSTRACTIFY", &features));
}

TEST(LinearLseqRankerTest, ScoresAndModels) {
  LinearLseqRanker ranker("ABSTRACTIFY");
  // Created before the model is loaded, so that the log line of a successful load is captured too.
  android_host::ScopedLogCapture capture;
  // With 65536 weights the two features are unlikely to share a slot, which would upset the sum
  // expected below.
  ASSERT_TRUE(ranker.LoadModel(ranker_testing::RankerModel(
      1 << 16, {{"#a:#A", 1.5f}, {"len:2", -0.25f}})));
  EXPECT_NE(capture.Text().find("LinearLseqRanker: using FarmHash32"), std::string::npos);
  // The repeated feature counts twice: 1.5 - 0.25 + 1.5 = 2.75.
  EXPECT_FLOAT_EQ(ranker.ScoreVariantFarmHash32({"#a:#A", "len:2", "#a:#A"}), 2.75f);
  EXPECT_FLOAT_EQ(ranker.ScoreVariantFarmHash32({}), 0.0f);

  LinearRankerModel explicit_model;
  explicit_model.set_size(4);
  // The argument type selects the overload that refuses every model, whatever size it states.
  EXPECT_FALSE(ranker.LoadModel(explicit_model));
  EXPECT_NE(capture.Text().find("LinearLseqRanker can't load non-compact models on Android."),
            std::string::npos);
  EXPECT_FALSE(ranker.LoadModel(ranker_testing::RankerModel(0, {})));
}

}  // namespace
}  // namespace tts
}  // namespace speech
