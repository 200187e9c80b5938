// speech::tts::JapaneseTransliteratorStream (registered
// "JapaneseTransliteratorStream"): gives unread Latin words of each utterance
// a hiragana reading with a JapaneseTransliterator over the grammar archive
// named by grm_far_ref. Init returns the resource manager's failure
// unchanged, TTS_RUNTIME_ERROR "Failed to initialize algorithm!" when the
// transliterator refuses the grammar; a request never fails here.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/japanese/japanese_transliterator.h"

namespace speech {
namespace tts {

class JapaneseTransliteratorStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  JapaneseTransliterator transliterator_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_STREAM_H_
