// speech::tts::PronounceGrm: pronunciation helped by a pronunciation
// grammar (diagnostic name "pronounce").
//
// Every word is looked up (user lexicon by id, voice lexicon, user lexicon
// by spelling; EXL words are not looked up) and written as a PronUtterance.
// An optional rule "PARSER_MARKUP" may re-segment or re-name words: with
// lexical precedence only words without an entry go through it, one at a
// time; otherwise the whole utterance, its unknown words marked with rule
// "LEXICON". Each component then gets its phonemes from the lexicon (a
// component id may carry "|" and a variant; numeric variants take the
// phonology's "xx-YY." prefix) or the grapheme-to-phoneme converter; an
// optional rule "POSTLEXICAL_MARKUP" may rewrite phonemes across words and
// empty a word, which is then merged into its "LEFT" or "RIGHT" neighbour.
// Finally the syllables and phonemes are written into the utterance.
//
// Grammar failures only log. Run fails on a parser output with another
// word count, a word left with several components or none, or an
// unparsable phoneme string. Initialised once (the look-ahead rules of the
// manager are expanded in place then); Run is const.
//
// The engine core's form (set_form) fails its initialisation without a
// phonology or lexicon, reads the user lexicon handed to the run, builds
// its entries without legal vowels, writes its parser and post-lexical
// traces as engine-core debug lines and its messages to the engine-core
// log.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_H_

#include <string>
#include <vector>

#include "google/protobuf/message.h"
#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.pb.h"

namespace speech {
namespace tts {

class CompoundPronounceGrm;

class PronounceGrm : public Pronounce {
 public:
  static const char kReservedRuleName[];    // "LEXICON"
  static const char kParserFstName[];       // "PARSER_MARKUP"
  static const char kPostLexicalFstName[];  // "POSTLEXICAL_MARKUP"

  PronounceGrm();

  // Keeps the borrowed resources (grammar and converter may be null) and
  // expands the two rules when they are look-ahead FSTs; false after
  // "Failed to expand FST - its type is not known.".
  bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p,
                     GrmManager* grm, bool lexical_precedence);
  // True without a grammar or rule; replaces a look-ahead rule by its
  // expanded form in the manager.
  bool ExpandLookAheadFst(GrmManager* grm, const std::string& rule) const;

  bool RunWithUserLexicon(Utterance* utterance, bool diagnostics,
                          const Lexicon* user_lexicon) const override;

  // The user lexicon's word of the id, else the voice lexicon's.
  bool EntryFromLexicon(const Utterance& utterance, const std::string& word_id,
                        LexicalWord* entry, const Lexicon* user_lexicon = nullptr) const;
  // By the word's id, else the first user-lexicon word of its spelling
  // (the word then renamed to its spelling, + "_exl" for a lexicon id).
  bool EntryFromLexicon(const Utterance& utterance, Word* word, LexicalWord* entry,
                        const Lexicon* user_lexicon = nullptr) const;
  // The converter's word; false (entry = the lexicon's "sil") without one
  // or when it fails.
  bool EntryFromG2p(const std::string& spelling, LexicalWord* entry) const;
  // The rule applied to the message's text; false (after a WARNING) when
  // the rule rejects it or its output does not parse.
  bool ApplyRule(const std::string& rule, const google::protobuf::Message& input,
                 google::protobuf::Message* output, TextnormDiagnostics* diagnostics) const;
  // Fills the phonemes of every component; always true.
  bool FindPronunciation(Utterance* utterance, const std::vector<LexicalWord>& entries,
                         PronUtterance* pron_utterance,
                         const Lexicon* user_lexicon = nullptr) const;
  // Fills the phonemes of component `*index` of `pron_word` (which may be
  // collapsed into one new component, *index then 0); false when the
  // phonemes came from the converter.
  bool FindComponentPronunciation(const LexicalWord& entry, Utterance* utterance, Word* word,
                                  PronWord* pron_word, int* index,
                                  const Lexicon* user_lexicon = nullptr) const;
  // Writes the syllables and phonemes, merging emptied words.
  bool SynchronizeUtterance(Utterance* utterance, const PronUtterance& pron_utterance) const;

 private:
  std::string rule_id_prefix_;
  bool lexical_precedence_ = true;
};

// One initialisation for both grammar pronunciation algorithms, so that one
// builder template serves them: the first ignores `params`, the second
// `lexical_precedence`.
bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p,
                   GrmManager* grm, const TextnormParams& params, bool lexical_precedence,
                   PronounceGrm* algorithm);
bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p,
                   GrmManager* grm, const TextnormParams& params, bool lexical_precedence,
                   CompoundPronounceGrm* algorithm);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_H_
