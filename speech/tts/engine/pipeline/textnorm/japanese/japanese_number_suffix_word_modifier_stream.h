// speech::tts::JapaneseNumberSuffixWordModifierStream (registered
// "JapaneseNumberSuffixWordModifierStream"): gives number words followed by
// counter-suffix words their joint readings (三本 さん ぼん) with the
// NumberSuffixWordModifier stored under
// japanese_number_suffix_word_modifier_ref. Init returns the resource
// manager's failure unchanged; a request never fails here.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/number_suffix_word_modifier.h"

namespace speech {
namespace tts {

class JapaneseNumberSuffixWordModifierStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const NumberSuffixWordModifier* modifier_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_STREAM_H_
