// Voice modification of words as feature trees: scales, the advanced
// instructions behind their flag, and their refusals.
#include "speech/sonel/engine/text_normalizer/tarvel/convert_voicemod.h"

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace {

// Sets the flag for the life of the object.
class ScopedAdvancedVoicemod {
 public:
  // saved_ is initialized before the body overwrites the flag, so scopes can be nested and each
  // restores the value it found.
  explicit ScopedAdvancedVoicemod(bool on) : saved_(FLAGS_allow_advanced_voicemod) {
    FLAGS_allow_advanced_voicemod = on;
  }
  ~ScopedAdvancedVoicemod() { FLAGS_allow_advanced_voicemod = saved_; }

 private:
  bool saved_;
};

// Puts "word_index: 0" in front of each text, which is why the expected refusal messages begin
// their message text with it. A text that does not parse is reported, and the test goes on.
tts::AdvancedVoiceMod Advanced(const std::string& text) {
  tts::AdvancedVoiceMod advanced;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString("word_index: 0 " + text, &advanced))
      << text;
  return advanced;
}

// Runs each instruction on an empty map with the flag on. The texts lean on the message defaults:
// the first case names no item, interval or transform and still lands in "word.f0", and a
// piecewise case without a deviation expects 1.0 at the end of its list. Some refusal messages
// print enum numbers, such as 1 for DURATION and 4 for SHIMMER, so renumbering the factors would
// change them.
TEST(ConvertVoicemodTest, AdvancedInstructions) {
  ScopedAdvancedVoicemod on(true);
  const char kSamples[] = "operator_params { time: 0 value: 1 } operator_params { time: 1 value: 2 } ";
  struct Case {
    std::string advanced;
    const char* tree;  // the map's text, or "" for a refusal
    const char* message;
  } cases[] = {
      {std::string("factor: F0 ") + kSamples, "word.f0 { 0.000000 1.000000 1.000000 2.000000 } ; ", ""},
      {std::string("item: PHONEME item_index: 2 factor: POWER transform: RANDOM_OPERATOR ") +
           kSamples,
       "phoneme.2.random_power { 0.000000 1.000000 1.000000 2.000000 } ; ", ""},
      {std::string("item: PHRASE interval: SPAN_START span_id: 3 factor: DIPLOPHONIA ") + kSamples,
       "phrase.span_3.secpulse { 0.000000 1.000000 1.000000 2.000000 } ; ", ""},
      {"item: SYLLABLE item_index: 1 interval: SPAN_END span_id: 2",
       "syllable.1.span_2.end { 0.000000 } ; ", ""},
      {"factor: F0 transform: MEAN mean_params { mean: 120 deviation: 0.5 }",
       "word.model_f0_mean { 120.000000 0.500000 } ; ", ""},
      {"factor: DURATION transform: MEAN mean_params { mean: 300 deviation: 0.5 }",
       "word.model_dur_mean { 300.000000 0.000000 } ; ", ""},
      {"factor: F0 transform: PIECEWISE_LINEAR piecewise_params { sample { time: 0 value: 100 } "
       "deviation: 2 }",
       "word.model_f0_piecewiselinear { 0.000000 100.000000 2.000000 } ; ", ""},
      {"factor: F0 transform: PIECEWISE_LINEAR piecewise_params { sample { time: 1 value: 90 } "
       "time_addressing: PHONEME_INDEX }",
       "word.model_f0_piecewiselinearWithPhonemeAddressing { 1.000000 90.000000 1.000000 } ; ", ""},
      {"factor: F0 transform: COPYCAT copycat_params { sample { time: 0.5 value: 200 } }",
       "word.model_f0_CopyCat { 0.500000 200.000000 } ; ", ""},
      {"factor: F0 transform: COPYCAT copycat_params { time_addressing: PHONEME_INDEX }",
       "word.model_f0_CopyCatWithPhonemeAddressing { } ; ", ""},
      // Refusals.
      {"item: PHONEME factor: F0 operator_params { time: 0 value: 1 }", "",
       "condition failed: advanced.item_index() (-1) >= 0 (0). proto message: word_index: 0 item: "
       "PHONEME"},
      {"operator_params { time: 0 value: 1 }", "",
       "Error: (!(advanced.has_factor())). proto message: word_index: 0"},
      {"factor: JITTER", "", "condition failed: advanced.operator_params_size() (0) > 0 (0)"},
      {"factor: F0 transform: MEAN", "", "Error: (!(advanced.has_mean_params())). proto message:"},
      {"factor: POWER transform: MEAN mean_params { mean: 1 }", "",
       "Error: !(advanced.factor() == tts::F0 || advanced.factor() == tts::DURATION)"},
      {"factor: DURATION transform: PIECEWISE_LINEAR piecewise_params { }", "",
       "condition failed: advanced.factor() (1) == tts::F0 (0). proto message:"},
      {"factor: F0 transform: PIECEWISE_LINEAR", "",
       "Error: (!(advanced.has_piecewise_params())). proto message:"},
      {"factor: SHIMMER transform: COPYCAT copycat_params { }", "",
       "condition failed: advanced.factor() (4) == tts::F0 (0)"},
      {"factor: F0 transform: COPYCAT", "",
       "Error: (!(advanced.has_copycat_params())). proto message:"},
  };
  for (const Case& c : cases) {
    // A new capture and a new map per case keep one case's messages and branches out of the next.
    android_host::ScopedLogCapture log;
    TreeMap map;
    const bool ok = ConvertVoicemodAdvanced(Advanced(c.advanced), &map);
    // The copycat case without samples expects "... { } ; ", which is not an empty text, so it
    // counts as a success.
    EXPECT_EQ(ok, c.tree[0] != '\0') << c.advanced;
    if (ok) {
      EXPECT_EQ(map.ToString(), c.tree) << c.advanced;
    } else {
      EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.advanced << "\n" << log.Text();
    }
  }
}

