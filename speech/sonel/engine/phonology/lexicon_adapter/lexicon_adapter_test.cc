// LexiconAdapter over a small text lexicon (edge cases) and over the English
// compiled engine-core lexicon the build makes (answers beside the pipeline's
// own reader of the same file).
#include "speech/sonel/engine/phonology/lexicon_adapter/lexicon_adapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// "lead_n" and "lead_v" share a spelling, so one lookup must return two words. "lead_v" is the
// entry with two pronunciations and the only one with a syntax, which lets the tests cover both a
// given and a missing syntax.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "lead_n" p { id: "en-US.0" v: "l eh1 d" } s { id: "en.0" v: "lead" } c: "" }
w { id: "lead_v" p { id: "en-US.0" v: "l iy1 d" } p { id: "en-US.1" v: "l eh1 d" }
  s { id: "en.0" v: "lead" } c: "" syn: CONTENT }
w { id: "cat" p { id: "en-US.0" v: "k ae1 t" } s { id: "en.0" v: "cat" } c: "" }
)";

// "ae0" and "ae1" reduce to the same vowel, while "k" and "t" match none. A language is given on
// purpose: the text lexicon must still get no prefix, which shows that the lexicon's type matters
// and not just the parameter.
const char kParams[] = R"(phone_defs.all_with_stress { "k" "ae0" "ae1" "t" "eh1" "iy1" } ;
phone_defs.vowel { "ae" "eh" "iy" } ;
word_type.function { "the" "of" } ;
language "en-US" ;
)";

// Gives null both when the file cannot be opened and when the text does not load, so callers check
// the pointer before using it. The null test on the file comes first because Load is called with
// it.
std::unique_ptr<TreeMap> LoadParams(const file::ScratchDir& dir, const std::string& text) {
  auto file = OpenText(dir, "params.txt", text);
  auto params = std::make_unique<TreeMap>();
  if (file == nullptr || !params->Load(file.get())) return nullptr;
  return params;
}

// The adapter holds plain pointers to the lexicon and the parameters, so both are members here and
// outlive the adapter each test creates locally. A failed assertion in SetUp keeps the test body
// from running with a null params_.
class TextLexiconAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = OpenText(dir_, "lexicon.textproto", kLexicon);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(lexicon_.Load(file.get(), false));
    params_ = LoadParams(dir_, kParams);
    ASSERT_NE(params_, nullptr);
  }

  file::ScratchDir dir_;
  CombinedLexicon lexicon_;
  std::unique_ptr<TreeMap> params_;
};

// Of the six phonemes in kParams, "k" and "t" drop out, and the other four keep their digits and
// their order.
TEST_F(TextLexiconAdapterTest, LegalVowelsAreTheStressedVowelsInListOrder) {
  LexiconAdapter adapter(&lexicon_, params_.get());
  ASSERT_TRUE(adapter.Initialize(*params_));
  EXPECT_EQ(adapter.legal_vowels(), (std::vector<std::string>{"ae0", "ae1", "eh1", "iy1"}));
  // A text lexicon keeps its own pronunciation ids: no prefix.
  EXPECT_EQ(adapter.pronunciation_prefix(), "");
}

// One case for each way Initialize can fail, in the order it checks: no phoneme list, no vowel
// list, and both lists present but without a match, as neither "k" nor "t" is the vowel "ae".
TEST_F(TextLexiconAdapterTest, InitializeFailures) {
  const struct {
    const char* params;
    const char* message;
  } kCases[] = {
      {"phone_defs.vowel { \"ae\" } ;\n", "Params does not contain phone_defs.all_with_stress."},
      {"phone_defs.all_with_stress { \"k\" } ;\n", "Params does not contain phone_defs.vowel."},
      {"phone_defs.all_with_stress { \"k\" \"t\" } ;\nphone_defs.vowel { \"ae\" } ;\n",
       "Failed to find any legal vowels. Something must be wrong."},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<TreeMap> params = LoadParams(dir_, c.params);
    ASSERT_NE(params, nullptr) << c.params;
    LexiconAdapter adapter(&lexicon_, params.get());
    ScopedSonelLog log;
    EXPECT_FALSE(adapter.Initialize(*params)) << c.params;
    // All three failures return false, so the logged message is what tells them apart.
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
  }
}

