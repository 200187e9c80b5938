// Conversion of hand-made module-system utterances into linguistic
// utterances, in the text form and the acoustic form (with and without the
// diphone flag).
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/text_normalizer/tarvel/convert_voicemod.h"

namespace speech {
namespace sonel {
namespace {

// Only a, e and i are marked as vowels here, and the pronunciations expected in TextForm carry a
// stress digit after just those: "l i1 d". The stresses defined for them are 0 and 1, the two
// digits that appear there.
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "l" } phoneme_def { name: "d" } phoneme_def { name: "k" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "e" vowel: true }
  phoneme_def { name: "i" vowel: true }
  stress_def { stress: 0 vowels: "a e i" } stress_def { stress: 1 vowels: "a e i" }
)";

// "sil lead zork sil": the EXL word "zork" names a token that does not
// exist; its first syllable has a tone, its second a negative stress. One
// specification per phoneme.
const char kUtterance[] = R"(
  filename: "utt_1"
  tokens { start_index: 0 end_index: 3 }
  tokens { start_index: 5 end_index: 8 }
  words { id: "sil" spelling: "" parent: 0 first_daughter: 0 last_daughter: 0 pause_length: 0.25 }
  words { id: "lead_v" spelling: "lead" parent: 1 first_daughter: 1 last_daughter: 1
          type: WORD variant: "xx-YY.1" voice_mod { f0_scale: 1.5 } }
  words { spelling: "zork" type: EXL parent: 7 first_daughter: 2 last_daughter: 3 }
  words { id: "sil" spelling: "" parent: 1 first_daughter: 4 last_daughter: 4 }
  syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
  syllables { parent: 1 first_daughter: 1 last_daughter: 3 stress: 1
              supra_segmental_model_name: "ss1" }
  syllables { parent: 2 first_daughter: 4 last_daughter: 5 tone: 1 }
  syllables { parent: 2 first_daughter: 6 last_daughter: 6 stress: -1 tone: 1 }
  syllables { parent: 3 first_daughter: 7 last_daughter: 7 }
  phonemes { parent: 0 name: "sil" start: 0 end: 0.25 first_daughter: 0 last_daughter: 0 }
  phonemes { parent: 1 name: "l" start: 0.25 end: 0.3 first_daughter: 1 last_daughter: 1 }
  phonemes { parent: 1 name: "i" start: 0.3 end: 0.4 first_daughter: 2 last_daughter: 2
             aligner_state_boundaries: 0.31 aligner_state_boundaries: 0.35 }
  phonemes { parent: 1 name: "d" start: 0.4 end: 0.45 first_daughter: 3 last_daughter: 3 }
  phonemes { parent: 2 name: "d" first_daughter: 4 last_daughter: 4 }
  phonemes { parent: 2 name: "a" first_daughter: 5 last_daughter: 5 }
  phonemes { parent: 3 name: "e" first_daughter: 6 last_daughter: 6 }
  phonemes { parent: 4 name: "sil" first_daughter: 7 last_daughter: 7 }
  specifications { parent: 0 name: "sil" model_name: "m0" start: 0 mid: 0.1 end: 0.25 }
  specifications { parent: 1 name: "l" model_name: "m1" supra_segmental_model_name: "ss1" }
  specifications { parent: 2 name: "i" model_name: "m2" }
  specifications { parent: 3 name: "d" model_name: "m3" }
  specifications { parent: 4 name: "d" model_name: "m4" }
  specifications { parent: 5 name: "a" model_name: "m5" }
  specifications { parent: 6 name: "e" model_name: "m6" }
  specifications { parent: 7 name: "sil" model_name: "m7" end: 2 }
)";

std::string Text(const LinguisticItem* item, const std::string& key) {
  std::string value;
  // The null test has to come first, since contains is called on the item itself.
  if (item == nullptr || !item->contains(key)) return "<none>";
  // Values that are not strings arrive as text too: a pause of 0.25 is compared as "0.250000" and
  // a flag as "true".
  item->GetString(key, &value);
  return value;
}

