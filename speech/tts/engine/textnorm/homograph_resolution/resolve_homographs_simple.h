// speech::tts::ResolveHomographsSimple: gives every HOMOGRAPH word without
// an id its word id from the homograph definitions, judged from the word's
// morphological analysis, its neighbouring words and their tokens. Steps, in
// order (within a step the definitions in file order, the first that holds
// wins): a spelling's only definition; morphosyntactic features; semiotic
// classes; sentence position; contexts; neighbouring words; proper names;
// text; the first default, else (with a warning) the first definition.
// Built once, then const; one object serves every pipeline.
//
// In the engine-core form (set_form) the messages go to the engine-core
// logger (the features that decide as a debug line) and context patterns
// keep the empty pieces between adjacent spaces.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_HOMOGRAPHS_SIMPLE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_HOMOGRAPHS_SIMPLE_H_

#include <string>
#include <vector>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_map.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class ResolveHomographsSimple {
 public:
  ResolveHomographsSimple() = default;

  // Copies `map` and borrows `case_converter` (which lower-cases base forms
  // and must outlive this object). Always true.
  bool Init(const HomographMap& map, const Utf8CaseConverter* case_converter);

  // Groups the definitions by spelling (homograph_map.h). Always true.
  static bool ExtractHomographMap(const HomographDefinitions& definitions, HomographMap* map) {
    return ExtractHomographMapFrom(definitions, map);
  }
  // The proper-name test on tokens.
  static bool IsProper(const Token& token) { return IsProperToken(token); }

  // The form the resolver runs in; the pipeline's by default.
  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  // Resolves every HOMOGRAPH word without an id; always true. A word that
  // no definition resolves is logged and keeps no id.
  bool Run(Utterance* utterance) const;

 private:
  bool ResolveHomograph(int i, Utterance* utterance) const;
  bool ResolveByMorphosyntax(const LinguisticStructure& structure,
                             const std::vector<HomographDefinition>& definitions,
                             Word* word) const;
  bool MatchLargeContext(const LinguisticStructure& structure, int i,
                         const std::vector<std::string>& pieces, int position,
                         bool full_match_only) const;
  bool LowerBaseForm(const std::string& features, std::string* out) const;
  bool Resolve(const HomographDefinition& definition, Word* word) const;
  std::string WordSemclass(const LinguisticStructure& structure, const Word& word) const;
  bool IsProper(const LinguisticStructure& structure, const Word& word) const;

  AlgorithmForm form_ = AlgorithmForm::kPipeline;
  const Utf8CaseConverter* case_converter_ = nullptr;
  HomographMap map_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_HOMOGRAPHS_SIMPLE_H_
