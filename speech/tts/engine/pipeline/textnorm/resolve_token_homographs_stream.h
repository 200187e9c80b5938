// speech::tts::ResolveTokenHomographsStream (registered
// "ResolveTokenHomographsStream"): gives the homograph tokens of each
// utterance their readings with the ResolveTokenHomographs stored under
// resolve_token_homographs_algo_ref, recording diagnostics when the session
// asks for them.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

namespace speech {
namespace tts {

class ResolveTokenHomographsStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const ResolveTokenHomographs* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_STREAM_H_
