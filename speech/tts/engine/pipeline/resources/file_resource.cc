/*
 * Implements what all kinds of FileResource share: checked writes, text output, reading a whole
 * file, length-prefixed strings and the digest check. All of it rests on the virtual calls (read,
 * Seek, Tell, length, WriteImp), so it works alike on files and memory. Bytes go out through
 * WriteImp; only write() checks mode and arguments first.
 */
#include "speech/tts/engine/pipeline/resources/file_resource.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/packed/checksum.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

// What ReadToString reads at most when no limit is given.
constexpr int64_t kReadToStringLimit = 0x3FFFFFFC;

}  // namespace

namespace internal {

// Works in place: an item of four bytes 01 02 03 04 becomes 04 03 02 01, and a second call
// restores it.
void SwapItemBytes(void* data, int64_t item_size, int64_t count) {
  char* item = static_cast<char*>(data);
  for (int64_t i = 0; i < count; ++i, item += item_size) {
    std::reverse(item, item + item_size);
  }
}

int StdioWhence(FileResource::SeekWhence whence) {
  switch (whence) {
    case FileResource::FROM_START:
      return SEEK_SET;
    case FileResource::FROM_CURRENT:
      return SEEK_CUR;
    case FileResource::FROM_END:
      return SEEK_END;
  }
  return -1;
}

bool FitsOffT(int64_t offset) {
  // With a 32-bit off_t, 0x100000000 narrows to 0 and differs from `offset`; with 64 bits every
  // offset passes.
  return static_cast<int64_t>(static_cast<off_t>(offset)) == offset;
}

}  // namespace internal

int64_t FileResource::write(const void* data, int64_t size, int64_t count) {
  if (mode_ != WRITE) {
    LOG(ERROR) << "Attempt to write to a read only resource " << filename_;
    return 0;
  }
  if (is_memory_mapped()) {
    LOG(ERROR) << "Attempt to write to a memory file resource";
    return 0;
  }
  if (data == nullptr) {
    LOG(ERROR) << "Data pointer is NULL on write to \"" << filename_ << "\"";
    return 0;
  }
  // Stands before CheckItemRequest, so a size of 0 with a count of -1 yields 0 without an ERROR
  // line.
  if (size == 0 || count == 0) return 0;
  if (!CheckItemRequest(size, count)) return 0;
  return WriteImp(data, size, count);
}

int FileResource::fputc(int c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  // Only the low byte is written, but `c` comes back whole: 0x141 writes 0x41 and returns 0x141.
  return WriteImp(&byte, 1, 1) == 1 ? c : -1;
}

int FileResource::fputs(const char* text) {
  const int64_t n = static_cast<int64_t>(std::strlen(text));
  return WriteImp(text, 1, n) == n ? 1 : -1;
}

int64_t FileResource::fprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf uses up the list it is given, so the measuring pass gets a copy and the formatting
  // pass the original.
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0) {
    va_end(args);
    return -1;
  }
  // One byte more than measured, for the terminator vsnprintf adds; WriteImp is given `needed`
  // bytes and leaves it out.
  std::vector<char> text(static_cast<size_t>(needed) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return WriteImp(text.data(), 1, needed);
}

int64_t FileResource::ReadToString(std::string* out, int64_t max_bytes) {
  if (out == nullptr) return -1;
  out->clear();
  if (max_bytes == 0) return 0;
  if (max_bytes < 0) max_bytes = kReadToStringLimit;
  const int64_t total = length();
  if (Tell() != 0) rewind();
  // A limit of 10 on a file of 4 bytes reads 4; an empty file ends at the next line with an empty
  // string.
  int64_t remaining = std::min(max_bytes, total);
  if (remaining <= 0) return 0;
  // Read straight into the string, in as few reads as the resource allows
  // (a lexicon or model of a megabyte in one, not in blocks copied twice).
  out->resize(static_cast<size_t>(remaining));
  int64_t done = 0;
  int64_t n = 0;
  while (done < remaining) {
    n = read(&(*out)[static_cast<size_t>(done)], 1, remaining - done);
    // 0 means that the data ended early, which is no error: the string is cut to what came. A
    // negative result is remembered in `n` and reported after the cut.
    if (n <= 0) break;
    done += n;
  }
  out->resize(static_cast<size_t>(done));
  if (n < 0) return -1;
  return done;
}

