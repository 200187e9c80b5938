// speech::sonel::FixedPointCoderArray: real values stored as signed
// fixed-point codes of 8, 16 or 32 bits in a ShrunkArrayStorage, decoded one
// at a time on demand. Writers compile an array from doubles, choosing the
// narrowest width that reproduces the values within a given root-mean-square
// error; the engine loads arrays and decodes floats.
//
//   FixedPointCoderArray<double> coder;
//   double rmse;
//   if (!coder.Compile(weights, 1e-4, &rmse) || !coder.Save(file)) ...
//   FixedPointCoderArray<float> reader;
//   float w;
//   if (!reader.Load(file) || !reader.Decode(17, &w)) ...
//
// Stored form (little-endian): int32 m (integer bits), int32 n (fraction
// bits), int32 count, then the ShrunkArrayStorage of the codes. A code is the
// value's width-bit two's-complement fixed-point number (width = m + n + 1)
// with its bytes reversed within the width (8-bit codes stay as they are).
//
// Loading checks the header (0 <= m, 0 <= n, m + n + 1 <= 64, 0 <= count)
// and that the codes cover `count` values, so that a corrupt file fails to
// load instead of reaching a fatal check or reading out of bounds. Failures
// log through the engine-core logger and return false.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_FIXED_POINT_CODER_ARRAY_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_FIXED_POINT_CODER_ARRAY_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

// A signed fixed-point format: m integer bits, n fraction bits and a sign
// bit. Creating one with m < 0, n < 0 or m + n + 1 > 64 is a fatal check
// (a violated invariant: callers check Valid first for data from files).
class FixedPointFormat {
 public:
  FixedPointFormat(int m, int n);

  // (Each is bounded first, so that the sum cannot overflow.)
  static bool Valid(int m, int n) {
    return m >= 0 && n >= 0 && m <= 63 && n <= 63 && m + n + 1 <= 64;
  }

  // The width-bit code of x: round(x * 2^n), halves away from zero, clamped
  // to -2^(m+n) ... 2^(m+n) - 1, cut to the low width bits.
  uint64_t Encode(double x) const;
  // The value of a width-bit code (bits above the width are ignored).
  double Decode(uint64_t code) const {
    const uint64_t v = code & mask_;
    return static_cast<double>(static_cast<int64_t>((v ^ sign_) - sign_)) * scale_;
  }

  int m() const { return m_; }
  int n() const { return n_; }
  int width() const { return m_ + n_ + 1; }

 private:
  int m_;
  int n_;
  uint64_t sign_;  // 2^(m+n)
  uint64_t mask_;  // the low width bits
  double scale_;   // 2^-n
};

namespace coder_internal {

// The format for `width`-bit codes of `values`: m from the largest
// magnitude, n = width - m - 1. False (after an ERROR line) without values,
// or (after a WARNING line) when fewer than three fraction bits remain.
bool DetermineParameters(const std::vector<double>& values, int width, int* m, int* n);

// Reverses the bytes of a code within its width (32, 16 or 8 bits).
uint64_t ReverseCodeBytes(uint64_t code, int width);

}  // namespace coder_internal

// Value `index` of the `count` values in `storage`, narrowed to T (8, 16 or
// 32 bits). False when the storage does not hold `count` values or the
// index is not below `count`. Binds a reader per call: for occasional reads.
template <typename T>
bool ReadShrunkArrayValue(const ShrunkArrayStorage& storage, uint64_t count, uint64_t index,
                          T* value);

// T is float for reading arrays, double for compiling them; both read.
template <typename T>
class FixedPointCoderArray {
 public:
  FixedPointCoderArray();
  ~FixedPointCoderArray();
  FixedPointCoderArray(const FixedPointCoderArray&) = delete;
  FixedPointCoderArray& operator=(const FixedPointCoderArray&) = delete;

  // Reads the stored form (see the file comment). A short read of the header
  // fails without a message; a header out of range or codes that do not
  // cover `count` values fail with an ERROR line. Codes are used in place
  // when the resource is memory-backed (the resource must outlive the
  // array).
  bool Load(tts::FileResource* resource);
  // Writes the stored form; false after an ERROR line on a short write.
  bool Save(tts::FileResource* resource) const;

  // Decodes value `index` into *value. False (after an ERROR line) when the
  // width is not 8, 16 or 32 ("Corrupt encoding size: ") or the value
  // cannot be read ("Failed to read val at index ").
  bool Decode(uint64_t index, T* value) const;

  // Chooses the narrowest of 8, 16 and 32 bits whose rmse over `values` is
  // below `max_rmse` and stores the codes; *rmse receives it. False (after
  // ERROR lines) when no width qualifies; the format and the codes are then
  // unchanged and count() is the number of values.
  bool Compile(const std::vector<double>& values, double max_rmse, double* rmse);
  // Stores `values` as codes of width m + n + 1 (which must be 8, 16 or 32).
  template <typename Code>
  void Construct(const std::vector<double>& values, int m, int n, double rmse);

  int m() const { return m_; }
  int n() const { return n_; }
  int count() const { return count_; }
  int width() const { return width_; }
  const ShrunkArrayStorage& storage() const { return storage_; }

 private:
  // Binds the reader to the codes of `count_` values; false after an ERROR
  // line when they do not fit.
  bool Bind();

  int32_t m_ = 0;
  int32_t n_ = 0;
  int32_t count_ = 0;
  int32_t width_ = 1;
  ShrunkArrayStorage storage_;
  std::unique_ptr<ShrunkArray::Reader> reader_;
  bool bound_ = false;
  // 2^(m+n) and 2^-n of the current format, for Decode.
  uint64_t sign_ = 1;
  double scale_ = 1.0;
};

extern template class FixedPointCoderArray<float>;
extern template class FixedPointCoderArray<double>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_FIXED_POINT_CODER_ARRAY_H_
