/*
 * Cuts a pipeline definition down to two front ends, one ending in HMM labels and one in LSTM
 * specifications, and runs a sentence through both to make its training pairs. TeacherDefinitions
 * builds the two definitions, TeacherFrontEnd loads them into controllers, and TeacherRun::Run
 * feeds the labels to the HMM teacher and hands the specification columns with the teacher's
 * frames to MakePairs. A TeacherRun keeps just a pointer to the front end, so the front end must
 * outlive it, and both Init calls have to succeed before the first Run.
 */
#include "tools/lstm_teacher_data/teacher_run.h"

#include <set>

#include "google/protobuf/text_format.h"
#include "speech/tts/engine/neural_network/neural_network_utils.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace lstm_teacher_data {
namespace {

// Whether the text form of `message` names `name` as a quoted string (how
// stages and resources refer to resources).
bool Names(const google::protobuf::Message& message, const std::string& name) {
  std::string text;
  // The search is over the printed message, so a quoted string in any field counts as a reference;
  // an accidental hit merely keeps one resource more. The quotes around the name stop "label" from
  // matching inside "labels".
  google::protobuf::TextFormat::PrintToString(message, &text);
  return text.find("\"" + name + "\"") != std::string::npos;
}

// `definition`'s streams up to and including `last`, with the connections
// among them and the resources they refer to, directly or through other
// resources (the voice the synthesizer stage needs is not loaded); false
// when there is no such stream.
bool Prefix(const mirel::PipelineDef& definition, const std::string& last,
            mirel::PipelineDef* out) {
  out->Clear();
  std::set<std::string> kept;
  for (const mirel::StreamDef& stream : definition.stream()) {
    *out->add_stream() = stream;
    kept.insert(stream.name());
    if (stream.name() == last) break;
  }
  // The loop stops at `last` or runs out of streams, so the final kept stream tells which
  // happened. The empty case is tested first because the index would otherwise be -1.
  if (out->stream_size() == 0 || out->stream(out->stream_size() - 1).name() != last) return false;
  for (const mirel::ConnectionDef& c : definition.connect()) {
    // Both ends must have been kept: a connection into a stage after `last` would name a stream
    // that the cut definition no longer has.
    if (kept.count(c.from()) != 0 && kept.count(c.to()) != 0) *out->add_connect() = c;
  }
  // Resources refer only to earlier ones: walk them backwards.
  std::vector<bool> needed(definition.resource_size(), false);
  // Going backwards, the mark of each later resource is final before it is consulted, so one pass
  // follows whole chains. With resources A, B, C where a stream names C, C names B and B names A,
  // C is marked by the stream, then B by C, then A by B.
  for (int r = definition.resource_size() - 1; r >= 0; --r) {
    const std::string& name = definition.resource(r).name();
    for (const mirel::StreamDef& stream : out->stream()) {
      if (Names(stream, name)) needed[r] = true;
    }
    for (int later = r + 1; later < definition.resource_size() && !needed[r]; ++later) {
      if (needed[later] && Names(definition.resource(later), name)) needed[r] = true;
    }
  }
  // Copied forwards, not in the order of the walk, so that a resource still comes after the ones
  // it refers to.
  for (int r = 0; r < definition.resource_size(); ++r) {
    if (needed[r]) *out->add_resource() = definition.resource(r);
  }
  return true;
}

// Parses into a message of its own first, so text that fails to parse leaves `out` as it was.
// MergeFrom appends repeated fields, which puts the new streams, resources and connections after
// those already there.
bool Append(const std::string& text, mirel::PipelineDef* out) {
  mirel::PipelineDef more;
  if (!google::protobuf::TextFormat::ParseFromString(text, &more)) return false;
  out->MergeFrom(more);
  return true;
}

// Holds no connection, because the stage before it differs: "labels" in one definition,
// "lstm_specification" in the other.
constexpr char kEventStage[] = R"(
stream {
  name: "controller_events"
  classname: "Sonel2UtteranceToEventStream"
  params {
    [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_PRONUNCIATIONS_READY }
  }
}
)";

// The engine-core utterance of the sentence's pronunciation event.
bool Pronounce(const speech::tts::TtsController& controller, const std::string& text,
               speech::sonel::UtteranceP* utterance, std::string* error) {
  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(text);
  speech::tts::SessionParams session;
  // The deleter finalises the request on each way out of the function, the early return on a read
  // error included.
  std::unique_ptr<speech::tts::TtsController::State,
                  void (*)(const speech::tts::TtsController::State*)>
      state(controller.SyncSetupBuffered(sentence, session),
            &speech::tts::TtsController::SyncFinalizeBuffered);
  if (state == nullptr) {
    *error = "the request could not be set up";
    return false;
  }
  bool found = false;
  while (true) {
    speech::tts::TtsControllerEvent event;
    const speech::tts::ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
    if (status == speech::tts::READ_STATUS_ERROR) {
      *error = "the front end failed";
      return false;
    }
    // The first utterance is the one taken, yet reading goes on to the end of the stream, so an
    // error after the utterance still fails the sentence.
    if (event.has_utterance() && !found) {
      *utterance = event.utterance();
      found = true;
    }
  }
  if (!found) *error = "no pronunciation event";
  return found;
}

}  // namespace

