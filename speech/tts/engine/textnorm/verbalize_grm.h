// speech::tts::VerbalizeGrm (diagnostic name "verbalize_grm"): turns the
// tokens of an utterance into words.
//
// Tokens resolved by the tokenizer are copied into words (WORD with its id,
// HOMOGRAPH, EXL); punctuation becomes silence words; semiotic-class tokens
// are serialized (ProtobufSerializer) into an acceptor, rewritten by the
// verbalization rules in order (default: "ALL", with "REDUP" and "PARENS"
// when the grammar has them) and the best output is read as space-separated
// items: "sil" (a medium pause), "sil|<pause name>", "<id>" or
// "<id>|<variant>". Items are classified against the lexicon. Consecutive
// silences merge into one word with the longest duration; an utterance of
// tokens that yields at most one word gets a closing "sil"; the first and
// last words keep no pause_length.
//
// Before verbalizing, the sentence's Style values are written into the
// classes the tokens carry, and the first configured duplicated class of a
// token is moved into a Duplicator holding it twice.
//
// The engine-core form (set_form, for the module "verbalize_tarvel") records
// no diagnostics and writes its messages through the engine-core logger, as
// printf texts ("Unable to verbalize token [%s]", "Unknown variant %s (or
// %s) in word %s", ...); the lines the pipeline writes with the flag v are
// debug lines there. A new word's parent is the index of its token, and the
// token's first child is set only when it has none (the pipeline also
// replaces a negative one).
//
// Built once by its resource builder and read-only afterwards; the grammar
// manager, lexicon and phonology are borrowed.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_VERBALIZE_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_VERBALIZE_GRM_H_

#include <set>
#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class VerbalizeGrm : public GrmAlgorithm {
 public:
  static const float kDefaultShortPauseLength;
  static const float kDefaultMediumPauseLength;
  static const float kDefaultLongPauseLength;

  VerbalizeGrm();

  // False on a configuration error (no "ALL", a configured rule missing, an
  // unknown number factorization), after its ERROR line.
  bool InitGrm(const GrmManager& grm, const TextnormParams& params, const Phonology& phonology,
               const Lexicon& lexicon);
  void SetDuplicatedMessageType(const std::string& type);

  // False only when a token fails and continue_after_failure is off.
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The verbalizer output text of one semiotic-class token.
  bool VerbalizeSemioticClass(const Token& token, std::string* words,
                              TextnormDiagnostics* diagnostics) const;
  bool ApplyDuplicator(Token* token, std::string* type) const;
  void AssignStyles(Utterance* utterance) const;
  void AddWords(const std::string& words, LinguisticStructure* structure, Token* token) const;
  Word* AddWordHelper(const std::string& spelling, LinguisticStructure* structure,
                      Token* token) const;
  Word* AddWord(Word::Type type, LinguisticStructure* structure, Token* token) const;
  Word* AddWord(const std::string& id, Word::Type type, LinguisticStructure* structure,
                Token* token) const;
  Word* AddSil(float seconds, LinguisticStructure* structure, Token* token) const;
  Word* AddSil(Token::PauseLength length, LinguisticStructure* structure, Token* token) const;
  Word* AddSil(const std::string& name, LinguisticStructure* structure, Token* token) const;
  void ClassifyWord(const std::string& item, Word* word) const;
  void ClassifyWord(const std::string& id, const std::string& variant, Word* word) const;
  void SetPossibleVariant(const LexicalWord& entry, const std::string& variant, Word* word) const;

 private:
  std::string default_variant_;
  std::string variant_prefix_;
  unsigned factorization_ = 0;
  std::vector<FstRule> rules_;
  std::vector<TextnormParams::Pause> pauses_;
  std::set<std::string> duplicated_types_;
  const Lexicon* lexicon_ = nullptr;
  const Phonology* phonology_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_VERBALIZE_GRM_H_
