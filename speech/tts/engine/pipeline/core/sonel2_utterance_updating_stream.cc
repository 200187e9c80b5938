/*
 * Lets derived stages edit an utterance through the engine-core wrapper class instead of the raw
 * message, and gives those that need resources a common Init.
 */
#include "speech/tts/engine/pipeline/core/sonel2_utterance_updating_stream.h"

#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

sonel::UtteranceP* Sonel2UtteranceUpdatingStream::ModifyProto(const sonel::UtteranceP& in) const {
  sonel::Utterance utterance(in);
  // The edit may have changed the wrapper before failing; returning here drops that half-edited
  // copy.
  if (!ModifyUtterance(&utterance)) return nullptr;
  return new sonel::UtteranceP(utterance.utterance_proto());
}

Res Sonel2UtteranceResourceReferenceStream::Init(const mirel::Params& params) {
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(TTS_RUNTIME_ERROR, name() + ": This stream expects resource reference params!");
  }
  // Stored before InitFromResources runs, so that an override can already use the session options;
  // CopyFrom replaces what an earlier Init left.
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  return InitFromResources(params.GetExtension(ResourceReferenceParams::id));
}

}  // namespace tts
}  // namespace speech
