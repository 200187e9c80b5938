// Chinese pronunciation over a lexicon of a few characters: whole words
// from the lexicon, words read character by character with default
// readings, characters without a reading, mixed scripts, and the default
// readings taken from homograph definitions; the texts, user lexicon and
// words of the engine core's form.
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

#include <android/host_log_sink.h>

#include <map>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

const char kPhonology[] = R"(
  language: "zh" region: "CN" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "t" } phoneme_def { name: "k" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "a o" } stress_def { stress: 1 vowels: "a o" }
)";

// 中 zhong, 国 guo, 中国 as a whole, 行 xing/hang, 乐 le/yue, 好 hao3/hao4.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "zh-CN.0" v: "sil" } c: "" syn: SILENCE }
w { id: "zhong1" p { id: "zh-CN.0" v: "t o1" } s { id: "zh.0" v: "中" } c: "" }
w { id: "guo2" p { id: "zh-CN.0" v: "k o1" } s { id: "zh.0" v: "国" } c: "" }
w { id: "zhongguo" p { id: "zh-CN.0" v: "t o1 . k a0" } s { id: "zh.0" v: "中国" } c: "" }
w { id: "xing2" p { id: "zh-CN.0" v: "t a1" } s { id: "zh.0" v: "行" } c: "" }
w { id: "hang2" p { id: "zh-CN.0" v: "k a1" } s { id: "zh.0" v: "行" } c: "" }
w { id: "le4" p { id: "zh-CN.0" v: "t a0" } s { id: "zh.0" v: "乐" } c: "" }
w { id: "yue4" p { id: "zh-CN.0" v: "k o0" } s { id: "zh.0" v: "乐" } c: "" }
w { id: "hao3" p { id: "zh-CN.0" v: "k a1" } s { id: "zh.0" v: "好" } c: "" }
w { id: "hao4" p { id: "zh-CN.0" v: "k a0" } s { id: "zh.0" v: "好" } c: "" }
)";

const char kDefinitions[] = R"(
  definition { spelling: "行" wordid: "xing2" }
  definition { spelling: "行" wordid: "hang2" is_default: true }
  definition { spelling: "好" wordid: "hao5" is_default: true }
  definition { spelling: "好" wordid: "hao3" }
)";

// The word's id and its phonemes, syllables split by ".".
std::string Pronounced(const Utterance& utterance, int w) {
  const LinguisticStructure& structure = utterance.linguistic();
  const Word& word = structure.words(w);
  std::string text = word.id() + ":";
  for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
    if (s > GetFirstChild(word)) text += " .";
    const Syllable& syllable = structure.syllables(s);
    for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
      text += " " + structure.phonemes(p).name();
    }
  }
  return text;
}

class ChinesePronounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    HomographDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
    std::map<std::string, std::string> defaults;
    ChinesePronounce::ExtractDefaultWordIds(definitions, &defaults);
    ASSERT_TRUE(pronounce_.InitPronounce(&phonology_, &lexicon_, defaults));
  }

  // One word of that spelling, id and type.
  std::string Pronounce(const std::string& spelling, const std::string& id, Word::Type type,
                        std::string* log = nullptr) {
    Utterance utterance;
    Word* word = utterance.mutable_linguistic()->add_words();
    word->set_spelling(spelling);
    if (!id.empty()) word->set_id(id);
    word->set_type(type);
    android_host::ScopedLogCapture capture;
    EXPECT_TRUE(pronounce_.Run(&utterance, false)) << capture.Text();
    if (log != nullptr) *log = capture.Text();
    return Pronounced(utterance, 0);
  }

  Phonology phonology_;
  FlexibleLexicon lexicon_;
  ChinesePronounce pronounce_;
};

TEST_F(ChinesePronounceTest, Words) {
  // Held by id: the whole word.
  EXPECT_EQ(Pronounce("中国", "zhongguo", Word::WORD), "zhongguo: t o . k a");
  // EXL: always character by character.
  EXPECT_EQ(Pronounce("中国", "zhongguo", Word::EXL), "中国: t o . k o");
  // A homograph character takes its default reading.
  EXPECT_EQ(Pronounce("中行", "", Word::EXL), "中行: t o . k a");
  EXPECT_EQ(pronounce_.name(), "chinese_pronounce");
}

TEST_F(ChinesePronounceTest, CharactersWithoutReading) {
  std::string log;
  // No default for 乐: a silent syllable in its place.
  EXPECT_EQ(Pronounce("中乐", "", Word::EXL, &log), "中乐: t o . sil");
  EXPECT_NE(log.find("Chinese_pronounce missing default pronunciation for homograph[乐]"),
            std::string::npos)
      << log;
  // A default that names no word of the character.
  EXPECT_EQ(Pronounce("好", "", Word::EXL, &log), "好: sil");
  EXPECT_NE(log.find("The default wordid [hao5] in resolve_homographs_simple.pb for homograph "
                     "[好] is missing from the lexicon"),
            std::string::npos)
      << log;
  // Mixed scripts go to the base lookup, which has no G2P: silence, the id
  // left as it was.
  EXPECT_EQ(Pronounce("中a", "", Word::EXL), ": sil");
}

