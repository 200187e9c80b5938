#include "speech/sonel/engine/dsp/core/polyphase_resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

constexpr double kTransitionWidth = 125.0;
constexpr double kWindowWidthFactor = 0.23234740584121374;
constexpr double kLengthFactor = 1.8757;
constexpr double kCutoffPosition = 0.984;
constexpr double kQ16Scale = 131072.0;  // 2^17: 2 fc / fs in Q16

int32_t SaturateTo32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(
      std::max<int64_t>(v, std::numeric_limits<int32_t>::min()),
      std::numeric_limits<int32_t>::max()));
}

// Truncation toward zero that stays defined for any rate a caller passes:
// NaN gives 0 and values beyond the int range the nearest limit, so that the
// bounds below refuse them.
int TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(v);
}

// The dot products of `count` taps and samples, in 64-bit and in wrapping
// 32-bit arithmetic (as the target's registers wrap). Integer sums do not
// depend on their order (the 64-bit ones cannot overflow: at most 4096
// products below 2^47), so eight independent partial sums (which the compiler
// may keep in vector lanes) give the bits of one running sum.
constexpr int kLanes = 8;

template <typename In>
int64_t WideDot(const int32_t* taps, const In* x, int count) {
  int64_t lanes[kLanes] = {0};
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) lanes[k] += static_cast<int64_t>(taps[i + k]) * x[i + k];
  }
  int64_t sum = 0;
  for (int k = 0; k < kLanes; ++k) sum += lanes[k];
  for (; i < count; ++i) sum += static_cast<int64_t>(taps[i]) * x[i];
  return sum;
}

template <typename In>
uint32_t WrappingDot(const int32_t* taps, const In* x, int count) {
  uint32_t lanes[kLanes] = {0};
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) {
      lanes[k] += static_cast<uint32_t>(taps[i + k]) *
                  static_cast<uint32_t>(static_cast<int32_t>(x[i + k]));
    }
  }
  uint32_t sum = 0;
  for (int k = 0; k < kLanes; ++k) sum += lanes[k];
  for (; i < count; ++i) {
    sum += static_cast<uint32_t>(taps[i]) * static_cast<uint32_t>(static_cast<int32_t>(x[i]));
  }
  return sum;
}

}  // namespace

