/*
 * Checks the builder against one small hand-made utterance that packs its edge cases into four
 * words, then checks that a second run appends and that an empty utterance gives an empty record.
 * Each test gets a fresh utterance from the fixture, and the expected indexes follow the order in
 * which SetUp appends the items, so inserting an item there shifts them.
 */
#include "speech/sonel/engine/synthesizer/output_info_builder.h"

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace output_info {
namespace {

using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// "sil" (a phrase break), "ab" (chars 0-2), "c" (no positions; its phoneme
// has two specifications, ends 0.4 and 0.5 seconds), and a word without a
// token whose phoneme has no specification.
class OutputInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_.utterance = new LinguisticUtterance;
    LinguisticUtterance* u = output_.utterance;
    UtteranceBuilder b(u);
    b.Phrase("sil");
    b.Token("sil")->set("phrase_break", true);
    b.Word("sil");
    b.Syllable("sil");
    b.Phoneme("sil");
    b.Spec()->set("end", 0.1f);
    b.Phrase("p");
    LinguisticItem* ab = b.Token("ab");
    // A false value takes the path where the key exists but the token is no break.
    ab->set("phrase_break", false);
    ab->set("start_char", 0);
    // Stored as a float so that GetCharIndex has to convert it, while start_char above takes the
    // integer path.
    ab->set("end_char", 2.0f);
    b.Word("ab");
    b.Syllable("1");
    b.Phoneme("a");
    b.Spec()->set("end", 0.2f);
    b.Syllable("0");
    b.Phoneme("b");
    b.Spec()->set("end", 1);
    b.Token("c");
    b.Word("c");
    b.Syllable("1");
    b.Phoneme("c");
    b.Spec()->set("end", 0.4f);
    b.Spec()->set("end", 0.5f);
    // Appended straight to the stream, so it gets no parent token. Its daughters are then linked
    // by hand, both first and last, because ForEachDaughter stops at the last one.
    LinguisticItem* orphan = u->words()->Append();
    orphan->set("name", "x");
    LinguisticItem* syllable = u->syllables()->Append();
    orphan->first_daughter(syllable);
    orphan->last_daughter(syllable);
    LinguisticItem* phoneme = u->phonemes()->Append();
    syllable->first_daughter(phoneme);
    syllable->last_daughter(phoneme);
  }

  SynthesisOutput output_;
};

TEST_F(OutputInfoTest, TokensWordsAndPhonemeEnds) {
  tts::output_info::Utterance info;
  ScopedSonelLog log;
  ASSERT_TRUE(BuildOutputInfoUtterance(&output_, &info));
  ASSERT_EQ(info.token_size(), 3);
  // The phrase break keeps its place, empty.
  EXPECT_FALSE(info.token(0).has_start());
  EXPECT_FALSE(info.token(0).has_end());
  EXPECT_EQ(info.token(1).start().unicode_index(), 0);
  EXPECT_EQ(info.token(1).end().unicode_index(), 2);
  EXPECT_FALSE(info.token(2).has_start());
  EXPECT_TRUE(log.Has("Missing 'start_char' field in token with index 2")) << log.Text();
  EXPECT_TRUE(log.Has("Missing 'end_char' field in token with index 2")) << log.Text();
  // A break is skipped before its positions are looked up, so token 0 lacks both fields without a
  // warning.
  EXPECT_FALSE(log.Has("token with index 0")) << log.Text();

  ASSERT_EQ(info.word_size(), 4);
  EXPECT_EQ(info.word(0).token_index(), 0);
  EXPECT_EQ(info.word(1).token_index(), 1);
  EXPECT_EQ(info.word(2).token_index(), 2);
  EXPECT_EQ(info.word(3).token_index(), -1);
  EXPECT_TRUE(log.Has("Missing parent for word with index 3")) << log.Text();
  // Holds only because the word without a parent gets -1 written to its required token_index.
  EXPECT_TRUE(info.IsInitialized());

  ASSERT_EQ(info.word(1).syllable_size(), 2);
  EXPECT_FLOAT_EQ(info.word(1).syllable(0).phoneme(0).end_time_sec(), 0.2f);
  // An integer time is converted.
  EXPECT_FLOAT_EQ(info.word(1).syllable(1).phoneme(0).end_time_sec(), 1.0f);
  // Several specifications: the first decides.
  EXPECT_FLOAT_EQ(info.word(2).syllable(0).phoneme(0).end_time_sec(), 0.4f);
  // No specification: the default stays.
  ASSERT_EQ(info.word(3).syllable(0).phoneme_size(), 1);
  EXPECT_FALSE(info.word(3).syllable(0).phoneme(0).has_end_time_sec());
  EXPECT_FLOAT_EQ(info.word(3).syllable(0).phoneme(0).end_time_sec(), -1.0f);
}

TEST_F(OutputInfoTest, EntriesAreAppended) {
  tts::output_info::Utterance info;
  ASSERT_TRUE(BuildOutputInfoUtterance(&output_, &info));
  ASSERT_TRUE(BuildOutputInfoUtterance(&output_, &info));
  EXPECT_EQ(info.token_size(), 6);
  ASSERT_EQ(info.word_size(), 8);
  // Word 5 is word 1 of the second run (4 + 1). Its token index is still 1, though that run's
  // entry for the token is number 4, since indexes count the utterance's tokens and not the
  // entries in the record.
  EXPECT_EQ(info.word(5).token_index(), 1);
  EXPECT_EQ(info.word(5).DebugString(), info.word(1).DebugString());

  SynthesisOutput empty;
  empty.utterance = new LinguisticUtterance;
  tts::output_info::Utterance none;
  EXPECT_TRUE(BuildOutputInfoUtterance(&empty, &none));
  EXPECT_EQ(none.token_size() + none.word_size(), 0);
}

}  // namespace
}  // namespace output_info
}  // namespace sonel
}  // namespace speech
