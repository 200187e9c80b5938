// Internal helpers of the pool readers and writers: arrays checked against
// the bytes left in the file before they are allocated or mapped, and the
// comparison of two Gaussians within a tolerance.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_IO_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_IO_H_

#include <cstdint>
#include <limits>
#include <new>

#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace pool_io {

using tts::FileResource;

// True when `count` items of `size` bytes fit in what is left of the file.
inline bool Fits(FileResource* file, uint64_t count, uint64_t size) {
  if (size == 0 || count == 0) return true;
  return count <= std::numeric_limits<uint64_t>::max() / size &&
         stored_io::HasBytes(file, count * size);
}

// Allocates `count` items (new T[], owned by the caller) and reads them;
// false (nothing allocated) when they do not fit the file or a read fails.
template <typename T>
bool ReadArray(FileResource* file, uint64_t count, T** items) {
  *items = nullptr;
  if (!Fits(file, count, sizeof(T))) return false;
  T* copy = new (std::nothrow) T[count > 0 ? count : 1];
  if (copy == nullptr) return false;
  if (count > 0 && file->read(copy, sizeof(T), count) != static_cast<int64_t>(count)) {
    delete[] copy;
    return false;
  }
  *items = copy;
  return true;
}

// Points at `count` items at the position of a memory-mapped file and moves
// past them; false when they do not fit or are not aligned for T.
template <typename T>
bool MapArray(FileResource* file, uint64_t count, T** items) {
  *items = nullptr;
  const char* at = file->BufferPtr();
  if (at == nullptr || reinterpret_cast<uintptr_t>(at) % alignof(T) != 0 ||
      !Fits(file, count, sizeof(T)) || !stored_io::Skip(file, count * sizeof(T))) {
    return false;
  }
  *items = reinterpret_cast<T*>(const_cast<char*>(at));
  return true;
}

// True when a memory-mapped file can serve a record whose arrays start
// `offsets` bytes after the current position with the given alignments.
inline bool CanMapAt(FileResource* file, uint64_t offset, uint64_t alignment) {
  const char* at = file->BufferPtr();
  return file->is_memory_mapped() && at != nullptr &&
         (reinterpret_cast<uintptr_t>(at) + offset) % alignment == 0;
}

// Two values agree when their difference is at most the tolerance; a
// difference is logged at ERROR ("PDF mismatch for means: ..." or "... for
// variances: ...").
bool PdfsAgree(const OneDimPdf& a, const OneDimPdf& b, float tolerance);

// Writes the zero bytes that pad a record of `bytes` bytes to a multiple of
// 4; skips them when reading.
bool WritePadding(FileResource* file, uint64_t bytes);
bool SkipPadding(FileResource* file, uint64_t bytes);

}  // namespace pool_io
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_IO_H_
