// speech::tts::VerbalizeGrmStream (registered "VerbalizeGrmStream"): turns
// the tokens of each utterance into words with the VerbalizeGrm stored under
// verbalize_grm_algo_ref, recording diagnostics when the session asks for
// them.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/verbalize_grm.h"

namespace speech {
namespace tts {

class VerbalizeGrmStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const VerbalizeGrm* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_STREAM_H_
