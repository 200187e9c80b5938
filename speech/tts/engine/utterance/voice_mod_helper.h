// VoiceModHelper: the per-word voice modifications a duration predictor
// honours: the pitch and duration scales of the word's VoiceMod markup and
// a forced pause length.
//
// The helper reads the utterance it was built on, which must outlive it.
// A word index outside the utterance's words logs an ERROR line and reads
// as a word without modifications (scales 1.0, no pause).
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_VOICE_MOD_HELPER_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_VOICE_MOD_HELPER_H_

#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class VoiceModHelper {
 public:
  // `apply_duration_scales`: whether ModifyDuration multiplies by the word's
  // duration scale.
  VoiceModHelper(const Utterance& utterance, bool apply_duration_scales);

  // The `f0_scale` of the word's `voice_mod` when set, else 1.0.
  float F0Scale(int word_index) const;
  // The `dur_scale` of the word's `voice_mod` when set, else 1.0.
  float DurationScale(int word_index) const;
  // Writes NaN to `duration`, then the word's `pause_length` when it has
  // one, and returns whether it has.
  bool PauseDuration(int word_index, float* duration) const;
  // `duration`, replaced by the word's pause length when it has one, then
  // multiplied by its duration scale when scales apply.
  float ModifyDuration(float duration, int word_index) const;

 private:
  // The word, or null (logged) for an index outside the words.
  const Word* WordAt(int word_index) const;

  LinguisticStructureHelper linguistic_;
  bool apply_duration_scales_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_VOICE_MOD_HELPER_H_
