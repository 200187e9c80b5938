// STTableFarStreamReader: reads an STTable archive of FSTs (OpenFst's
// sorted-table FAR) from one seekable input stream, entry by entry, so that
// an archive can come from any FileResource rather than only from a named
// file.
//
// Layout (little-endian, as OpenFst writes it): int32 magic 2125656924,
// int32 version 1; the entries, each a key (int32 length, then its bytes)
// followed by one FST in OpenFst's binary format; then the index, one int64
// absolute stream position per entry, and the int64 entry count as the
// last 8 bytes.
//
//   std::unique_ptr<STTableFarStreamReader<StdArc>> reader(
//       STTableFarStreamReader<StdArc>::Open(&stream));
//   for (; reader && !reader->Done(); reader->Next()) {
//     Store(reader->GetKey(), reader->ReleaseFst());
//   }
//
// The index is checked against the stream's size, and every key length and
// FST against what the stream holds, so a damaged archive fails with an
// ERROR line and never reads outside the stream or allocates by a bad count.
// The reader holds one entry's FST at a time.
#ifndef GRAMMAR_MANAGER_STTABLE_FAR_STREAM_READER_H_
#define GRAMMAR_MANAGER_STTABLE_FAR_STREAM_READER_H_

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/openfst.h"

namespace speech {
namespace tts {

inline constexpr int32_t kSTTableMagicNumber = 2125656924;
inline constexpr int32_t kSTTableFileVersion = 1;

template <typename Arc>
class STTableFarStreamReader {
 public:
  using Fst = nlp_fst::Fst<Arc>;

  // Reads the header and the index from `stream` (not owned; it must outlive
  // the reader) and the first entry, if any. Null, after an ERROR line, on a
  // wrong magic number ("Wrong file type! ..."), a wrong version ("Wrong file
  // version!"), an unreadable or inconsistent index ("Error reading file!")
  // or a first entry that cannot be read. An archive without entries opens
  // and is Done() at once.
  static STTableFarStreamReader* Open(std::istream* stream);

  STTableFarStreamReader(const STTableFarStreamReader&) = delete;
  STTableFarStreamReader& operator=(const STTableFarStreamReader&) = delete;

  // True after the last entry, or once an entry could not be read.
  bool Done() const { return error_ || current_ >= positions_.size(); }
  // True when an entry could not be read; it was reported at ERROR
  // ("Error reading entry for key ...").
  bool Error() const { return error_; }
  // Moves to the next entry and reads it.
  void Next();
  // The key and FST of the current entry; valid while !Done().
  const std::string& GetKey() const { return key_; }
  const Fst* GetFst() const { return fst_.get(); }
  // Hands the current entry's FST to the caller (null after the first call
  // for the entry).
  Fst* ReleaseFst() { return fst_.release(); }

 private:
  STTableFarStreamReader(std::istream* stream, int64_t index_start,
                         std::vector<int64_t> positions)
      : stream_(stream), index_start_(index_start), positions_(std::move(positions)) {}

  // Reads the entry at positions_[current_]; on failure reports it and sets
  // error_.
  void ReadEntry();

  std::istream* stream_;
  // Where the entries end and the index begins.
  int64_t index_start_;
  std::vector<int64_t> positions_;
  size_t current_ = 0;
  bool error_ = false;
  std::string key_;
  std::unique_ptr<Fst> fst_;
};

extern template class STTableFarStreamReader<nlp_fst::StdArc>;

// The archive of `entries` (key and FST, not owned; keys non-empty and in
// ascending order) in the layout above, the bytes OpenFst's STTable
// archive writer writes, made in memory so that a tool can write them through
// a temporary file and check the write to its last byte (OpenFst's writer
// writes the index when it is destroyed, where no error is seen). False,
// with *bytes unchanged, on a bad key order or an FST that cannot be written.
template <typename Arc>
bool WriteSTTableArchive(
    const std::vector<std::pair<std::string, const nlp_fst::Fst<Arc>*>>& entries,
    std::string* bytes);

extern template bool WriteSTTableArchive<nlp_fst::StdArc>(
    const std::vector<std::pair<std::string, const nlp_fst::Fst<nlp_fst::StdArc>*>>& entries,
    std::string* bytes);

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_STTABLE_FAR_STREAM_READER_H_
