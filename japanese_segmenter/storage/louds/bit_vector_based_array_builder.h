// Writes BitVectorBasedArray images (see bit_vector_based_array.h). Each
// element is stored in the shortest record of base + step * k bytes that
// holds it, padded with zero bytes.
//
//   BitVectorBasedArrayBuilder builder;
//   builder.SetSize(4, 2);
//   builder.Add(record0); builder.Add(record1);
//   if (!builder.Build()) return false;
//   Write(builder.image());
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_BUILDER_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_BUILDER_H_

#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace storage {
namespace louds {

class BitVectorBasedArrayBuilder {
 public:
  BitVectorBasedArrayBuilder() = default;
  BitVectorBasedArrayBuilder(const BitVectorBasedArrayBuilder&) = delete;
  BitVectorBasedArrayBuilder& operator=(const BitVectorBasedArrayBuilder&) = delete;

  // Appends the next element (record index = number of elements before).
  void Add(StringPiece element);
  // Record lengths base + step * k (defaults 0 and 1).
  void SetSize(int base_length, int step_length);
  // Builds the image. False, with an ERROR line, for a negative length, an
  // element longer than base when step is 0, or an image over 2 GiB.
  bool Build();

  // The image; empty before a successful Build.
  const std::string& image() const { return image_; }

 private:
  std::vector<std::string> elements_;
  int base_length_ = 0;
  int step_length_ = 1;
  std::string image_;
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_BIT_VECTOR_BASED_ARRAY_BUILDER_H_
