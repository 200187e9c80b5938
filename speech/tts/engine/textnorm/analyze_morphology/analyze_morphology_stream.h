// speech::tts::AnalyzeMorphologyStream (registered "AnalyzeMorphologyStream"):
// runs AnalyzeMorphology on each utterance with the analyzer and attribute
// map of the PortableSequenceAnalyzerResource named by
// morph_portable_sequence_analyzer_ref and the spelling stress mark of the
// phonology of phonology_ref (lookup failures returned unchanged). It comes
// after tokenization and classification.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_STREAM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology.h"

namespace speech {
namespace tts {

class AnalyzeMorphologyStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  AnalyzeMorphology morphology_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_STREAM_H_
