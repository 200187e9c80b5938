// speech::Checksum: the 64-bit checksum that stored images of this program
// carry (trie images, compiled lexicons, the Japanese dictionary data set),
// and the 16-byte trailer some of them end with: an 8-byte tag, then the
// little-endian checksum of every byte before the trailer.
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

// The size of a checksum trailer.
constexpr size_t kChecksumTrailerSize = 16;

// The 8 little-endian bytes of `value`, and back.
std::string EncodeChecksum(uint64_t value);
uint64_t DecodeChecksum(const char* bytes);

// Appends the trailer of `tag` (8 characters) for the bytes in *bytes.
void AppendChecksumTrailer(const char* tag, std::string* bytes);

// True when the `size` bytes at `data` end with a trailer of `tag` that
// matches the bytes before it; *body_size then receives their number.
bool HasChecksumTrailer(const char* tag, const char* data, size_t size, size_t* body_size);

}  // namespace speech

#endif  // BASE_PACKED_CHECKSUM_H_
