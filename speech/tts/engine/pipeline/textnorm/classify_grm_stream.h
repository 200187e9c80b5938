// speech::tts::ClassifyGrmStream (registered "ClassifyGrmStream"): classifies
// the untyped tokens of each utterance with its own ClassifyGrm, built from
// the GrmManager under grm_far_ref, the Phonology under phonology_ref and the
// LexiconResource under lexicon_ref (fetched in that order; the first failed
// fetch is returned unchanged, a failed initialisation is TTS_RUNTIME_ERROR
// "Failed to initialize algorithm!"). A failed run fails the stage's read.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_GRM_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/classify_grm.h"

namespace speech {
namespace tts {

class ClassifyGrmStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  ClassifyGrm algorithm_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_GRM_STREAM_H_
