// The English engine-core lexicon the build compiles from the CMU
// pronouncing dictionary (build/data/en-US/engine_core.lex05), read by the
// engine core's loader and by the pipeline's format-05 reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

namespace speech {
namespace sonel {
namespace {

class EnglishEngineCoreLexiconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    ASSERT_NE(binary_dir, nullptr) << "run through ctest";
    data_ = std::string(binary_dir) + "/data/en-US/";
    if (file::ReadFile(data_ + "phonology.textproto").empty()) {
      GTEST_SKIP() << "no English data (festlex-cmu missing)";
    }
    file_.reset(tts::MmapFileResource::Open(data_ + "engine_core.lex05", tts::FileResource::READ));
    ASSERT_NE(file_, nullptr);
    lexicon_.reset(LexiconLoader::Load(file_.get()));
    ASSERT_NE(lexicon_, nullptr);
  }

  // "id=pronunciation" for every pronunciation of every word of a spelling;
  // numeric ids show as "#".
  std::vector<std::string> Words(const std::string& spelling) {
    std::vector<std::string> result;
    for (const std::string& id : lexicon_->WordIdsFromSpelling(spelling)) {
      const std::string shown = id.find_first_not_of("0123456789") == std::string::npos ? "#" : id;
      for (const std::string& pron : lexicon_->AllProns(id)) result.push_back(shown + "=" + pron);
    }
    return result;
  }

  std::string data_;
  std::unique_ptr<tts::FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(EnglishEngineCoreLexiconTest, HomographsKeepTheirIds) {
  EXPECT_EQ(Words("lead"), (std::vector<std::string>{"lead_n=l eh1 d", "lead_v=l iy1 d",
                                                     "lead_v_p=l eh1 d"}));
  EXPECT_EQ(Words("record"), (std::vector<std::string>{"record_n=r eh1 . k er0 d",
                                                       "record_v=r ax0 . k ao1 r d"}));
  EXPECT_TRUE(lexicon_->Contains("lead_v"));
  EXPECT_EQ(lexicon_->Pron("lead_v", 0), "l iy1 d");
}

TEST_F(EnglishEngineCoreLexiconTest, NumericAndFixedIds) {
  // Ordinary words are known by number, with all their pronunciations.
  EXPECT_EQ(Words("aardvark"), (std::vector<std::string>{"#=aa1 r d . v aa1 r k"}));
  EXPECT_EQ(Words("chairmen"),
            (std::vector<std::string>{"#=ch eh1 r . m ax0 n", "#=ch eh1 r . m ih0 n"}));
  const std::string chairmen = lexicon_->WordIdsFromSpelling("chairmen").at(0);
  EXPECT_EQ(lexicon_->NumProns(chairmen), 2);
  // The function words of the parameters keep their text.
  EXPECT_EQ(Words("the").at(0).substr(0, 4), "the=");
  EXPECT_TRUE(lexicon_->Contains("the"));
  EXPECT_TRUE(lexicon_->Contains("of"));
  // "sil" is always known; unknown and out-of-range ids are not.
  EXPECT_EQ(lexicon_->AllProns("sil"), (std::vector<std::string>{"sil"}));
  EXPECT_FALSE(lexicon_->Contains("aardvark"));
  EXPECT_FALSE(lexicon_->Contains("99999999999"));
  EXPECT_TRUE(lexicon_->WordIdsFromSpelling("qqqxz").empty());
  EXPECT_TRUE(lexicon_->IsValidSpelling("aardvark"));
}

TEST_F(EnglishEngineCoreLexiconTest, PipelineReaderReadsIt) {
  tts::Phonology phonology;
  ASSERT_TRUE(phonology.Setup(file::ReadFile(data_ + "phonology.textproto")));
  std::unique_ptr<tts::Lexicon> pipeline(tts::Lexicon::Create(phonology, data_ + "engine_core.lex05"));
  ASSERT_NE(pipeline, nullptr);
  std::vector<tts::LexicalWord> words;
  ASSERT_TRUE(pipeline->GetWordsFromSpelling("lead", &words));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[1].wordid(), "lead_v");
  EXPECT_TRUE(pipeline->ContainsWordId("sil"));
  // A numeric id means the same word to both readers.
  const std::string aardvark = lexicon_->WordIdsFromSpelling("aardvark").at(0);
  ASSERT_TRUE(pipeline->GetWordsFromSpelling("aardvark", &words));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].wordid(), aardvark);
  EXPECT_EQ(static_cast<const tts::LexicalWord&>(words[0]).p(words[0].pronunciationids()[0]).ToString(),
            lexicon_->Pron(aardvark, 0));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
