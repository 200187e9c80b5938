// The pronunciation coding shared by the compiled lexicon formats 05 and 06.
//
// PronunciationCharMapping gives every phoneme one byte: its key id in a
// dictionary of the phoneme set (the phonology's consonants and legal
// vowels, ".", "|" and "sil"; at most 254 keys).
//
// MarisaPronunciationCoder stores each distinct pronunciation set of a word
// once, in a dictionary whose keys are the encoded sets: the bytes of the
// word's pronunciations (in pronunciation-id order) separated by the byte of
// "|", then, for a syntax other than UNSPECIFIED, one byte
// SyntaxValueOffset() + syntax. A word's code is its set's key id; words
// with equal sets share a code.
//
// Stored form: the pronunciation dictionary block, then the phoneme
// dictionary block. Failures log at ERROR and return false.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_

#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {

class FlexibleLexicon;

namespace internal {

using sonel::MarisaDictionary;

class PronunciationCharMapping {
 public:
  PronunciationCharMapping() = default;
  PronunciationCharMapping(const PronunciationCharMapping&) = delete;
  PronunciationCharMapping& operator=(const PronunciationCharMapping&) = delete;

  // Builds the phoneme dictionary of `phonology`.
  bool Construct(const Phonology& phonology, MarisaDictionary::CompressionType compression);
  // Appends the bytes of the space-separated phonemes of `pronunciation`.
  bool Encode(const std::string& pronunciation, std::string* key) const;
  // Replaces *key with the word's pronunciations, separated by "|".
  bool Encode(const LexicalWord& word, std::string* key) const;
  // Appends the phoneme of every byte of `key`.
  bool Decode(const std::string& key, std::vector<std::string>* phonemes) const;
  void set_is_printable(bool printable) { is_printable_ = printable; }
  // True when every phoneme of the mapping (beside ".", "|" and "sil") is
  // one of `phonology`; else false after an ERROR line naming the first
  // that is not (the lexicon was compiled for another phonology).
  bool CoveredBy(const Phonology& phonology) const;
  unsigned int NumKeys() const { return dictionary_.NumKeys(); }
  uint64_t SizeInBytes() const { return dictionary_.SizeInBytes(); }

  bool Save(FileResource* file) const { return dictionary_.Save(file); }
  bool Load(FileResource* file) { return dictionary_.Load(file); }

 private:
  MarisaDictionary dictionary_;
  bool is_printable_ = false;
};

class MarisaPronunciationCoder {
 public:
  MarisaPronunciationCoder() = default;
  MarisaPronunciationCoder(const MarisaPronunciationCoder&) = delete;
  MarisaPronunciationCoder& operator=(const MarisaPronunciationCoder&) = delete;

  // Encodes every word of `lexicon`; *word_codes receives each word id's
  // code.
  bool Build(const Phonology& phonology, const FlexibleLexicon& lexicon,
             MarisaDictionary::CompressionType compression,
             std::map<std::string, unsigned int>* word_codes);
  bool Save(FileResource* file) const;
  bool Load(FileResource* file);
  // PronunciationCharMapping::CoveredBy of the loaded mapping.
  bool CoveredBy(const Phonology& phonology) const { return mapping_.CoveredBy(phonology); }
  // The phonemes of each pronunciation of set `code`, and its syntax.
  bool DecodePronunciations(unsigned int code, std::vector<std::vector<std::string>>* pronunciations,
                            LexiconProto_Entry_Syntax* syntax) const;
  int SyntaxValueOffset() const { return static_cast<int>(mapping_.NumKeys()) + 1; }
  // Number of pronunciation sets.
  unsigned int NumCodes() const { return pronunciations_.NumKeys(); }
  uint64_t SizeInBytes() const { return pronunciations_.SizeInBytes() + mapping_.SizeInBytes(); }

 private:
  PronunciationCharMapping mapping_;
  MarisaDictionary pronunciations_;
};

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_
