// The pronunciation coding of the engine core's compiled lexicon.
//
// PronunciationCharMapping gives every phoneme one byte, its key id in the
// phone dictionary: the phonemes listed under "phone_defs.all_with_stress"
// in the voice parameters, with "." and "|" (at most 254 keys). In
// printable mode every byte is the key id plus 97.
//
// MarisaPronunciationCoder keeps every distinct pronunciation set of a
// lexicon once, as a key of the pronunciation dictionary: the bytes of the
// word's pronunciations in entry order, separated by the byte of "|" (none
// after the last; an entry without pronunciations gives the empty key). A
// word is then known by its set's key id.
//
// Stored form: the pronunciation dictionary block, then the phone
// dictionary block. Failures log through the engine-core logger and return
// false, leaving the outputs partly filled.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {

class CombinedLexicon;

class PronunciationCharMapping {
 public:
  PronunciationCharMapping() = default;
  PronunciationCharMapping(const PronunciationCharMapping&) = delete;
  PronunciationCharMapping& operator=(const PronunciationCharMapping&) = delete;

  // Builds the phone dictionary from "phone_defs.all_with_stress".
  bool Construct(const TreeMap& params, MarisaDictionary::CompressionType type);
  // Appends the bytes of the space-separated phonemes of `pronunciation`.
  bool Encode(const std::string& pronunciation, std::string* code) const;
  // Replaces *code by the coded pronunciation set of `entry`.
  bool Encode(const LexiconProto_Entry& entry, std::string* code) const;
  // Appends the phoneme of every byte of `code`.
  bool Decode(const std::string& code, std::vector<std::string>* phonemes) const;
  void set_is_printable(bool printable) { is_printable_ = printable; }

  unsigned int NumKeys() const { return dictionary_.NumKeys(); }
  uint64_t SizeInBytes() const { return dictionary_.SizeInBytes(); }
  bool Save(tts::FileResource* file) const { return dictionary_.Save(file); }
  bool Load(tts::FileResource* file) { return dictionary_.Load(file); }

 private:
  MarisaDictionary dictionary_;
  bool is_printable_ = false;
};

class MarisaPronunciationCoder {
 public:
  MarisaPronunciationCoder() = default;
  MarisaPronunciationCoder(const MarisaPronunciationCoder&) = delete;
  MarisaPronunciationCoder& operator=(const MarisaPronunciationCoder&) = delete;

  // Codes every entry of `lexicon`; *word_codes receives each word id's key
  // id (a later entry of the same id replaces an earlier one).
  bool Build(const TreeMap& params, const CombinedLexicon& lexicon,
             MarisaDictionary::CompressionType type,
             std::map<std::string, unsigned int>* word_codes);
  // Appends the phonemes of pronunciation `variant` of set `key`. Unless
  // `strip_marker` is set, every pronunciation but the last ends in "|".
  // False after an ERROR line for an unknown key or a variant the set does
  // not have.
  bool DecodePron(unsigned int key, int variant, bool strip_marker,
                  std::vector<std::string>* phonemes) const;
  bool Save(tts::FileResource* file) const;
  bool Load(tts::FileResource* file);
  int SizeInBytes() const {
    return static_cast<int>(pronunciations_.SizeInBytes() + mapping_.SizeInBytes());
  }
  // Number of distinct pronunciation sets.
  unsigned int NumSets() const { return pronunciations_.NumKeys(); }

 private:
  PronunciationCharMapping mapping_;
  MarisaDictionary pronunciations_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_PRONUNCIATION_CODER_H_