// Puts a bar after every value, not between values, so the number of bars is the number of items.
// "sil|lead_v||sil|" is four items with the third one empty, and an empty stream gives "".
std::string Names(const LinguisticStream* stream, const std::string& key) {
  std::string names;
  for (const LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    names += Text(item, key) + "|";
  }
  return names;
}

// The utterance is parsed again for each test, so a test may change utterance_ freely without
// affecting the others.
class UtteranceConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a valid
    // phonology and utterance.
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kUtterance, &utterance_));
  }

  tts::Phonology phonology_;
  UtteranceP utterance_;
};

// With the third argument true and the fourth false, pronunciations are written as text into the
// "pron" feature of the words, the tarvel_prons flag is set, and the levels below the words stay
// empty.
TEST_F(UtteranceConverterTest, TextForm) {
  LinguisticUtterance out;
  std::string log;
  // The lambda captures nothing, so the expectation on the log text has to sit inside it. Lines
  // without "Malformed" are let through unchecked.
  Logger::SetCallback([](LogLevel, const char*, const char* text) {
    if (std::string(text).find("Malformed") != std::string::npos) {
      EXPECT_NE(std::string(text).find(
                    "Malformed input: word #2 (zork) has invalid parent 7 (tokens size = 2)"),
                std::string::npos)
          << text;
    }
  });
  // The bad parent of word 2 (7, with two tokens) is logged but does not fail the conversion.
  ASSERT_TRUE(Convert(utterance_, phonology_, true, false, &out));
  // The callback outlives this scope unless it is reset, and would then see the log lines of later
  // tests.
  Logger::SetCallback(nullptr);
  EXPECT_EQ(out.name(), "utt_1");
  EXPECT_TRUE(out.sentence_controls().flag("tarvel_prons"));
  ASSERT_EQ(out.phrases()->size(), 1);
  EXPECT_EQ(Text(out.phrases()->head(), "name"), "phrase");
  // The single phrase spans the whole token level, from its head to its tail.
  EXPECT_EQ(out.phrases()->head()->first_daughter(), out.tokens()->head());
  EXPECT_EQ(out.phrases()->head()->last_daughter(), out.tokens()->tail());
  // There is one output token per input word, four here, and not one per input token, of which
  // there are two. The name comes from the spelling, which is empty for both silences.
  EXPECT_EQ(Names(out.tokens(), "name"), "|lead|zork||");
  EXPECT_EQ(Names(out.tokens(), "type"), "PUNCT|WORD|EXL|PUNCT|");
  // The phrase breaks fall on the two silences.
  EXPECT_EQ(Names(out.tokens(), "phrase_break"), "true|false|false|true|");
  // Positions come from the input token a word names as parent. Words 1 and 3 both name token 1,
  // so 5 appears twice; word 2 names token 7, which does not exist, and gets no position.
  EXPECT_EQ(Names(out.tokens(), "start_char"), "0|5|<none>|5|");
  EXPECT_EQ(Names(out.tokens(), "end_char"), "3|8|<none>|8|");
  EXPECT_EQ(Names(out.tokens(), "trailing_filler"), " | | | |");
  // A word is named by its id. The EXL word has none and takes its type as its name.
  EXPECT_EQ(Names(out.words(), "name"), "sil|lead_v|EXL|sil|");
  // Of the variant "xx-YY.1" just the number after the dot is kept.
  EXPECT_EQ(Names(out.words(), "variant"), "<none>|1|<none>|<none>|");
  // Only a silence with a pause length gets a pause.
  EXPECT_EQ(Names(out.words(), "pause"), "0.250000|<none>|<none>|<none>|");
  // Stress marks after vowels, syllables separated by ". ".
  EXPECT_EQ(Names(out.words(), "pron"), "sil |l i1 d |d a1 . e0 |sil |");
  EXPECT_EQ(out.words()->GetNth(1)->parent(), out.tokens()->GetNth(1));
  // The word's voice modification, copied to its token.
  EXPECT_EQ(out.words()->GetNth(1)->GetVal("voicemod")->feats()->ToString(), "word.f0 { 1.500000 } ; ");
  EXPECT_TRUE(out.tokens()->GetNth(1)->contains("voicemod"));
  EXPECT_TRUE(out.syllables()->empty());
  EXPECT_TRUE(out.specifications()->empty());
}

