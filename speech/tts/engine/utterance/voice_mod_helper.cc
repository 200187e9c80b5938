/*
 * Reads per-word voice modifications and applies them to durations. Lookups go through WordAt,
 * which logs a bad index and returns null; the getters then fall back to neutral results, so
 * callers can use them without checking first.
 */
#include "speech/tts/engine/utterance/voice_mod_helper.h"

#include <cmath>
#include <limits>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

VoiceModHelper::VoiceModHelper(const Utterance& utterance,
                               bool apply_duration_scales)
    : linguistic_(utterance.linguistic()),
      apply_duration_scales_(apply_duration_scales) {}

const Word* VoiceModHelper::WordAt(int word_index) const {
  const LinguisticStructure& structure = linguistic_.structure();
  if (word_index >= 0 && word_index < structure.words_size()) {
    return &structure.words(word_index);
  }
  LOG(ERROR) << "Word index " << word_index << " is outside the "
             << structure.words_size() << " words of the utterance.";
  return nullptr;
}

float VoiceModHelper::F0Scale(int word_index) const {
  const Word* word = WordAt(word_index);
  // An absent scale gives 1, which leaves a multiplied value unchanged.
  if (word == nullptr || !word->has_voice_mod() ||
      !word->voice_mod().has_f0_scale()) {
    return 1.0f;
  }
  return word->voice_mod().f0_scale();
}

float VoiceModHelper::DurationScale(int word_index) const {
  const Word* word = WordAt(word_index);
  if (word == nullptr || !word->has_voice_mod() ||
      !word->voice_mod().has_dur_scale()) {
    return 1.0f;
  }
  return word->voice_mod().dur_scale();
}

// The output is set to NaN before the lookup, so a false return leaves NaN there, not a stale
// value. The pause is returned unscaled.
bool VoiceModHelper::PauseDuration(int word_index, float* duration) const {
  *duration = std::numeric_limits<float>::quiet_NaN();
  const Word* word = WordAt(word_index);
  if (word == nullptr || !word->has_pause_length()) return false;
  *duration = word->pause_length();
  return true;
}

float VoiceModHelper::ModifyDuration(float duration, int word_index) const {
  // Returning early keeps a bad index to one log line, as both calls below would log it again.
  if (WordAt(word_index) == nullptr) return duration;
  float pause;
  // The pause replaces the duration before scaling, so it is scaled too: duration 0.2, pause 0.5
  // and scale 2 give 1.0, or 0.5 with scaling off.
  if (PauseDuration(word_index, &pause)) duration = pause;
  if (apply_duration_scales_) duration *= DurationScale(word_index);
  return duration;
}

}  // namespace tts
}  // namespace speech
