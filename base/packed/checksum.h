// speech::Checksum: the 64-bit checksum of this program's data files, and
// the digest file ("sidecar") that the tools write beside a data file X as
// "X.sum", so that a loader opening X by path can tell a damaged copy from
// the file the tool wrote. The data file's own layout carries nothing: a
// file without a sidecar (written by another tool, or copied without it)
// loads as its layout says.
//
// Files of an earlier build carried the checksum inside their layout (an
// 8-byte checksum before each trie image, a 16-byte trailer after compiled
// lexicons and the Japanese data set: an 8-byte tag, then the little-endian
// checksum of every byte before it); the readers still accept those.
//
// A checksum catches damage (a flipped, changed or lost byte), not a file
// made on purpose to match it: it is no signature.
#ifndef BASE_PACKED_CHECKSUM_H_
#define BASE_PACKED_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace speech {

// A streaming checksum: Update in any pieces gives the Value of the whole.
class Checksum {
 public:
  void Update(const char* data, size_t size);
  uint64_t Value() const;

  // The checksum of one byte range.
  static uint64_t Of(const char* data, size_t size);

 private:
  // Word i goes to lane i % 4, so that the lanes mix independently.
  void Mix(uint64_t word);

  uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                        0x2545F4914F6CDD1Dull};
  uint64_t words_ = 0;
  uint64_t carry_ = 0;
  int carry_bytes_ = 0;
  uint64_t length_ = 0;
};

// The size of a checksum trailer of the earlier layouts.
constexpr size_t kChecksumTrailerSize = 16;

// The 8 little-endian bytes of `value`, and back.
std::string EncodeChecksum(uint64_t value);
uint64_t DecodeChecksum(const char* bytes);

// Appends the trailer of `tag` (8 characters) for the bytes in *bytes: the
// earlier layout, for tests that check it is still read.
void AppendChecksumTrailer(const char* tag, std::string* bytes);

// True when the `size` bytes at `data` end with a trailer of `tag` that
// matches the bytes before it; *body_size then receives their number.
bool HasChecksumTrailer(const char* tag, const char* data, size_t size, size_t* body_size);

// The sidecar of the data file `data_path`: "<data_path>.sum".
std::string SidecarPath(const std::string& data_path);

// The sidecar's contents for a data file of `size` bytes with checksum
// `sum`: one line "checksum64 <16 hex digits> <size>".
std::string SidecarText(uint64_t sum, uint64_t size);
inline std::string SidecarText(const std::string& data) {
  return SidecarText(Checksum::Of(data.data(), data.size()), data.size());
}

// What the sidecar of a data file says.
enum class SidecarState {
  kAbsent,     // no sidecar: the file is taken as it is
  kPresent,    // *sum and *size hold the sidecar's digest
  kMalformed,  // a sidecar exists but cannot be read or parsed
};
SidecarState ReadSidecar(const std::string& data_path, uint64_t* sum, uint64_t* size);

// For writers: `data` as the data file `path` and its sidecar, each through
// a temporary beside its target, renamed together once both are written
// (file::ReplacementSet): on failure neither changes. False then.
bool ReplaceFileAndSidecar(const std::string& path, const std::string& data);

// For writers that wrote `path` themselves (after its rename): writes its
// sidecar from the file's bytes. False when it cannot be read or written.
bool WriteSidecarOf(const std::string& path);

}  // namespace speech

#endif  // BASE_PACKED_CHECKSUM_H_
