#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

constexpr float kLevels[5] = {1, 2, 3, 4, 5};
constexpr float kKneesInDecibel[5] = {-8, -8, -8.5f, -9, -10};
constexpr float kMinimumMagnitude = 0.032767f;

// Limits x to +-32767; a NaN (which no comparison limits) becomes silence,
// so that every output converts to a 16-bit sample.
float Clip(float x) {
  if (std::isnan(x)) return 0.0f;
  return std::min(std::max(x, -DynamicRangeCompression::kFixedPointLimit),
                  DynamicRangeCompression::kFixedPointLimit);
}

// ln a from the float's exponent and mantissa.
float FastLog(float a) {
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof(bits));
  const int exponent = static_cast<int>((bits >> 23) & 0xff);
  const uint32_t mantissa_bits = (bits & 0x7fffffu) | 0x3f800000u;
  float m;
  std::memcpy(&m, &mantissa_bits, sizeof(m));
  return 0.6931472f * (static_cast<float>(exponent - 128) + (2.0f - 0.33333334f * m) * m -
                       0.6666667f);
}

}  // namespace

const float DynamicRangeCompression::kSignalRange[6] = {-65534, -29490, -16384,
                                                        16384,  29490,  65534};
const float DynamicRangeCompression::kSignalCompressedRange[6] = {-32767, -26214, -16384,
                                                                  16384,  26214,  32767};

AdaptiveDynamicRangeCompression::AdaptiveDynamicRangeCompression() {
  level_to_knee_.Initialize(kLevels, kKneesInDecibel, 5);
}

bool AdaptiveDynamicRangeCompression::Initialize(float level, float sample_rate) {
  if (!(sample_rate > 0)) {
    SONEL_ERROR("adaptive dynamic range compression: bad sample rate %g", sample_rate);
    return false;
  }
  const float knee = level_to_knee_.Interpolate(level);
  state_ = 0;
  gain_ = 1;
  sample_rate_ = sample_rate;
  knee_threshold_in_decibel_ = knee;
  knee_threshold_ = knee * 0.115129255f + 10.397177f;
  attack_ = std::exp(-1.0f / (sample_rate * kTauAttack));
  release_ = std::exp(-1.0f / (sample_rate * kTauRelease));
  slope_ = -0.85714287f;
  return true;
}

void AdaptiveDynamicRangeCompression::UpdateGain(float a) {
  // A NaN or infinite sample has no level to follow (and would throw the
  // gain series far outside its range): the gain stays as it is.
  if (!std::isfinite(a)) return;
  a = std::max(a, kMinimumMagnitude);
  const float target = std::max(FastLog(a) - knee_threshold_, 0.0f) * slope_;
  const float c = target <= state_ ? attack_ : release_;
  const float next = c * state_ + (1 - c) * target;
  const float d = next - state_;
  state_ = next;
  const float d2 = d * d, d3 = d2 * d;
  gain_ *= 1 + d + d2 / 2 + d3 / 6 + d2 * d2 / 24 + d3 * d2 / 120;
}

float AdaptiveDynamicRangeCompression::Compress(float x) {
  UpdateGain(std::fabs(x));
  return Clip(x * gain_);
}

void AdaptiveDynamicRangeCompression::Compress(float* left, float* right) {
  UpdateGain(std::max(std::fabs(*left), std::fabs(*right)));
  *left = Clip(*left * gain_);
  *right = Clip(*right * gain_);
}

float AdaptiveDynamicRangeCompression::CompressNormalSpeed(float x) {
  if (!std::isfinite(x)) return Clip(x);
  const float a = std::max(std::fabs(x), kMinimumMagnitude);
  const float target = std::max(std::log(a) - knee_threshold_, 0.0f) * slope_;
  const float c = target <= state_ ? attack_ : release_;
  state_ = c * state_ + (1 - c) * target;
  return Clip(x * std::exp(state_));
}

float AdaptiveDynamicRangeCompression::CompressSlow(float x) {
  if (!std::isfinite(x)) return Clip(x);
  const float level = std::max(std::fabs(x / kFixedPointLimit), 1e-6f);
  const float target =
      std::max(20.0f * std::log10(level) - knee_threshold_in_decibel_, 0.0f) * slope_;
  const float c = target <= -state_ ? attack_ : release_;
  state_ = c * state_ - (1 - c) * target;
  return Clip(x * std::pow(10.0f, -state_ / 20.0f));
}

DynamicRangeCompression::DynamicRangeCompression() {
  curve_.Initialize(kSignalRange, kSignalCompressedRange, 6);
}

int DynamicRangeCompression::ParseAlgorithmString(const std::string& name) {
  if (name == "non") return 1;
  if (name == "linear") return 2;
  if (name == "adaptive") return 3;
  return 0;
}

bool DynamicRangeCompression::Initialize(const std::string& name, float level,
                                         float sample_rate) {
  mode_ = ParseAlgorithmString(name);
  switch (mode_) {
    case 1:
    case 2:
      return true;
    case 3:
      return adaptive_.Initialize(level, sample_rate);
    default:
      SONEL_ERROR(
          "dynamic range compression algorithm `%s` is not supported. no compression is used, "
          "just clipping",
          name.c_str());
      return false;
  }
}

bool DynamicRangeCompression::Initialize(CorvaneParams_DynamicRangeCompressionType type,
                                         float level, float sample_rate) {
  switch (type) {
    case CorvaneParams::NO_COMPRESSION:
      mode_ = 1;
      return true;
    case CorvaneParams::LINEAR:
      mode_ = 2;
      return true;
    case CorvaneParams::ADAPTIVE:
      mode_ = 3;
      return adaptive_.Initialize(level, sample_rate);
  }
  return false;
}

float DynamicRangeCompression::Compress(float x) {
  if (std::isnan(x)) return 0.0f;
  switch (mode_) {
    case 2:
      return Clip(curve_.Interpolate(x));
    case 3:
      return adaptive_.Compress(x);
    default:
      return Clip(x);
  }
}

float SimpleDynamicRangeCompressionPelmar::Compress(float x) {
  const float a = std::fabs(x);
  if (a < kKneeThreshold) return x;
  const float v = kKneeThreshold + kInterval * (a - kKneeThreshold) / a;
  return x < 0 ? -v : v;
}

}  // namespace sonel
}  // namespace speech
