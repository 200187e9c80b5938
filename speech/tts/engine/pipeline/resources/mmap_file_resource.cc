/*
 * Maps a whole file read-only and hands the mapping to the base class as its data. Open and Clone
 * both go through Get, which completes the new mapping before Release drops the old one, so one
 * object can be pointed at another file.
 */
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

MmapFileResource::~MmapFileResource() { Release(); }

void MmapFileResource::Release() {
  if (owns_buffer_ && buffer_ != nullptr) {
    munmap(const_cast<char*>(buffer_), static_cast<size_t>(length_));
  }
  ClearData();
}

MmapFileResource* MmapFileResource::Open(const std::string& path,
                                         Mode mode) {
  MmapFileResource* resource = new MmapFileResource;
  if (!resource->Get(path, mode, DEFAULT_HINT)) {
    LOG(ERROR) << "Failed to open \"" << path << "\" for reading";
    delete resource;
    return nullptr;
  }
  return resource;
}

FileResource* MmapFileResource::Clone() const {
  return Open(filename(), READ);
}

bool MmapFileResource::Get(const std::string& path, Mode mode,
                           Hint /*hint*/) {
  if (mode != READ) return false;
  VLOG(1) << "Mem-mapping " << path << " ...";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    LOG(ERROR) << "Can't find file \"" << path << "\"";
    return false;
  }
  const int64_t size = static_cast<int64_t>(info.st_size);
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    LOG(ERROR) << "Can't open file \"" << path << "\"";
    return false;
  }
  // A size of 0 makes mmap fail, so an empty file ends at the error below.
  void* mapping =
      mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  // The mapping outlives its descriptor, so none is kept open. A failed close counts as a failed
  // mapping and is undone.
  const bool closed = close(fd) == 0;
  if (!closed || mapping == MAP_FAILED) {
    if (mapping != MAP_FAILED) munmap(mapping, static_cast<size_t>(size));
    LOG(ERROR) << "Can't mmap file \"" << path << "\"";
    return false;
  }
  // Runs only once the new mapping exists: a failed Get leaves the earlier data and filename_
  // untouched.
  Release();
  SetData(static_cast<const char*>(mapping), size, true);
  filename_ = path;
  return true;
}

}  // namespace tts
}  // namespace speech
