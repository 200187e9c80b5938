// Variant selection over words pronounced by the plain pronunciation
// algorithm from a small lexicon, and the stage behind the front end.
#include "speech/tts/engine/pipeline/textnorm/select_variants/select_variants_stream.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

// The order of the p entries matters: weight 0 in a model scores en-US.0 and weight 1 scores
// en-US.1. The words differ in what a switch changes: tomato goes from three syllables to one,
// tram changes its phonemes within one syllable, hello has nothing to switch to, and "the" is
// marked as a function word.
const char kLexicon[] = R"(
header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "the" p { id: "en-US.0" v: "th i1" } p { id: "en-US.1" v: "th @0" }
    s { id: "en.0" v: "the" } c: "" syn: FUNCTION }
w { id: "hello" p { id: "en-US.0" v: "h @0 . l ou1" } s { id: "en.0" v: "hello" } c: "" }
w { id: "tomato" p { id: "en-US.0" v: "t @0 . m ei1 . t ou0" } p { id: "en-US.1" v: "t o1 m" }
    s { id: "en.0" v: "tomato" } c: "" }
w { id: "tram" p { id: "en-US.0" v: "t r a1 m d" } p { id: "en-US.1" v: "t a1" }
    s { id: "en.0" v: "tram" } c: "" }
)";

// Each word as id/variant: phonemes, with "." between syllables and the
// stress after each syllable's vowel; the links are followed, so a broken
// link shows.
std::string Pronunciations(const Utterance& utterance) {
  const LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (int w = 0; w < structure.words_size(); ++w) {
    const Word& word = structure.words(w);
    if (!text.empty()) text += " | ";
    text += word.id() + "/" + word.variant() + ":";
    // A negative first child ends the loop at once, so a word without syllables prints only its
    // id, variant and colon.
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      // Replacing a word's pronunciation can shift the syllables and phonemes of later words. A
      // parent link left stale by that puts this marker in the text and fails the comparison.
      if (GetParent(syllable) != w) text += " <bad parent>";
      if (s != GetFirstChild(word)) text += " .";
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        if (GetParent(structure.phonemes(p)) != s) text += " <bad parent>";
        text += " " + structure.phonemes(p).name();
      }
      // The stress follows the last phoneme of the syllable, so tram as en-US.0 reads "t r a m
      // d1". Silence carries stress -1 and reads "sil-1".
      text += std::to_string(syllable.stress());
    }
  }
  return text;
}

// Gives each test a fresh phonology, lexicon and pronouncer, so that SelectVariants starts from
// words whose syllables and phonemes came from kLexicon.
class SelectVariantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(textnorm_testing::kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    // The lexicon takes its vowels from the phonology, so Setup has to come first.
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    ASSERT_TRUE(pronounce_.InitPronounce(&phonology_, &lexicon_));
  }

  // The words "id" or "id/variant", pronounced.
  Utterance Pronounced(const std::vector<std::string>& words) {
    Utterance utterance;
    for (size_t i = 0; i < words.size(); ++i) {
      Word* word = utterance.mutable_linguistic()->add_words();
      const size_t slash = words[i].find('/');
      // Without a slash, find gives npos and substr keeps the whole string: "tomato" leaves the
      // variant unset, while "tomato/en-US.1" is split into id and variant.
      word->set_id(words[i].substr(0, slash));
      if (slash != std::string::npos) word->set_variant(words[i].substr(slash + 1));
      word->mutable_links()->set_own_index(i);
    }
    // EXPECT and not ASSERT, since ASSERT needs a function returning void; a failure here is
    // recorded but the utterance is still returned.
    EXPECT_TRUE(pronounce_.Run(&utterance, false));
    return utterance;
  }

  static ClassificationModel Model(const std::string& text) {
    ClassificationModel model;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &model)) << text;
    return model;
  }

  // pronounce_ is given pointers to the two members above it; being declared last, it is destroyed
  // first.
  Phonology phonology_;
  FlexibleLexicon lexicon_;
  Pronounce pronounce_;
};

