// The English lexicon the build compiles from the CMU pronouncing
// dictionary (build/data/en-US/lexicon.lex06).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace tts {
namespace {

class EnglishLexiconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    ASSERT_NE(binary_dir, nullptr) << "run through ctest";
    const std::string data = std::string(binary_dir) + "/data/en-US/";
    const std::string definitions = file::ReadFile(data + "phonology.textproto");
    if (definitions.empty()) GTEST_SKIP() << "no English data (festlex-cmu missing)";
    ASSERT_TRUE(phonology_.Setup(definitions));
    lexicon_.reset(Lexicon::Create(phonology_, data + "lexicon.lex06"));
    ASSERT_NE(lexicon_, nullptr);
  }

  // "id=pronunciation" for every word of a spelling.
  std::vector<std::string> Words(const std::string& spelling) {
    std::vector<LexicalWord> words;
    std::vector<std::string> result;
    if (!lexicon_->GetWordsFromSpelling(spelling, &words)) return result;
    for (const LexicalWord& word : words) {
      for (const std::string& id : word.pronunciationids()) {
        result.push_back(word.wordid() + "=" +
                         static_cast<const LexicalWord&>(word).p(id).ToString());
      }
    }
    return result;
  }

  Phonology phonology_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(EnglishLexiconTest, Homographs) {
  EXPECT_EQ(Words("lead"), (std::vector<std::string>{"lead_n=l eh1 d", "lead_v=l iy1 d",
                                                     "lead_v_p=l eh1 d"}));
  EXPECT_EQ(Words("record"), (std::vector<std::string>{"record_n=r eh1 . k er0 d",
                                                       "record_v=r ax0 . k ao1 r d"}));
  // cmudict-0.4 has one entry for "read", without part of speech.
  EXPECT_EQ(Words("read"), (std::vector<std::string>{"read=r eh1 d"}));
  // Two pronunciations under one part of speech stay one word.
  EXPECT_EQ(Words("chairmen"), (std::vector<std::string>{"chairmen=ch eh1 r . m ax0 n",
                                                         "chairmen=ch eh1 r . m ih0 n"}));
}

TEST_F(EnglishLexiconTest, LookupsByIdAndSpelling) {
  LexicalWord word;
  ASSERT_TRUE(lexicon_->GetWord("aardvark", &word));
  EXPECT_EQ(static_cast<const LexicalWord&>(word).p("en-US.0").ToString(),
            "aa1 r d . v aa1 r k");
  EXPECT_TRUE(lexicon_->ContainsWordId("record_v"));
  EXPECT_FALSE(lexicon_->ContainsWordId("record"));
  EXPECT_TRUE(lexicon_->ContainsSpelling("Afrocentric"));
  EXPECT_FALSE(lexicon_->ContainsSpelling("qqqzzz"));
  // A syllable without a vowel in the dictionary joins the next one.
  EXPECT_EQ(Words("blouin").size(), 1u);
  EXPECT_TRUE(lexicon_->GetWord("sil", &word));
}

}  // namespace
}  // namespace tts
}  // namespace speech
