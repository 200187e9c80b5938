#include "speech/sonel/engine/dsp/core/polyphase_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/polyphase_kernels.h"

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

// The fast coefficient table: sin and the Gaussian are advanced by rotation
// and ratio recurrences from exact values every kAnchorSpacing taps. That
// puts each value within about 1e-11 of the formula's, relative to the
// envelope scale * window / max(|a|, 1) (3e-12 at most over the 21 million
// coefficients of 196 rate pairs); a value within kAgreement of that
// envelope of an integer, where the two truncations could differ, is
// computed by the formula itself, so the table has the formula's bits.
constexpr int kAnchorSpacing = 64;
constexpr double kAgreement = 1e-8;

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
  taps16_.clear();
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

int32_t PolyphaseResample::DirectCoefficient(int j, int i) const {
  const int length = fir_length_;
  const double phase = static_cast<double>(j) * down_sample_factor_ / up_sample_factor_;
  const double fraction = phase - std::floor(phase);
  const double t = ((length - 1) / 2 - i + fraction) / input_rate_;
  const double a = 2 * M_PI * cutoff_frequency_ * t;
  const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(std::fmod(a, 2 * M_PI)) / a;
  const double x = 2 * window_width_ * t;
  const double window = std::exp(-M_PI * x * x);
  return static_cast<int32_t>(cutoff_frequency_ * gain_ * kQ16Scale * sinc * window / input_rate_);
}

void PolyphaseResample::SetCoefficientArray() {
  coefficients_.clear();
  taps16_.clear();
  remainders_.clear();
  remainder_begin_.clear();
  if (!valid_) return;
  const int length = fir_length_;
  const int up = up_sample_factor_;
  const int down = down_sample_factor_;
  coefficients_.assign(static_cast<size_t>(up) * length, 0);
  const double scale = cutoff_frequency_ * gain_ * kQ16Scale / input_rate_;
  // Per tap the sinc's argument falls by `step` and the Gaussian
  // exp(-gamma u^2) of the tap's position u changes by a ratio that itself
  // falls by the factor exp(-2 gamma).
  const double step = 2 * M_PI * cutoff_frequency_ / input_rate_;
  const double sin_step = std::sin(step), cos_step = std::cos(step);
  const double spread = 2 * window_width_ / input_rate_;
  const double gamma = M_PI * spread * spread;
  const double ratio_step = std::exp(-2 * gamma);
  for (int j = 0; j < up; ++j) {
    const double phase = static_cast<double>(j) * down / up;
    const double fraction = phase - std::floor(phase);
    int32_t* row = &coefficients_[static_cast<size_t>(j) * length];
    for (int anchor = 0; anchor < length; anchor += kAnchorSpacing) {
      const double u0 = (length - 1) / 2 - anchor + fraction;
      const double t0 = u0 / input_rate_;
      const double a0 = 2 * M_PI * cutoff_frequency_ * t0;
      double s = std::sin(a0), c = std::cos(a0);
      const double x0 = 2 * window_width_ * t0;
      double g = std::exp(-M_PI * x0 * x0);
      double ratio = std::exp(gamma * (2 * u0 - 1));
      const int end = std::min(anchor + kAnchorSpacing, length);
      for (int i = anchor; i < end; ++i) {
        // The argument by a shorter route than the formula's (equal to
        // within rounding, and 0 exactly where the formula's is: there the
        // formula's own sinc of 1 is taken).
        const double a = ((length - 1) / 2 - i + fraction) * step;
        bool direct = a == 0;
        if (!direct) {
          const double inverse = 1 / a;
          const double v = scale * s * g * inverse;
          const double envelope = std::fabs(scale) * g * std::min(std::fabs(inverse), 1.0);
          const double below = std::fabs(v - static_cast<double>(static_cast<int32_t>(v)));
          direct = !(std::min(below, 1 - below) > kAgreement * envelope);
          if (!direct) row[i] = static_cast<int32_t>(v);
        }
        if (direct) row[i] = DirectCoefficient(j, i);
        const double s_next = s * cos_step - c * sin_step;
        c = c * cos_step + s * sin_step;
        s = s_next;
        g *= ratio;
        ratio *= ratio_step;
      }
    }
  }
  // The 16-bit rows, 64-byte aligned, and the remainders beyond 16 bits.
  tap_stride_ = (length + polyphase::kTapBlock - 1) / polyphase::kTapBlock * polyphase::kTapBlock;
  taps16_.assign(static_cast<size_t>(up) * tap_stride_ + 32, 0);
  const uintptr_t address = reinterpret_cast<uintptr_t>(taps16_.data());
  taps16_offset_ = static_cast<int>((64 - address % 64) % 64 / sizeof(int16_t));
  remainder_begin_.assign(up + 1, 0);
  for (int j = 0; j < up; ++j) {
    remainder_begin_[j] = static_cast<int>(remainders_.size());
    const int32_t* row = &coefficients_[static_cast<size_t>(j) * length];
    int16_t* row16 = &taps16_[taps16_offset_ + static_cast<size_t>(j) * tap_stride_];
    for (int i = 0; i < length; ++i) {
      const int32_t tap = std::min(std::max(row[i], -polyphase::kMaxTap), polyphase::kMaxTap);
      row16[i] = static_cast<int16_t>(tap);
      if (tap != row[i]) remainders_.push_back({i, row[i] - tap});
    }
  }
  remainder_begin_[up] = static_cast<int>(remainders_.size());
}