// Runs each model on freshly pronounced words and compares the whole utterance, neighbours
// included. Most cases put "sil" at both ends because the first and last words are never scored.
TEST_F(SelectVariantsTest, Selection) {
  const struct {
    const char* what;
    // Weights by pronunciation index. With tram after "the", en-US.0 gets 0.5 and en-US.1 gets 2,
    // so en-US.1 wins; after "hello" the previous phoneme is not "i", and 0.5 against 0 keeps
    // en-US.0. In [0, 1, 7] the 7 has no pronunciation to score.
    const char* model;
    // The length matters: in a list of three, a function word gets its first pronunciation even
    // against weights [0, 5], while tomato still follows the model.
    std::vector<std::string> words;
    const char* expected;
  } cases[] = {
      {"three syllables become one",
       "feature { name: 'wordid:tomato' weight: [0, 1] }",
       {"sil", "hello", "tomato", "hello", "sil"},
       "sil/: sil-1 | hello/: h @0 . l ou1 | tomato/en-US.1: t o m1 | hello/: h @0 . l ou1 | "
       "sil/: sil-1"},
      {"one syllable becomes three",
       "feature { name: 'wordid:tomato' weight: [1, 0] }",
       {"sil", "hello", "tomato/en-US.1", "hello", "sil"},
       "sil/: sil-1 | hello/: h @0 . l ou1 | tomato/en-US.0: t @0 . m ei1 . t ou0 | "
       "hello/: h @0 . l ou1 | sil/: sil-1"},
      {"a syllable losing two phonemes; the word's previous phoneme decides",
       "feature { name: 'x:wordid:tram' weight: [0.5] } "
       "feature { name: 'tram:prev_phoneme:i' weight: [0, 2] }",
       {"sil", "the", "tram", "sil"},
       "sil/: sil-1 | the/: th i1 | tram/en-US.1: t a1 | sil/: sil-1"},
      {"another previous phoneme: no change",
       "feature { name: 'x:wordid:tram' weight: [0.5] } "
       "feature { name: 'tram:prev_phoneme:i' weight: [0, 2] }",
       {"sil", "hello", "tram", "sil"},
       // An unset variant is not the chosen id: set, the same phonemes kept.
       "sil/: sil-1 | hello/: h @0 . l ou1 | tram/en-US.0: t r a m d1 | sil/: sil-1"},
      {"global features and a longer weight list (cut)",
       "feature { name: 'wordid:tram' } "
       "feature { name: 'phrase_final:1' weight: [0, 1, 7] }",
       {"sil", "tram", "hello", "tram", "sil"},
       "sil/: sil-1 | tram/en-US.0: t r a m d1 | hello/: h @0 . l ou1 | tram/en-US.1: t a1 | sil/: sil-1"},
      {"a tie: the earlier pronunciation, already the variant: untouched",
       "feature { name: 'wordid:tomato' weight: [1, 1] }",
       {"sil", "hello", "tomato/en-US.0", "hello", "sil"},
       "sil/: sil-1 | hello/: h @0 . l ou1 | tomato/en-US.0: t @0 . m ei1 . t ou0 | "
       "hello/: h @0 . l ou1 | sil/: sil-1"},
      {"the edges are never scored",
       "feature { name: 'wordid:tomato' weight: [0, 1] }",
       {"tomato", "hello", "hello", "tomato"},
       "tomato/: t @0 . m ei1 . t ou0 | hello/: h @0 . l ou1 | hello/: h @0 . l ou1 | "
       "tomato/: t @0 . m ei1 . t ou0"},
      {"three words: the function word is unreduced whatever the model says",
       "feature { name: 'wordid:the' weight: [0, 5] }",
       {"sil", "the/en-US.1", "sil"}, "sil/: sil-1 | the/en-US.0: th i1 | sil/: sil-1"},
      {"three words, not a function word: the model decides",
       "feature { name: 'wordid:tomato' weight: [0, 1] }",
       {"sil", "tomato", "sil"}, "sil/: sil-1 | tomato/en-US.1: t o m1 | sil/: sil-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SelectVariants select;
    // The model is a temporary that dies at the end of this statement, so Run can rely only on
    // what Init kept of it.
    ASSERT_TRUE(select.Init(&lexicon_, Model(c.model)));
    Utterance utterance = Pronounced(c.words);
    ASSERT_TRUE(select.Run(&utterance));
    EXPECT_EQ(Pronunciations(utterance), c.expected);
  }
}

// Two equal words under one model that prefers en-US.1, so only the forced flag can make their
// results differ.
TEST_F(SelectVariantsTest, ForcedVariants) {
  SelectVariants select;
  ASSERT_TRUE(select.Init(&lexicon_, Model("feature { name: 'wordid:tomato' weight: [0, 1] }")));
  Utterance utterance = Pronounced({"sil", "tomato", "tomato", "sil", "sil"});
  // A forced word is left as it was, even though its variant is unset and the model would change
  // it.
  utterance.mutable_linguistic()->mutable_words(1)->set_variant_forced(true);
  // An explicit false must act like an unset flag: the value counts, not its presence.
  utterance.mutable_linguistic()->mutable_words(2)->set_variant_forced(false);
  ASSERT_TRUE(select.Run(&utterance));
  EXPECT_EQ(Pronunciations(utterance),
            "sil/: sil-1 | tomato/: t @0 . m ei1 . t ou0 | tomato/en-US.1: t o m1 | sil/: sil-1 | "
            "sil/: sil-1");
}

TEST_F(SelectVariantsTest, FeaturesAndTheirEdges) {
  SelectVariants select;
  ASSERT_TRUE(select.Init(&lexicon_, Model("")));
  Utterance utterance = Pronounced({"sil", "the", "tram", "hello"});
  LinguisticStructureHelper helper(utterance.linguistic());
  // The vector comparison fixes the order of the features as well as their text. "the" follows the
  // opening silence, hence phrase_initial:1; its right neighbour is tram, hence phrase_final:0 and
  // next_phoneme:t.
  EXPECT_EQ(select.ExtractFeatures(helper, 1),
            (std::vector<std::string>{"phrase_initial:1", "phrase_final:0", "prev_phoneme:sil",
                                      "next_phoneme:t", "lexical_syntax:FUNCTION",
                                      "wordid:the"}));
  // Stays active to the end of the test, so the check on the covering model below reads the same
  // log.
  android_host::ScopedLogCapture capture;
  // Index 3 is a real word, but the last of four: with no right neighbour it is refused and
  // logged.
  EXPECT_TRUE(select.ExtractFeatures(helper, 3).empty());
  EXPECT_NE(capture.Text().find("Bad word_index [3] in ExtractFeatures."), std::string::npos);

  // Words without syllables: the neighbour phonemes read as "sil".
  Utterance bare;
  for (const char* id : {"hello", "tram", "hello"}) bare.mutable_linguistic()->add_words()->set_id(id);
  LinguisticStructureHelper bare_helper(bare.linguistic());
  const std::vector<std::string> features = select.ExtractFeatures(bare_helper, 1);
  // Stops the test on a wrong size, so the indexes below stay in range.
  ASSERT_EQ(features.size(), 6u);
  EXPECT_EQ(features[2], "prev_phoneme:sil");
  EXPECT_EQ(features[3], "next_phoneme:sil");
  EXPECT_EQ(features[4], "lexical_syntax:UNSPECIFIED");

  // A covered word with one pronunciation only logs.
  SelectVariants covering;
  ASSERT_TRUE(covering.Init(&lexicon_, Model("feature { name: 'wordid:hello' weight: 1 }")));
  // hello has a single pronunciation, so there is nothing to choose; Run must still return true.
  Utterance single = Pronounced({"sil", "hello", "hello", "sil", "sil"});
  ASSERT_TRUE(covering.Run(&single));
  EXPECT_NE(capture.Text().find("Word hello in model has only one variant"), std::string::npos);
}

TEST_F(SelectVariantsTest, StageAfterPronunciation) {
  file::ScratchDir data;
  data.Write("variants.textproto", "feature { name: 'wordid:tomato' weight: [0, 1] }");
  // Turns the scratch path into a relative one, for example "/tmp/abc" into "../abc/", which
  // resolves from a directory beside it.
  const std::string dir = "../" + data.path().substr(data.path().rfind('/') + 1) + "/";
  // 'select' refers to 'model', defined just before it, and to 'lexicon', which has to come from
  // kResources.
  textnorm_testing::FrontEnd front_end(
      "", std::string(textnorm_testing::kResources) +
              "resource { name: 'model' classname: 'ClassificationModel' params {"
              "  [speech.tts.DataSourceParams.id] { path: '" + dir + "variants.textproto' } } }"
              "resource { name: 'select' classname: 'SelectVariants' params {"
              "  [speech.tts.ResourceReferenceParams.id] { classification_model_ref: 'model'"
              "    lexicon_ref: 'lexicon' } } }");
  ASSERT_TRUE(front_end.status().ok()) << front_end.status().message();
  // The new stage is connected behind 'pronounce' because it swaps pronunciations that must
  // already be there. The stream and the resource share the name 'select';
  // select_variants_algo_ref means the resource.
  const std::string stages = std::string(textnorm_testing::kStages) +
                             "stream { name: 'select' classname: 'SelectVariantsStream' params {"
                             "  [speech.tts.ResourceReferenceParams.id] {"
                             "    select_variants_algo_ref: 'select' } } }"
                             "connect { from: 'pronounce' to: 'select' }";
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end.Run("say { text: 'hello tomato' }", "select", &utterance, stages).ok())
      << capture.Text();
  EXPECT_EQ(textnorm_testing::WordIds(utterance), "sil hello tomato sil");
  // Word 2 is tomato, away from both edges in a list of four, so the model's [0, 1] decides and
  // gives en-US.1.
  EXPECT_EQ(utterance.linguistic().words(2).variant(), "en-US.1");
}

}  // namespace
}  // namespace tts
}  // namespace speech
