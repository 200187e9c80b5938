// PronounceStream behind the small front end, and the Pronounce algorithm
// over hand-made word lists with the same lexicon.
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_stream.h"

#include <android/host_log_sink.h>

#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

using textnorm_testing::FrontEnd;

// Each word as id:phonemes, syllables separated by ".", every vowel followed
// by its syllable's stress (nothing when unspecified), words by " | ".
std::string Pronunciations(const Utterance& utterance) {
  const LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (const Word& word : structure.words()) {
    if (!text.empty()) text += " | ";
    text += word.id() + ":";
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      if (s != GetFirstChild(word)) text += " .";
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        const Phoneme& phoneme = structure.phonemes(p);
        text += " " + phoneme.name();
        if (phoneme.vowel() && syllable.stress() >= 0) text += std::to_string(syllable.stress());
      }
    }
  }
  return text;
}

class PronounceStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message();
    const Phonology* phonology = nullptr;
    const LexiconResource* lexicon = nullptr;
    ASSERT_TRUE(front_end_.global()->Get<Phonology>("phonology", &phonology).ok());
    ASSERT_TRUE(front_end_.global()->Get<LexiconResource>("lexicon", &lexicon).ok());
    ASSERT_TRUE(pronounce_.InitPronounce(phonology, lexicon->lexicon()));
  }

  // An utterance of the given words (text form of Word messages, one per
  // entry) and user-lexicon entries.
  static Utterance Words(const std::vector<std::string>& words, const std::string& entries = "") {
    Utterance utterance;
    for (size_t i = 0; i < words.size(); ++i) {
      Word* word = utterance.mutable_linguistic()->add_words();
      EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(words[i], word)) << words[i];
      word->mutable_links()->set_own_index(i);
    }
    EXPECT_TRUE(
        google::protobuf::TextFormat::ParseFromString(entries, utterance.mutable_sentence()));
    return utterance;
  }

  FrontEnd front_end_;
  Pronounce pronounce_;
};

