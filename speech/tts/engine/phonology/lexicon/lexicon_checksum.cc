#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace internal {
namespace {

const char kTag[] = "LEXSUM01";
constexpr int64_t kTrailerSize = 16;
constexpr uint64_t kMultiplier = 0xC2B2AE3D27D4EB4Full;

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

}  // namespace

inline uint64_t MixLane(uint64_t lane, uint64_t word) {
  return RotateLeft(lane ^ (word * kMultiplier), 31) * 0x9E3779B185EBCA87ull;
}

void Checksum::Mix(uint64_t word) {
  uint64_t& lane = lanes_[words_++ & 3];
  lane = MixLane(lane, word);
}

void Checksum::Update(const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  length_ += size;
  size_t i = 0;
  while (carry_bytes_ > 0 && carry_bytes_ < 8 && i < size) {
    carry_ |= static_cast<uint64_t>(bytes[i++]) << (8 * carry_bytes_++);
  }
  if (carry_bytes_ == 8) {
    Mix(carry_);
    carry_ = 0;
    carry_bytes_ = 0;
  }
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
  for (; i < size; ++i) carry_ |= static_cast<uint64_t>(bytes[i]) << (8 * carry_bytes_++);
}

uint64_t Checksum::Value() const {
  uint64_t value = MixLane(length_, carry_ ^ (static_cast<uint64_t>(carry_bytes_) << 56));
  for (uint64_t lane : lanes_) value = MixLane(value, lane);
  return value;
}

ChecksumWriter::ChecksumWriter(FileResource* file) : file_(file) {
  mode_ = WRITE;
  filename_ = file->filename();
}

int64_t ChecksumWriter::WriteImp(const void* data, int64_t size, int64_t count) {
  const int64_t written = file_->write(data, size, count);
  if (written > 0) checksum_.Update(static_cast<const char*>(data), written * size);
  return written;
}

bool ChecksumWriter::WriteTrailer() {
  unsigned char value[8];
  uint64_t sum = checksum_.Value();
  for (int i = 0; i < 8; ++i) value[i] = static_cast<unsigned char>(sum >> (8 * i));
  return file_->write(kTag, 1, 8) == 8 && file_->write(value, 1, 8) == 8;
}

std::string Resealed(const std::string& bytes) {
  std::string sections = bytes;
  if (sections.size() >= static_cast<size_t>(kTrailerSize) &&
      sections.compare(sections.size() - kTrailerSize, 8, kTag) == 0) {
    sections.resize(sections.size() - kTrailerSize);
  }
  Checksum checksum;
  checksum.Update(sections.data(), sections.size());
  const uint64_t sum = checksum.Value();
  sections += kTag;
  for (int i = 0; i < 8; ++i) sections.push_back(static_cast<char>(sum >> (8 * i)));
  return sections;
}

bool VerifyChecksumTrailer(FileResource* file, int64_t* sections_end) {
  const int64_t position = file->Tell();
  const int64_t length = file->length();
  *sections_end = length;
  // The trie images cannot be checked on their own (the trie library walks
  // a damaged image out of bounds), so a file whose bytes cannot be vouched
  // for is refused rather than used.
  unsigned char trailer[kTrailerSize];
  if (position < 0 || length - position < kTrailerSize ||
      !file->Seek(FileResource::FROM_START, length - kTrailerSize) ||
      file->read(trailer, 1, kTrailerSize) != kTrailerSize || memcmp(trailer, kTag, 8) != 0) {
    LOG(ERROR) << "Lexicon file " << file->filename()
               << " is corrupt: it does not end with its checksum (truncated, or not written by "
                  "the lexicon compiler)";
    return false;
  }
  *sections_end = length - kTrailerSize;
  bool ok = true;
  Checksum checksum;
  file->rewind();
  if (file->is_memory_mapped() && file->BufferPtr() != nullptr) {
    checksum.Update(file->BufferPtr(), static_cast<size_t>(*sections_end));
  } else {
    std::vector<char> chunk(1 << 16);
    for (int64_t done = 0; ok && done < *sections_end;) {
      const int64_t want = std::min<int64_t>(chunk.size(), *sections_end - done);
      ok = file->read(chunk.data(), 1, want) == want;
      if (ok) checksum.Update(chunk.data(), static_cast<size_t>(want));
      done += want;
    }
  }
  if (!ok || checksum.Value() != LoadLittleEndian(trailer + 8, 8)) {
    LOG(ERROR) << "Lexicon file " << file->filename() << " is corrupt: checksum mismatch";
    ok = false;
  }
  if (!file->Seek(FileResource::FROM_START, position)) {
    LOG(ERROR) << "Failed to read lexicon file " << file->filename();
    return false;
  }
  return ok;
}

bool CheckSectionsEnd(FileResource* file, int64_t sections_end) {
  const int64_t position = file->Tell();
  if (position == sections_end) return true;
  LOG(ERROR) << "Lexicon file " << file->filename() << " is corrupt: its sections end at byte "
             << position << ", not at byte " << sections_end;
  return false;
}

}  // namespace internal
}  // namespace tts
}  // namespace speech
