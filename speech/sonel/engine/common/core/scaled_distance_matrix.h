// speech::sonel::ScaledDistanceMatrix: a symmetric matrix of distances
// between n items, one byte per pair (i < j), scaled and rounded, mapped from
// a data file at run time.
//
// Pair (i, j), i < j, is byte i (n - 1) - i (i - 1) / 2 + (j - i - 1).
// Stored form (little-endian): float scale; uint32 n; n (n - 1) / 2 bytes.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_SCALED_DISTANCE_MATRIX_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_SCALED_DISTANCE_MATRIX_H_

#include <cstdint>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class ScaledDistanceMatrix {
 public:
  ScaledDistanceMatrix();
  ~ScaledDistanceMatrix();
  ScaledDistanceMatrix(const ScaledDistanceMatrix&) = delete;
  ScaledDistanceMatrix& operator=(const ScaledDistanceMatrix&) = delete;

  // An owned, zeroed matrix for n items; false when n (n - 1) / 2 does not
  // fit 32 bits.
  bool Reset(uint32_t n, float scale);
  // Stores Scale(distance) for the pair (i, j), i != j, both below n.
  void Set(uint32_t i, uint32_t j, float distance);
  // The stored byte of the pair (i, j), i != j, both below n.
  uint8_t Get(uint32_t i, uint32_t j) const;

  // The byte for `distance`: when scale is not 0, floor(0.499 + distance *
  // scale); then clamped to [0, 255] and rounded.
  uint8_t Scale(float distance) const;
  // Scale(distance) / scale: the distance a reader gets back.
  float ScaleAndUnscale(float distance) const;

  uint32_t n() const { return n_; }
  uint32_t byte_count() const { return byte_count_; }
  float scale() const { return scale_; }
  bool owned() const { return owned_; }
  const uint8_t* data() const { return data_; }

  // Writes the stored form; true when every write was complete.
  bool SaveMemoryMapped(tts::FileResource* resource) const;
  // Reads the stored form: the bytes are mapped (not owned) from a
  // memory-backed resource and copied from any other. False on a short read
  // or a byte count beyond the end of the file.
  bool LoadMemoryMapped(tts::FileResource* resource);

 private:
  static uint64_t PairIndex(uint32_t n, uint32_t i, uint32_t j);
  void Release();

  uint8_t* data_ = nullptr;
  uint32_t n_ = 0;
  uint32_t byte_count_ = 0;
  bool owned_ = false;
  float scale_ = 0;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_SCALED_DISTANCE_MATRIX_H_
