// speech::sonel::MarisaLexicon: the engine core's compiled, read-only
// lexicon (type 4, file format 05); LexiconLoader opens one from a
// memory-mapped file.
//
// Every distinct pronunciation set is stored once (MarisaPronunciationCoder)
// and an ordinary word is known by the decimal text of its set's key id,
// its numeric word id ("17"); words with equal pronunciations share it.
// Only fixed ids (those the voice parameters name, and every homograph's)
// keep their text. "sil" is always known, pronounced "sil". A spelling's
// words are found under the keys spelling + position ("lead0", "lead1").
// At most three pronunciations of a word are counted (the compiler refuses
// words with more).
//
// File layout (little-endian, sections back to back): "VELARTO_WORKS
// lexicon\n", "Format 05\n"; the spelling trie, the spelling-to-fixed-word
// trie and the fixed-word-to-pronunciation trie (MarisaKeyValueTrie
// blocks); the pronunciation coder; the removed-spellings dictionary; the
// fixed word id dictionary, ending at the end of the file (or at the
// checksum trailer of an earlier writer, which is verified). The pipeline's
// format-05 reader (speech::tts::CompressedLexicon) reads these files.
//
// A loaded lexicon points into the file's memory: the file must outlive
// it. Lookups are const and keep no state.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_MARISA_LEXICON_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_MARISA_LEXICON_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/pronunciation_coder.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"

namespace speech {
namespace sonel {

class MarisaLexicon : public Lexicon {
 public:
  MarisaLexicon();
  ~MarisaLexicon() override;

  // Does nothing.
  void Clear() override {}
  // PronAsVector(word_id, 0) is not empty.
  bool Contains(const std::string& word_id) const override;
  // Contains(word_id); the code is not consulted.
  bool ContainsPron(const std::string& word_id, const std::string& code) const override;
  std::vector<std::string> AllProns(const std::string& word_id) const override;
  // AllProns keyed "0", "1", ...
  std::map<std::string, std::string> AllPronsMap(const std::string& word_id) const override;
  int NumProns(const std::string& word_id) const override;
  std::string Pron(const std::string& word_id, int index) const override;
  // The pronunciation id is the decimal position.
  std::string PronMap(const std::string& word_id, const std::string& pron_id) const override;
  std::vector<std::string> PronAsVector(const std::string& word_id, int index) const override;
  // Unsupported (ERROR line, empty result).
  std::vector<std::string> AllSpellings(const std::string& word_id) const override;
  std::string Spelling(const std::string& word_id, int index) const override;
  std::string ToString(const std::string& word_id) const override;
  int Size() const override;
  std::vector<std::string> AllWordIds() const override;
  std::vector<std::string> AllSpellings() const override;

  std::vector<std::string> WordIdsFromSpelling(const std::string& spelling) const override;
  // Also true for the spellings removed before compiling.
  bool IsValidSpelling(const std::string& spelling) const override;
  // Reads the sections after the header, from the current position.
  bool Load(tts::FileResource* file, bool flag) override;
  bool Save(tts::FileResource* file) const override;
  bool Morphology(const std::string&, LexiconProto_Morphology*) const override { return false; }
  // Checks that every spelling of a text lexicon leads to words with the
  // same pronunciations here.
  bool CompareToOther(const Lexicon& other) const override;

  // Pronunciation `index` of the word; unless `strip_marker` is set, every
  // pronunciation but the last ends in "|".
  std::vector<std::string> PronAsVector(const std::string& word_id, int index,
                                        bool strip_marker) const;
  // Fills the lexicon from a text lexicon and the voice parameters;
  // *word_codes receives every word's numeric id.
  bool Compile(const TreeMap& params, const CombinedLexicon& lexicon,
               const std::set<std::string>& removed_spellings,
               std::map<std::string, unsigned int>* word_codes, bool allow_missing);
  // Writes "lex.wordid.<id> <number> ;" per pair, a parameter file.
  bool SaveWordIdMapping(tts::FileResource* file,
                         const std::map<std::string, unsigned int>& word_codes) const;

  // For inspection: every fixed word id.
  std::vector<std::string> FixedWordIds() const;
  // For inspection: every spelling, sorted, recovered from the spelling
  // keys (a key spelling + "0" starts a spelling unless it continues the
  // keys of a shorter one, as "s10" continues "s0" ... "s9").
  std::vector<std::string> InspectSpellings() const;

 private:
  // The key id of a numeric id's set (false when it is too large) or of a
  // fixed id's set (false when unknown).
  bool SetKey(const std::string& word_id, unsigned int* key) const;

  bool compiled_ = false;
  MarisaKeyValueTrie<unsigned int> spelling_trie_;
  MarisaPronunciationCoder coder_;
  MarisaKeyValueTrie<unsigned int> spelling_to_fixed_trie_;
  MarisaKeyValueTrie<unsigned int> fixed_to_pron_trie_;
  MarisaDictionary fixed_word_ids_;
  MarisaDictionary removed_spellings_;
};

class LexiconLoader {
 public:
  // A new compiled lexicon read from the memory-mapped `file`, owned by the
  // caller, or null after an ERROR line (a file that is not memory-mapped,
  // a text lexicon, an unreadable or damaged file). The file must outlive
  // the lexicon.
  static Lexicon* Load(tts::FileResource* file);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_MARISA_LEXICON_H_
