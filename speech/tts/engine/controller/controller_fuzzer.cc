// Fuzzes the controller as tts_cli drives it: the input is a pipeline
// definition (text format; after a NUL byte, the text of the request, else
// a fixed sentence), loaded by Init over the English data of the seed build
// and run for one synthesis, every event read to the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/tts/engine/controller/tts_controller.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  mirel::PipelineDef definition;
  if (!google::protobuf::TextFormat::ParseFromString(input.substr(0, nul), &definition)) return 0;
  speech::tts::TtsController controller;
  if (!controller.Init(definition, fuzzing::DataPath("en-US"))) return 0;
  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(nul == std::string::npos ? "Dr. Smith paid $12 at 3:45 today."
                                                        : input.substr(nul + 1));
  speech::tts::SessionParams session;
  session.set_buffered_mode(true);
  session.set_audio_buffer_size(4096);
  std::unique_ptr<speech::tts::TtsController::State,
                  void (*)(const speech::tts::TtsController::State*)>
      state(controller.SyncSetupBuffered(sentence, session),
            &speech::tts::TtsController::SyncFinalizeBuffered);
  for (int events = 0; state != nullptr && events < 1000; ++events) {
    speech::tts::TtsControllerEvent event;
    if (controller.SyncReadBuffered(state.get(), &event) != speech::tts::READ_STATUS_SUCCESS) break;
  }
  return 0;
}
