/*
 * Collects elements and lays them out as one image on Build. Bits and padded records grow side by
 * side and reach the image after the last element has passed its checks, so a failed Build leaves
 * the image empty. The elements are kept, and Build can run again after SetSize.
 */
#include "japanese_segmenter/storage/louds/bit_vector_based_array_builder.h"

#include <cstdint>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/port.h"

namespace ruzen {
namespace storage {
namespace louds {

void BitVectorBasedArrayBuilder::Add(StringPiece element) {
  elements_.push_back(element.as_string());
}

void BitVectorBasedArrayBuilder::SetSize(int base_length, int step_length) {
  base_length_ = base_length;
  step_length_ = step_length;
}

bool BitVectorBasedArrayBuilder::Build() {
  image_.clear();
  if (base_length_ < 0 || step_length_ < 0) {
    RUZEN_ERROR << "Bit-vector array: negative record lengths (base " << base_length_
                << ", step " << step_length_ << ")";
    return false;
  }
  std::string bits;
  uint64_t bit_count = 0;
  std::string records;
  // Fills bytes from the least significant bit up, starting a new byte after eight bits.
  auto push_bit = [&bits, &bit_count](bool bit) {
    if (bit_count % 8 == 0) bits.push_back(0);
    if (bit) bits.back() |= static_cast<char>(1 << (bit_count % 8));
    ++bit_count;
  };
  for (const std::string& element : elements_) {
    uint64_t k = 0;
    if (element.size() > static_cast<size_t>(base_length_)) {
      if (step_length_ == 0) {
        RUZEN_ERROR << "Bit-vector array: an element of " << element.size()
                    << " bytes does not fit records of " << base_length_ << " bytes";
        return false;
      }
      // Rounds up to whole steps: with base 4 and step 2, 7 bytes give (7 - 4 + 1) / 2 = 2, a
      // record of 8 bytes.
      k = (element.size() - base_length_ + step_length_ - 1) / step_length_;
    }
    const uint64_t length = base_length_ + k * step_length_;
    if (records.size() + length + bits.size() + 16 > INT32_MAX) {
      RUZEN_ERROR << "Bit-vector array: the image would exceed 2 GiB";
      return false;
    }
    push_bit(false);
    for (uint64_t i = 0; i < k; ++i) push_bit(true);
    records += element;
    records.append(length - element.size(), '\0');
  }
  // Pads to whole 32-bit words. The added 0 bits look like further records to a reader, which its
  // bounds check has to turn away.
  bits.resize((bits.size() + 3) / 4 * 4, '\0');
  AppendUint32LE(static_cast<uint32_t>(bits.size()), &image_);
  AppendUint32LE(static_cast<uint32_t>(base_length_), &image_);
  AppendUint32LE(static_cast<uint32_t>(step_length_), &image_);
  AppendUint32LE(0, &image_);
  image_ += bits;
  image_ += records;
  return true;
}

}  // namespace louds
}  // namespace storage
}  // namespace ruzen
