// speech::tts::Pronounce (diagnostic name "pronounce"): gives every word of
// an utterance syllables and phonemes, and the base of the other
// pronunciation algorithms.
//
// A word's entry comes from the request's user lexicon (the sentence's
// `entry` list), then the voice lexicon; EXL words are looked up by
// spelling only (user lexicon, else the lexicon's "sil"). A word neither
// lexicon knows goes to FallBackPopulateEntry: the grapheme-to-phoneme
// converter pronounces its spelling (the word's id becomes the spelling, or
// spelling + "_exl" when the lexicon has that id); without a converter, or
// when it fails ("G2P failed for [<spelling>]" at WARNING), the word gets
// the lexicon's "sil" and keeps its id. In English (the phonology's
// language "en") a possessive or plural of a word the lexicon lacks is
// pronounced before that as its stem with the regular ending: "x's" is the
// stem x (from the lexicon by spelling, else the converter) with /ih z/
// after a sibilant, /s/ after another voiceless consonant and /z/
// otherwise; "xs" (not "xss") is x with the ending only when the lexicon
// spells x. A contraction is its stem with the clitic ("they'll": they +
// /l/ after a vowel, "it'll": it + /ax l/ after a consonant; n't, 'll, 've,
// 're, 'd, 'm), a negation first as the lexicon spells it without the
// apostrophe (the dictionary's "dont", "cant"), its stem from the lexicon
// only; any other word with an apostrophe is pronounced without it
// ("o'clock", "O'Brien"). All of these read an English word as the lexicon
// would spell it (EnglishLexiconSpelling: ’ and ʼ as "'", accented letters
// folded, ñ as "ny"): a word the lexicon lacks as written but has so
// spelled takes the lexicon's first word of that spelling ("café": "cafe",
// "résumé": "resume"), and the converter, too, is given that spelling
// ("brûlée": "brulee", "jalapeño": "jalapenyo"). A word whose id
// neither lexicon knows but whose spelling the user lexicon holds takes the
// first user-lexicon word of that spelling.
//
// The pronunciation used is the entry's pronunciation of the word's
// `variant` ("default": the first in id order). A variant the entry lacks
// fails the utterance ("Requested variant <v> not found in word <id>"),
// keeping the syllables of the words before it. The syllables and phonemes
// are appended linked to the word; the next word's pronunciation (voice
// lexicon only) is handed to AddPronunciationInContext for derived classes.
//
// The engine core runs the same algorithm (set_form(kEngineCore)): its user
// lexicon is the module-system utterance's, handed to RunWithUserLexicon
// and queried by id and spelling; the words it builds carry no legal
// vowels; a syllable's parent is its word's index; no diagnostics are
// recorded and the messages go to the engine-core log.
//
// Initialised once; every other operation is const and only writes the
// utterance it is given. The phonology and lexicon are borrowed.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_H_

#include <string>
#include <vector>

