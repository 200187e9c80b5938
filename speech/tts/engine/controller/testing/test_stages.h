// Stages and a resource builder for the controller's tests, registered only
// in test builds (never in libttsengine.so).
//
//   TestSynthesisStream: reads one Sentence and "synthesises" it: one 16-bit
//     sample per byte of text, of that byte's value. It yields a
//     TTS_EVENT_PRONUNCIATIONS_READY event whose output holds the sentence
//     (and the request's session_id as its id), then the audio: in buffered
//     mode one chunk per say item (TTS_EVENT_AUDIO_BUFFER_READY, the last
//     TTS_EVENT_AUDIO_FINISHED), else one TTS_EVENT_AUDIO_FINISHED event
//     with all of it. When its ResourceReferenceParams name a
//     voice_params_ref, that stored text (a TestDataFile resource) is
//     spoken first, as a chunk of its own.
//   TestNfcStream, TestNfkcStream: Sentence in, the Sentence with every say
//     text normalised by the Java normaliser out.
//   TestIncompleteEventStream: Sentence in, an event without its required
//     event_type out (what a faulty stage might make).
//   Builder "TestDataFile" (TestDataFileResourceBuilder): stores the whole
//     data file named by its DataSourceParams as a std::string.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_TESTING_TEST_STAGES_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_TESTING_TEST_STAGES_H_

#include <deque>
#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace testing {

class TestSynthesisStream : public SingleSourceInputStream {
 public:
  Res Init(const mirel::Params& params) override;
  Res Read(std::shared_ptr<const mirel::Object>* out) override;

 private:
  // The events of one sentence, in order.
  void Synthesize(const Sentence& sentence);

  SessionParams session_params_;
  std::string prefix_;
  bool has_prefix_ = false;
  bool started_ = false;
  std::deque<std::unique_ptr<TtsControllerEvent>> events_;
};

// Normalises every say text to NFC (kCompatibility false) or NFKC.
template <bool kCompatibility>
class TestNormalizeStream : public ProtoInputStream<Sentence, Sentence> {
 public:
  Sentence* ModifyProto(const Sentence& in) const override;
};
typedef TestNormalizeStream<false> TestNfcStream;
typedef TestNormalizeStream<true> TestNfkcStream;

class TestIncompleteEventStream : public ProtoInputStream<Sentence, TtsControllerEvent> {
 public:
  TtsControllerEvent* ModifyProto(const Sentence& in) const override;
};

class TestDataFileResourceBuilder : public mirel::ResourceBuilder {
 public:
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) override;
};

// The samples TestSynthesisStream makes of `text`, as AudioBuffer bytes.
std::string SamplesOf(const std::string& text);

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_TESTING_TEST_STAGES_H_
