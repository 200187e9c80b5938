/*
 * Supplies small pipeline stages and a resource builder with predictable results for controller
 * tests. The synthesis stage turns one sentence into a queue of events whose samples spell out the
 * text, the normalising stages send each text through JniUtils, and the builder loads a whole data
 * file as a string resource. A resource of that type, when the parameters name one, becomes the
 * prefix of the synthesised audio. Each class is registered at the end.
 */
#include "speech/tts/engine/controller/testing/test_stages.h"

#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/controller/jni_utils.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {
namespace testing {

// Two bytes for each text byte, the second zero: "A" gives 65, 0, which is 65 when read as a
// little-endian 16-bit sample.
std::string SamplesOf(const std::string& text) {
  std::string samples;
  for (unsigned char byte : text) {
    samples.push_back(static_cast<char>(byte));
    samples.push_back('\0');
  }
  return samples;
}

Res TestSynthesisStream::Init(const mirel::Params& params) {
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  const ResourceReferenceParams& refs = params.GetExtension(ResourceReferenceParams::id);
  // The voice resource is optional: without a reference there is no prefix, and a resource manager
  // is not needed.
  if (!refs.has_voice_params_ref()) return Res(0);
  if (resource_manager() == nullptr) return Res(mirel::INITIALIZATION_ERROR, "no resources");
  const std::string* text = nullptr;
  Res res = resource_manager()->Get<std::string>(refs.voice_params_ref(), &text);
  if (!res.ok()) return res;
  prefix_ = *text;
  // Kept apart from the text, so that an empty resource still counts as a prefix and makes a chunk
  // of its own.
  has_prefix_ = true;
  return Res(0);
}

void TestSynthesisStream::Synthesize(const Sentence& sentence) {
  auto pronunciations = std::make_unique<TtsControllerEvent>();
  pronunciations->set_event_type(TTS_EVENT_PRONUNCIATIONS_READY);
  pronunciations->mutable_output()->set_id(session_params_.session_id());
  pronunciations->mutable_output()->mutable_sentence()->CopyFrom(sentence);
  events_.push_back(std::move(pronunciations));

  std::vector<std::string> chunks;
  if (has_prefix_) chunks.push_back(prefix_);
  for (const Say& say : sentence.say()) chunks.push_back(say.text());
  // With prefix "p" and texts "a" and "b", buffered mode gives three audio events, "p", "a" and
  // "b", with only the last marked finished. Otherwise a single finished event carries "pab".
  if (!session_params_.buffered_mode()) {
    std::string all;
    for (const std::string& chunk : chunks) all += chunk;
    chunks.assign(1, all);
  } else if (chunks.empty()) {
    // One empty chunk, so that a sentence without any text still ends with a finished event.
    chunks.emplace_back();
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    auto event = std::make_unique<TtsControllerEvent>();
    event->set_event_type(i + 1 == chunks.size() ? TTS_EVENT_AUDIO_FINISHED
                                                 : TTS_EVENT_AUDIO_BUFFER_READY);
    event->mutable_audio()->set_samples(SamplesOf(chunks[i]));
    event->mutable_audio()->set_sample_rate(16000);
    events_.push_back(std::move(event));
  }
}

Res TestSynthesisStream::Read(std::shared_ptr<const mirel::Object>* out) {
  // One sentence is taken from the source, on the first successful call; later calls just empty
  // the queue. The flag is set after the input is accepted, so a failed read is tried again on the
  // next call.
  if (!started_) {
    if (source() == nullptr) return NotConnected();
    std::shared_ptr<const mirel::Object> object;
    Res res = source()->Read(&object);
    if (!res.ok()) return res;
    const auto* sentence = dynamic_cast<const mirel::MessageObject<Sentence>*>(object.get());
    if (sentence == nullptr) return internal::UnexpectedInput(name(), "speech.tts.Sentence");
    started_ = true;
    Synthesize(sentence->message());
  }
  if (events_.empty()) return Res(mirel::END_OF_STREAM);
  // release() takes the event out of the queue's ownership, so pop_front destroys only an empty
  // pointer.
  out->reset(new mirel::MessageObject<TtsControllerEvent>(events_.front().release()));
  events_.pop_front();
  return Res(0);
}

template <bool kCompatibility>
Sentence* TestNormalizeStream<kCompatibility>::ModifyProto(const Sentence& in) const {
  std::unique_ptr<Sentence> out(new Sentence(in));
  for (Say& say : *out->mutable_say()) {
    // Skipped, because set_text would turn an absent text into a present one.
    if (!say.has_text()) continue;
    std::string normalized;
    const bool ok = kCompatibility ? JniUtils::Utf8NormalizeToNFKC(say.text(), &normalized)
                                   : JniUtils::Utf8NormalizeToNFC(say.text(), &normalized);
    // One failing text fails the whole sentence; the unique_ptr frees the partly changed copy.
    if (!ok) return nullptr;
    say.set_text(normalized);
  }
  return out.release();
}

// Only the timestamp is set; the event type stays unset.
TtsControllerEvent* TestIncompleteEventStream::ModifyProto(const Sentence& /*in*/) const {
  auto* event = new TtsControllerEvent();
  event->set_timestamp(1);
  return event;
}

Res TestDataFileResourceBuilder::Build(const std::string& name, const mirel::Params& params,
                                       const std::list<std::string>& search_paths,
                                       mirel::ResourceManager* manager) {
  // Only the first search path is used; an empty list gives an empty path.
  const std::string search_path = search_paths.empty() ? "" : search_paths.front();
  std::unique_ptr<FileResource> file(
      DataSource::Create(search_path, params.GetExtension(DataSourceParams::id)));
  if (file == nullptr) return Res(TTS_INITIALIZATION_ERROR, "cannot open " + name);
  const int64_t length = file->length();
  // A length of zero or less makes an empty string, and the read below is then skipped.
  std::unique_ptr<std::string> text(new std::string(length > 0 ? length : 0, '\0'));
  // The element size is 1, so the result counts bytes and a short read is an error.
  if (length > 0 && file->read(&(*text)[0], 1, length) != length) {
    return Res(TTS_INITIALIZATION_ERROR, "cannot read " + name);
  }
  Res res = manager->Set<std::string>(name, text.get());
  // The string is given up only once the manager has accepted it; after a failed Set the
  // unique_ptr still frees it.
  if (res.ok()) text.release();
  return res;
}

REGISTER_CLASS(TestSynthesisStream);
REGISTER_CLASS(TestNfcStream);
REGISTER_CLASS(TestNfkcStream);
REGISTER_CLASS(TestIncompleteEventStream);
REGISTER_CLASS(TestDataFileResourceBuilder);

}  // namespace testing
}  // namespace tts
}  // namespace speech
