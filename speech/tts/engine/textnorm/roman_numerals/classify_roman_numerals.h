// speech::tts::ClassifyRomanNumerals: reads a token written as a roman
// numeral as a number when a context word near it says how. The rule
// "ROMAN_NUMERAL" decodes the numeral into decimal digits (and must reject
// every other text); context words (RomanNumeralContextWords) name a
// semiotic class and distance windows before and after the numeral. All
// distances before the numeral are tried, nearest first, before any after
// it; the first context word whose window holds the distance rewrites the
// token, with features from the rule "MORPHOSYNTACTIC_FEATURES". Context
// words sharing a spelling or text are tried in file order, those matched by
// spelling before those matched by text. Built once, then const.
//
// In the engine-core form (set_form, before InitGrm) the messages go to the
// engine-core logger, nothing is recorded as diagnostics, and context words
// match only by the neighbouring token's spelling: their texts are not
// indexed.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ROMAN_NUMERALS_CLASSIFY_ROMAN_NUMERALS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ROMAN_NUMERALS_CLASSIFY_ROMAN_NUMERALS_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/base/roman_numeral_context_words.pb.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"

namespace speech {
namespace tts {

class ClassifyRomanNumerals : public GrmAlgorithm {
 public:
  ClassifyRomanNumerals();

  // The context words, copied; set before InitGrm.
  RomanNumeralContextWords* mutable_context_words() { return &context_words_; }

  // Requires the rules "ROMAN_NUMERAL" and "MORPHOSYNTACTIC_FEATURES" ("No
  // morphosyntactic features found!") and indexes the context words.
  virtual bool InitGrm(const GrmManager* grm);

  // Classifies every numeral with a context word; always true.
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The decoded number of the token's name; empty for no roman numeral.
  std::string DecodeRoman(const Token& token, TextnormDiagnostics* diagnostics) const;

 private:
  typedef std::unordered_map<std::string, std::vector<const RomanNumeralContextWord*>> Index;

  bool Resolve(int i, LinguisticStructure* structure, TextnormDiagnostics* diagnostics) const;
  bool ResolveContext(const std::string& spelling, const std::string& name, int distance,
                      bool before, bool all_proper, Token* token,
                      TextnormDiagnostics* diagnostics) const;

  RomanNumeralContextWords context_words_;
  Index spelling_index_;
  Index text_index_;
  int max_distance_before_ = 0;
  int max_distance_after_ = 0;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ROMAN_NUMERALS_CLASSIFY_ROMAN_NUMERALS_H_
