// speech::tts::AnalyzeMorphology: gives the tokens of a pipeline utterance
// their morphological analyses and morphosyntactic features.
//
// Run cuts every named token's name at single spaces (empty pieces dropped,
// the stress mark removed), analyses all words of the utterance in one call,
// appends each word's analysis string to its token's
// syntax.ondrima_analyzer_features, and gives every SEMIOTIC_CLASS token the
// features ComposeFeatures makes from its first word's analysis and its
// current features (the map's default features when that is empty). A
// nameless SEMIOTIC_CLASS token gets the default features unless it has some.
//
// A failing analyzer does not fail Run: it is logged once ("Morphological
// analysis failed!") and the words it left without an analysis compose as
// empty analyses. Run fails on a name that is not valid UTF-8 and on a
// features write that fails.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_H_

#include <string>
#include <vector>

#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// The current feature values of a features string: underscores deleted,
// split at commas, empty pieces dropped.
std::vector<std::string> CurrentFeatureValues(const std::string& features);

// The words of a token name: split at single spaces, empty pieces dropped,
// `stress_mark` removed from each.
std::vector<std::string> TokenNameWords(const std::string& name, const std::string& stress_mark);

class AnalyzeMorphology {
 public:
  // Neither object is owned; both must outlive this one. May rebind.
  void Init(const nlp::morphology::PortableSequenceAnalyzer& analyzer,
            const AttributeMap& attribute_map, const std::string& stress_mark);
  bool Run(Utterance* utterance) const;

 private:
  const nlp::morphology::PortableSequenceAnalyzer* analyzer_ = nullptr;
  const AttributeMap* attribute_map_ = nullptr;
  std::string stress_mark_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_H_
