// speech::tts::JapaneseAccentModifierStream (registered
// "JapaneseAccentModifierStream"): gives every word of a Japanese utterance
// the accent type and accent-phrase start the CRF accent labeller stored
// under japanese_accent_modifier_ref predicts (see AccentModifier). Init
// returns the resource manager's failure unchanged; a request fails for an
// utterance not framed by "sil" words and for a malformed label. Runs whose
// labels could not be applied are counted (failed_runs) and noted in the
// utterance's diagnostics.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_ACCENT_MODIFIER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_ACCENT_MODIFIER_STREAM_H_

#include <cstdint>
#include <memory>

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/japanese/accent_modifier.h"

namespace speech {
namespace tts {

class JapaneseAccentModifierStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;
  int64_t failed_runs() const { return modifier_ ? modifier_->failed_runs() : 0; }

 private:
  std::unique_ptr<AccentModifier> modifier_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_ACCENT_MODIFIER_STREAM_H_
