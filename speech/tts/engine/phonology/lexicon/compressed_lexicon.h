// speech::tts::CompressedLexicon: the compact, read-only lexicon of compiled
// format 05.
//
// Every distinct pronunciation set is stored once (MarisaPronunciationCoder)
// and a word is reduced to its set's number, its code. Only the fixed word
// ids chosen at compile time keep their names; every other word is
// addressed by the decimal text of its code ("17"), so ordinary words with
// equal pronunciations and syntax become one. Spellings map to the codes (or
// fixed ids) of their words under the keys SpellingWithId(spelling, n).
//
// File layout (little-endian, sections back to back): "VELARTO_WORKS
// lexicon\n", "Format 05\n"; the spelling trie, the spelling-to-fixed-words
// trie and the fixed-word-to-pronunciation trie (MarisaKeyValueTrie blocks);
// the pronunciation coder; the removed-spellings dictionary; the fixed word
// id dictionary. A memory-mapped file is used in place and must outlive the
// lexicon.
//
// Words returned carry the word id as their only spelling (id
// "<language>.0") and pronunciations "<language-region>.0", ".1", ...
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_COMPRESSED_LEXICON_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_COMPRESSED_LEXICON_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/tts/engine/phonology/lexicon/pronunciation_coder.h"

namespace speech {
namespace tts {
namespace internal {

// The key of the n-th word of a spelling: the spelling, followed by n's
// digits for n > 0 ("read", "read1", ...).
std::string SpellingWithId(const std::string& spelling, unsigned int n);
// Every byte is an ASCII digit (true for ""; callers exclude it).
bool IsNumericWordId(const std::string& word_id);
// Sets the word's id, adds `spelling` under "<language>.<spelling_index>"
// and the parsed `pronunciation` under "<language-region>.<index>". False
// when the pronunciation does not parse.
bool UpdateWord(const Phonology& phonology, const std::string& word_id,
                const std::string& spelling, int spelling_index, int pronunciation_index,
                const std::string& pronunciation, LexicalWord* word);
// Fills `word` with id `word_id` (also its spelling) and the pronunciations
// and syntax of set `code` of `coder`. False when the set does not decode or
// is empty, or a pronunciation does not parse.
bool DecodeWord(const MarisaPronunciationCoder& coder, const Phonology& phonology,
                const std::string& word_id, unsigned int code, LexicalWord* word);
// For every spelling of `lexicon` and every word n of it, calls
// visit(spelling, n, word); false as soon as visit does, or when two
// spellings would share a key (SpellingWithId("ab", 1) is "ab1", the first
// key of "ab1"), which the compiled formats cannot tell apart.
bool ForEachSpellingKey(
    const FlexibleLexicon& lexicon, const std::string& suffix,
    const std::function<bool(const std::string& key, const LexicalWord& word)>& visit);

// The spellings among the sorted keys of a spelling map whose keys end in
// `suffix`: the keys that do not continue (as the key of a word n > 0)
// another spelling. For inspection of compiled files.
std::vector<std::string> BaseSpellings(const std::vector<std::string>& keys,
                                       const std::string& suffix,
                                       const std::function<bool(const std::string&)>& has_key);

// Builds the two spelling maps of format 05 from a flexible lexicon.
class LexiconCompressionHelper {
 public:
  static const char kSilence[];
  static const char kPronEndMarker[];
  static const char kWordIdListEndMarker[];
  static constexpr int kMaxProns = 3;

  explicit LexiconCompressionHelper(const FlexibleLexicon& lexicon) : lexicon_(lexicon) {}

  // Spelling key to code for every word; spelling key to fixed key for the
  // words with fixed ids.
  bool ConstructMappings(const std::set<std::string>& fixed_word_ids,
                         const std::map<std::string, unsigned int>& word_codes,
                         const std::map<std::string, unsigned int>& fixed_keys);
  const std::map<std::string, unsigned int>& spelling_codes() const { return spelling_codes_; }
  const std::map<std::string, unsigned int>& spelling_fixed_keys() const {
    return spelling_fixed_keys_;
  }

 private:
  const FlexibleLexicon& lexicon_;
  std::map<std::string, unsigned int> spelling_codes_;
  std::map<std::string, unsigned int> spelling_fixed_keys_;
};

}  // namespace internal

class CompressedLexicon : public CompiledLexicon {
 public:
  // Empty, bound to `phonology` (which must outlive it).
  explicit CompressedLexicon(const Phonology& phonology);
  ~CompressedLexicon() override;

  // "sil" is always known; numeric ids are codes; other ids must be fixed.
  bool GetWord(const std::string& word_id, LexicalWord* word) const override;
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool ContainsWordId(const std::string& word_id) const override;
  // Also true for the removed spellings given at compile time.
  bool ContainsSpelling(const std::string& spelling) const override;
  // Unimplemented: logs and returns -1.
  int Size() const override;
  bool Load(FileResource* file) override;

  bool Save(FileResource* file) const;
  // Fills the lexicon from `lexicon`; *word_codes receives every id's code.
  bool Compile(const FlexibleLexicon& lexicon, const std::set<std::string>& fixed_word_ids,
               const std::set<std::string>& removed_spellings,
               std::map<std::string, unsigned int>* word_codes);

  // A numeric id's value, or a fixed id's code.
  bool GetIntegerWordId(const std::string& word_id, unsigned int* code) const;
  // The ids of a spelling's words (fixed ids, or decimal codes), in order.
  std::vector<std::string> WordIdsFromSpelling(const std::string& spelling) const;

  // For inspection: every spelling stored, and every fixed id.
  std::vector<std::string> AllSpellings() const;
  std::vector<std::string> FixedWordIds() const;

 private:
  bool GetWordImpl(const std::string& word_id, unsigned int code, LexicalWord* word) const;

  const Phonology& phonology_;
  sonel::MarisaKeyValueTrie<unsigned int> spelling_trie_;
  internal::MarisaPronunciationCoder coder_;
  sonel::MarisaKeyValueTrie<unsigned int> spelling_to_fixed_trie_;
  sonel::MarisaKeyValueTrie<unsigned int> fixed_to_pron_trie_;
  sonel::MarisaDictionary fixed_word_ids_;
  sonel::MarisaDictionary removed_spellings_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_COMPRESSED_LEXICON_H_
