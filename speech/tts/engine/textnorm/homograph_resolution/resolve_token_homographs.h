// speech::tts::ResolveTokenHomographs: gives every token whose spelling the
// homograph definitions list one reading, judged from its neighbouring
// tokens: a lexicon word id (the token becomes a HOMOGRAPH token with that
// wordid) or a grammar translation (the token is rewritten into a
// semiotic-class token by the definition's translation_rule). Steps, in
// order (definitions in file order within a step; a reading that fails to
// apply lets the search go on): a spelling's only definition; contexts;
// semiotic classes; neighbouring words; sentence position; proper names;
// text; part of speech; the first default, else (with a warning) the first
// definition. No rule is required of the grammar; a missing translation rule
// shows as a failed rewrite. Built once, then const.
//
// In the engine-core form (set_form) the messages go to the engine-core
// logger, nothing is recorded as diagnostics (a matching context without a
// reading just fails), a translation always rewrites the token's spelling
// (also where the definition's text matched), and context patterns keep the
// empty pieces between adjacent spaces.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_TOKEN_HOMOGRAPHS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_TOKEN_HOMOGRAPHS_H_

#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_map.h"

namespace speech {
namespace tts {

class ResolveTokenHomographs : public GrmAlgorithm {
 public:
  ResolveTokenHomographs();

  // Copies the map and borrows the grammar; false ("No grammar manager
  // supplied!") without a grammar.
  bool InitGrm(const GrmManager* grm, const HomographMap& map);
  // The same after grouping `definitions` by spelling.
  bool InitGrm(const GrmManager* grm, const HomographDefinitions& definitions);

  // Resolves every homograph token; always true.
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The proper-name test on tokens.
  static bool IsProper(const Token& token) { return IsProperToken(token); }

 private:
  void TryResolve(int i, const std::string& key, Utterance* utterance,
                  TextnormDiagnostics* diagnostics) const;
  bool ResolveHomograph(int i, const std::vector<HomographDefinition>& definitions,
                        Utterance* utterance, TextnormDiagnostics* diagnostics) const;
  bool Resolve(const HomographDefinition& definition, const std::string& input, Token* token,
               TextnormDiagnostics* diagnostics) const;
  bool Resolve(const HomographDefinition& definition, Token* token,
               TextnormDiagnostics* diagnostics) const {
    return Resolve(definition, definition.spelling(), token, diagnostics);
  }
  bool MatchLargeContext(const LinguisticStructure& structure, int i,
                         const std::vector<std::string>& pieces, bool full_match_only,
                         int position) const;
  bool MatchLargeContext(const LinguisticStructure& structure, int i,
                         const std::vector<std::string>& pieces, bool full_match_only) const;

  HomographMap map_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_RESOLVE_TOKEN_HOMOGRAPHS_H_
