#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"

#include <cstdlib>
#include <memory>

#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace tts {
namespace english_testing {
namespace {

std::string Directory(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? "." : value;
}

}  // namespace

bool EnglishFrontEnd::Load() {
  return controller_.Init(Directory("ENGINE_SOURCE_DIR") + "/tools/tts_cli/data/default_pipeline.pbtxt",
                          Directory("ENGINE_BINARY_DIR") + "/data/en-US");
}

bool EnglishFrontEnd::Run(const std::string& text, Utterance* utterance) const {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller_.SyncSetupBuffered(sentence, SessionParams()),
      &TtsController::SyncFinalizeBuffered);
  if (state == nullptr) return false;
  bool delivered = false;
  TtsControllerEvent event;
  while (true) {
    const ReadStatus status = controller_.SyncReadBuffered(state.get(), &event);
    if (status == READ_STATUS_ERROR) return false;
    if (status == READ_STATUS_END_OF_STREAM) return delivered;
    if (!delivered && event.has_utterance()) {
      delivered = ConvertFromSonel2Utterance(event.utterance(), utterance, Specification::NONE);
      if (!delivered) return false;
    }
  }
}

std::string SpokenWords(const Utterance& utterance) {
  std::string words;
  for (const Word& word : utterance.linguistic().words()) {
    if (word.id() == "sil") continue;
    if (!words.empty()) words += ' ';
    words += word.spelling().empty() ? word.id() : word.spelling();
  }
  return words;
}

}  // namespace english_testing
}  // namespace tts
}  // namespace speech