TEST_F(TextLexiconAdapterTest, WordsCarryIdsSpellingsPronunciationsAndSyntax) {
  LexiconAdapter adapter(&lexicon_, params_.get());
  ASSERT_TRUE(adapter.Initialize(*params_));
  tts::LexicalWord word;
  // "lead_v" exercises the most of GetWord in one call: two pronunciations, a spelling and a
  // syntax taken from the entry.
  ASSERT_TRUE(adapter.GetWord("lead_v", &word));
  EXPECT_EQ(word.wordid(), "lead_v");
  EXPECT_EQ(word.pronunciationids(), (std::vector<std::string>{"en-US.0", "en-US.1"}));
  // The cast reads the word through a const reference, so only const members can be called on it.
  EXPECT_EQ(static_cast<const tts::LexicalWord&>(word).p("en-US.1").ToString(), "l eh1 d");
  EXPECT_EQ(static_cast<const tts::LexicalWord&>(word).s("en.0"), "lead");
  EXPECT_EQ(word.syntax(), tts::LexiconProto_Entry_Syntax_CONTENT);

  // An entry without syntax leaves the word's as it was.
  tts::LexicalWord cat;
  // FUNCTION is preset because it differs from CONTENT: if GetWord fell back to a default of
  // CONTENT for this entry, the check below would fail.
  cat.set_syntax(tts::LexiconProto_Entry_Syntax_FUNCTION);
  ASSERT_TRUE(adapter.GetWord("cat", &cat));
  EXPECT_EQ(cat.syntax(), tts::LexiconProto_Entry_Syntax_FUNCTION);

  tts::LexicalWord unknown;
  // An unknown id gives neither spellings nor pronunciations, which is what makes GetWord return
  // false.
  EXPECT_FALSE(adapter.GetWord("dog", &unknown));
  EXPECT_FALSE(adapter.ContainsWordId(""));
  EXPECT_TRUE(adapter.ContainsWordId("cat"));
  EXPECT_TRUE(adapter.ContainsSpelling("lead"));
  EXPECT_FALSE(adapter.ContainsSpelling("dog"));
  EXPECT_EQ(adapter.Size(), 3);
}

// Takes one vector through three lookups: an unknown spelling that must not touch it, one that
// grows it from one element to two, and one that shrinks it back to one.
TEST_F(TextLexiconAdapterTest, SpellingLookupReusesElementsEmptied) {
  LexiconAdapter adapter(&lexicon_, params_.get());
  ASSERT_TRUE(adapter.Initialize(*params_));
  std::vector<tts::LexicalWord> words(1);
  words[0].set_wordid("stale");
  // No entry of kLexicon uses the id "en.9", so a leftover spelling would show up beside "en.0" in
  // the list of ids checked after the second lookup.
  words[0].SetSpelling("en.9", "stale");
  EXPECT_FALSE(adapter.GetWordsFromSpelling("dog", &words));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].wordid(), "stale");

  ASSERT_TRUE(adapter.GetWordsFromSpelling("lead", &words));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].wordid(), "lead_n");
  EXPECT_EQ(words[1].wordid(), "lead_v");
  EXPECT_EQ(words[0].spellingids(), (std::vector<std::string>{"en.0"}));
  EXPECT_EQ(words[0].pronunciationids(), (std::vector<std::string>{"en-US.0"}));

  ASSERT_TRUE(adapter.GetWordsFromSpelling("cat", &words));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].pronunciationids(), (std::vector<std::string>{"en-US.0"}));
}

