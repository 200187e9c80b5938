// speech::tts::PronounceGrmStream (registered "PronounceGrmStream"):
// pronounces each utterance with the PronounceGrm stored under
// pronounce_grm_algo_ref; phonology_ref must name a Phonology. Fetch errors
// are returned unchanged.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce_grm.h"

namespace speech {
namespace tts {

class PronounceGrmStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const Phonology* phonology_ = nullptr;
  const PronounceGrm* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_STREAM_H_
