/*
 * Checks the helper's word lookups and duration arithmetic on a three-word utterance that each
 * test builds afresh. The first test reads valid words through two helpers that differ in whether
 * duration scales apply. The second asks for indexes outside the words and reads the captured log.
 */
#include "speech/tts/engine/utterance/voice_mod_helper.h"

#include <android/host_log_sink.h>

#include <cmath>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;

// Word 0: f0 scale 1.5 only; word 1: pause 0.3 and duration scale 2; word 2:
// nothing.
Utterance ModifiedWords() {
  Utterance utterance;
  LinguisticStructure* s = utterance.mutable_linguistic();
  s->add_words()->mutable_voice_mod()->set_f0_scale(1.5f);
  Word* paused = s->add_words();
  paused->set_pause_length(0.3f);
  paused->mutable_voice_mod()->set_dur_scale(2.0f);
  s->add_words();
  return utterance;
}

TEST(VoiceModHelperTest, ScalesAndPauses) {
  const Utterance utterance = ModifiedWords();
  const VoiceModHelper apply(utterance, true);
  const VoiceModHelper keep(utterance, false);
  EXPECT_FLOAT_EQ(apply.F0Scale(0), 1.5f);
  EXPECT_FLOAT_EQ(apply.DurationScale(0), 1.0f);
  EXPECT_FLOAT_EQ(apply.F0Scale(2), 1.0f);
  // Word 1's pause of 0.3 replaces the 0.1 passed in, then the scale of 2 gives 0.6; with scales
  // off, the pause alone gives 0.3.
  EXPECT_FLOAT_EQ(apply.ModifyDuration(0.1f, 1), 0.6f);
  EXPECT_FLOAT_EQ(keep.ModifyDuration(0.1f, 1), 0.3f);
  EXPECT_FLOAT_EQ(apply.ModifyDuration(0.1f, 0), 0.1f);
  // Starts as a number, so the NaN seen below must have been written by the call that returned
  // false.
  float pause = 0.0f;
  EXPECT_FALSE(apply.PauseDuration(2, &pause));
  EXPECT_TRUE(std::isnan(pause));
  EXPECT_TRUE(apply.PauseDuration(1, &pause));
  EXPECT_FLOAT_EQ(pause, 0.3f);
}

TEST(VoiceModHelperTest, WordOutsideTheUtteranceHasNoModifications) {
  const Utterance utterance = ModifiedWords();
  const VoiceModHelper helper(utterance, true);
  ScopedLogCapture capture;
  EXPECT_FLOAT_EQ(helper.F0Scale(3), 1.0f);
  EXPECT_FLOAT_EQ(helper.DurationScale(-1), 1.0f);
  EXPECT_FLOAT_EQ(helper.ModifyDuration(0.25f, 99), 0.25f);
  float pause = 0.0f;
  EXPECT_FALSE(helper.PauseDuration(3, &pause));
  EXPECT_TRUE(std::isnan(pause));
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Word index 3 is outside the 3 words of the utterance.");
}

}  // namespace
}  // namespace tts
}  // namespace speech
