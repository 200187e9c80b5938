// speech::sonel::LexiconAdapter: an engine-core lexicon seen through the
// pipeline's lexicon interface, so that the pipeline's algorithms can run on
// it. Pronunciation texts become LexicalPronunciation values over the legal
// vowels of the parameters' "phone_defs"; a compiled lexicon, which keeps no
// lexical syntax, answers FUNCTION for the ids listed under
// "word_type.function" and CONTENT otherwise, and its pronunciation ids get
// the prefix "<language>." when the parameters name a "language".
//
// Neither the lexicon nor the parameters are owned; both outlive the
// adapter. Call Initialize once before the first lookup: until then the
// pronunciations built know no legal vowels.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_ADAPTER_LEXICON_ADAPTER_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_ADAPTER_LEXICON_ADAPTER_H_

#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {

class LexiconAdapter : public tts::Lexicon {
 public:
  // `params` may be null (no function words, no prefix).
  LexiconAdapter(const sonel::Lexicon* lexicon, const TreeMap* params);

  // Appends the stressed phonemes of "phone_defs.all_with_stress" whose
  // digit-free form is listed in "phone_defs.vowel" to the legal vowels.
  // False after an error line when either list is missing or no vowel is
  // found.
  bool Initialize(const TreeMap& params);

  // Fills the id, spellings, pronunciations, syntax and morphology of
  // `word_id` into *word (not cleared first). True when the word has a
  // spelling or a pronunciation; false as soon as a pronunciation text does
  // not parse (what was set stays).
  bool GetWord(const std::string& word_id, tts::LexicalWord* word) const override;
  // The words of the spelling, in the lexicon's order, each element of
  // *words emptied before it is filled. False, leaving *words alone, for an
  // unknown spelling; false at the first word that fails.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<tts::LexicalWord>* words) const override;
  // False for the empty id.
  bool ContainsWordId(const std::string& word_id) const override;
  bool ContainsSpelling(const std::string& spelling) const override;
  int Size() const override;

  const std::vector<std::string>& legal_vowels() const { return legal_vowels_; }
  const std::string& pronunciation_prefix() const { return pronunciation_prefix_; }

 private:
  const sonel::Lexicon* lexicon_;
  const TreeMap* params_;
  std::string pronunciation_prefix_;
  std::set<std::string> function_words_;
  std::vector<std::string> legal_vowels_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_ADAPTER_LEXICON_ADAPTER_H_
