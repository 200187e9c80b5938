/*
 * Keeps one stdio FILE* and passes each resource operation on to it, so position, buffering and
 * end-of-file state are those of the C stream. A resource starts with no stream; Get() attaches
 * one, and Open() and Clone() hand out resources that already have one. Without a stream,
 * operations report failure or nothing (false, null, 0 or -1) instead of passing null to stdio.
 */
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

#include <sys/types.h>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

SimpleFileResource::~SimpleFileResource() {
  if (file_ != nullptr) fclose(file_);
}

SimpleFileResource* SimpleFileResource::Open(const std::string& path,
                                             Mode mode) {
  SimpleFileResource* resource = new SimpleFileResource;
  // On failure two ERROR lines appear: the one from Get() with the path, then this one with the
  // direction.
  if (!resource->Get(path, mode, DEFAULT_HINT)) {
    LOG(ERROR) << "Failed to open \"" << path << "\" for "
               << (mode == READ ? "reading" : "writing");
    delete resource;
    return nullptr;
  }
  return resource;
}

// The copy reads through its own stream from the start of the file, whatever the position or mode
// of this one; the caller owns it.
FileResource* SimpleFileResource::Clone() const {
  return Open(filename(), READ);
}

// Measured by moving to the end and back, so a call clears eof() and drops a character pushed back
// by un_get_char().
int64_t SimpleFileResource::length() {
  if (file_ == nullptr) return 0;
  const int64_t position = Tell();
  Seek(FROM_END, 0);
  const int64_t size = Tell();
  Seek(FROM_START, position);
  return size;
}

bool SimpleFileResource::Get(const std::string& path, Mode mode,
                             Hint /*hint*/) {
  // The new file is opened before the old one is closed, so a failed call leaves the current
  // stream, name and mode as they were. Any mode but READ empties an existing file.
  FILE* file = fopen(path.c_str(), mode == READ ? "rb" : "wb");
  if (file == nullptr) {
    LOG(ERROR) << "Failed to fopen path \"" << path << "\"!";
    return false;
  }
  if (file_ != nullptr) fclose(file_);
  file_ = file;
  filename_ = path;
  mode_ = mode;
  return true;
}

bool SimpleFileResource::Seek(SeekWhence whence, int64_t offset) {
  const int stdio_whence = internal::StdioWhence(whence);
  // The offset is checked before the cast, so that one off_t cannot hold is refused, not cut to
  // another position.
  if (file_ == nullptr || stdio_whence < 0 || !internal::FitsOffT(offset)) return false;
  return fseeko(file_, static_cast<off_t>(offset), stdio_whence) == 0;
}

int64_t SimpleFileResource::Tell() const {
  if (file_ == nullptr) return -1;
  return static_cast<int64_t>(ftello(file_));
}

bool SimpleFileResource::eof() const {
  return file_ == nullptr || feof(file_) != 0;
}

bool SimpleFileResource::flush() {
  return file_ != nullptr && fflush(file_) == 0;
}

void SimpleFileResource::rewind() {
  if (file_ != nullptr) ::rewind(file_);
}

int64_t SimpleFileResource::read(void* data, int64_t size, int64_t count) {
  if (file_ == nullptr || size == 0 || count == 0) return 0;
  if (!CheckItemRequest(size, count)) return 0;
  // Counts whole items, not bytes: with 10 bytes left, size 4 and count 5 give 2, and eof()
  // becomes true.
  return static_cast<int64_t>(fread(data, static_cast<size_t>(size),
                                    static_cast<size_t>(count), file_));
}

// The stream is this resource's own and a resource is used by one thread
// at a time, so the characters are taken without the stream's lock (the
// tree readers of a voice take a megabyte of text one character at a time).
int SimpleFileResource::get_char() {
  return file_ == nullptr ? -1 : getc_unlocked(file_);
}

int SimpleFileResource::un_get_char(int c) {
  return file_ == nullptr ? -1 : ungetc(c, file_);
}

char* SimpleFileResource::gets(char* buffer, int size) {
  if (file_ == nullptr || buffer == nullptr || size < 1) return nullptr;
  return fgets(buffer, size, file_);
}

int64_t SimpleFileResource::WriteImp(const void* data, int64_t size,
                                     int64_t count) {
  // Zero and negative values stop here; cast to size_t, a negative one would become a huge
  // request.
  if (file_ == nullptr || size <= 0 || count <= 0) return 0;
  return static_cast<int64_t>(fwrite(data, static_cast<size_t>(size),
                                     static_cast<size_t>(count), file_));
}

}  // namespace tts
}  // namespace speech
