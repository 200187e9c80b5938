// An array of variable-length records read in place from its image:
//
//   int32 bit vector bytes, int32 base length, int32 step length, int32 0,
//   the bit vector, the record bytes
//
// (little-endian). The bit vector holds, for each record i in order, a 0
// followed by k(i) 1 bits; record i has base + step * k(i) bytes and starts
// at i * base + step * (1 bits before its 0). BitVectorBasedArrayBuilder
// writes such images.
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_H_

#include <cstddef>
#include <cstdint>

#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"

namespace ruzen {
namespace storage {
namespace louds {

class BitVectorBasedArray {
 public:
  BitVectorBasedArray() = default;
  BitVectorBasedArray(const BitVectorBasedArray&) = delete;
  BitVectorBasedArray& operator=(const BitVectorBasedArray&) = delete;

  // Opens the `size` bytes of `image` in place (they must outlive the
  // array). A header that is not the one above or a bit vector that runs
  // past the image gives false with an ERROR line.
  bool Open(const uint8_t* image, size_t size);
  void Close();

  // Record `index` with its length in *length; null when there is no such
  // record or it does not lie inside the record bytes.
  const char* Get(int index, int* length) const;

 private:
  SimpleSuccinctBitVectorIndex index_{32};
  int base_length_ = 0;
  int step_length_ = 0;
  const char* data_ = nullptr;
  size_t data_size_ = 0;
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_H_
