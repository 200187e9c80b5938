// speech::tts::FlexibleLexicon: the editable, in-memory lexicon, filled from
// LexiconProto data (a text lexicon file, a request's user lexicon) or word
// by word, and read through the Lexicon interface. It is also what the
// lexicon compilers compile from.
//
// It keeps a word index (word id to an owned LexicalWord) and a spelling
// index (spelling text to the words written so, in the order they were
// added); every editing operation keeps each word listed under each of its
// spellings and under no other. Words it builds are bound to its own
// legal-vowel list, which lives as long as the lexicon.
//
// Not safe for concurrent editing; one owner.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_FLEXIBLE_LEXICON_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_FLEXIBLE_LEXICON_H_

#include <google/protobuf/repeated_field.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {

class FlexibleLexicon : public Lexicon {
 public:
  using WordIndex = std::map<std::string, std::unique_ptr<LexicalWord>>;

  FlexibleLexicon();
  ~FlexibleLexicon() override;

  bool GetWord(const std::string& word_id, LexicalWord* word) const override;
  // Empties *words first; false for an unknown spelling.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool ContainsWordId(const std::string& word_id) const override;
  bool ContainsSpelling(const std::string& spelling) const override;
  int Size() const override { return static_cast<int>(words_.size()); }

  // Adds a copy of `word` (keeping its legal-vowel pointer), replacing a
  // word of the same id.
  virtual void AddWord(const LexicalWord& word);
  // Not supported: returns false.
  virtual bool Save(const std::string& path) const;

  // Adds the entries of `proto`: its legal_vowels (when set) replace the
  // lexicon's; a repeated id keeps the first entry (WARNING); false when
  // neither the proto nor the lexicon has legal vowels, or an entry does
  // not parse (the words added before stay, without spelling index). The
  // words it adds join the spelling index, so a second Load extends the
  // lexicon without listing earlier words twice.
  bool Load(const LexiconProto& proto);
  // Reads the rest of `file` (from its position) as a text LexiconProto.
  bool Load(FileResource* file);
  // Not supported: each returns false.
  bool Load(const std::string& path);
  bool Verify(const std::string& path);

  // Adds every word of `other`; false at the first id already present
  // (the words merged before stay).
  bool MergeLexicon(const FlexibleLexicon& other);
  // Fails: loading by path is not supported.
  bool MergeLexicon(const std::string& path);
  void RemoveWord(const std::string& word_id);
  // Keeps in every word the pronunciations whose id contains `prefix`;
  // drops the words left without any.
  void KeepPronunciationWithPrefix(const std::string& prefix);
  // Spellings (in order) with two or more words.
  std::vector<std::string> FindHomographs() const;
  // Appends every spelling of the index, in order.
  void AllSpellings(std::vector<std::string>* spellings) const;
  // Adds every word under each of its spellings (the index is not emptied).
  void MakeSpellingIndex();

  // The stored word or null.
  const LexicalWord* GetWord(const std::string& word_id) const;
  // The stored list of a spelling or null.
  const std::vector<const LexicalWord*>* GetWordsFromSpelling(const std::string& spelling) const;
  // A new word bound to the lexicon's legal vowels (caller owns it), or null
  // when the entry does not parse.
  LexicalWord* BuildWordFromProto(const LexiconProto_Entry& entry) const;
  // Empties both indexes and the legal-vowel list.
  void Clear();

  void set_legal_vowels(const std::vector<std::string>& legal_vowels) {
    legal_vowels_ = legal_vowels;
  }
  const std::vector<std::string>& legal_vowels() const { return legal_vowels_; }
  const WordIndex& word_id_index() const { return words_; }

 private:
  void IndexSpellings(const LexicalWord* word);
  void UnindexSpellings(const LexicalWord* word);

  WordIndex words_;
  std::map<std::string, std::vector<const LexicalWord*>> spellings_;
  std::vector<std::string> legal_vowels_;
};

namespace LexiconHelper {
// Whether `entries` hold an entry with id `word_id`. Works on any order
// (user lexicons of requests are not sorted).
bool ContainsWordId(const google::protobuf::RepeatedPtrField<LexiconProto_Entry>& entries,
                    const std::string& word_id);
}  // namespace LexiconHelper

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_FLEXIBLE_LEXICON_H_