template <typename In>
int64_t PolyphaseResample::ClippedOutput(const In* in, int n, int branch, int centre) const {
  const int length = fir_length_;
  const int half = length / 2;
  const int lo = std::max(centre - half, 0);
  const int hi = std::min(centre + half, n - 1);
  if (hi < lo) return 0;
  // Sample t meets tap t - centre + half.
  const int32_t* row = &coefficients_[static_cast<size_t>(branch) * length];
  if (wide_accumulator_) {
    int64_t sum = 0;
    for (int t = lo; t <= hi; ++t) sum += static_cast<int64_t>(row[t - centre + half]) * in[t];
    return SaturateTo32(sum >> 16);
  }
  uint32_t sum = 0;
  for (int t = lo; t <= hi; ++t) {
    sum += static_cast<uint32_t>(row[t - centre + half]) *
           static_cast<uint32_t>(static_cast<int32_t>(in[t]));
  }
  return static_cast<int32_t>(sum) >> 16;
}

template <typename In, typename Out>
void PolyphaseResample::Run(const In* in, int n, Out* out, int out_length, bool clamp) {
  using polyphase::kBatch;
  const int length = fir_length_;
  const int half = length / 2;
  const int up = up_sample_factor_;
  const int down = down_sample_factor_;
  const polyphase::DotKernels& kernel = polyphase::AvailableDotKernels().back();
  // A branch index left beyond the factor by a change of rates counts on
  // as the running position does: whole cycles of U advance the input by D.
  if (branch_ >= up) {
    input_offset_ += branch_ / up * down;
    branch_ %= up;
  }
  // Sample t at half + t between zeros: the window of an output centred on
  // c in [0, n) starts at c and holds tap_stride_ samples. (The samples fit
  // 16 bits: the floating entry point scales them below 26215.)
  std::vector<int16_t> padded(static_cast<size_t>(n) + tap_stride_ + 1, 0);
  for (int t = 0; t < n; ++t) padded[half + t] = static_cast<int16_t>(in[t]);
  auto store = [&](int o, int64_t value) {
    if (clamp) value = std::min<int64_t>(std::max<int64_t>(value, -32768), 32767);
    out[o] = static_cast<Out>(value);
  };
  const int16_t* taps = taps16_.data() + taps16_offset_;
  // Output o is of branch (branch_ + o) mod U, centred on input_offset_ +
  // D floor((branch_ + o) / U) + floor(D j / U); the outputs of one branch
  // lie D samples apart.
  for (int j = 0; j < up; ++j) {
    int o = (j - branch_ + up) % up;
    if (o >= out_length) continue;
    const int16_t* row = taps + static_cast<size_t>(j) * tap_stride_;
    const Remainder* rest = remainders_.data() + remainder_begin_[j];
    const Remainder* rest_end = remainders_.data() + remainder_begin_[j + 1];
    int64_t centre =
        input_offset_ + static_cast<int64_t>((branch_ + o) / up) * down + (down * j) / up;
    while (o < out_length) {
      if (centre < 0 || centre >= n) {
        store(o, ClippedOutput(in, n, j, static_cast<int>(centre)));
        o += up;
        centre += down;
        continue;
      }
      // The run of outputs whose windows lie inside the padded copy, in
      // batches; a short last batch is taken back to end with the run (its
      // first outputs are computed twice, to the same values), and a run
      // shorter than one batch goes one output per call.
      int run = 1;
      while (o + static_cast<int64_t>(run) * up < out_length &&
             centre + static_cast<int64_t>(run) * down < n) {
        ++run;
      }
      for (int done = 0; done < run;) {
        const int first = run < kBatch ? done : std::min(done, run - kBatch);
        const int batch = run < kBatch ? 1 : kBatch;
        const int16_t* x = padded.data() + centre + static_cast<int64_t>(first) * down;
        const int target = o + first * up;
        if (wide_accumulator_) {
          int64_t sums[kBatch];
          if (batch == 1) {
            sums[0] = kernel.wide_one(row, tap_stride_, x);
          } else {
            kernel.wide(row, tap_stride_, x, down, sums);
          }
          for (int b = 0; b < batch; ++b) {
            const int16_t* w = x + static_cast<int64_t>(b) * down;
            for (const Remainder* r = rest; r != rest_end; ++r) {
              sums[b] += static_cast<int64_t>(r->value) * w[r->tap];
            }
            store(target + b * up, SaturateTo32(sums[b] >> 16));
          }
        } else {
          uint32_t sums[kBatch];
          if (batch == 1) {
            sums[0] = kernel.wrapping_one(row, tap_stride_, x);
          } else {
            kernel.wrapping(row, tap_stride_, x, down, sums);
          }
          for (int b = 0; b < batch; ++b) {
            const int16_t* w = x + static_cast<int64_t>(b) * down;
            for (const Remainder* r = rest; r != rest_end; ++r) {
              sums[b] += static_cast<uint32_t>(r->value) *
                         static_cast<uint32_t>(static_cast<int32_t>(w[r->tap]));
            }
            store(target + b * up, static_cast<int32_t>(sums[b]) >> 16);
          }
        }
        done = first + batch;
      }
      o += run * up;
      centre += static_cast<int64_t>(run) * down;
    }
  }
  if (out_length > 0) {
    const int64_t position = static_cast<int64_t>(branch_) + out_length;
    input_offset_ += static_cast<int>(position / up * down);
    branch_ = static_cast<int>(position % up);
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
