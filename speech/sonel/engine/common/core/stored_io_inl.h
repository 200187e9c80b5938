// Template definitions of stored_io.h; include that header instead.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_INL_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_INL_H_

#include <cstdint>
#include <limits>
#include <new>

namespace speech {
namespace sonel {
namespace stored_io {

template <typename T>
bool MapOrRead(FileResource* resource, uint64_t count, bool may_copy, T** items,
               Payload* payload) {
  *items = nullptr;
  // Guards the product: with 8-byte items, a count of 2^61 would wrap to 0 bytes and pass the size
  // check.
  if (count > std::numeric_limits<uint64_t>::max() / sizeof(T)) return false;
  const uint64_t bytes = count * sizeof(T);
  if (!HasBytes(resource, bytes)) return false;
  if (resource->is_memory_mapped()) {
    const char* at = resource->BufferPtr();
    // Reading T through a misaligned pointer is undefined, so such a position falls through to the
    // copy.
    if (at != nullptr && reinterpret_cast<uintptr_t>(at) % alignof(T) == 0) {
      if (!Skip(resource, bytes)) return false;
      *items = reinterpret_cast<T*>(const_cast<char*>(at));
      *payload = Payload::kMapped;
      return true;
    }
  }
  if (!may_copy && !resource->is_memory_mapped()) return false;
  // A count of 0 still allocates one item, so a successful copy gives a non-null pointer that the
  // caller releases with delete[].
  T* copy = new (std::nothrow) T[count > 0 ? count : 1];
  if (copy == nullptr) return false;
  // The array stays in a local until the read is complete; on a short read it is freed and *items
  // remains null.
  if (count > 0 && resource->read(copy, sizeof(T), count) != static_cast<int64_t>(count)) {
    delete[] copy;
    return false;
  }
  *items = copy;
  *payload = Payload::kCopied;
  return true;
}

}  // namespace stored_io
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_INL_H_
