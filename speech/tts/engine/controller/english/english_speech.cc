/*
 * Runs one request through a controller's synchronous buffered interface and gathers its events,
 * utterances and decoded samples into a SpeechResult. SpeakText wraps plain text for Speak, which
 * sets up a state, reads until the stream ends, fails or reaches the event limit, and finalizes
 * the state on the way out. The definition and data paths come from string macros set by the
 * build.
 */
#include "speech/tts/engine/controller/english/english_speech.h"

#include <algorithm>
#include <memory>

namespace speech {
namespace tts {

std::string DefaultEnglishDefinition() { return ENGLISH_DEFINITIONS "/default_pipeline.pbtxt"; }
std::string EmbeddedEnglishDefinition() {
  return ENGLISH_DEFINITIONS "/slt_embedded_pipeline.pbtxt";
}
std::string EnglishDefinition(const std::string& name) {
  return ENGLISH_DEFINITIONS "/" + name;
}
std::string EnglishDataDirectory() { return ENGLISH_DATA; }

SpeechResult Speak(const TtsController& controller, const Sentence& sentence, bool buffered,
                   int audio_buffer_size, int max_audio_events) {
  SessionParams session;
  session.set_buffered_mode(buffered);
  session.set_audio_buffer_size(audio_buffer_size);
  SpeechResult result;
  // The deleter finalizes the request on each return path, and unique_ptr skips it when setup gave
  // null. The controller must outlive this call.
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller.SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  result.set_up = state != nullptr;
  if (!result.set_up) return result;
  int audio_events = 0;
  // A negative limit reads to the end; 0 returns after setup without a read.
  while (max_audio_events < 0 || audio_events < max_audio_events) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == READ_STATUS_ERROR) {
      // Events and samples read before the error stay in the result.
      result.failed = true;
      return result;
    }
    if (status == READ_STATUS_END_OF_STREAM) return result;
    result.events.push_back(event.event_type());
    if (event.has_utterance()) result.utterances.push_back(event.utterance());
    if (!event.has_audio()) continue;
    ++audio_events;
    const std::string& bytes = event.audio().samples();
    result.largest_chunk = std::max(result.largest_chunk, bytes.size() / 2);
    // Samples are little-endian byte pairs; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Going through unsigned char stops a byte of 0x80 or more from sign-extending into the
      // other half: 0x34, 0xFF gives 0xFF34, which is -204.
      const uint16_t low = static_cast<unsigned char>(bytes[i]);
      const uint16_t high = static_cast<unsigned char>(bytes[i + 1]);
      result.samples.push_back(static_cast<int16_t>(low | (high << 8)));
    }
    result.sample_rate = event.audio().sample_rate();
  }
  return result;
}

SpeechResult SpeakText(const TtsController& controller, const std::string& text, bool buffered,
                       int audio_buffer_size) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return Speak(controller, sentence, buffered, audio_buffer_size);
}

std::string EnglishWords(int words) {
  static const char* const kProse[] = {
      "the",   "city",    "council", "met",   "on",      "a",     "cold",   "morning",
      "to",    "discuss", "the",     "new",   "budget",  "which", "had",    "been",
      "delayed", "for",   "several", "months", "because", "of",   "a",      "long",
      "dispute", "over",  "school",  "funding", "and",   "the",   "repair", "of",
      "old",   "bridges", "near",    "the",   "river"};
  constexpr int kCount = sizeof(kProse) / sizeof(kProse[0]);
  std::string text;
  for (int i = 0; i < words; ++i) {
    // A sentence ends after every 12 words, so 13 words give "... the new. budget."; 0 words give
    // just ".".
    if (i > 0) text += (i % 12 == 0) ? ". " : " ";
    text += kProse[i % kCount];
  }
  return text + ".";
}

}  // namespace tts
}  // namespace speech