bool TeacherDefinitions(const mirel::PipelineDef& definition, const std::string& feature_set,
                        mirel::PipelineDef* labels, mirel::PipelineDef* specifications,
                        std::string* error) {
  // Both outputs are cleared and filled as the work goes on; after a false return they may hold a
  // partial definition and must not be used.
  if (!Prefix(definition, "labels", labels) ||
      !Prefix(definition, "to_engine_core", specifications)) {
    *error = "the definition has no streams \"to_engine_core\" and \"labels\"";
    return false;
  }
  // The resource is appended behind the kept ones, so its reference to "phonology" points to an
  // earlier resource, as the order requires. Prefix keeps "phonology" only if a kept stream or a
  // needed resource names it.
  const std::string specification = R"(
resource {
  name: "lstm_specification"
  classname: "Sonel2AddSpecificationResource"
  params {
    [speech.tts.AddSpecificationResourceParams.id] {
      phonology_ref: "phonology"
      data_source { path: ")" + feature_set + R"(" }
      feature_set_type: REGULAR
    }
  }
}
stream {
  name: "lstm_specification"
  classname: "Sonel2AddSpecificationStream"
  params { [speech.tts.ResourceReferenceParams.id] { add_specification_ref: "lstm_specification" } }
}
connect { from: "to_engine_core" to: "lstm_specification" }
connect { from: "lstm_specification" to: "controller_events" }
)";
  if (!Append(kEventStage, labels) ||
      !Append("connect { from: \"labels\" to: \"controller_events\" }", labels) ||
      !Append(specification, specifications) || !Append(kEventStage, specifications)) {
    *error = "the teacher's stages do not parse";
    return false;
  }
  return true;
}

bool TeacherFrontEnd::Init(const mirel::PipelineDef& labels,
                           const mirel::PipelineDef& specifications,
                           const std::string& search_path, std::string* error) {
  if (!labels_.Init(labels, search_path) || !specifications_.Init(specifications, search_path)) {
    *error = "the front end's definitions do not load over " + search_path;
    return false;
  }
  return true;
}

bool TeacherRun::Init(const TeacherFrontEnd* front_end, const std::string& voice,
                      std::string* error) {
  front_end_ = front_end;
  if (!static_cast<speech::sonel::hmm::HmmVoice&>(voice_).Load(voice + ".voice")) {
    *error = "cannot load the voice " + voice + ".voice";
    return false;
  }
  std::unique_ptr<speech::tts::SimpleFileResource> file(
      speech::tts::SimpleFileResource::Open(voice + ".config", speech::tts::FileResource::READ));
  if (file == nullptr || !config_.Load(file.get())) {
    *error = "cannot load the voice configuration " + voice + ".config";
    return false;
  }
  if (!refit_.Initialize()) {
    *error = "the envelope refit does not initialise";
    return false;
  }
  return true;
}

bool TeacherRun::Run(const std::string& sentence, int coarse_coding_length, SentencePairs* pairs,
                     TeacherUtterance* teacher, bool* mismatch, std::string* error) {
  *mismatch = false;
  speech::sonel::UtteranceP labelled, specified;
  // `mismatch` stays false for a failure here or in the teacher, which lets the caller tell a
  // broken request from phone sequences that disagree.
  if (!Pronounce(front_end_->labels(), sentence, &labelled, error) ||
      !Pronounce(front_end_->specifications(), sentence, &specified, error)) {
    return false;
  }
  std::vector<std::string> labels;
  for (const auto& spec : labelled.specifications()) labels.push_back(spec.model_name());
  if (labels.empty() || specified.specifications_size() == 0) {
    *error = "no specifications";
    return false;
  }
  if (!RunTeacher(&voice_, &config_, labels, refit_, teacher, error)) return false;
  // Each specification's column (coarse code length 0: no extra inputs).
  const speech::tts::NeuralNetworkUtils utils(0);
  int rows = 0;
  {
    // The first specification sets the height of all columns, one row per feature: 3 bool, 2 int
    // and 1 float features give 6 rows. The check for an empty list above makes index 0 valid.
    const speech::tts::FeatureData& f = specified.specifications(0).f();
    rows = f.bool_features_size() + f.int_features_size() + f.float_features_size();
  }
  Eigen::MatrixXf columns(rows, specified.specifications_size());
  std::vector<std::string> phones;
  const std::vector<float> none;
  for (int s = 0; s < specified.specifications_size(); ++s) {
    const auto& spec = specified.specifications(s);
    phones.push_back(spec.name());
    const speech::tts::FeatureData& f = spec.f();
    // The count is compared before FeatureToFrame is called, since the matrix has a fixed number
    // of rows and column `s` must fill exactly those.
    if (f.bool_features_size() + f.int_features_size() + f.float_features_size() != rows ||
        !utils.FeatureToFrame(f, none, s, &columns)) {
      *error = "specification " + std::to_string(s) + " has other features";
      return false;
    }
  }
  // Every failure of MakePairs is reported as a mismatch, a disagreement of sizes included.
  // `teacher` is already filled by then.
  if (!MakePairs(columns, phones, *teacher, coarse_coding_length, pairs, error)) {
    *mismatch = true;
    return false;
  }
  return true;
}

}  // namespace lstm_teacher_data