char* FileResource::GetsByChar(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return nullptr;
  int n = 0;
  // Leaves room for the terminator: a size of 4 on "abcdef" gives "abc", and the next call goes on
  // at "d".
  while (n < size - 1) {
    const int c = get_char();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (n == 0 && size > 1) return nullptr;
  return buffer;
}

bool FileResource::CheckItemRequest(int64_t size, int64_t count) const {
  // Dividing the maximum avoids the product, which could itself overflow; the test of size > 0
  // guards the division.
  if (size < 0 || count < 0 ||
      (size > 0 && count > std::numeric_limits<int64_t>::max() / size)) {
    LOG(ERROR) << "Invalid request of " << count << " items of " << size
               << " bytes on \"" << filename_ << "\"";
    return false;
  }
  return true;
}

// A false result can come after the length was already written, so the output may then end in an
// incomplete string.
bool WriteString(const std::string& text, FileResource* resource) {
  if (text.size() >
      static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    LOG(ERROR) << "String of " << text.size()
               << " bytes is too long to be written to \""
               << resource->filename() << "\"";
    return false;
  }
  const int32_t n = static_cast<int32_t>(text.size());
  if (resource->write(&n, sizeof(n), 1) != 1) return false;
  if (n == 0) return true;
  return resource->write(text.data(), 1, n) == n;
}

bool ReadString(FileResource* resource, std::string* text) {
  int32_t n = 0;
  if (resource->read(&n, sizeof(n), 1) != 1) return false;
  if (n < 0) return false;
  const int64_t position = resource->Tell();
  // Taken after the length was read: in a file of 100 bytes that starts with the string, 96
  // remain, and a length of 97 is refused before `text` is resized.
  const int64_t remaining =
      position < 0 ? -1 : resource->length() - position;
  if (remaining >= 0 && n > remaining) {
    LOG(ERROR) << "String length " << n << " exceeds the " << remaining
               << " bytes left in \"" << resource->filename() << "\"";
    return false;
  }
  text->resize(static_cast<size_t>(n));
  if (n == 0) return true;
  // When this read falls short, `text` already has its full size `n`, so its content is not to be
  // used after false.
  return resource->read(&(*text)[0], 1, n) == n;
}

bool VerifySidecar(FileResource* file, const std::string& path) {
  uint64_t sum = 0, size = 0;
  const SidecarState state = ReadSidecar(path, &sum, &size);
  if (state == SidecarState::kAbsent) return true;
  const std::string sidecar = SidecarPath(path);
  if (state == SidecarState::kMalformed) {
    LOG(ERROR) << "Data file digest " << sidecar << " is unreadable";
    return false;
  }
  const int64_t position = file->Tell();
  const int64_t length = file->length();
  Checksum checksum;
  // The length is compared first, so a file of the wrong size is refused without reading its data.
  bool ok = position >= 0 && length >= 0 && static_cast<uint64_t>(length) == size;
  if (ok && file->is_memory_mapped() && file->BufferPtr() != nullptr) {
    // BufferPtr is the address of the current position, so `length` bytes from it stay inside the
    // data only after a move to 0.
    ok = file->Seek(FileResource::FROM_START, 0) && file->BufferPtr() != nullptr;
    if (ok) checksum.Update(file->BufferPtr(), static_cast<size_t>(length));
  } else if (ok) {
    ok = file->Seek(FileResource::FROM_START, 0);
    // Reads in blocks of 65536 bytes, so large files are not held whole: 150000 bytes take 65536,
    // 65536 and 18928.
    std::vector<char> chunk(1 << 16);
    for (int64_t done = 0; ok && done < length;) {
      const int64_t want = std::min<int64_t>(chunk.size(), length - done);
      ok = file->read(chunk.data(), 1, want) == want;
      if (ok) checksum.Update(chunk.data(), static_cast<size_t>(want));
      done += want;
    }
  }
  // Done before the result is judged, so the position is put back after a mismatch too.
  const bool restored = position >= 0 && file->Seek(FileResource::FROM_START, position);
  if (!ok || checksum.Value() != sum) {
    LOG(ERROR) << "Data file " << path << " is damaged: it does not match its digest " << sidecar;
    return false;
  }
  if (!restored) LOG(ERROR) << "Failed to read data file " << path;
  return restored;
}

}  // namespace tts
}  // namespace speech
