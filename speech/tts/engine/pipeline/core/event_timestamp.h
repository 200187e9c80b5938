// Wall-clock stamps of controller events.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_EVENT_TIMESTAMP_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_EVENT_TIMESTAMP_H_

#include <cstdint>

#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"

namespace speech {
namespace tts {

// The current time in milliseconds since the Unix epoch (seconds * 1000 +
// microseconds / 1000, in 64 bits). False, *out untouched, when the system
// clock cannot be read.
bool GetTimestamp(int64_t* out);

// Sets the event's timestamp to GetTimestamp's value; leaves the event as it
// is when the clock cannot be read.
void UpdateEventTimestamp(TtsControllerEvent* event);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_EVENT_TIMESTAMP_H_
