/*
 * Keeps a write position over the caller's string: writes replace the bytes at that position and
 * lengthen the string only where they run past its end, while Seek refuses targets before the
 * start or beyond the current length.
 */
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

#include <cstring>

namespace speech {
namespace tts {

StringFileResource::StringFileResource(std::string* bytes, const std::string& name)
    : bytes_(bytes) {
  mode_ = WRITE;
  filename_ = name;
}

bool StringFileResource::Seek(SeekWhence whence, int64_t offset) {
  const int64_t base = whence == FROM_START     ? 0
                       : whence == FROM_CURRENT ? position_
                                                : length();
  if (base + offset < 0 || base + offset > length()) return false;
  position_ = base + offset;
  return true;
}

int64_t StringFileResource::WriteImp(const void* data, int64_t size, int64_t count) {
  if (size <= 0 || count <= 0) return 0;
  const size_t n = static_cast<size_t>(size * count);
  const size_t at = static_cast<size_t>(position_);
  // With 10 bytes held, 4 bytes written at position 8 grow the string to 12; written at 0 they
  // replace the first four.
  if (at + n > bytes_->size()) bytes_->resize(at + n);
  std::memcpy(&(*bytes_)[at], data, n);
  position_ += static_cast<int64_t>(n);
  return count;
}

}  // namespace tts
}  // namespace speech
