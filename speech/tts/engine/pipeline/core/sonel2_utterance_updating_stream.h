// speech::tts::Sonel2UtteranceUpdatingStream and
// speech::tts::Sonel2UtteranceResourceReferenceStream: the bases of stages
// that edit the engine-core utterance message (speech::sonel::UtteranceP).
//
// ModifyProto wraps a copy of the incoming message in a
// speech::sonel::Utterance, lets ModifyUtterance edit it and emits a copy of
// the edited message; a ModifyUtterance that returns false fails the read
// with "<name>: Failed to process proto!". The upstream message is never
// changed. Unlike UtteranceUpdatingStream, every Read passes one message.
//
// Sonel2UtteranceResourceReferenceStream::Init also requires the stage's
// ResourceReferenceParams extension (TTS_RUNTIME_ERROR "<name>: This stream
// expects resource reference params!" without it), keeps the SessionParams
// (the defaults when absent) and hands the references to InitFromResources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_UPDATING_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_UPDATING_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

class Sonel2UtteranceUpdatingStream
    : public ProtoInputStream<sonel::UtteranceP, sonel::UtteranceP> {
 public:
  Sonel2UtteranceUpdatingStream() = default;
  ~Sonel2UtteranceUpdatingStream() override = default;

  // The edited copy of `in`, or null when ModifyUtterance fails.
  sonel::UtteranceP* ModifyProto(const sonel::UtteranceP& in) const override;

  // Edits `utterance` in place; false on failure.
  virtual bool ModifyUtterance(sonel::Utterance* utterance) const = 0;
};

class Sonel2UtteranceResourceReferenceStream : public Sonel2UtteranceUpdatingStream {
 public:
  Sonel2UtteranceResourceReferenceStream() = default;
  ~Sonel2UtteranceResourceReferenceStream() override = default;

  Res Init(const mirel::Params& params) override;

  // Fetches the stage's resources by the names in `references`.
  virtual Res InitFromResources(const ResourceReferenceParams& references) = 0;

 protected:
  SessionParams session_params_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_UPDATING_STREAM_H_
