// The integrity trailer of compiled lexicon files written by this engine.
//
// Trie images cannot be checked piece by piece (a damaged image would be
// walked out of bounds by the trie library), so the writers end a compiled
// file with 16 bytes after its last section: the tag "LEXSUM01" and a
// 64-bit little-endian checksum of every byte before the trailer. Readers
// verify it before they use any section and then require the sections to
// end exactly at the trailer. A file without the trailer (truncated, or
// made by another writer) is refused: its trie images could not be trusted.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/packed/checksum.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace internal {

using ::speech::Checksum;

// A writable FileResource that passes every byte on to `file` (not owned)
// and adds it to a checksum; WriteTrailer then appends the trailer.
class ChecksumWriter : public FileResource {
 public:
  explicit ChecksumWriter(FileResource* file);

  bool WriteTrailer();

  FileResource* Clone() const override { return nullptr; }
  int64_t length() override { return file_->length(); }
  bool Get(const std::string&, Mode, Hint) override { return false; }
  bool Seek(SeekWhence, int64_t) override { return false; }
  int64_t Tell() const override { return file_->Tell(); }
  const char* BufferPtr() const override { return nullptr; }
  bool is_memory_mapped() const override { return false; }
  bool eof() const override { return file_->eof(); }
  bool flush() override { return file_->flush(); }
  void rewind() override {}
  int64_t read(void*, int64_t, int64_t) override { return -1; }
  int get_char() override { return -1; }
  int un_get_char(int) override { return -1; }
  char* gets(char*, int) override { return nullptr; }
  int64_t WriteImp(const void* data, int64_t size, int64_t count) override;

 private:
  FileResource* file_;
  Checksum checksum_;
};

// `bytes` of a compiled file with a trailer that matches them: a trailer at
// their end is replaced, else one is appended. For tests and fuzzing
// harnesses that make or change compiled files.
std::string Resealed(const std::string& bytes);

// Checks the trailer of the file, keeping the position. *sections_end
// receives the offset where the sections must end (the trailer's start).
// False, after an ERROR line, when the file has no trailer, the checksum
// does not match or the file cannot be read.
bool VerifyChecksumTrailer(FileResource* file, int64_t* sections_end);

// True when the sections ended at `sections_end`; else an ERROR line.
bool CheckSectionsEnd(FileResource* file, int64_t sections_end);

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_