#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class Pronounce : public GrmAlgorithm {
 public:
  Pronounce();
  explicit Pronounce(const std::string& name);

  // Stores the borrowed phonology, lexicon and converter (which may be
  // null: no grapheme-to-phoneme conversion); always true.
  bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon,
                     const G2pFst* g2p = nullptr);

  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  // RunWithUserLexicon without an engine-core user lexicon.
  bool Run(Utterance* utterance, bool diagnostics) const override;
  // Pronounces every word. The engine core's form reads `user_lexicon`
  // (may be null: none) as the user lexicon; the pipeline's ignores it
  // and reads the sentence's entries.
  virtual bool RunWithUserLexicon(Utterance* utterance, bool diagnostics,
                                  const Lexicon* user_lexicon) const;

  // Fills *entry for the word; always true (a failed lookup leaves it).
  virtual bool PopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                             TextnormDiagnostics* diagnostics,
                             const Lexicon* user_lexicon) const;
  // The fallback for words no lexicon knows: the converter, else "sil".
  virtual void FallBackPopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                                     TextnormDiagnostics* diagnostics,
                                     const Lexicon* user_lexicon) const;
  // Appends the pronunciation; `next` (may be null) is the next word's.
  virtual void AddPronunciationInContext(Utterance* utterance, Word* word,
                                         const LexicalPronunciation& pronunciation,
                                         const LexicalPronunciation* next) const;

  // Appends the pronunciation's syllables and phonemes under the word.
  static bool AddPronunciation(Utterance* utterance, const LexicalPronunciation& pronunciation,
                               Word* word);
  // The same with the syllables' parent given.
  static bool AddPronunciation(Utterance* utterance, const LexicalPronunciation& pronunciation,
                               Word* word, int syllable_parent);
  static bool AddPronunciation(Utterance* utterance, const LexicalWord& entry, Word* word);

  // User-lexicon queries. The pipeline's form reads the sentence's entries
  // in order, passing over entries that do not convert; the engine core's
  // asks `user_lexicon` (GetWord, ContainsWordId, ContainsSpelling,
  // GetWordsFromSpelling), and finds nothing without one.
  bool GetWordFromUserLexicon(const Utterance& utterance, const std::string& word_id,
                              LexicalWord* word, const Lexicon* user_lexicon = nullptr) const;
  bool UserLexiconContainsWordid(const Utterance& utterance, const std::string& word_id,
                                 const Lexicon* user_lexicon = nullptr) const;
  bool UserLexiconContainsSpelling(const Utterance& utterance, const std::string& spelling,
                                   const Lexicon* user_lexicon = nullptr) const;
  bool GetWordsFromUserLexiconBySpelling(const Utterance& utterance, const std::string& spelling,
                                         std::vector<LexicalWord>* words,
                                         const Lexicon* user_lexicon = nullptr) const;

 protected:
  bool engine_core() const { return form_ == AlgorithmForm::kEngineCore; }
  // An empty word: over the phonology's legal vowels in the pipeline's
  // form, without legal vowels in the engine core's.
  LexicalWord NewWord() const;
  // *entry = the voice lexicon's "sil" (left empty when it has none).
  void SetSilence(LexicalWord* entry) const;
  // The diagnostics record of a run; none in the engine core's form.
  TextnormDiagnostics* RunDiagnostics(Utterance* utterance, bool diagnostics) const;
  // The parent of the word's syllables: its own_index (-1 without one) in
  // the pipeline's form, its index among the utterance's words in the
  // engine core's.
  int SyllableParent(const Utterance& utterance, const Word& word) const;
  // The lexicon's first word spelled `lexicon_spelling` as the entry of
  // the word spelled `spelling` (above) into *entry; false when the lexicon
  // has none.
  bool PronounceAsSpelled(const std::string& spelling, const std::string& lexicon_spelling,
                          LexicalWord* entry) const;
  // The English possessive or plural of an unknown word (above) into
  // *entry; false when the spelling is none or its stem has no
  // pronunciation.
  bool PronounceWithEnding(const std::string& spelling, LexicalWord* entry) const;
  // An English word with an apostrophe the lexicon lacks (above) into
  // *entry; false when neither rule nor converter pronounces it.
  bool PronounceContraction(const std::string& spelling, LexicalWord* entry) const;
  // The first pronunciation of the lexicon's first word spelt `stem`, else
  // (unless lexicon_only) the converter's; false when there is none.
  bool StemPronunciation(const std::string& stem, bool lexicon_only, LexicalWord* stem_word,
                         LexicalPronunciation* pronunciation) const;
  // *entry: `spelling` with the pronunciation made from the stem's word
  // (its first pronunciation id, spelling id and comment).
  void SetDerivedEntry(const std::string& spelling, const LexicalWord& stem_word,
                       const LexicalPronunciation& pronunciation, LexicalWord* entry) const;
  // Whether verbose traces are written (the pipeline's verbose logging, the
  // engine core's debug level), and writing one: INFO in the pipeline's
  // log, a debug line in the engine core's.
  bool Tracing() const;
  void Trace(const std::string& text) const;

  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  const G2pFst* g2p_ = nullptr;
  AlgorithmForm form_ = AlgorithmForm::kPipeline;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_PRONOUNCE_H_
