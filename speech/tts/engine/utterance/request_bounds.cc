/*
 * Repairs or refuses what one request asks for: a single pause or factor out of range is changed
 * with a warning and the request goes on, while a total above kMaxRequestSeconds gives false and
 * an ERROR line. The functions keep no state between calls, so a stage that emits audio in steps
 * passes its running total itself.
 */
#include "speech/tts/engine/utterance/request_bounds.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

float BoundedPause(float seconds) {
  // NaN compares false with every number, so without this test it would slip past the maximum
  // check below and be returned as it is.
  if (std::isnan(seconds)) {
    LOG(WARNING) << "Requested pause is not a number; no pause is made.";
    return 0.0f;
  }
  if (seconds > kMaxPauseSeconds) {
    LOG(WARNING) << "Requested pause of " << seconds << " s is longer than the maximum of "
                 << kMaxPauseSeconds << " s, reset to " << kMaxPauseSeconds << " s.";
    return kMaxPauseSeconds;
  }
  return seconds;
}

bool PausesWithinRequestBound(const Sentence& sentence) {
  double total = 0;
  for (const Say& say : sentence.say()) {
    if (!say.has_pause()) continue;
    // As BoundedPause speaks it, without its warnings.
    const float pause = say.pause();
    if (std::isnan(pause) || pause <= 0) continue;
    // Infinity counts as 20 s here, so 180 such pauses make 3600 s and pass, while 181 make 3620 s
    // and fail.
    total += std::min(pause, kMaxPauseSeconds);
  }
  if (total <= kMaxRequestSeconds) return true;
  LOG(ERROR) << "The request's pauses of " << total << " s exceed the bound of "
             << kMaxRequestSeconds << " s for one request";
  return false;
}

bool AudioWithinRequestBound(double seconds, const std::string& stage) {
  // With <= a total that is not a number takes the error path as well.
  if (seconds <= kMaxRequestSeconds) return true;
  LOG(ERROR) << stage << ": the request's " << seconds << " s of audio exceed the bound of "
             << kMaxRequestSeconds << " s for one request";
  return false;
}

VoiceMod BoundedVoiceMod(const VoiceMod& voice_mod) {
  VoiceMod bounded = voice_mod;
  if (bounded.has_f0_scale() && !std::isfinite(bounded.f0_scale())) {
    LOG(WARNING) << "Requested f0 scaling factor (" << bounded.f0_scale()
                 << ") is not finite and is ignored.";
    bounded.clear_f0_scale();
  }
  if (bounded.has_dur_scale() && !std::isfinite(bounded.dur_scale())) {
    LOG(WARNING) << "Requested duration scaling factor (" << bounded.dur_scale()
                 << ") is not finite and is ignored.";
    bounded.clear_dur_scale();
  }
  return bounded;
}

}  // namespace tts
}  // namespace speech
