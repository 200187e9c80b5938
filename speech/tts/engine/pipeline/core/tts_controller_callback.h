// speech::tts::TtsControllerCallback: what an asynchronous session hands
// its events to. Implemented by the host; called on the pipeline's threads,
// one call at a time per pipeline.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_TTS_CONTROLLER_CALLBACK_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_TTS_CONTROLLER_CALLBACK_H_

#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"

namespace speech {
namespace tts {

class TtsControllerCallback {
 public:
  virtual ~TtsControllerCallback() = default;
  virtual void OnEvent(const TtsControllerEvent& event) = 0;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_TTS_CONTROLLER_CALLBACK_H_
