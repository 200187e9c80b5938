/*
 * Reads the wall clock in whole milliseconds, dropping the remainder, and stamps controller
 * events: 5 s and 1999 us give 5001.
 */
#include "speech/tts/engine/pipeline/core/event_timestamp.h"

#include <sys/time.h>

namespace speech {
namespace tts {

bool GetTimestamp(int64_t* out) {
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0) return false;
  *out = static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
  return true;
}

void UpdateEventTimestamp(TtsControllerEvent* event) {
  int64_t now = 0;
  if (GetTimestamp(&now)) event->set_timestamp(now);
}

}  // namespace tts
}  // namespace speech
