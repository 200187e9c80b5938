// Fuzzes the full-context labels that the HMM label definitions speak
// (slt_labels.pbtxt and slt_labels_embedded.pbtxt of the seed build's
// English HMM voice, each through the hybrid synthesizer of its definition):
// the input holds one label per line, each sent as one say item as tts_cli
// --labels sends them, and the first events of the synthesis are read. The
// controllers are set up once; without the voice the harness does nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/controller/tts_controller.h"

namespace {

// Longer inputs are cut to this many labels. Every label is read, looked
// up and turned into parameters before the first audio; only the first
// events are read, so that the vocoder does not take most of the time.
constexpr int kMaxLabels = 48;
constexpr int kMaxEvents = 3;

std::vector<speech::tts::TtsController*>* controllers = nullptr;

void Speak(speech::tts::TtsController* controller, const speech::tts::Sentence& sentence) {
  speech::tts::SessionParams session;
  session.set_buffered_mode(true);
  session.set_audio_buffer_size(4096);
  std::unique_ptr<speech::tts::TtsController::State,
                  void (*)(const speech::tts::TtsController::State*)>
      state(controller->SyncSetupBuffered(sentence, session),
            &speech::tts::TtsController::SyncFinalizeBuffered);
  for (int events = 0; state != nullptr && events < kMaxEvents; ++events) {
    speech::tts::TtsControllerEvent event;
    if (controller->SyncReadBuffered(state.get(), &event) != speech::tts::READ_STATUS_SUCCESS) {
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  controllers = new std::vector<speech::tts::TtsController*>;
  const std::string voice = fuzzing::DataPath("en-US/hmm");
  for (const char* definition : {"slt_labels.pbtxt", "slt_labels_embedded.pbtxt"}) {
    auto* controller = new speech::tts::TtsController;
    if (controller->Init(voice + "/" + definition, voice)) {
      controllers->push_back(controller);
    } else {
      delete controller;
      std::fprintf(stderr, "hmm_labels_fuzzer: %s does not set up; left out\n", definition);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  speech::tts::Sentence sentence;
  for (std::string line; std::getline(lines, line) && sentence.say_size() < kMaxLabels;) {
    if (!line.empty()) sentence.add_say()->set_text(line);
  }
  if (sentence.say_size() == 0) return 0;
  for (speech::tts::TtsController* controller : *controllers) Speak(controller, sentence);
  return 0;
}
