// speech::tts::TokenizeAndClassifyGrm (diagnostic name
// "tokenize_and_classify_grm"): the first step that builds an utterance. Each
// Say of the utterance's sentence becomes tokens of its linguistic
// structure: text (and an address, written in the serializer's format as
// "address { ... }") goes through the tokenizer rules, whose output is read
// as tokens in the token text format; words, word sequences, pauses and
// semiotic-class markup become tokens directly. The token list is framed by
// two phrase tokens (PUNCT, empty name, phrase_break). Every token appended
// for a Say gets links.parent = the Say's index, the Say's voicemod and its
// morphosyntactic_features (on a class that has none yet).
//
// After the grammar, the tokens of that Say alone are re-typed: a token with
// neither name nor type becomes SEMIOTIC_CLASS; one with letters (else
// verbatim) whose lower-cased text the lexicon spells becomes a word token
// named by that text; any other untyped token is typed by SetTokenType.
// Tokens of earlier Says (for example letters from markup) are left alone.
//
// For English (the phonology's language "en") the rules read the text as
// EnglishGrammarText writes it (the typographic apostrophes as "'", vulgar
// fractions as "1/2"); the tokens' spans still refer to the text itself.
//
// A spelling carrying the phonology's spelling stress mark on an EXL token is
// resolved to the lexicon word whose pronunciation stresses the marked
// syllable, else kept in spelling_with_stress.
//
// The engine-core form (set_form, for the module
// "tokenize_and_classify_tarvel") records no diagnostics, writes its
// messages through the engine-core logger ("Wordid %s (specified via markup)
// not in lexicon", "Variant %s of word %s (from markup) not in lexicon", ...),
// logs the token list as a debug line whenever the logger admits those, and
// takes the word ids of marked-up words from the lexicon and the user lexicon
// it is given (the module-system utterance's) instead of the sentence's
// entries.
//
// Built once by its resource builder and read-only afterwards; the lexicon,
// case converter and grammar manager are borrowed. Initialisation may
// replace look-ahead rules of the manager by their expanded form.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_H_

#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "i18n/unicode/utf8_case_converter.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// The rule every tokenizer grammar must hold.
extern const char kRequiredFstName[];

class TokenizeAndClassifyGrm : public GrmAlgorithm {
 public:
  TokenizeAndClassifyGrm();

  // Sets the manager and the required rule, then adds the configured
  // tokenization rules in order ("TOKENIZE_AND_CLASSIFY" when none). False
  // on the first failure (after its ERROR line). Look-ahead rules are
  // expanded inside `manager`, which every later user then sees.
  bool InitAndUpdateGrm(const TextnormParams& params, const PhonologyDefinitions& definitions,
                        const Utf8CaseConverter* converter, const Lexicon* lexicon,
                        GrmManager* manager);
  // Appends one rule: ERROR "TokenizeAndClassifyGrm: Missing FST <rule>."
  // when the manager lacks it, "Failed to expand FST - its type is not
  // known." when a look-ahead rule cannot be expanded.
  bool AddFst(const std::string& rule, GrmManager* manager);

  // Tokenizes the whole sentence; false when a Say fails (the tokens
  // appended so far stay). In the engine-core form `user_lexicon` (may be
  // null) is the request's user lexicon; the pipeline form ignores it and
  // reads the sentence's entries.
  bool Run(Utterance* utterance, bool diagnostics) const override;
  bool Run(Utterance* utterance, bool diagnostics, const Lexicon* user_lexicon) const;

  bool ProcessSay(const Say& say, int say_index, Utterance* utterance,
                  TextnormDiagnostics* diagnostics, const Lexicon* user_lexicon = nullptr) const;
  // Appends the tokens the rules make of `text` (of its English grammar
  // text, above); an empty text adds none.
  virtual bool TokenizeText(const std::string& text, Utterance* utterance,
                            TextnormDiagnostics* diagnostics) const;
  // TokenizeText over pieces of at most kMaxPieceBytes (a longer piece only
  // where a run without spaces is longer): the rules' lattice, whose size
  // grows with its text at a large constant (a few hundred kB per amount of
  // money), stays bounded whatever the text's length. Pieces end after a
  // sentence end (". ", "? ", "! ", a line break) where there is one, else
  // at a space, so that a text of sentences tokenizes as its sentences do
  // one by one. A NUL byte separates words as a space does.
  static constexpr size_t kMaxPieceBytes = 2048;
  bool TokenizeTextInPieces(const std::string& text, Utterance* utterance,
                            TextnormDiagnostics* diagnostics) const;
  // Appends a WORD token for a marked-up word id (known to the lexicon or
  // the user lexicon: the sentence's entries in the pipeline form,
  // `user_lexicon` in the engine-core form) with an optional variant (which
  // the lexicon's entry must hold).
  bool AddWord(const std::string& wordid, const std::string& variant, Utterance* utterance,
               const Lexicon* user_lexicon = nullptr) const;

  // The next three change the tokens from `first_token` on (all tokens).
  void AddVoiceMod(const VoiceMod& voice_mod, int first_token,
                   LinguisticStructure* structure) const;
  void AddPhraseToUtterance(LinguisticStructureHelper* helper) const;
  void PropagateMorphoSyntacticFeatures(const std::string& features, int first_token,
                                        LinguisticStructure* structure) const;
  void PropagateSpellingStress(LinguisticStructure* structure) const;

 private:
  // Re-types the tokens from `first_token` on after the grammar.
  void RetypeTokens(int first_token, Utterance* utterance) const;

  const Lexicon* lexicon_ = nullptr;
  const Utf8CaseConverter* converter_ = nullptr;
  std::vector<const nlp_fst::StdFst*> rule_fsts_;
  std::vector<std::string> rule_names_;
  std::vector<bool> lookahead_;
  PhonologyDefinitions definitions_;
};

// spelling = the lower-cased name; the lexicon's words of that spelling: one
// gives WORD with its wordid, more HOMOGRAPH, none EXL.
void SetTokenType(const Lexicon& lexicon, const Utf8CaseConverter& converter, Token* token);
// The same for a word, from its spelling (WORD with its id, HOMOGRAPH, EXL).
void SetWordType(const Lexicon& lexicon, Word* word);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_H_