int GreatestCommonDivisor(int a, int b) {
  if (a <= 0 || b <= 0) return -1;
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

PolyphaseResample::PolyphaseResample(bool wide_accumulator) : wide_accumulator_(wide_accumulator) {
  Initialize();
}

PolyphaseResample::PolyphaseResample(int input_rate, int output_rate, bool wide_accumulator)
    : wide_accumulator_(wide_accumulator) {
  Initialize();
  SetSamplingRates(input_rate, output_rate);
}

bool PolyphaseResample::Initialize() {
  gain_ = 1.0;
  input_offset_ = 0;
  branch_offset_ = 0;
  branch_ = 0;
  reserved_ = 0;
  initialized_ = true;
  return true;
}

bool PolyphaseResample::Reset() { return Initialize(); }

bool PolyphaseResample::SetSamplingRates(double input_rate, double output_rate) {
  gain_ = 1.0;
  input_rate_ = input_rate;
  coefficients_.clear();
  const double nyquist = std::min(input_rate, output_rate) / 2;
  const int gcd = GreatestCommonDivisor(TruncateToInt(input_rate), TruncateToInt(output_rate));
  const double pass_edge = nyquist - kTransitionWidth;
  window_width_ = (nyquist - pass_edge) * kWindowWidthFactor;
  fir_length_ = TruncateToInt(std::floor(input_rate * kLengthFactor / window_width_));
  if (fir_length_ % 2 == 0 && fir_length_ < std::numeric_limits<int>::max()) ++fir_length_;
  cutoff_frequency_ = pass_edge + kCutoffPosition * window_width_;
  up_sample_factor_ = TruncateToInt(std::floor(output_rate / gcd));
  down_sample_factor_ = TruncateToInt(std::floor(input_rate / gcd));
  valid_ = true;
  if (fir_length_ < 1) {
    SONEL_ERROR("condition failed: fir_length_ (%d) >= 1 (1).", fir_length_);
    valid_ = false;
  }
  if (fir_length_ > kMaxFilterLength) {
    SONEL_ERROR("condition failed: fir_length_ (%d) <= kMaxFilterLength (%d).", fir_length_,
                kMaxFilterLength);
    valid_ = false;
  }
  if (up_sample_factor_ < 1) {
    SONEL_ERROR("condition failed: up_sample_factor_ (%d) >= 1 (1).", up_sample_factor_);
    valid_ = false;
  }
  if (up_sample_factor_ > kMaxUpSampleFactor) {
    SONEL_ERROR("condition failed: up_sample_factor_ (%d) <= kMaxUpSampleFactor (%d).",
                up_sample_factor_, kMaxUpSampleFactor);
    valid_ = false;
  }
  // A rate pair that yields no usable down-sampling factor is refused too,
  // so that processing never divides by zero.
  if (down_sample_factor_ < 1) valid_ = false;
  return valid_;
}

int PolyphaseResample::GetOutputSignalLength(int n) const {
  if (down_sample_factor_ < 1 || up_sample_factor_ < 1) return 0;
  return static_cast<int>(static_cast<double>(n) * up_sample_factor_ / down_sample_factor_);
}

void PolyphaseResample::SetCoefficientArray() {
  const int length = fir_length_;
  const int up = up_sample_factor_;
  const int down = down_sample_factor_;
  coefficients_.assign(static_cast<size_t>(up) * length, 0);
  for (int j = 0; j < up; ++j) {
    const double phase = static_cast<double>(j) * down / up;
    const double fraction = phase - std::floor(phase);
    for (int i = 0; i < length; ++i) {
      const double t = ((length - 1) / 2 - i + fraction) / input_rate_;
      const double a = 2 * M_PI * cutoff_frequency_ * t;
      const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(std::fmod(a, 2 * M_PI)) / a;
      const double x = 2 * window_width_ * t;
      const double window = std::exp(-M_PI * x * x);
      coefficients_[static_cast<size_t>(j) * length + i] = static_cast<int32_t>(
          cutoff_frequency_ * gain_ * kQ16Scale * sinc * window / input_rate_);
    }
  }
}

template <typename In, typename Out>
void PolyphaseResample::Run(const In* in, int n, Out* out, int out_length, bool clamp) {
  const int length = fir_length_;
  const int half = length / 2;
  const int up = up_sample_factor_;
  const int down = down_sample_factor_;
  for (int o = 0; o < out_length; ++o) {
    const int centre = input_offset_ + (down * branch_) / up;
    const int lo = std::max(centre - half, 0);
    const int hi = std::min(centre + half, n - 1);
    const int32_t* row = &coefficients_[static_cast<size_t>(branch_) * length];
    const int shift = half - centre;  // tap of input sample t: row[t + shift]
    int64_t value = 0;
    const int count = hi - lo + 1;
    if (count <= 0) {
      value = 0;
    } else if (wide_accumulator_) {
      value = SaturateTo32(WideDot(row + lo + shift, in + lo, count) >> 16);
    } else {
      value = static_cast<int32_t>(WrappingDot(row + lo + shift, in + lo, count)) >> 16;
    }
    if (clamp) value = std::min<int64_t>(std::max<int64_t>(value, -32768), 32767);
    out[o] = static_cast<Out>(value);
    if (++branch_ == up) {
      branch_ = 0;
      input_offset_ += down;
    }
    branch_offset_ = branch_ * length;
  }
  // The next block starts where this one ends.
  input_offset_ -= n;
}

bool PolyphaseResample::ProcessWave(const std::vector<short>& in, std::vector<short>* out) {
  out->assign(GetOutputSignalLength(static_cast<int>(in.size())), 0);
  if (!valid_) return false;
  if (coefficients_.empty()) SetCoefficientArray();
  Run(in.data(), static_cast<int>(in.size()), out->data(), static_cast<int>(out->size()), true);
  return valid_;
}

template <typename T>
bool PolyphaseResample::ProcessWaveFloatingArithmetic(const std::vector<T>& in,
                                                      std::vector<T>* out) {
  out->assign(GetOutputSignalLength(static_cast<int>(in.size())), 0);
  if (!valid_) return false;
  T peak = 0;
  bool finite = true;
  for (T v : in) {
    peak = std::max<T>(peak, std::fabs(v));
    finite = finite && std::isfinite(v);
  }
  if (!finite) {
    // No scale brings such a signal into the fixed-point range.
    SONEL_ERROR("PolyphaseResample: input signal is not finite");
    return false;
  }
  if (peak == 0) return valid_;
  if (coefficients_.empty()) SetCoefficientArray();
  const double to_fixed = 32767.0 / (1.25 * peak);
  std::vector<int32_t> fixed(in.size());
  for (size_t i = 0; i < in.size(); ++i) fixed[i] = static_cast<int32_t>(in[i] * to_fixed);
  std::vector<int32_t> result(out->size());
  Run(fixed.data(), static_cast<int>(fixed.size()), result.data(), static_cast<int>(result.size()),
      false);
  const double from_fixed = 1.25 * peak / 32767.0;
  for (size_t i = 0; i < result.size(); ++i) (*out)[i] = static_cast<T>(result[i] * from_fixed);
  return valid_;
}

template bool PolyphaseResample::ProcessWaveFloatingArithmetic<double>(const std::vector<double>&,
                                                                       std::vector<double>*);
template bool PolyphaseResample::ProcessWaveFloatingArithmetic<float>(const std::vector<float>&,
                                                                      std::vector<float>*);

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
