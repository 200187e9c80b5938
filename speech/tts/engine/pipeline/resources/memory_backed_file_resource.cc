/*
 * Serves seeks and reads from one block of bytes by moving cur_pos_ between buffer_ and buffer_ +
 * length_. Seek checks a target before storing it, and the reading calls advance only over bytes
 * that remain, so the position stays within those bounds. With no data set, the length is 0 and
 * reads find nothing.
 */
#include "speech/tts/engine/pipeline/resources/memory_backed_file_resource.h"

#include <cstring>
#include <limits>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace internal {
namespace {

// base + offset, saturated instead of overflowing (a corrupt offset read
// from a file may be anything).
int64_t SaturatedAdd(int64_t base, int64_t offset) {
  int64_t sum;
  if (__builtin_add_overflow(base, offset, &sum)) {
    return offset > 0 ? std::numeric_limits<int64_t>::max()
                      : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

}  // namespace

bool MemoryBackedFileResource::Seek(SeekWhence whence, int64_t offset) {
  const int64_t position = Tell();
  int64_t target = position;
  switch (whence) {
    case FROM_START:
      target = offset;
      break;
    case FROM_CURRENT:
      target = SaturatedAdd(position, offset);
      break;
    case FROM_END:
      target = SaturatedAdd(length_, offset);
      break;
  }
  // With length 100 and position 90, moving 20 from the current position gives 110 and is refused,
  // while -10 from the end gives 90. A target of exactly 100 passes.
  if (target > length_) {
    LOG(ERROR) << "Attempt to seek beyond buffer end (by " << target - length_
               << " bytes)!";
    return false;
  }
  if (target < 0) {
    // -target cannot overflow: target >= min() + 1 unless saturated.
    const int64_t shortfall = target == std::numeric_limits<int64_t>::min()
                                  ? std::numeric_limits<int64_t>::max()
                                  : -target;
    if (flavor_ == Flavor::kMapped) {
      LOG(ERROR) << "Attempt to seek before buffer start (by" << shortfall
                 << " bytes)!";
    } else {
      LOG(ERROR) << "Attempt to seek before buffer start "
                 << "(by " << shortfall << " bytes)!";
    }
    return false;
  }
  cur_pos_ = buffer_ + target;
  return true;
}

int64_t MemoryBackedFileResource::read(void* data, int64_t size,
                                       int64_t count) {
  // Also keeps a zero size away from the divisions below.
  if (count == 0 || size == 0) return 0;
  if (!CheckItemRequest(size, count)) return -1;
  const int64_t position = Tell();
  const int64_t remaining = length_ - position;
  // Dividing avoids forming size * count before it is known to fit. With 10 bytes left and size 4,
  // a count of 3 exceeds 10 / 4 = 2, so two items (8 bytes) are copied and 2 bytes stay unread.
  if (count <= remaining / size) {
    std::memcpy(data, cur_pos_, static_cast<size_t>(size * count));
    cur_pos_ += size * count;
    return count;
  }
  const int64_t n = remaining / size;
  if (flavor_ == Flavor::kMapped) {
    LOG(WARNING) << "Attempt to read over buffer boundary, truncating read";
  } else {
    LOG(ERROR) << "Attempt to read over buffer boundary, truncating read!";
  }
  if (n < 1) {
    LOG(ERROR) << "Attempt to read beyond buffer, length = " << length_
               << ", cur_pos_ = " << position << ", sizeof_element = " << size
               << ", count = " << count;
    return 0;
  }
  std::memcpy(data, cur_pos_, static_cast<size_t>(n * size));
  cur_pos_ += n * size;
  return n;
}

int MemoryBackedFileResource::get_char() {
  if (Tell() >= length_) return -1;
  // The cast keeps byte 0xFF as 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(*cur_pos_++);
}

int MemoryBackedFileResource::un_get_char(int c) {
  // Only the position moves; `c` is not written back, so the next get_char returns the byte stored
  // there.
  if (Tell() > 0) --cur_pos_;
  return c;
}

}  // namespace internal
}  // namespace tts
}  // namespace speech
