// speech::tts::ClassifyRomanNumeralsGrmStream (registered
// "ClassifyRomanNumeralsGrmStream"): reads the roman numerals of each
// utterance by their context words with the ClassifyRomanNumerals stored
// under classify_roman_numerals_grm_algo_ref, recording diagnostics when the
// session asks for them.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_GRM_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/roman_numerals/classify_roman_numerals.h"

namespace speech {
namespace tts {

class ClassifyRomanNumeralsGrmStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const ClassifyRomanNumerals* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_GRM_STREAM_H_
