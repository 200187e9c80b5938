// speech::tts::BinaryLexicon: the read-only lexicon of compiled format 06.
// Unlike format 05 it keeps every word id by name: one string dictionary
// holds all word ids and all spelling keys (SpellingWithId(spelling, n)
// followed by "?"), and one bit-packed array gives for each key either the
// word's pronunciation code (MarisaPronunciationCoder, shared with format
// 05) or, for a spelling key, the key id of the word it stands for.
//
// File layout (little-endian, sections back to back): "VELARTO_WORKS
// lexicon\n", "Format 06\n"; the pronunciation coder; the string dictionary
// block; the mapping array (ShrunkArrayStorage block). A memory-mapped file
// is used in place and must outlive the lexicon.
//
// Words returned carry their id as their only spelling (id "<language>.0")
// and pronunciations "<language-region>.0", ".1", ...
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_BINARY_LEXICON_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_BINARY_LEXICON_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/phonology/lexicon/pronunciation_coder.h"

namespace speech {
namespace tts {

class BinaryLexicon : public CompiledLexicon {
 public:
  // Empty, bound to `phonology` (which must outlive it).
  explicit BinaryLexicon(const Phonology& phonology);
  ~BinaryLexicon() override;

  // "sil" always succeeds.
  bool GetWord(const std::string& word_id, LexicalWord* word) const override;
  // Each element of *words is cleared before it is filled.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool ContainsWordId(const std::string& word_id) const override;
  bool ContainsSpelling(const std::string& spelling) const override;
  // Unimplemented: logs and returns -1.
  int Size() const override;
  bool Load(FileResource* file) override;

  bool Save(FileResource* file) const;
  bool Compile(const FlexibleLexicon& lexicon);
  // Packs word values (key id to code) and spelling values (key id to word
  // key id) into one array of the dictionary's key count.
  bool MapToShrunkStore(const std::map<unsigned int, unsigned int>& word_values,
                        const std::map<unsigned int, unsigned int>& spelling_values,
                        sonel::ShrunkArrayStorage* storage) const;
  // The word of a word id's key id.
  bool GetWordImpl(unsigned int key_id, LexicalWord* word) const;

  // For inspection: every spelling and every word id stored.
  std::vector<std::string> AllSpellings() const;
  std::vector<std::string> AllWordIds() const;

 private:
  bool MappingValue(unsigned int key_id, unsigned int* value) const;
  bool BindMapping();

  const Phonology& phonology_;
  internal::MarisaPronunciationCoder coder_;
  sonel::MarisaDictionary dictionary_;
  sonel::ShrunkArrayStorage mapping_;
  std::unique_ptr<ShrunkArray::Reader> reader_;
  bool bound_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_BINARY_LEXICON_H_
