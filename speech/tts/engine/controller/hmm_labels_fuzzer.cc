// Fuzzes the full-context labels that the HMM label definitions speak
// (slt_labels.pbtxt and slt_labels_embedded.pbtxt of the seed build's
// English HMM voice, each through the hybrid synthesizer of its definition):
// the input holds one label per line, each sent as one say item as tts_cli
// --labels sends them, and the first events of the synthesis are read. The
// controllers are set up once; without the voice the harness does nothing.
// They read a scratch copy of the English data (links to its files) whose
// voice configurations turn global variance off: its iterations took most
// of a run's time and run alike whatever the labels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/controller/tts_controller.h"

namespace {

// Longer inputs are cut to this many labels. Every label is read, looked
// up and turned into parameters before the first audio (most of a run's
// time, in proportion to the labels); only the first events, of short
// chunks, are read, so that the vocoder does not take most of the time.
constexpr int kMaxLabels = 4;
constexpr int kMaxEvents = 2;
constexpr int kChunkSamples = 64;

std::vector<speech::tts::TtsController*>* controllers = nullptr;
std::string* scratch = nullptr;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(*scratch, ignored);
}

// Links in `to` to the files of `from`, but the configurations, copied
// with global variance turned off, and the entry `skip`, left out.
void LinkFiles(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::string& skip) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
    const std::filesystem::path target = to / entry.path().filename();
    if (entry.path().filename() == skip) continue;
    if (entry.path().extension() != ".config") {
      std::filesystem::create_symlink(entry.path(), target, error);
      continue;
    }
    std::ifstream in(entry.path());
    std::ofstream out(target);
    for (std::string line; std::getline(in, line);) {
      out << (line.rfind("hmms.use_gv ", 0) == 0 ? "hmms.use_gv false;" : line) << "\n";
    }
  }
}

// The voice directory of the scratch copy of the English data (the
// definitions also read "../phonology.textproto"); the voice directory
// itself when the copy cannot be made.
std::string ScratchVoice() {
  const std::filesystem::path language = fuzzing::DataPath("en-US");
  char dir[] = "/tmp/hmm_labels_fuzzer.XXXXXX";
  std::error_code error;
  if (mkdtemp(dir) == nullptr ||
      !std::filesystem::create_directory(std::filesystem::path(dir) / "hmm", error)) {
    return language / "hmm";
  }
  scratch = new std::string(dir);
  std::atexit(RemoveScratch);
  LinkFiles(language, dir, "hmm");
  LinkFiles(language / "hmm", std::filesystem::path(dir) / "hmm", "");
  return *scratch + "/hmm";
}

void Speak(speech::tts::TtsController* controller, const speech::tts::Sentence& sentence) {
  speech::tts::SessionParams session;
  session.set_buffered_mode(true);
  session.set_audio_buffer_size(kChunkSamples);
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
  const std::string voice = ScratchVoice();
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
