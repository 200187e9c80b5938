// speech::tts::JapanesePronounceStream (registered
// "JapanesePronounceStream"): pronounces each utterance's words from their
// readings with the JapanesePronounce stored under japanese_pronounce_ref
// (fetch errors returned unchanged).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/pronounce/japanese_pronounce.h"

namespace speech {
namespace tts {

class JapanesePronounceStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const JapanesePronounce* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_STREAM_H_
