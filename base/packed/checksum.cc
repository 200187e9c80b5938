/*
 * Update cuts the input into little-endian 64-bit words and mixes them in turn into four lanes,
 * keeping up to seven leftover bytes in the carry for the next call; Value folds length, carry and
 * lanes into one number. The other functions store that number in a trailer or a sidecar line and
 * read it back.
 */
#include "base/packed/checksum.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "file/file.h"

namespace speech {
namespace {

constexpr uint64_t kMultiplier = 0xC2B2AE3D27D4EB4Full;

// bits must lie in 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t RotateLeft(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline uint64_t LoadLittleEndian(const unsigned char* bytes, int count) {
  if (count == 8) {
    uint64_t word;
    memcpy(&word, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
  }
  uint64_t word = 0;
  for (int i = count - 1; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

inline uint64_t MixLane(uint64_t lane, uint64_t word) {
  return RotateLeft(lane ^ (word * kMultiplier), 31) * 0x9E3779B185EBCA87ull;
}

}  // namespace

void Checksum::Mix(uint64_t word) {
  uint64_t& lane = lanes_[words_++ & 3];
  lane = MixLane(lane, word);
}

void Checksum::Update(const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  length_ += size;
  size_t i = 0;
  // Completes the word that an earlier call left unfinished, so that the result does not depend on
  // how the input is split. After 45 bytes in a fresh object, one block of 32 and one word of 8
  // are mixed and 5 bytes wait; the next 3 bytes complete that word.
  while (carry_bytes_ > 0 && carry_bytes_ < 8 && i < size) {
    carry_ |= static_cast<uint64_t>(bytes[i++]) << (8 * carry_bytes_++);
  }
  if (carry_bytes_ == 8) {
    Mix(carry_);
    carry_ = 0;
    carry_bytes_ = 0;
  }
  // Brings the word count to a multiple of 4, because the block loop below starts at lane 0. If
  // the input runs out first, fewer than 8 bytes remain and that loop does not run.
  while ((words_ & 3) != 0 && i + 8 <= size) {
    Mix(LoadLittleEndian(bytes + i, 8));
    i += 8;
  }
  for (; i + 32 <= size; i += 32) {
    lanes_[0] = MixLane(lanes_[0], LoadLittleEndian(bytes + i, 8));
    lanes_[1] = MixLane(lanes_[1], LoadLittleEndian(bytes + i + 8, 8));
    lanes_[2] = MixLane(lanes_[2], LoadLittleEndian(bytes + i + 16, 8));
    lanes_[3] = MixLane(lanes_[3], LoadLittleEndian(bytes + i + 24, 8));
    words_ += 4;
  }
  for (; i + 8 <= size; i += 8) Mix(LoadLittleEndian(bytes + i, 8));
  // The carry is empty whenever bytes are left here, and at most 7 go in.
  for (; i < size; ++i) carry_ |= static_cast<uint64_t>(bytes[i]) << (8 * carry_bytes_++);
}

uint64_t Checksum::Value() const {
  // The carry fills at most its low 7 bytes, which leaves the top byte free for their count.
  // Nothing in the object changes, so Update may go on after a call.
  uint64_t value = MixLane(length_, carry_ ^ (static_cast<uint64_t>(carry_bytes_) << 56));
  for (uint64_t lane : lanes_) value = MixLane(value, lane);
  return value;
}

uint64_t Checksum::Of(const char* data, size_t size) {
  Checksum checksum;
  checksum.Update(data, size);
  return checksum.Value();
}

std::string EncodeChecksum(uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

uint64_t DecodeChecksum(const char* bytes) {
  return LoadLittleEndian(reinterpret_cast<const unsigned char*>(bytes), 8);
}

void AppendChecksumTrailer(const char* tag, std::string* bytes) {
  // The sum is taken before the tag is appended, since it covers only the body.
  const uint64_t sum = Checksum::Of(bytes->data(), bytes->size());
  bytes->append(tag, 8);
  *bytes += EncodeChecksum(sum);
}

bool HasChecksumTrailer(const char* tag, const char* data, size_t size, size_t* body_size) {
  // Without this test the subtraction below would wrap around for short input. On false,
  // *body_size stays untouched.
  if (size < kChecksumTrailerSize) return false;
  const size_t body = size - kChecksumTrailerSize;
  if (memcmp(data + body, tag, 8) != 0 || DecodeChecksum(data + body + 8) != Checksum::Of(data, body)) {
    return false;
  }
  *body_size = body;
  return true;
}

std::string SidecarPath(const std::string& data_path) { return file::DigestPath(data_path); }

std::string SidecarText(uint64_t sum, uint64_t size) {
  char line[64];
  // The longest line has 49 characters and fits the buffer. The zero padding matters: ReadSidecar
  // refuses a sum of fewer than 16 digits.
  snprintf(line, sizeof(line), "checksum64 %016" PRIx64 " %" PRIu64 "\n", sum, size);
  return line;
}

SidecarState ReadSidecar(const std::string& data_path, uint64_t* sum, uint64_t* size) {
  std::FILE* file = std::fopen(SidecarPath(data_path).c_str(), "rb");
  if (file == nullptr) return SidecarState::kAbsent;
  char line[64] = {};
  const size_t read = std::fread(line, 1, sizeof(line) - 1, file);
  std::fclose(file);
  char hex[17] = {};
  char end = 0;
  // A full buffer (63 bytes) is longer than any line SidecarText writes. *size may already be
  // overwritten when kMalformed is returned; *sum is set only on success.
  if (read == sizeof(line) - 1 ||
      std::sscanf(line, "checksum64 %16[0-9a-f] %" SCNu64 "%c", hex, size, &end) != 3 ||
      end != '\n' || std::strlen(hex) != 16) {
    return SidecarState::kMalformed;
  }
  *sum = std::strtoull(hex, nullptr, 16);
  return SidecarState::kPresent;
}

bool ReplaceFileAndSidecar(const std::string& path, const std::string& data) {
  file::ReplacementSet set;
  set.Add(path, data);
  set.Add(SidecarPath(path), SidecarText(data));
  return set.Commit();
}

bool WriteSidecarOf(const std::string& path) {
  std::string data;
  return file::ReadFileToString(path, &data) &&
         file::ReplaceFileContents(SidecarPath(path), SidecarText(data));
}

}  // namespace speech