TEST_F(UtteranceConverterTest, LinksBeyondTheIntRange) {
  // Unsigned links that read negative as int name no item: no positions,
  // no children, "sil" as context; a last daughter beyond the level is
  // clipped to its last item.
  android_host::ScopedLogCapture capture;
  // Word 1 is "lead", with token 1 as parent and syllable 1 as its single daughter before the
  // changes below.
  Word* word = utterance_.mutable_words(1);
  // Read as a 32-bit int this is -1, so the word has no token and loses its start position.
  word->set_parent(0xFFFFFFFFu);
  // This reads as -16 while the last daughter stays 1. The range must be refused as a whole, not
  // walked from -16 up to 1.
  word->set_first_daughter(0xFFFFFFF0u);
  // Syllable 2 starts at phoneme 4, so clipping to the last phoneme, 7, makes it cover d a e sil.
  // Syllable 3 still owns phoneme 6, which is why e is read twice below, as e1 and then as e0.
  utterance_.mutable_syllables(2)->set_last_daughter(0xFFFFFFFFu);
  // Specification 2 is the left context of specification 4 (4 - 2), so its broken parent shows up
  // in the triphone check at the end.
  utterance_.mutable_specifications(2)->set_parent(0x80000000u);
  LinguisticUtterance text;
  ASSERT_TRUE(Convert(utterance_, phonology_, true, true, &text));
  EXPECT_EQ(Names(text.tokens(), "start_char"), "0|<none>|<none>|5|");
  EXPECT_EQ(Names(text.words(), "pron"), "sil |<none>|d a1 e1 sil . e0 |sil |");
  LinguisticUtterance acoustic;
  ASSERT_TRUE(Convert(false, utterance_, &acoustic));
  // Word 1 has no children now, so its syllable is left out: four values where AcousticForm has
  // five.
  EXPECT_EQ(Names(acoustic.syllables(), "stress"), "sil|1|0|sil|");
  TreeMap mf;
  AddTriphoneFeatures(utterance_, 4, &mf);
  // The left side falls back to "sil". The right side is specification 5, whose parent is intact
  // and names "a".
  EXPECT_EQ(mf.ToString(), "left+segment+prev+name \"sil\" ; right+segment+next+name \"a\" ; ");
}

// The opposite pair of flags from TextForm: no textual pronunciations, but the lower levels are
// built.
TEST_F(UtteranceConverterTest, TextFormWithLowerLevels) {
  LinguisticUtterance out;
  ASSERT_TRUE(Convert(utterance_, phonology_, false, true, &out));
  EXPECT_FALSE(out.sentence_controls().contains("tarvel_prons"));
  // The counts match the input one to one: 5 syllables, 8 phonemes, 8 specifications.
  EXPECT_EQ(out.syllables()->size(), 5);
  EXPECT_EQ(out.phonemes()->size(), 8);
  ASSERT_EQ(out.specifications()->size(), 8);
  EXPECT_TRUE(out.Validate());
  // The label is the model_name of the specification at the same index.
  EXPECT_EQ(Names(out.specifications(), "hmm_label"), "m0|m1|m2|m3|m4|m5|m6|m7|");
  EXPECT_EQ(Names(out.specifications(), "phone_num"), "0|0|0|0|0|0|0|0|");
  // Bare items: no phoneme names, no stress.
  EXPECT_EQ(Names(out.phonemes(), "name"), "<none>|<none>|<none>|<none>|<none>|<none>|<none>|<none>|");
  // Word 2 has daughters 2 to 3 in the input, and its links must point at those same items in the
  // new syllable stream.
  EXPECT_EQ(out.words()->GetNth(2)->first_daughter(), out.syllables()->GetNth(2));
  EXPECT_EQ(out.words()->GetNth(2)->last_daughter(), out.syllables()->GetNth(3));
}

