/*
 * Decides where the sections of a compiled lexicon must stop and confirms that a loader stopped
 * there. FindSectionsEnd runs before the sections are read and puts the file position back;
 * CheckSectionsEnd runs after them and compares the position with that offset. Resealed makes
 * input for the first check by adding a matching trailer.
 */
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/packed/checksum.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace internal {
namespace {

// The array also holds a terminating NUL, so comparisons use a length of 8.
const char kTag[] = "LEXSUM01";
constexpr int64_t kTrailerSize = kChecksumTrailerSize;

}  // namespace

std::string Resealed(const std::string& bytes) {
  std::string sections = bytes;
  // Dropping an existing trailer first keeps the checksum from covering it: 116 bytes ending in
  // one shrink to 100 and grow back to 116.
  if (sections.size() >= static_cast<size_t>(kTrailerSize) &&
      sections.compare(sections.size() - kTrailerSize, 8, kTag) == 0) {
    sections.resize(sections.size() - kTrailerSize);
  }
  AppendChecksumTrailer(kTag, &sections);
  return sections;
}

bool FindSectionsEnd(FileResource* file, int64_t* sections_end) {
  const int64_t position = file->Tell();
  const int64_t length = file->length();
  *sections_end = length;
  unsigned char trailer[kTrailerSize];
  // Only bytes after the current position can be a trailer: at position 40 of a 50-byte file, 10
  // remain and the end stays 50. A failed seek or short read here also counts as no trailer.
  if (position < 0 || length - position < kTrailerSize ||
      !file->Seek(FileResource::FROM_START, length - kTrailerSize) ||
      file->read(trailer, 1, kTrailerSize) != kTrailerSize || memcmp(trailer, kTag, 8) != 0) {
    if (file->Seek(FileResource::FROM_START, position)) return true;
    LOG(ERROR) << "Failed to read lexicon file " << file->filename();
    return false;
  }
  *sections_end = length - kTrailerSize;
  bool ok = true;
  Checksum checksum;
  // The checksum starts at byte 0, so it covers the header the caller has already read.
  file->rewind();
  if (file->is_memory_mapped() && file->BufferPtr() != nullptr) {
    checksum.Update(file->BufferPtr(), static_cast<size_t>(*sections_end));
  } else {
    std::vector<char> chunk(1 << 16);
    for (int64_t done = 0; ok && done < *sections_end;) {
      // The last chunk is shorter: 150000 bytes are read as 65536, 65536 and 18928.
      const int64_t want = std::min<int64_t>(chunk.size(), *sections_end - done);
      ok = file->read(chunk.data(), 1, want) == want;
      if (ok) checksum.Update(chunk.data(), static_cast<size_t>(want));
      done += want;
    }
  }
  if (!ok || checksum.Value() != DecodeChecksum(reinterpret_cast<const char*>(trailer) + 8)) {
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
