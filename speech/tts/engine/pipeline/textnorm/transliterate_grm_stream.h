// speech::tts::TransliterateGrmStream (registered "TransliterateGrmStream"):
// transliterates the out-of-lexicon Latin words of each utterance with the
// TransliterateGrm stored under transliterate_grm_algo_ref, recording
// diagnostics when the session asks for them.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/transliterate_grm.h"

namespace speech {
namespace tts {

class TransliterateGrmStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const TransliterateGrm* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_STREAM_H_
