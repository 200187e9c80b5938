/*
 * Stores the distances between n items as one byte per unordered pair, without the diagonal. Reset
 * allocates a zeroed table and LoadMemoryMapped takes one from a resource; owned_ records whether
 * Release must delete the bytes. Set and Get share PairIndex, and Scale turns a distance into its
 * byte.
 */
#include "speech/sonel/engine/common/core/scaled_distance_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

uint64_t PairCount(uint32_t n) {
  return n == 0 ? 0 : static_cast<uint64_t>(n) * (n - 1) / 2;
}

}  // namespace

ScaledDistanceMatrix::ScaledDistanceMatrix() = default;

ScaledDistanceMatrix::~ScaledDistanceMatrix() { Release(); }

void ScaledDistanceMatrix::Release() {
  if (owned_) delete[] data_;
  data_ = nullptr;
  owned_ = false;
  n_ = byte_count_ = 0;
}

bool ScaledDistanceMatrix::Reset(uint32_t n, float scale) {
  Release();
  const uint64_t count = PairCount(n);
  // The byte count is kept in 32 bits, so n can be at most 92682. Release has already run, so a
  // refusal leaves the matrix empty.
  if (count > UINT32_MAX) return false;
  data_ = new uint8_t[count > 0 ? count : 1]();
  owned_ = true;
  n_ = n;
  byte_count_ = static_cast<uint32_t>(count);
  scale_ = scale;
  return true;
}

// Rows follow each other, each holding the pairs with j above i. For n = 4, (0,1) to (0,3) are 0
// to 2, (1,2) is 3 and (2,3) is 6 - 1 + 0 = 5. The indexes must differ and be below n.
uint64_t ScaledDistanceMatrix::PairIndex(uint32_t n, uint32_t i, uint32_t j) {
  if (i > j) std::swap(i, j);
  return static_cast<uint64_t>(i) * (n - 1) - static_cast<uint64_t>(i) * (i - 1) / 2 +
         (j - i - 1);
}

void ScaledDistanceMatrix::Set(uint32_t i, uint32_t j, float distance) {
  data_[PairIndex(n_, i, j)] = Scale(distance);
}

uint8_t ScaledDistanceMatrix::Get(uint32_t i, uint32_t j) const {
  return data_[PairIndex(n_, i, j)];
}

uint8_t ScaledDistanceMatrix::Scale(float distance) const {
  double d = distance;
  // Exact halves go down: 3.75 at scale 2 is 7.5, plus 0.499 is 7.999, giving 7. A scale of 0
  // means the distance is rounded unscaled.
  if (scale_ != 0) d = std::floor(0.499 + d * scale_);
  // The argument order makes a NaN come out as 0.
  d = std::min(255.0, std::max(0.0, d));
  return static_cast<uint8_t>(std::floor(d + 0.499));
}

float ScaledDistanceMatrix::ScaleAndUnscale(float distance) const {
  const float byte = Scale(distance);
  return scale_ != 0 ? byte / scale_ : byte;
}

bool ScaledDistanceMatrix::SaveMemoryMapped(tts::FileResource* resource) const {
  // The order scale, n, bytes is the one LoadMemoryMapped reads.
  return stored_io::WriteItems(resource, &scale_, 1) && stored_io::WriteItems(resource, &n_, 1) &&
         stored_io::WriteItems(resource, data_, byte_count_);
}

bool ScaledDistanceMatrix::LoadMemoryMapped(tts::FileResource* resource) {
  Release();
  float scale = 0;
  uint32_t n = 0;
  if (!stored_io::ReadValue(resource, &scale) || !stored_io::ReadValue(resource, &n)) {
    return false;
  }
  const uint64_t count = PairCount(n);
  if (count > UINT32_MAX) return false;
  uint8_t* data = nullptr;
  stored_io::Payload payload;
  if (!stored_io::MapOrRead(resource, count, true, &data, &payload)) return false;
  data_ = data;
  // Bytes that were not copied are not this object's to delete.
  owned_ = payload == stored_io::Payload::kCopied;
  n_ = n;
  byte_count_ = static_cast<uint32_t>(count);
  scale_ = scale;
  return true;
}

}  // namespace sonel
}  // namespace speech
