// The engine behind the C API's handle (ttsengine/ttsengine.h), for the
// library's own code: what an open engine holds, and the loop that speaks
// one request.
//
// ttsengine_speak turns its text into requests (text_requests.h) and runs
// each through SpeakRequest, which hands the audio to the caller's callback
// as the controller makes it and stops at a cancel between events:
//
//   engine->delivered = 0;  // at the start of a speak call
//   for (const speech::tts::Sentence& request : requests) {
//     const speech::tts::RequestEnd end = speech::tts::SpeakRequest(engine, request, audio, user);
//     if (end != speech::tts::RequestEnd::kSpoken) ...  // stopped, or failed with last_error
//   }
#ifndef API_ENGINE_H_
#define API_ENGINE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "api/output_level.h"
#include "api/script_router.h"
#include "api/ttsengine/ttsengine.h"
#include "api/voice_catalog.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/ssml/ssml_reader.h"
#include "speech/tts/public/tts_markup.pb.h"
#include "api/splitter/sentence_splitter.h"

struct ttsengine {
  speech::tts::Voice voice;
  speech::tts::TtsController controller;
  // The options of every request: buffered, so that audio comes in chunks
  // as it is made.
  speech::tts::SessionParams session;
  // The voice's gain and the limiter, on every sample handed out.
  speech::tts::OutputLevel level{0, 16000};

  // Set by ttsengine_cancel while a speak call runs (speaking), cleared when
  // the next one starts; `cancel_mutex` orders the two.
  std::atomic<bool> cancelled{false};
  bool speaking = false;
  std::mutex cancel_mutex;

  // The samples handed to the callback since the start of the current speak
  // call (where a mark's offset counts from).
  uint64_t delivered = 0;

  // The speaking controls (ttsengine_set_rate ...), as factors, and the
  // receiver of marks.
  double rate = 1.0;
  double pitch = 1.0;
  double volume = 1.0;
  double pitch_range = 1.0;
  ttsengine_mark_fn mark = nullptr;
  void* mark_user = nullptr;
  // Why the voice cannot apply a pitch other than 1, or empty.
  std::string pitch_unsupported;
  // Where a long sentence without spaces may be cut: the word starts of the
  // voice's Japanese tokenizer, or null.
  speech::tts::WordStarts word_starts;

  // The voices of other languages that speak the runs of a script this
  // voice cannot read (script_router.h), and the one speaking now (for
  // ttsengine_cancel, under cancel_mutex).
  speech::tts::RoutedVoices routed_voices;
  ttsengine* routed = nullptr;

  std::string last_error;
};

namespace speech {
namespace tts {

enum class RequestEnd {
  kSpoken,   // to the end
  kStopped,  // cancelled, or the callback asked to stop
  kFailed,   // engine->last_error says why
};

// Runs `request` through the engine's controller, with the engine's rate,
// pitch and volume (speaking_controls.h), and hands each audio chunk to
// `audio` (with `user`) as it comes, adding its samples to
// engine->delivered; an SSML request's marks go to engine->mark before the
// audio that follows them, its says' volumes onto their samples. Checks
// engine->cancelled before each event and after each chunk; a nonzero
// return of `audio` sets it. Nothing is delivered after a stop.
RequestEnd SpeakRequest(ttsengine* engine, const Sentence& request, ttsengine_audio_fn audio,
                        void* user, const SsmlRequest* ssml = nullptr);

// Speaks `request` as SplitByScript (script_router.h) cuts it: each run by
// the engine's voice (SpeakRequest) or by the voice of another language,
// opened on first use, its audio resampled to the engine's rate and its
// marks placed in the engine's samples. `ssml`: the request comes from an
// SSML document (its marks and volumes apply).
RequestEnd SpeakRouted(ttsengine* engine, const SsmlRequest& request, ttsengine_audio_fn audio,
                       void* user, bool ssml);

}  // namespace tts
}  // namespace speech

#endif  // API_ENGINE_H_