// A missing environment variable is a failure, since the test was started the wrong way, but
// missing English data is only a skip. An empty read of phonology.textproto is taken as the sign
// that the data was not built.
class EnglishLexiconAdapterTest : public ::testing::Test {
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
    const char* source = getenv("ENGINE_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest";
    auto params_file = OpenText(dir_, "lexicon_params.txt",
                                file::ReadFile(std::string(source) + "/speech/sonel/engine/phonology/data/"
                                                        "en-US/lexicon_params.txt"));
    ASSERT_NE(params_file, nullptr);
    ASSERT_TRUE(params_.Load(params_file.get()));
  }

  file::ScratchDir dir_;
  std::string data_;
  // Members are destroyed in reverse order of declaration, so lexicon_ goes before the file it was
  // loaded from. Keep file_ declared first.
  std::unique_ptr<tts::FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
  TreeMap params_;
};

// Opens the same lexicon file through two readers and expects the same words in the same order.
// The pipeline reader serves as the reference, so no pronunciations need to be written into the
// test.
TEST_F(EnglishLexiconAdapterTest, AnswersLikeThePipelineReader) {
  LexiconAdapter adapter(lexicon_.get(), &params_);
  ASSERT_TRUE(adapter.Initialize(params_));
  EXPECT_EQ(adapter.pronunciation_prefix(), "en-US.");
  tts::Phonology phonology;
  ASSERT_TRUE(phonology.Setup(file::ReadFile(data_ + "phonology.textproto")));
  std::unique_ptr<tts::Lexicon> pipeline(tts::Lexicon::Create(phonology, data_ + "engine_core.lex05"));
  ASSERT_NE(pipeline, nullptr);

  for (const char* spelling : {"lead", "record", "chairmen", "aardvark", "the", "of", "speech"}) {
    std::vector<tts::LexicalWord> ours, theirs;
    ASSERT_TRUE(adapter.GetWordsFromSpelling(spelling, &ours)) << spelling;
    ASSERT_TRUE(pipeline->GetWordsFromSpelling(spelling, &theirs)) << spelling;
    // This has to be a fatal check, because the loop below uses one index for both vectors.
    ASSERT_EQ(ours.size(), theirs.size()) << spelling;
    for (size_t i = 0; i < ours.size(); ++i) {
      const tts::LexicalWord& a = ours[i];
      const tts::LexicalWord& b = theirs[i];
      EXPECT_EQ(a.wordid(), b.wordid()) << spelling;
      ASSERT_EQ(a.p_size(), b.p_size()) << spelling;
      for (int p = 0; p < a.p_size(); ++p) {
        // Each side is asked with its own pronunciation id at position p, so the texts are
        // compared by position and the two readers need not name their ids alike.
        EXPECT_EQ(a.p(a.pronunciationids()[p]).ToString(), b.p(b.pronunciationids()[p]).ToString())
            << spelling;
        // The adapter's ids are the prefix "en-US." followed by the position, so the second
        // pronunciation of a word is "en-US.1".
        EXPECT_EQ(a.pronunciationids()[p], "en-US." + std::to_string(p)) << spelling;
      }
      // The compiled lexicon returns no spellings for a word, so GetWord succeeds here on the
      // pronunciations alone.
      EXPECT_TRUE(a.s().empty()) << spelling;
    }
  }
  std::vector<tts::LexicalWord> words;
  ASSERT_TRUE(adapter.GetWordsFromSpelling("the", &words));
  // A true answer means at least one word id was found, so element 0 exists.
  EXPECT_EQ(words[0].syntax(), tts::LexiconProto_Entry_Syntax_FUNCTION);
  EXPECT_TRUE(words[0].IsFunctionWord());
  ASSERT_TRUE(adapter.GetWordsFromSpelling("speech", &words));
  EXPECT_EQ(words[0].syntax(), tts::LexiconProto_Entry_Syntax_CONTENT);
  // Legal vowels give the stress of each vowel.
  EXPECT_EQ(static_cast<const tts::LexicalWord&>(words[0]).p(words[0].pronunciationids()[0]).stresses(), (std::vector<int>{1}));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
