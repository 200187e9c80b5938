// speech::tts::UtteranceUpdatingStream: the base of every stage that edits
// the pipeline utterance (speech::tts::Utterance) of a request.
//
// Init requires the stage's ResourceReferenceParams extension
// (TTS_INITIALIZATION_ERROR "<name>: This stream expects resource reference
// params." without it), keeps the request's SessionParams (the defaults when
// absent) in session_params_, and hands the references to InitFromResources,
// where the stage fetches its resources by name. Each request carries one
// utterance: the first Read passes one utterance through ModifyUtterance,
// which edits a private copy (the upstream utterance is never changed); every
// later Read is END_OF_STREAM without asking the source. A ModifyUtterance
// that returns false fails the read with "<name>: Failed to process proto!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_UTTERANCE_UPDATING_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_UTTERANCE_UPDATING_STREAM_H_

#include <cstdint>
#include <memory>

#include "base/res.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class UtteranceUpdatingStream : public ProtoInputStream<Utterance, Utterance> {
 public:
  UtteranceUpdatingStream() = default;
  ~UtteranceUpdatingStream() override = default;

  Res Init(const mirel::Params& params) override;
  Res Read(std::shared_ptr<const mirel::Object>* out) override;
  // A copy of `in` edited by ModifyUtterance (MutableModifyUtterance), or
  // null when that returns false.
  Utterance* ModifyProto(const Utterance& in) const override;
  Utterance* MutableModifyProto(const Utterance& in) override;

  // Fetches the stage's resources by the names in `references`.
  virtual Res InitFromResources(const ResourceReferenceParams& references) = 0;
  // Edits `utterance` in place; false on failure. The base fails.
  virtual bool ModifyUtterance(Utterance* utterance) const;
  virtual bool MutableModifyUtterance(Utterance* utterance);
  // A further result after the first one, for stages that yield more than
  // one per request; false (none) in the base.
  virtual bool EmitSecondaryResult(std::shared_ptr<const mirel::Object>* out);

 protected:
  int32_t max_reads_ = 1;
  int32_t num_reads_ = 0;
  SessionParams session_params_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_UTTERANCE_UPDATING_STREAM_H_
