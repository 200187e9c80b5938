// speech::sonel::Lexicon: the lexicon interface of the engine core, with
// the reader of lexicon file headers; LexiconComparator: the default
// comparison of two lexicons.
//
// Implementations: CombinedLexicon (type 0, the editable text lexicon, also
// every request's user lexicon) and MarisaLexicon (type 4, the compiled,
// memory-mapped format 05, opened with LexiconLoader). Word ids, spellings
// and pronunciation ids are compared as exact byte strings; a
// pronunciation is its phonemes separated by single spaces.
//
// File headers: a text lexicon starts with the tokens `header:` and
// `"CombinedLexicon"`; a compiled one with "VELARTO_WORKS lexicon" (or
// "VelartoFile Lexicon") and "Format 05" (or "Version 05").
//
// Failures are logged through the engine-core logger and answered with
// false or empty results; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_

#include <map>
#include <string>
#include <vector>

#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace sonel {

using tts::LexiconProto;
using tts::LexiconProto_Entry;
using tts::LexiconProto_Entry_Syntax;
using tts::LexiconProto_Morphology;

class Lexicon {
 public:
  // The stored type numbers; any other value is undefined as well.
  enum Type : int {
    COMBINED = 0,                     // CombinedLexicon, a text lexicon
    COMPRESSED_SPELLINGS_MARISA = 4,  // MarisaLexicon, format 05
    UNDEFINED = 5,                    // unknown or unreadable
  };

  Lexicon() = default;
  virtual ~Lexicon() { type_ = UNDEFINED; }
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;

  virtual void Clear() = 0;
  virtual bool Contains(const std::string& word_id) const = 0;
  // Whether some pronunciation of the word has an id containing `code`.
  // Base: logs that the type cannot tell, false.
  virtual bool ContainsPron(const std::string& word_id, const std::string& code) const;
  // Every pronunciation of the word, in order; empty for an unknown word.
  virtual std::vector<std::string> AllProns(const std::string& word_id) const = 0;
  // Pronunciation id to pronunciation. Base: empty.
  virtual std::map<std::string, std::string> AllPronsMap(const std::string& word_id) const;
  virtual int NumProns(const std::string& word_id) const = 0;
  virtual std::string Pron(const std::string& word_id, int index) const = 0;
  // The pronunciation with id `pron_id`. Base: empty.
  virtual std::string PronMap(const std::string& word_id, const std::string& pron_id) const;
  virtual std::vector<std::string> PronAsVector(const std::string& word_id, int index) const = 0;
  // Base: empty.
  virtual std::vector<std::string> PronAsVectorMap(const std::string& word_id,
                                                   const std::string& pron_id) const;
  virtual std::vector<std::string> AllSpellings(const std::string& word_id) const = 0;
  // Spelling id to spelling. Base: empty.
  virtual std::map<std::string, std::string> AllSpellingsMap(const std::string& word_id) const;
  virtual std::string Spelling(const std::string& word_id, int index) const = 0;
  // Base: empty.
  virtual std::string SpellingMap(const std::string& word_id, const std::string& spelling_id) const;
  // Base: warns that the type has no syntax, UNSPECIFIED.
  virtual LexiconProto_Entry_Syntax Syntax(const std::string& word_id) const;
  // Base: warns that the type has no comments, empty.
  virtual std::string Comment(const std::string& word_id) const;
  // The word ids of a spelling, sorted, without repetitions.
  virtual std::vector<std::string> WordIdsFromSpelling(const std::string& spelling) const = 0;
  virtual std::vector<std::string> AllWordIds() const = 0;
  // Every spelling, sorted, without repetitions.
  virtual std::vector<std::string> AllSpellings() const = 0;
  // Base: WordIdsFromSpelling is not empty.
  virtual bool IsValidSpelling(const std::string& spelling) const;
  // Every spelling with two or more words, with its word ids. Base: logs
  // that the type cannot tell, empty.
  virtual std::map<std::string, std::vector<std::string>> FindHomographs() const;
  virtual int Size() const = 0;
  // Reads the lexicon from the file's current position; `flag` is unused.
  virtual bool Load(tts::FileResource* file, bool flag) = 0;
  virtual bool Save(tts::FileResource* file) const = 0;
  virtual std::string ToString(const std::string& word_id) const = 0;
  // Copies the word's morphology; false when it has none.
  virtual bool Morphology(const std::string& word_id, LexiconProto_Morphology* out) const = 0;
  // Base: LexiconComparator::Equal(*this, other).
  virtual bool CompareToOther(const Lexicon& other) const;

  // The type named by the header at the file's current position: COMBINED
  // (the file is then back at its start), COMPRESSED_SPELLINGS_MARISA (the
  // file stands after the header, or at its start with `rewind`) or
  // UNDEFINED after an ERROR line.
  static Type ReadType(tts::FileResource* file, bool rewind);
  // Whether the header is a lexicon header (the format is not examined).
  static bool IsValid(tts::FileResource* file, bool rewind);
  // ReadType is not COMBINED (so an unreadable header counts as compiled).
  static bool IsCompiled(tts::FileResource* file, bool rewind);
  static std::string TypeToString(Type type);

  Type type() const { return type_; }
  bool IsCompiled() const { return type_ != COMBINED; }

 protected:
  Type type_ = UNDEFINED;
};

class LexiconComparator {
 public:
  // True when the word ids, the first pronunciation of every word and (for
  // text and format-05 lexicons) the spellings with their words agree; two
  // compiled lexicons are not compared and count as equal.
  static bool Equal(const Lexicon& a, const Lexicon& b);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_
