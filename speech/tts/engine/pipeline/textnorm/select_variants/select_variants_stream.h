// speech::tts::SelectVariantsStream (registered "SelectVariantsStream"):
// chooses the pronunciation variants of each pronounced utterance with the
// SelectVariants stored under select_variants_algo_ref (fetch errors
// returned unchanged). It comes after the pronunciation stage.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

namespace speech {
namespace tts {

class SelectVariantsStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const SelectVariants* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_STREAM_H_
