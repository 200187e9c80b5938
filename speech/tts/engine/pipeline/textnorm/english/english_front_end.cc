/*
 * Cuts a full pipeline definition down to its text front end, loads it into a controller and runs
 * single texts through it. Load has to succeed before Run, which reads events until the stream
 * ends and converts the first utterance it meets. SpokenWords then turns such an utterance into
 * plain text for comparison.
 */
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/util/proto_file_util.h"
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

bool FrontEndOnly(const std::string& path, mirel::PipelineDef* front_end) {
  mirel::PipelineDef full;
  if (!mirel::ReadProtoFromTextFile(path, &full).ok()) return false;
  *front_end = full;
  front_end->clear_stream();
  front_end->clear_connect();
  std::string last;
  // If several connections lead to the synthesizer, the last one listed decides which stream takes
  // over its name.
  for (const mirel::ConnectionDef& connect : full.connect()) {
    if (connect.to() == "controller_events") last = connect.from();
  }
  if (last.empty()) return false;
  for (const mirel::StreamDef& stream : full.stream()) {
    if (stream.name() == "controller_events") continue;
    mirel::StreamDef* copy = front_end->add_stream();
    *copy = stream;
    if (stream.name() == last) copy->set_name("controller_events");
  }
  for (const mirel::ConnectionDef& connect : full.connect()) {
    if (connect.to() == "controller_events") continue;
    mirel::ConnectionDef* copy = front_end->add_connect();
    *copy = connect;
    // With a feeding b and b feeding controller_events, b takes that name, its old outgoing
    // connection is dropped, and a now feeds controller_events.
    if (connect.to() == last) copy->set_to("controller_events");
  }
  // Only the resources the kept streams name, directly or through other
  // kept resources (the synthesizer's voice is not loaded).
  std::string referring;
  for (const mirel::StreamDef& stream : front_end->stream()) referring += stream.DebugString();
  std::vector<bool> kept(full.resource_size(), false);
  // Repeats until a pass adds nothing, because a resource may be listed before the one that names
  // it. With B listed first and named only by A, pass one keeps A, pass two keeps B and pass three
  // ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < full.resource_size(); ++i) {
      // The quotes make the whole name match: "lexicon" is not found inside "combined_lexicon".
      if (kept[i] || referring.find("\"" + full.resource(i).name() + "\"") == std::string::npos) {
        continue;
      }
      kept[i] = grew = true;
      referring += full.resource(i).DebugString();
    }
  }
  front_end->clear_resource();
  for (int i = 0; i < full.resource_size(); ++i) {
    if (kept[i]) *front_end->add_resource() = full.resource(i);
  }
  return true;
}

bool EnglishFrontEnd::Load() {
  mirel::PipelineDef front_end;
  return FrontEndOnly(Directory("ENGINE_SOURCE_DIR") + "/voices/en-US/default_pipeline.pbtxt",
                      &front_end) &&
         controller_.Init(front_end, Directory("ENGINE_BINARY_DIR") + "/data/en-US");
}

bool EnglishFrontEnd::Run(const std::string& text, Utterance* utterance) const {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  // The deleter finalises the request on every return path; a null state is never passed to it.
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
    // Later utterances are ignored, but reading goes on to the end of the stream, so an error
    // after the first utterance still fails the request.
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
    // The space depends on the words collected so far, so a leading silence adds none: sil, hello,
    // sil, world gives "hello world".
    if (!words.empty()) words += ' ';
    words += word.spelling().empty() ? word.id() : word.spelling();
  }
  return words;
}

}  // namespace english_testing
}  // namespace tts
}  // namespace speech
