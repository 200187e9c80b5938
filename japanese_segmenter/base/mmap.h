// A whole file mapped into memory, shared, for reading the dictionary in
// place. The mapping lives until Close or destruction.
#ifndef JAPANESE_SEGMENTER_BASE_MMAP_H_
#define JAPANESE_SEGMENTER_BASE_MMAP_H_

#include <cstddef>

namespace ruzen {

class Mmap {
 public:
  Mmap() = default;
  ~Mmap() { Close(); }
  Mmap(const Mmap&) = delete;
  Mmap& operator=(const Mmap&) = delete;

  // Maps `filename` read-only (mode "r") or read-write ("r+"). Any other
  // mode, or a file that cannot be opened or mapped, gives false without
  // touching the file. An empty file maps to an empty region.
  bool Open(const char* filename, const char* mode = "r");
  // Unmaps the file (nothing when none is mapped).
  void Close();

  // Memory locking is not supported: both report -1.
  static int MaybeMLock(const void* addr, size_t len);
  static int MaybeMUnlock(const void* addr, size_t len);

  char* begin() { return text_; }
  const char* begin() const { return text_; }
  char* end() { return text_ + size_; }
  const char* end() const { return text_ + size_; }
  size_t size() const { return size_; }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_MMAP_H_