TEST_F(UtteranceConverterTest, TriphoneContexts) {
  // Left from specification k-2, right from k+1.
  struct Case {
    int k;
    const char* left;
    const char* right;
  } cases[] = {
      {0, "sil", "l"}, {1, "sil", "i"}, {2, "sil", "d"}, {3, "l", "d"}, {7, "a", "sil"},
  };
  // For k = 3 the left is specification 1, "l", and the right is 4, "d". For k = 0 and 1 the left
  // index is negative, and for k = 7 the right index is 8, past the end; all three give "sil". For
  // k = 2 the "sil" is a real one, specification 0.
  for (const Case& c : cases) {
    TreeMap map;
    AddTriphoneFeatures(utterance_, c.k, &map);
    EXPECT_EQ(*map.GetVal("left+segment+prev+name")->string_value(), c.left) << c.k;
    EXPECT_EQ(*map.GetVal("right+segment+next+name")->string_value(), c.right) << c.k;
  }
}

// The first argument is the diphone flag; when it is false, specifications follow the daughter
// links of the phonemes.
TEST_F(UtteranceConverterTest, AcousticForm) {
  LinguisticUtterance out;
  ASSERT_TRUE(Convert(false, utterance_, &out));
  EXPECT_EQ(out.name(), "utt_1");
  ASSERT_EQ(out.phrases()->size(), 1);
  // Unlike the text form, the phrase gets no name here.
  EXPECT_FALSE(out.phrases()->head()->contains("name"));
  // Tokens are named by word id in this form, not by spelling, so the EXL word without an id has
  // an empty name.
  EXPECT_EQ(Names(out.tokens(), "name"), "sil|lead_v||sil|");
  EXPECT_EQ(Names(out.tokens(), "type"), "PUNCT|<none>|<none>|PUNCT|");
  // Syllable 2 has no stress, only tone 1, and reads 1. Syllable 3 has stress -1 beside tone 1 and
  // reads 0. The syllables of the silences carry "sil" instead of a number.
  EXPECT_EQ(Names(out.syllables(), "stress"), "sil|1|1|0|sil|");
  EXPECT_EQ(Names(out.syllables(), "supra_segmental_syllable_label"),
            "<none>|ss1|<none>|<none>|<none>|");
  EXPECT_EQ(Names(out.phonemes(), "name"), "sil|l|i|d|d|a|e|sil|");
  // Phonemes from index 4 on have no end in the input, and the feature is still written, as zero.
  // The specifications below differ: an unset end there is absent.
  EXPECT_EQ(Names(out.phonemes(), "end"), "0.250000|0.300000|0.400000|0.450000|0.000000|0.000000|0.000000|0.000000|");
  // The first silence has a pause_length and times of 0 to 0.25; the last has neither and so gets
  // no command.
  EXPECT_EQ(out.phonemes()->head()->GetVal("voicemod_command")->feats()->ToString(),
            "pause 0.250000 ; ");
  EXPECT_FALSE(out.phonemes()->tail()->contains("voicemod_command"));
  EXPECT_EQ(Names(out.phonemes(), "aligner_state_boundaries"),
            "<none>|<none>|{ 0.310000 0.350000 }|<none>|<none>|<none>|<none>|<none>|");
  ASSERT_EQ(out.specifications()->size(), 8);
  EXPECT_TRUE(out.Validate());
  EXPECT_EQ(out.phonemes()->GetNth(3)->first_daughter(), out.specifications()->GetNth(3));
  EXPECT_EQ(Names(out.specifications(), "name"), "sil|l|i|d|d|a|e|sil|");
  // On this level an unset label is present and empty, while on the syllables above it is missing.
  EXPECT_EQ(Names(out.specifications(), "supra_segmental_syllable_label"), "|ss1|||||||");
  EXPECT_EQ(Names(out.specifications(), "mid"), "0.100000|<none>|<none>|<none>|<none>|<none>|<none>|<none>|");
  EXPECT_EQ(Names(out.specifications(), "end"), "0.250000|<none>|<none>|<none>|<none>|<none>|<none>|2.000000|");
  // Specification 3 has specification 1, "l", on its left and specification 4, "d", on its right.
  // Its model name m3 is a key in the tree, with "hmm_label" as the value.
  const TreeMap* mf = out.specifications()->GetNth(3)->GetVal("mf")->feats();
  EXPECT_EQ(mf->ToString(),
            "left+segment+prev+name \"l\" ; m3 \"hmm_label\" ; right+segment+next+name \"d\" ; ");
  EXPECT_EQ(out.words()->GetNth(1)->GetVal("voicemod")->feats()->ToString(), "word.f0 { 1.500000 } ; ");
}

