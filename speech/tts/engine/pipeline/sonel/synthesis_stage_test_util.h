// Test helpers of the engine-core stages: pipelines built from text
// definitions over a scratch directory that holds a small voice
// configuration and phonology, fed with one message, read event by event.
// Test-only.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_STAGE_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_STAGE_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"

namespace speech {
namespace tts {
namespace testing {

constexpr char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "s" } phoneme_def { name: "t" } phoneme_def { name: "a" vowel: true }
  stress_def { stress: 0 vowels: "a" } stress_def { stress: 1 vowels: "a" }
)";

// "sil sat sil", one specification per phoneme, id 77.
constexpr char kSatUtterance[] = R"(
  id: 77
  tokens { first_daughter: 0 last_daughter: 0 }
  tokens { first_daughter: 1 last_daughter: 1 }
  tokens { first_daughter: 2 last_daughter: 2 }
  words { id: "sil" spelling: "" parent: 0 first_daughter: 0 last_daughter: 0 }
  words { id: "sat" spelling: "sat" parent: 1 first_daughter: 1 last_daughter: 1 }
  words { id: "sil" spelling: "" parent: 2 first_daughter: 2 last_daughter: 2 }
  syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
  syllables { parent: 1 first_daughter: 1 last_daughter: 3 stress: 1 }
  syllables { parent: 2 first_daughter: 4 last_daughter: 4 }
  phonemes { parent: 0 name: "sil" first_daughter: 0 last_daughter: 0 }
  phonemes { parent: 1 name: "s" first_daughter: 1 last_daughter: 1 }
  phonemes { parent: 1 name: "a" first_daughter: 2 last_daughter: 2 }
  phonemes { parent: 1 name: "t" first_daughter: 3 last_daughter: 3 }
  phonemes { parent: 2 name: "sil" first_daughter: 4 last_daughter: 4 }
  specifications { parent: 0 name: "sil" }
  specifications { parent: 1 name: "s" }
  specifications { parent: 2 name: "a" }
  specifications { parent: 3 name: "t" }
  specifications { parent: 4 name: "sil" }
)";

inline sonel::UtteranceP SatUtterance() {
  sonel::UtteranceP utterance;
  google::protobuf::TextFormat::ParseFromString(kSatUtterance, &utterance);
  return utterance;
}

// The same with diphone units: none ends in the leading silence.
inline sonel::UtteranceP SatDiphoneUtterance() {
  sonel::UtteranceP utterance = SatUtterance();
  utterance.mutable_specifications()->RemoveLast();
  for (sonel::Phoneme& phoneme : *utterance.mutable_phonemes()) {
    phoneme.clear_first_daughter();
    phoneme.clear_last_daughter();
  }
  return utterance;
}

// Resource entries: "config" (TreeMapConfigResource over voice.params) and
// "phonology".
inline std::string ConfigAndPhonologyEntries() {
  return "resource { name: 'config' classname: 'TreeMapConfigResource' params { "
         "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } } "
         "} }\n"
         "resource { name: 'phonology' classname: 'Phonology' params { "
         "[speech.tts.DataSourceParams.id] { path: 'phonology.textproto' } } }\n";
}

inline SessionParams Session(bool buffered, int buffer_size, bool time_pointing,
                             bool diagnostics) {
  SessionParams session;
  session.set_session_id(4242);
  session.set_buffered_mode(buffered);
  session.set_audio_buffer_size(buffer_size);
  session.set_time_pointing(time_pointing);
  session.set_generate_diagnostics(diagnostics);
  return session;
}

class StagePipeline {
 public:
  // `voice` is the text of voice.params, after the phone definitions of
  // the phone test voice.
  explicit StagePipeline(const std::string& voice) {
    dir_.Write("voice.params", std::string(sonel::testing_util::VoicePhones()) + voice);
    dir_.Write("phonology.textproto", kPhonology);
  }

  // Loads the definition's resources and builds its pipeline for a request
  // with `session`.
  Res Build(const std::string& definition, const SessionParams& session) {
    if (!google::protobuf::TextFormat::ParseFromString(definition, &def_)) {
      return Res(mirel::UNEXPECTED_INPUT, "definition does not parse");
    }
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def_, {dir_.path()}, &global);
    if (!res.ok()) return res;
    global_.reset(global);
    return BuildRequest(session);
  }

  // A new pipeline of the built definition, over the loaded resources.
  Res BuildRequest(const SessionParams& session) {
    pipeline_ = std::make_unique<mirel::Pipeline>();
    mirel::Params params;
    *params.MutableExtension(SessionParams::id) = session;
    return mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def_, params, global_.get(),
                                                 std::make_shared<mirel::Logger>());
  }

  // Makes `input` the one message of the stream "input".
  template <typename T>
  Res Feed(const T& input) {
    return pipeline_->ConnectInput(std::make_shared<SingleMessageInputStream<T>>(input), "input");
  }

  Res Read(const std::string& stream, std::shared_ptr<const mirel::Object>* out) {
    std::shared_ptr<mirel::InputStream> input;
    Res res = pipeline_->GetInputStream(stream, &input);
    if (!res.ok()) return res;
    return input->Read(out);
  }

  // Reads controller events from `stream` until a read fails; that read's
  // Res (END_OF_STREAM after a clean run).
  Res ReadEvents(const std::string& stream, std::vector<TtsControllerEvent>* events) {
    for (int i = 0; i < 100000; ++i) {
      std::shared_ptr<const mirel::Object> object;
      Res res = Read(stream, &object);
      if (!res.ok()) return res;
      const auto* event = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
      if (event == nullptr) return Res(mirel::UNEXPECTED_INPUT, "not an event");
      events->push_back(event->message());
    }
    return Res(mirel::UNEXPECTED_INPUT, "no end");
  }

  const file::ScratchDir& dir() const { return dir_; }
  const mirel::ResourceManager& global() const { return *global_; }

 private:
  file::ScratchDir dir_;
  mirel::PipelineDef def_;
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_STAGE_TEST_UTIL_H_
