// speech::tts::Lexicon: the lexicon interface of the pipeline. Stages ask it
// by word id (which word is this, with which pronunciations, spellings and
// lexical syntax) or by spelling (which words are written this way); ids
// and spellings are compared as exact byte strings.
//
// Implementations: FlexibleLexicon (editable, in memory, from a text
// LexiconProto), CompressedLexicon (compiled format 05) and BinaryLexicon
// (compiled format 06). Compiled lexicons are opened with Create and are
// read-only; their lookups keep no state, so one lexicon serves concurrent
// readers.
//
// Lexicon files begin with a header: a text lexicon with
// `header: "CombinedLexicon"`, a compiled one with the two lines
// "VELARTO_WORKS lexicon" and "Format 05" (or "Format 06").
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class Lexicon {
 public:
  enum Type : int {
    TEXT = 0,            // a text lexicon (FlexibleLexicon)
    COMPILED_05 = 1,     // CompressedLexicon
    COMPILED_06 = 2,     // BinaryLexicon
    UNKNOWN = 3,         // before an implementation sets its own type
  };

  Lexicon() = default;
  virtual ~Lexicon() = default;
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;

  // True and *word filled when the id is known.
  virtual bool GetWord(const std::string& word_id, LexicalWord* word) const = 0;
  // True and *words filled with every word of the spelling, in order.
  virtual bool GetWordsFromSpelling(const std::string& spelling,
                                    std::vector<LexicalWord>* words) const = 0;
  virtual bool ContainsWordId(const std::string& word_id) const = 0;
  virtual bool ContainsSpelling(const std::string& spelling) const = 0;
  // Number of words, or -1 where the implementation cannot count.
  virtual int Size() const = 0;

  Type type() const { return type_; }

  // Rewinds `file` and reads its header into *type: TEXT (the file is then
  // rewound again), COMPILED_05 or COMPILED_06 (the file stands just after
  // the header's second line). False, after an ERROR line, for anything
  // else.
  static bool ReadType(FileResource* file, Type* type);
  // A new compiled lexicon loaded from `file`, owned by the caller, or null
  // after an ERROR line. Text lexicons are refused. The file stays the
  // caller's and must outlive the lexicon (a mapped file is used in place).
  static Lexicon* Create(const Phonology& phonology, FileResource* file);
  // The same from a path, memory-mapped; the lexicon owns the file.
  static Lexicon* Create(const Phonology& phonology, const std::string& path);

 protected:
  Type type_ = UNKNOWN;
};

// The base of the compiled, read-only lexicons: loaded once from a file whose
// header names their format.
class CompiledLexicon : public Lexicon {
 public:
  // Reads a whole compiled file, header included; false after an ERROR
  // line (the lexicon is then partly filled and should be discarded).
  virtual bool Load(FileResource* file) = 0;
  // Hands the file the lexicon was loaded from to the lexicon, which deletes
  // it after everything that uses its mapping.
  void set_owned_file(FileResource* file) { owned_file_.reset(file); }

 protected:
  // The start of every Load: reads the header (recording the type it names)
  // and finds where the sections must end (*sections_end: the end of the
  // file, or an earlier writer's checksum trailer, lexicon_checksum.h).
  // False, after an ERROR line, when the header is unreadable or names
  // another format than `expected`, or such a trailer does not match.
  bool LoadHeader(FileResource* file, Type expected, int64_t* sections_end);

 private:
  // Destroyed after the members of the derived classes.
  std::unique_ptr<FileResource> owned_file_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_H_
