// Requests through the controller over the shipped English definitions
// (voices/en-US) and the build's English data, for the end-to-end
// tests and benchmarks: one request's events and 16-bit samples.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_ENGLISH_ENGLISH_SPEECH_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_ENGLISH_ENGLISH_SPEECH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/controller/tts_controller.h"

namespace speech {
namespace tts {

// The default definition (full slt voice) and the embedded-voice one.
std::string DefaultEnglishDefinition();
std::string EmbeddedEnglishDefinition();
// The shipped definition file `name` (of voices/en-US).
std::string EnglishDefinition(const std::string& name);
// The build's English data directory (the definitions' search path).
std::string EnglishDataDirectory();

// What one request produced.
struct SpeechResult {
  bool set_up = false;     // SyncSetupBuffered gave a state
  bool failed = false;     // a read ended in READ_STATUS_ERROR
  std::vector<TtsControllerEventType> events;  // up to the end of stream
  std::vector<int16_t> samples;                // all audio, in order
  int sample_rate = 0;
  size_t largest_chunk = 0;  // most samples in one event
  std::vector<sonel::UtteranceP> utterances;  // of the events that carry one
};

// Runs `sentence` to its end (or its first failed read); with
// `max_audio_events` >= 0 the request is finalized after that many audio
// events.
SpeechResult Speak(const TtsController& controller, const Sentence& sentence, bool buffered,
                   int audio_buffer_size, int max_audio_events = -1);
// The same for one say item of plain `text`.
SpeechResult SpeakText(const TtsController& controller, const std::string& text, bool buffered,
                       int audio_buffer_size);

// A text of `words` words of ordinary English prose.
std::string EnglishWords(int words);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_ENGLISH_ENGLISH_SPEECH_H_
