// Helpers of the engine core's stored structures (bit vectors, packed-array
// storage, trie dictionaries, distance matrices): little-endian counts and
// payloads read from and written to a FileResource, and the one pattern of
// memory-mapped loading (point into the mapping, or allocate and read).
//
// Every read of a payload first checks its size against the bytes that
// remain in the resource, so a truncated or corrupt file fails the load
// instead of yielding pointers past the data or a huge allocation.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_H_

#include <cstdint>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace stored_io {

using tts::FileResource;

// Bytes from the resource's position to its end; -1 when either is unknown.
int64_t RemainingBytes(FileResource* resource);

// True when at least `bytes` remain after the current position.
bool HasBytes(FileResource* resource, uint64_t bytes);

// Zero bytes that follow a payload of `bytes` bytes up to a multiple of 4.
inline uint32_t PaddingTo4(uint64_t bytes) { return (4 - bytes % 4) % 4; }

// Reads one value with the typed safe read (no byte swapping).
template <typename T>
bool ReadValue(FileResource* resource, T* value) {
  return resource->SafeRead(value, 1, false) == 1;
}

// Writes one value as it is in memory (no byte swapping).
template <typename T>
bool WriteValue(FileResource* resource, T value) {
  return resource->write(&value, sizeof(T), 1) == 1;
}

// Writes `count` items; true when every item was written (also for 0).
template <typename T>
bool WriteItems(FileResource* resource, const T* items, uint64_t count) {
  if (count == 0) return true;
  return resource->write(items, sizeof(T), count) == static_cast<int64_t>(count);
}

// Writes `count` zero bytes (count < 8).
bool WriteZeros(FileResource* resource, uint32_t count);

// Moves forward over `bytes` bytes; false when the seek fails.
bool Skip(FileResource* resource, uint64_t bytes);

// How a payload was obtained.
enum class Payload { kMapped, kCopied };

// Loads `count` items of T at the current position. On a memory-backed
// resource whose position is aligned for T, *items points into the mapping
// (kMapped) and the resource moves past them; otherwise, when `may_copy` is
// set, an array (new T[]) owned by the caller is allocated and read
// (kCopied). False, with *items null, when fewer bytes remain than the
// payload needs, when a mapping is required and not given, or when a read
// or seek fails. Logs nothing.
template <typename T>
bool MapOrRead(FileResource* resource, uint64_t count, bool may_copy, T** items,
               Payload* payload);

}  // namespace stored_io
}  // namespace sonel
}  // namespace speech

#include "speech/sonel/engine/common/core/stored_io_inl.h"

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_IO_H_
