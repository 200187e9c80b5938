// speech::tts::ResolveHomographsSimpleStream (registered
// "ResolveHomographsSimpleStream"): gives the HOMOGRAPH words of each
// utterance their word ids with the ResolveHomographsSimple stored under
// resolve_homographs_simple_algo_ref. It records no diagnostics.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

namespace speech {
namespace tts {

class ResolveHomographsSimpleStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const ResolveHomographsSimple* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_STREAM_H_