TEST_F(UtteranceConverterTest, DiphoneForm) {
  // A diphone voice has one unit fewer: none ends in the leading silence.
  utterance_.mutable_specifications()->RemoveLast();
  // Without daughter links the pairing can come just from the order of the two levels.
  for (int i = 0; i < utterance_.phonemes_size(); ++i) {
    auto* phoneme = utterance_.mutable_phonemes(i);
    phoneme->clear_first_daughter();
    phoneme->clear_last_daughter();
  }
  LinguisticUtterance out;
  ASSERT_TRUE(Convert(true, utterance_, &out));
  EXPECT_EQ(out.phonemes()->size(), 8);
  ASSERT_EQ(out.specifications()->size(), 7);
  EXPECT_EQ(out.phonemes()->head()->first_daughter(), nullptr);
  // Pairing is shifted by one: phoneme 0 has no unit and phoneme 1 takes specification 0, so 7
  // specifications serve phonemes 1 to 7.
  EXPECT_EQ(out.phonemes()->GetNth(1)->first_daughter(), out.specifications()->head());
  // The voice's specifications fill the items in order.
  EXPECT_EQ(Names(out.specifications(), "name"), "sil|l|i|d|d|a|e|");
  // More specifications than phonemes with units: the rest are appended.
  LinguisticUtterance longer;
  // Parsing clears the message first, which brings back the eighth specification and the daughter
  // links removed above.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kUtterance, &utterance_));
  ASSERT_TRUE(Convert(true, utterance_, &longer));
  EXPECT_EQ(longer.specifications()->size(), 8);
  // Seven phonemes take a unit, so the eighth specification is left at the tail without a parent.
  EXPECT_EQ(longer.specifications()->tail()->parent(), nullptr);
}

TEST_F(UtteranceConverterTest, Failures) {
  android_host::ScopedLogCapture capture;
  std::string lines;
  // Both calls with a null output must fail, and whatever they log must carry this message.
  Logger::SetCallback([](LogLevel, const char*, const char* text) {
    EXPECT_NE(std::string(text).find("Found null LinguisticUtterance object."), std::string::npos);
  });
  EXPECT_FALSE(Convert(utterance_, phonology_, true, true, nullptr));
  EXPECT_FALSE(Convert(false, utterance_, nullptr));
  // Reset before the cases below, whose errors have a different text.
  Logger::SetCallback(nullptr);
  // A refused advanced instruction fails both forms.
  auto* advanced = utterance_.mutable_words(1)->mutable_voice_mod()->add_advanced();
  advanced->set_word_index(1);
  advanced->set_transform(tts::COPYCAT);
  // The flag is global to the process, so its value is put back at the end for the other tests.
  const bool saved = FLAGS_allow_advanced_voicemod;
  FLAGS_allow_advanced_voicemod = true;
  LinguisticUtterance text, acoustic;
  EXPECT_FALSE(Convert(utterance_, phonology_, true, false, &text));
  EXPECT_FALSE(Convert(false, utterance_, &acoustic));
  // The log names the failed check itself, the word-level conversion of the voice modification.
  EXPECT_NE(capture.Text().find("Error: !(ConvertVoicemodAtWordLevel(word2, w, word))"),
            std::string::npos)
      << capture.Text();
  // At the flag's default the instruction changes nothing.
  FLAGS_allow_advanced_voicemod = false;
  LinguisticUtterance plain;
  EXPECT_TRUE(Convert(false, utterance_, &plain));
  // The f0 scale of the same word is still applied; just the advanced instruction is passed over.
  EXPECT_EQ(plain.words()->GetNth(1)->GetVal("voicemod")->feats()->ToString(), "word.f0 { 1.500000 } ; ");
  FLAGS_allow_advanced_voicemod = saved;
}

}  // namespace
}  // namespace sonel
}  // namespace speech
