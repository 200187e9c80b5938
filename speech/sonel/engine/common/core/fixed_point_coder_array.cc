/*
 * Stores arrays of real numbers as fixed-point codes with m integer bits, n fraction bits and a
 * sign bit, packed in a ShrunkArray. Compile picks the narrowest of 8, 16 and 32 bits whose error
 * is small enough, and Construct encodes, byte-swaps and packs the values; Save and Load move the
 * header and the packed storage to and from a resource. Compile and Load both finish through Bind,
 * which attaches the reader to the storage. Decode depends on that: it refuses to read while
 * bound_ is false, and undoes the byte swap before scaling.
 */
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {

FixedPointFormat::FixedPointFormat(int m, int n) : m_(m), n_(n) {
  CHECK(m_ >= 0) << " m_>=0";
  CHECK(n_ >= 0) << " n_>=0";
  CHECK(m_ <= 63 && n_ <= 63 && m_ + n_ + 1 <= 64) << " m_ + n_ + 1<=64";
  sign_ = uint64_t{1} << (m_ + n_);
  // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
  mask_ = m_ + n_ + 1 == 64 ? ~uint64_t{0} : (uint64_t{1} << (m_ + n_ + 1)) - 1;
  scale_ = std::ldexp(1.0, -n_);
}

// Rounds x to the nearest multiple of 2^-n and saturates at the ends of the range. With m = 3 and
// n = 4 the limit is 128: 1.5 becomes 24, 8.0 would be 128 and is held at 127, and -9.0 becomes
// -128, returned as 0x80. The limits are compared in double because converting an out-of-range
// double to int64_t is undefined.
uint64_t FixedPointFormat::Encode(double x) const {
  const double c = std::round(x * std::ldexp(1.0, n_));
  const double limit = static_cast<double>(sign_);  // L = 2^(m+n), exact
  int64_t code;
  if (c >= limit) {
    code = static_cast<int64_t>(sign_ - 1);
  } else if (c > -limit) {
    code = static_cast<int64_t>(c);
  } else {
    // Written this way because at width 64 sign_ itself, 2^63, does not fit in int64_t.
    code = -static_cast<int64_t>(sign_ - 1) - 1;
  }
  return static_cast<uint64_t>(code) & mask_;
}

namespace coder_internal {

// Sizes m by the largest magnitude and gives the other bits, less the sign, to n, which must come
// to at least 3. A peak of 4.5 is raised to 5, whose base-2 logarithm of 2.32 rounds up to m = 3,
// so width 8 leaves n = 4. A peak of 20 needs 5 bits, more than the 4 that width 8 allows, but
// width 16 takes it with n = 10.
bool DetermineParameters(const std::vector<double>& values, int width, int* m, int* n) {
  if (values.empty()) {
    SONEL_ERROR("Nothing to encode!");
    return false;
  }
  const auto range = std::minmax_element(values.begin(), values.end());
  const double lo = *range.first;
  const double hi = *range.second;
  const double a = std::fabs(hi) > std::fabs(lo) ? hi : lo;
  const double c = std::ceil(std::fabs(a));
  double bits = 1;
  if (c > 1) bits = std::ceil(std::log(c) * 1.4426950408889634);
  // Infinite or NaN magnitudes leave no fraction bits either.
  if (!(bits <= width - 4)) {
    SONEL_WARN("We don't have enough bits left for the fractional part");
    return false;
  }
  *m = static_cast<int>(bits);
  *n = width - *m - 1;
  return true;
}

// Its own inverse, so Construct and Decode share it; at width 16, 0x1234 becomes 0x3412.
uint64_t ReverseCodeBytes(uint64_t code, int width) {
  switch (width) {
    case 32:
      return __builtin_bswap32(static_cast<uint32_t>(code));
    case 16:
      return __builtin_bswap16(static_cast<uint16_t>(code));
    default:
      return code & 0xff;
  }
}

}  // namespace coder_internal

template <typename T>
bool ReadShrunkArrayValue(const ShrunkArrayStorage& storage, uint64_t count, uint64_t index,
                          T* value) {
  // SharedGet is given an unsigned int index, so larger counts are turned away before the cast
  // below could shorten the index.
  if (index >= count || count > 0xffffffffu) return false;
  std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
  if (!reader->BindChecked(storage.words(), storage.size(), storage.descriptor(), count)) {
    return false;
  }
  *value = static_cast<T>(reader->SharedGet(static_cast<unsigned int>(index)));
  return true;
}

template bool ReadShrunkArrayValue<uint8_t>(const ShrunkArrayStorage&, uint64_t, uint64_t,
                                            uint8_t*);
template bool ReadShrunkArrayValue<uint16_t>(const ShrunkArrayStorage&, uint64_t, uint64_t,
                                             uint16_t*);
template bool ReadShrunkArrayValue<uint32_t>(const ShrunkArrayStorage&, uint64_t, uint64_t,
                                             uint32_t*);

template <typename T>
FixedPointCoderArray<T>::FixedPointCoderArray() : reader_(ShrunkArray::Reader::New()) {}

template <typename T>
FixedPointCoderArray<T>::~FixedPointCoderArray() = default;

template <typename T>
bool FixedPointCoderArray<T>::Bind() {
  bound_ = false;
  // An empty array succeeds but stays unbound, as there is nothing to read; Decode then rejects
  // any index.
  if (count_ == 0) return true;
  if (!storage_.BindChecked(reader_.get(), static_cast<uint64_t>(count_))) return false;
  bound_ = true;
  return true;
}

template <typename T>
bool FixedPointCoderArray<T>::Load(tts::FileResource* resource) {
  bound_ = false;
  int32_t header[3];
  for (int32_t& field : header) {
    if (!stored_io::ReadValue(resource, &field)) return false;
  }
  const int32_t m = header[0], n = header[1], count = header[2];
  // Tested before the FixedPointFormat below is built, whose CHECKs would otherwise end the
  // program on a bad header.
  if (!FixedPointFormat::Valid(m, n) || count < 0) {
    SONEL_ERROR("Corrupt fixed-point header: m = %d, n = %d, count = %d", m, n, count);
    return false;
  }
  m_ = m;
  n_ = n;
  count_ = count;
  width_ = m + n + 1;
  const FixedPointFormat format(m_, n_);
  sign_ = uint64_t{1} << (m_ + n_);
  scale_ = std::ldexp(1.0, -n_);
  if (!storage_.Load(resource)) return false;
  return Bind();
}

template <typename T>
bool FixedPointCoderArray<T>::Save(tts::FileResource* resource) const {
  const int32_t header[3] = {m_, n_, count_};
  if (!stored_io::WriteItems(resource, header, 3)) {
    SONEL_ERROR("Failed to write the fixed-point header");
    return false;
  }
  return storage_.Save(resource);
}

template <typename T>
bool FixedPointCoderArray<T>::Decode(uint64_t index, T* value) const {
  // ReverseCodeBytes treats widths other than 32 and 16 as a single byte, so unsupported widths
  // have to stop here.
  if (width_ != 32 && width_ != 16 && width_ != 8) {
    SONEL_ERROR("Corrupt encoding size: %d", width_);
    return false;
  }
  if (!bound_ || index >= static_cast<uint64_t>(count_)) {
    SONEL_ERROR("Failed to read val at index %llu", static_cast<unsigned long long>(index));
    return false;
  }
  const uint64_t stored = reader_->SharedGet(static_cast<unsigned int>(index));
  // With m = 5 and n = 10, -1.0 is stored as 0x00fc and turns back into 0xfc00. The sign bit is
  // 0x8000, so the next step gives 0x7c00 - 0x8000 = -1024, and scaling by 2^-10 restores -1.0.
  const uint64_t code = coder_internal::ReverseCodeBytes(stored, width_);
  // Sign-extend from bit m + n (the code has no bits above the width).
  const int64_t s = static_cast<int64_t>((code ^ sign_) - sign_);
  *value = static_cast<T>(static_cast<double>(s) * scale_);
  return true;
}

template <typename T>
template <typename Code>
void FixedPointCoderArray<T>::Construct(const std::vector<double>& values, int m, int n,
                                        double rmse) {
  m_ = m;
  n_ = n;
  width_ = m + n + 1;
  count_ = static_cast<int32_t>(values.size());
  // A Code narrower than the width would lose high bits in the cast below.
  CHECK(width_ == 8 * static_cast<int>(sizeof(Code))) << " width matches the code type";
  if (compat::FLAGS_v > 0) {
    SONEL_INFO("Choosing %d-bit representation (rmse: %g).", width_, rmse);
  }
  const FixedPointFormat format(m_, n_);
  sign_ = uint64_t{1} << (m_ + n_);
  scale_ = std::ldexp(1.0, -n_);
  std::vector<Code> codes;
  codes.reserve(values.size());
  for (double x : values) {
    codes.push_back(static_cast<Code>(coder_internal::ReverseCodeBytes(format.Encode(x), width_)));
  }
  storage_.Clear();
  // ShrunkArray::Write is skipped for an empty array, which Bind accepts without any storage.
  if (!codes.empty()) {
    uint64_t descriptor[2];
    std::vector<uint64_t> words;
    ShrunkArray::Write(codes.data(), static_cast<unsigned int>(codes.size()), 3, descriptor,
                       &words);
    storage_.Assign(descriptor, words);
  }
  CHECK(Bind()) << " freshly packed codes bind";
}

template <typename T>
bool FixedPointCoderArray<T>::Compile(const std::vector<double>& values, double max_rmse,
                                      double* rmse) {
  count_ = static_cast<int32_t>(values.size());
  // Widths are tried from narrow to wide, so the first one within the bound wins. Empty input
  // fails at each width and ends in the error below.
  for (int width : {8, 16, 32}) {
    int m = 0, n = 0;
    if (!coder_internal::DetermineParameters(values, width, &m, &n)) continue;
    const FixedPointFormat format(m, n);
    double sum = 0;
    for (double x : values) {
      const double d = x - format.Decode(format.Encode(x));
      sum += d * d;
    }
    const double error = std::sqrt(sum / static_cast<double>(values.size()));
    // The bound is strict: a max_rmse of 0 rejects even an exact encoding. *rmse is written on
    // success alone.
    if (max_rmse > error) {
      *rmse = error;
      switch (width) {
        case 8:
          Construct<uint8_t>(values, m, n, error);
          break;
        case 16:
          Construct<uint16_t>(values, m, n, error);
          break;
        default:
          Construct<uint32_t>(values, m, n, error);
          break;
      }
      return true;
    }
  }
  SONEL_ERROR("Neither encoding can satisfy epsilon of %g", max_rmse);
  // The codes stay those of the previous format; only the count changed.
  bound_ = false;
  return false;
}

template class FixedPointCoderArray<float>;
template class FixedPointCoderArray<double>;
// Instantiating the class does not explicitly instantiate its member templates, so the three code
// types are named separately for double.
template void FixedPointCoderArray<double>::Construct<uint8_t>(const std::vector<double>&, int,
                                                               int, double);
template void FixedPointCoderArray<double>::Construct<uint16_t>(const std::vector<double>&, int,
                                                                int, double);
template void FixedPointCoderArray<double>::Construct<uint32_t>(const std::vector<double>&, int,
                                                                int, double);

}  // namespace sonel
}  // namespace speech
