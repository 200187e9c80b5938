// speech::tts::ClassifyGrm: classifies the tokens the tokenizer left
// without a type. From each untyped token it glues that token and up to two
// following ones into one text chunk (longest first) and lets the rule
// "CLASSIFY" turn the chunk into a semiotic-class token; the first chunk the
// rule accepts becomes that token, the other tokens of the chunk are marked
// skipped. A token no chunk classifies is looked up in the lexicon: a WORD
// (one entry), a HOMOGRAPH (several), an EXL token (none, but its text is a
// spelling of the language) or a verbatim semiotic-class token.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_CLASSIFY_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_CLASSIFY_GRM_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"

namespace speech {
namespace tts {

// The largest number of tokens in one chunk.
constexpr int kMaxWindowForGlomming = 3;

class ClassifyGrm : public GrmAlgorithm {
 public:
  ClassifyGrm();

  // Requires the rule "CLASSIFY"; keeps the phonology and the lexicon only
  // on success. Both are borrowed and must outlive this object.
  bool InitGrm(const GrmManager* grm, const Phonology* phonology, const Lexicon* lexicon);

  // False only when a chunk cannot be compiled ("Failed to compile chunk
  // [...] into FST") or the rule's output does not parse ("Failed to parse
  // token generated from [...] using grammar [CLASSIFY]"); tokens
  // classified before stay classified.
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The names of the tokens from `first` to `end` - 1, each followed by one
  // space when its next_space is true; false when a name is empty or a
  // token before the last has a type.
  bool MakeChunk(const LinguisticStructure& structure, int first, int end,
                 std::string* chunk) const;

  // The upper-case name of the token's semiotic class, "UNDEFINED" without.
  std::string ClassName(const Token& token) const;

 private:
  // The lexicon step for a token no chunk classified.
  void ClassifyByLexicon(Token* token) const;

  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_CLASSIFY_GRM_H_