TEST_F(PronounceStreamTest, FrontEndPronouncesEveryWord) {
  const struct {
    const char* sentence;
    const char* pronunciations;
  } cases[] = {
      {"say { text: 'hello world' }",
       "sil: sil | hello: h @0 . l ou1 | world: w er1 l d | sil: sil"},
      // The marked-up variant; an unknown word without G2P becomes "sil".
      {"say { word_sequence { id: 'tomato' variant: 'en-US.1' } } say { text: 'blick' }",
       "sil: sil | tomato: t @0 . m a1 . t ou0 | : sil | sil: sil"},
      // The user lexicon first by id, and by spelling for an EXL word.
      {"say { text: 'hello blick' } entry { id: 'hello' p { id: 'en-US.0' v: 'h e1 l' } "
       "s { id: 'en.0' v: 'hello' } c: '' } entry { id: 'blick1' p { id: 'en-US.0' v: 'b l i1 k' }"
       " s { id: 'en.0' v: 'blick' } c: '' }",
       "sil: sil | hello: h e1 l | : b l i1 k | sil: sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    ASSERT_TRUE(front_end_.Run(c.sentence, "pronounce", &utterance).ok()) << capture.Text();
    EXPECT_EQ(Pronunciations(utterance), c.pronunciations);
  }
}

TEST_F(PronounceStreamTest, LinksAndStress) {
  Utterance utterance = Words({"id: 'sil'", "id: 'tomato' variant: 'en-US.0'"});
  ASSERT_TRUE(pronounce_.Run(&utterance, false));
  const LinguisticStructure& structure = utterance.linguistic();
  ASSERT_EQ(structure.syllables_size(), 4);
  ASSERT_EQ(structure.phonemes_size(), 7);
  // The silence: stress unspecified, its phoneme no vowel.
  EXPECT_EQ(structure.syllables(0).stress(), UNSPECIFIED_STRESS);
  EXPECT_FALSE(structure.phonemes(0).has_vowel());
  EXPECT_EQ(structure.words(1).links().first_child(), 1);
  EXPECT_EQ(structure.words(1).links().last_child(), 3);
  EXPECT_EQ(structure.syllables(2).links().parent(), 1);
  EXPECT_EQ(structure.syllables(2).links().first_child(), 3);
  EXPECT_EQ(structure.syllables(2).links().last_child(), 4);
  EXPECT_EQ(structure.syllables(2).stress(), PRIMARY);
  EXPECT_EQ(structure.phonemes(4).links().parent(), 2);
  EXPECT_TRUE(structure.phonemes(4).vowel());
  EXPECT_FALSE(structure.phonemes(3).has_vowel());

  // A word without own_index gives its syllables no parent.
  Utterance orphan = Words({"id: 'hello'"});
  orphan.mutable_linguistic()->mutable_words(0)->clear_links();
  ASSERT_TRUE(pronounce_.Run(&orphan, false));
  EXPECT_EQ(orphan.linguistic().syllables(0).links().parent(), -1);
}

TEST_F(PronounceStreamTest, LookupOrder) {
  const std::string entries =
      "entry { id: 'hello' p { id: 'en-US.0' v: 'h e1 l' } s { id: 'en.0' v: 'hi' } c: '' } "
      "entry { id: 'first' p { id: 'en-US.0' v: 'f er1 s t' } s { id: 'en.0' v: 'hello' } c: '' } "
      "entry { id: 'second' p { id: 'en-US.0' v: 's e1 k' } s { id: 'en.0' v: 'hello' } c: '' } "
      "entry { id: 'reed' p { id: 'en-US.0' v: 'r i1 d' } s { id: 'en.0' v: 'read' } c: '' }";
  const struct {
    const char* word;
    const char* pronunciation;
  } cases[] = {
      {"id: 'hello'", "hello: h e1 l"},  // the user lexicon before the voice lexicon
      {"id: 'world'", "world: w er1 l d"},
      // EXL: never by id; the first user entry of the spelling, else "sil".
      {"id: 'world' type: EXL spelling: 'hello'", "world: f er1 s t"},
      {"id: 'world' type: EXL spelling: 'world'", "world: sil"},
      // A homograph without id whose spelling the user lexicon holds.
      {"type: HOMOGRAPH spelling: 'read'", ": r i1 d"},
      // An id nobody knows: no G2P, so "sil"; the word keeps its id.
      {"id: 'gloop' spelling: 'gloop'", "gloop: sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Utterance utterance = Words({c.word}, entries);
    ASSERT_TRUE(pronounce_.Run(&utterance, false));
    EXPECT_EQ(Pronunciations(utterance), c.pronunciation);
  }
}

TEST_F(PronounceStreamTest, VariantFailures) {
  // The next word's unknown variant only warns; the current word's fails
  // the run and keeps the syllables of the words before it.
  Utterance utterance =
      Words({"id: 'hello'", "id: 'world'", "id: 'tomato' variant: 'en-US.9'", "id: 'sil'"});
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(pronounce_.Run(&utterance, false));
  EXPECT_EQ(Pronunciations(utterance), "hello: h @0 . l ou1 | world: w er1 l d | tomato: | sil:");
  EXPECT_NE(capture.Text().find("WARNING: Requested variant en-US.9 not found in word tomato"),
            std::string::npos)
      << capture.Text();
  EXPECT_NE(capture.Text().find("ERROR: Requested variant en-US.9 not found in word tomato"),
            std::string::npos)
      << capture.Text();

  // A word no lexicon knows takes the lexicon's silence word, whose
  // pronunciation serves its variant.
  Utterance unknown = Words({"id: 'gloop' variant: 'en-US.0'"});
  EXPECT_TRUE(pronounce_.Run(&unknown, false));
  EXPECT_EQ(Pronunciations(unknown), "gloop: sil");

  // "None" is an entry without the requested pronunciation; for a word
  // without variant ("default") an entry without any pronunciation, as when
  // there is not even a silence word to fall back to.
  Pronounce without_lexicon;
  ASSERT_TRUE(without_lexicon.InitPronounce(nullptr, nullptr));
  Utterance nothing = Words({"id: 'hello'"});
  EXPECT_FALSE(without_lexicon.Run(&nothing, false));
  EXPECT_EQ(nothing.linguistic().syllables_size(), 0);
}

TEST_F(PronounceStreamTest, UtteranceWithPhonemesIsLeftAlone) {
  Utterance utterance = Words({"id: 'hello'"});
  utterance.mutable_linguistic()->add_phonemes()->set_name("x");
  const Utterance before = utterance;
  android_host::ScopedLogCapture capture;
  EXPECT_TRUE(pronounce_.Run(&utterance, false));
  EXPECT_EQ(utterance.SerializeAsString(), before.SerializeAsString());
  EXPECT_NE(capture.Text().find("Utterance already has phonemes, skipping pronounce module"),
            std::string::npos);
}

TEST_F(PronounceStreamTest, StageErrors) {
  const struct {
    const char* references;
    int code;
  } cases[] = {
      {"phonology_ref: 'nothing' lexicon_ref: 'lexicon'", mirel::RESOURCE_NOT_DEFINED},
      {"phonology_ref: 'phonology' lexicon_ref: 'nothing'", mirel::RESOURCE_NOT_DEFINED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.references);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run(
        "say { text: 'hello' }", "pronounce", &utterance,
        std::string("stream { name: 'pronounce' classname: 'PronounceStream' params { "
                    "[speech.tts.ResourceReferenceParams.id] { ") +
            c.references + " } } }");
    EXPECT_EQ(res.code(), c.code);
  }
  // A G2P reference only warns: no converter is built into the engine.
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  EXPECT_TRUE(front_end_
                  .Run("say { text: 'hello' }", "pronounce", &utterance,
                       std::string(textnorm_testing::kStages).replace(
                           std::string(textnorm_testing::kStages).find("lexicon_ref: 'lexicon' }"),
                           24, "lexicon_ref: 'lexicon' g2p_fst_ref: 'g2p' }"))
                  .ok());
  EXPECT_NE(capture.Text().find("Language has no G2P models."), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
