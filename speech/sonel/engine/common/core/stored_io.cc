/*
 * Measures what is left of a resource and moves or pads within it, so that loaders can refuse an
 * oversized count before they touch the data.
 */
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace stored_io {

int64_t RemainingBytes(FileResource* resource) {
  const int64_t position = resource->Tell();
  const int64_t length = resource->length();
  if (position < 0 || length < position) return -1;
  return length - position;
}

bool HasBytes(FileResource* resource, uint64_t bytes) {
  const int64_t remaining = RemainingBytes(resource);
  // The sign is tested first, because -1 cast to unsigned would exceed any request.
  return remaining >= 0 && static_cast<uint64_t>(remaining) >= bytes;
}

bool WriteZeros(FileResource* resource, uint32_t count) {
  static const char kZeros[8] = {0};
  return count <= sizeof(kZeros) && WriteItems(resource, kZeros, count);
}

bool Skip(FileResource* resource, uint64_t bytes) {
  if (bytes == 0) return true;
  // Having passed this, bytes is no larger than an int64_t, so the cast below keeps its value.
  if (!HasBytes(resource, bytes)) return false;
  return resource->Seek(FileResource::FROM_CURRENT, static_cast<int64_t>(bytes));
}

}  // namespace stored_io
}  // namespace sonel
}  // namespace speech
