// Test and benchmark helper: requests through the controller with the
// shipped English definitions of the unit voice (build/data/en-US/unit) and
// of the HMM voice (build/data/en-US/hmm), collecting the audio and the
// specification times of the events. Test-only.
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_ENGLISH_UNIT_ROAD_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_ENGLISH_UNIT_ROAD_H_

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "speech/tts/engine/controller/tts_controller.h"

namespace speech {
namespace tts {
namespace testing {

struct Road {
  const char* name;
  const char* definition;  // relative to <data>/en-US
  const char* search_path;  // relative to <data>/en-US
};

constexpr Road kUnitRoad = {"unit", "unit/slt_unit_pipeline.pbtxt", ""};
constexpr Road kUnitDiRoad = {"unit DI", "unit/slt_unit_di_pipeline.pbtxt", ""};
constexpr Road kUnitStagesRoad = {"unit stages", "unit/slt_unit_stages_pipeline.pbtxt", ""};
constexpr Road kHmmRoad = {"HMM", "hmm/slt_text.pbtxt", "hmm"};
constexpr Road kVantokRoad = {"Vantok", "unit/slt_vantok_pipeline.pbtxt", ""};
constexpr Road kPimloRoad = {"Pimlo", "unit/slt_pimlo_pipeline.pbtxt", ""};

// What one request gave.
struct Spoken {
  ReadStatus status = READ_STATUS_END_OF_STREAM;  // the last read's
  int events = 0;
  int sample_rate = 0;
  std::vector<int16_t> samples;
  // The utterance of the finishing event (whole mode).
  sonel::UtteranceP utterance;
};

inline std::string EnglishDataDir() { return std::string(ENGINE_DATA_DIR) + "/en-US"; }

inline bool UnitVoiceBuilt() {
  return file::Exists(EnglishDataDir() + "/unit/slt_unit_d.voice") &&
         file::Exists(EnglishDataDir() + "/hmm/slt.voice");
}

// One controller per definition, loaded once for the whole binary.
inline TtsController* ControllerOf(const Road& road) {
  static std::map<std::string, std::unique_ptr<TtsController>>* controllers =
      new std::map<std::string, std::unique_ptr<TtsController>>;
  std::unique_ptr<TtsController>& controller = (*controllers)[road.definition];
  if (controller == nullptr) {
    controller = std::make_unique<TtsController>();
    std::string search = EnglishDataDir();
    if (std::strlen(road.search_path) > 0) search += std::string("/") + road.search_path;
    if (!controller->Init(EnglishDataDir() + "/" + road.definition, search)) return nullptr;
  }
  return controller.get();
}

// The request `sentence` on `road` with the options `session`.
inline Spoken Speak(const Road& road, const Sentence& sentence, const SessionParams& session) {
  Spoken spoken;
  TtsController* controller = ControllerOf(road);
  if (controller == nullptr) {
    spoken.status = READ_STATUS_ERROR;
    return spoken;
  }
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller->SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  if (state == nullptr) {
    spoken.status = READ_STATUS_ERROR;
    return spoken;
  }
  while (true) {
    TtsControllerEvent event;
    spoken.status = controller->SyncReadBuffered(state.get(), &event);
    if (spoken.status != READ_STATUS_SUCCESS) break;
    ++spoken.events;
    if (event.has_audio() && event.audio().samples().size() >= 2) {
      spoken.sample_rate = event.audio().sample_rate();
      const std::string& bytes = event.audio().samples();
      const size_t first = spoken.samples.size();
      spoken.samples.resize(first + bytes.size() / 2);
      std::memcpy(spoken.samples.data() + first, bytes.data(), bytes.size() / 2 * 2);
    }
    if (event.event_type() == TTS_EVENT_AUDIO_FINISHED && event.has_utterance()) {
      spoken.utterance = event.utterance();
    }
  }
  return spoken;
}

// The request `sentence` on `road`, whole or buffered; with `diagnostics`
// the finishing event's specifications carry their engine-core features.
inline Spoken Speak(const Road& road, const Sentence& sentence, bool buffered,
                    bool diagnostics = false) {
  SessionParams session;
  session.set_buffered_mode(buffered);
  session.set_generate_diagnostics(diagnostics);
  return Speak(road, sentence, session);
}

inline Sentence TextSentence(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_ENGLISH_UNIT_ROAD_H_
