/*
 * Maps a regular file into memory and exposes it as one byte range. Open first drops any earlier
 * mapping, so an object can be reused and is left empty when Open fails. The mapped_ flag tells
 * Close whether text_ came from mmap and must be unmapped.
 */
#include "japanese_segmenter/base/mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace ruzen {

bool Mmap::Open(const char* filename, const char* mode) {
  Close();
  int flags;
  int prot;
  if (std::strcmp(mode, "r") == 0) {
    flags = O_RDONLY;
    prot = PROT_READ;
  } else if (std::strcmp(mode, "r+") == 0) {
    flags = O_RDWR;
    prot = PROT_READ | PROT_WRITE;
  } else {
    return false;
  }
  const int fd = ::open(filename, flags | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2) {
    ::close(fd);
    return false;
  }
  size_ = static_cast<size_t>(st.st_size);
  // mmap rejects length 0, so begin() points at a static byte instead and mapped_ stays false,
  // keeping Close from unmapping it.
  if (size_ == 0) {
    // Nothing to map; an empty region all the same.
    static char empty[1] = {0};
    text_ = empty;
    ::close(fd);
    return true;
  }
  // MAP_SHARED carries writes made in "r+" mode through to the file; the mapping outlives the
  // descriptor.
  void* ptr = ::mmap(nullptr, size_, prot, MAP_SHARED, fd, 0);
  ::close(fd);
  if (ptr == MAP_FAILED) {
    size_ = 0;
    return false;
  }
  text_ = static_cast<char*>(ptr);
  mapped_ = true;
  return true;
}

void Mmap::Close() {
  if (mapped_) ::munmap(text_, size_);
  text_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

int Mmap::MaybeMLock(const void*, size_t) { return -1; }
int Mmap::MaybeMUnlock(const void*, size_t) { return -1; }

}  // namespace ruzen