// With the flag on this instruction would be refused, as it has no copycat_params. Success
// therefore shows that the flag is tested before the instruction is looked at.
TEST(ConvertVoicemodTest, FlagOffAddsNothing) {
  TreeMap map;
  EXPECT_TRUE(ConvertVoicemodAdvanced(Advanced("factor: F0 transform: COPYCAT"), &map));
  EXPECT_EQ(map.size(), 0);
}

// Relies on the flag being off at the start, since the first calls expect an advanced instruction
// to leave no trace.
TEST(ConvertVoicemodTest, WordLevel) {
  LinguisticUtterance u;
  LinguisticItem* token = u.tokens()->Append();
  LinguisticItem* word = u.words()->Append();
  LinguisticItem* second = u.words()->Append();
  // Both words go under one token, so that the second word can later try to replace the token's
  // map.
  ASSERT_TRUE(token->first_daughter(word));
  ASSERT_TRUE(token->last_daughter(second));
  Word w;
  // No voice modification, or nothing to store: no feature.
  EXPECT_TRUE(ConvertVoicemodAtWordLevel(w, 0, word));
  // The voice modification is present here, but neither words_per_minute nor the instruction, with
  // the flag off, adds anything to the tree.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "voice_mod { words_per_minute: 3 advanced { word_index: 0 factor: F0 } }", &w));
  EXPECT_TRUE(ConvertVoicemodAtWordLevel(w, 0, word));
  EXPECT_FALSE(word->contains("voicemod"));
  // ParseFromString clears the message before it reads, so nothing of the earlier text remains in
  // `w`.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "voice_mod { f0_scale: 1.5 dur_scale: 0 advanced { word_index: 1 factor: F0 "
      "transform: MEAN mean_params { mean: 100 } } }",
      &w));
  {
    ScopedAdvancedVoicemod on(true);
    // At position 0 the instruction for word 1 is skipped, so the first word gets just the two
    // scales.
    EXPECT_TRUE(ConvertVoicemodAtWordLevel(w, 0, word));
    const TreeMap* map = word->GetVal("voicemod")->feats();
    EXPECT_EQ(map->dot_val("word.f0")->ToString(), "{ 1.500000 }");
    // A scale of 0 that was set explicitly must be kept, unlike one that is absent.
    EXPECT_EQ(map->dot_val("word.dur")->ToString(), "{ 0.000000 }");
    EXPECT_EQ(map->dot_contains("word.model_f0_mean"), false);
    // The token takes the first word's map and keeps it.
    EXPECT_TRUE(token->GetVal("voicemod")->feats()->Compare(*map));
    // The same message at position 1 now takes the instruction too. Its deviation is not given, so
    // the default 1.0 appears behind the mean of 100.
    EXPECT_TRUE(ConvertVoicemodAtWordLevel(w, 1, second));
    EXPECT_NE(second->GetVal("voicemod")->feats()->ToString().find("model_f0_mean { 100.000000 1.000000 }"),
              std::string::npos);
    // `map` still points at the first word's tree, so this compares the token with that word after
    // the second conversion.
    EXPECT_TRUE(token->GetVal("voicemod")->feats()->Compare(*map));
    EXPECT_FALSE(token->GetVal("voicemod")->feats()->dot_contains("word.model_f0_mean"));
    // A refused instruction fails the word.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        "voice_mod { advanced { word_index: 1 transform: COPYCAT } }", &w));
    // Opened after the successful calls, so the captured text belongs to the refused instruction
    // below.
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(ConvertVoicemodAtWordLevel(w, 1, second));
    // The instruction has no factor. ConvertVoicemodAdvanced refuses it, and the soft check around
    // that call logs this second message with its own source text.
    EXPECT_NE(log.Text().find(
                  "Error: !(ConvertVoicemodAdvanced( voicemod.advanced(n), &voicemod_treemap))"),
              std::string::npos)
        << log.Text();
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