TEST_F(ChinesePronounceTest, EachFormLogsItsOwnTextsAndReadsItsOwnUserLexicon) {
  // The engine core's user lexicon and the sentence's entries spell "ta"
  // differently.
  FlexibleLexicon user;
  LexiconProto proto;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "header: 'CombinedLexicon' "
      "w { id: 'ta' p { id: 'zh-CN.0' v: 'k a1' } s { id: 'zh.0' v: 'ta' } c: '' }",
      &proto));
  user.set_legal_vowels(phonology_.legal_vowels());
  ASSERT_TRUE(user.Load(proto));
  const struct {
    const char* what;
    const char* word;
    const char* pipeline;  // nullptr: the run fails
    const char* core;
    const char* log;  // written to the form's own log only ("": none)
  } cases[] = {
      {"no default reading", "spelling: '中乐' type: EXL", "中乐: t o . sil", "中乐: t o . sil",
       "Chinese_pronounce missing default pronunciation for homograph[乐]"},
      {"a default no word has", "spelling: '好' type: EXL", "好: sil", "好: sil",
       "The default wordid [hao5] in resolve_homographs_simple.pb for homograph [好] is missing "
       "from the lexicon"},
      // No reading of the variant: nothing to parse, the lexicon's silence,
      // which lacks the variant too.
      {"pieces that do not parse", "spelling: '国' type: EXL variant: 'zh-CN.9'", nullptr,
       nullptr, "Chinese_pronounce failed for [国]"},
      {"a word of other letters from the user lexicon", "id: 'ta' spelling: 'ta'", "ta: t a",
       "ta: k a", ""},
  };
  for (const auto& c : cases) {
    for (AlgorithmForm form : {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore}) {
      const bool core = form == AlgorithmForm::kEngineCore;
      SCOPED_TRACE(std::string(c.what) + (core ? " (engine core)" : " (pipeline)"));
      pronounce_.set_form(form);
      Utterance utterance;
      ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
          "entry { id: 'ta' p { id: 'zh-CN.0' v: 't a1' } s { id: 'zh.0' v: 'ta' } c: '' }",
          utterance.mutable_sentence()));
      ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
          c.word, utterance.mutable_linguistic()->add_words()));
      android_host::ScopedLogCapture pipeline_log;
      sonel::testing_util::ScopedSonelLog core_log;
      const bool ok = pronounce_.RunWithUserLexicon(&utterance, false, &user);
      const char* expected = core ? c.core : c.pipeline;
      EXPECT_EQ(ok, expected != nullptr) << pipeline_log.Text() << core_log.Text();
      if (ok && expected != nullptr) {
        EXPECT_EQ(Pronounced(utterance, 0), expected);
      }
      const std::string own = core ? core_log.Text() : pipeline_log.Text();
      const std::string other = core ? pipeline_log.Text() : core_log.Text();
      EXPECT_NE(own.find(c.log), std::string::npos) << own;
      if (*c.log != '\0') {
        EXPECT_EQ(other.find(c.log), std::string::npos) << other;
      }
    }
  }
  // The generated entry carries the legal vowels in the pipeline's form
  // only.
  for (AlgorithmForm form : {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore}) {
    pronounce_.set_form(form);
    Utterance utterance;
    Word* word = utterance.mutable_linguistic()->add_words();
    word->set_spelling("中国");
    word->set_type(Word::EXL);
    LexicalWord entry(&phonology_.legal_vowels());
    ASSERT_TRUE(pronounce_.PopulateEntry(&utterance, word, &entry, nullptr, nullptr));
    EXPECT_EQ(entry.comment(), "Chinese_pronounce generated");
    EXPECT_EQ(entry.legal_vowels() == nullptr, form == AlgorithmForm::kEngineCore);
  }
  pronounce_.set_form(AlgorithmForm::kPipeline);
}

TEST(ChineseDefaultsTest, LaterDefaultsOverwrite) {
  HomographDefinitions definitions;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "definition { spelling: 'a' wordid: 'a1' is_default: true }"
      "definition { spelling: 'a' wordid: 'a2' is_default: true }"
      "definition { spelling: 'b' wordid: 'b1' }",
      &definitions));
  std::map<std::string, std::string> defaults = {{"stale", "x"}};
  ChinesePronounce::ExtractDefaultWordIds(definitions, &defaults);
  const std::map<std::string, std::string> expected = {{"a", "a2"}};
  EXPECT_EQ(defaults, expected);
}

}  // namespace
}  // namespace tts
}  // namespace speech
