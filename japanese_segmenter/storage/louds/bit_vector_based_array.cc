/*
 * Reads variable-length records straight out of an image without copying them. Open checks the
 * header and sets up the bit index; Get then finds a record's start and length by counting bits.
 * The record bytes are not checked against the bits until Get.
 */
#include "japanese_segmenter/storage/louds/bit_vector_based_array.h"

#include <cstdint>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/port.h"

namespace ruzen {
namespace storage {
namespace louds {
bool BitVectorBasedArray::Open(const uint8_t* image, size_t size) {
  // Closing first means that a refused image leaves the array empty, and Get then returns null.
  Close();
  if (image == nullptr || size < 16) {
    RUZEN_ERROR << "Bit-vector array: image of " << size << " bytes is shorter than its header";
    return false;
  }
  const int32_t bit_size = static_cast<int32_t>(LoadUint32LE(image));
  const int32_t base = static_cast<int32_t>(LoadUint32LE(image + 4));
  const int32_t step = static_cast<int32_t>(LoadUint32LE(image + 8));
  const int32_t reserved = static_cast<int32_t>(LoadUint32LE(image + 12));
  if (reserved != 0) {
    RUZEN_ERROR << "Bit-vector array: the fourth header word is " << reserved << ", not 0";
    return false;
  }
  const int32_t max_bytes = SimpleSuccinctBitVectorIndex::kMaxBytes;
  // The negative test comes before the sum, which is done in 64 bits, so neither a sign nor a wrap
  // can slip past the size comparison.
  if (bit_size < 0 || bit_size > max_bytes || base < 0 || step < 0 ||
      16ull + bit_size > size) {
    RUZEN_ERROR << "Bit-vector array: bad header (bit vector " << bit_size << " bytes, base "
                << base << ", step " << step << ") for an image of " << size << " bytes";
    return false;
  }
  index_.Init(image + 16, bit_size);
  base_length_ = base;
  step_length_ = step;
  data_ = reinterpret_cast<const char*>(image) + 16 + bit_size;
  data_size_ = size - 16 - bit_size;
  return true;
}

void BitVectorBasedArray::Close() {
  index_.Reset();
  base_length_ = 0;
  step_length_ = 0;
  data_ = nullptr;
  data_size_ = 0;
}

const char* BitVectorBasedArray::Get(int index, int* length) const {
  // The upper limit keeps index + 2 below from overflowing int.
  if (data_ == nullptr || index < 0 || index >= INT32_MAX - 1) return nullptr;
  const int zero = index_.Select0(index + 1);
  if (zero < 0) return nullptr;
  // Each 1 bit before this record's 0 added one step to an earlier record. With base 4, step 2 and
  // bits 0 0 1 1 0, index 1 has no ones before it and k = 4 - 1 - 1 = 2, so it starts at 4 and has
  // 8 bytes.
  const int ones = index_.Rank1(zero);
  // The 1 bits up to the next record's 0 (or the end).
  const int next_zero = index_.Select0(index + 2);
  const int k = next_zero >= 0 ? next_zero - zero - 1
                               : index_.GetNum1Bits() - index_.Rank1(zero + 1);
  const uint64_t record_length = base_length_ + static_cast<uint64_t>(step_length_) * k;
  const uint64_t start = static_cast<uint64_t>(index) * base_length_ +
                         static_cast<uint64_t>(step_length_) * ones;
  if (start + record_length > data_size_) return nullptr;
  *length = static_cast<int>(record_length);
  return data_ + start;
}

}  // namespace louds
}  // namespace storage
}  // namespace ruzen
