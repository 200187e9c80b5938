// Output limiting of synthesized samples before they become 16-bit values.
//
// DynamicRangeCompression selects one of four behaviours: not configured or
// "non" (clip to +-32767), "linear" (a fixed piecewise-linear compression
// curve) or "adaptive" (AdaptiveDynamicRangeCompression, an attack/release
// compressor with a knee that depends on the compression level). An unknown
// name fails initialisation with a log line and leaves clipping active.
// Every path returns a value inside +-32767 (0 for a NaN sample, which
// leaves the adaptive gain unchanged). State carries across calls:
// call Compress once per sample in time order.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_DYNAMIC_RANGE_COMPRESSION_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_DYNAMIC_RANGE_COMPRESSION_H_

#include <string>

#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/vocoder/corvane_params.pb.h"

namespace speech {
namespace sonel {

class AdaptiveDynamicRangeCompression {
 public:
  static constexpr float kTauAttack = 0.001f;
  static constexpr float kTauRelease = 0.015f;
  static constexpr float kDefaultKneeThresholdInDecibel = -8.0f;
  static constexpr float kCompressionRatio = 7.0f;
  static constexpr float kFixedPointLimit = 32767.0f;

  AdaptiveDynamicRangeCompression();

  // Knee from the compression level (1 .. 5: -8, -8, -8.5, -9, -10 dB, end
  // values outside); resets the state. False for a sample rate that is not
  // positive.
  bool Initialize(float level, float sample_rate);

  // The production path: log and exponential approximated, gain tracked
  // multiplicatively.
  float Compress(float x);
  // The same with the exact logarithm and exponential.
  float CompressNormalSpeed(float x);
  // A decibel-domain variant with its state in dB of reduction.
  float CompressSlow(float x);
  // A linked pair: one gain from the louder of the two, applied to both.
  void Compress(float* left, float* right);

  float knee_threshold_in_decibel() const { return knee_threshold_in_decibel_; }
  float gain() const { return gain_; }
  float state() const { return state_; }

 private:
  // Steps 1 to 5 of the fast path for the magnitude a.
  void UpdateGain(float a);

  float sample_rate_ = 0;
  float state_ = 0;
  float gain_ = 1;
  float attack_ = 0;
  float release_ = 0;
  float slope_ = 0;
  float knee_threshold_ = 0;
  float knee_threshold_in_decibel_ = kDefaultKneeThresholdInDecibel;
  sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> level_to_knee_;
};

class DynamicRangeCompression {
 public:
  static constexpr float kFixedPointLimit = 32767.0f;
  // The fixed compression curve.
  static const float kSignalRange[6];
  static const float kSignalCompressedRange[6];

  // Clip only, until initialised.
  DynamicRangeCompression();
  DynamicRangeCompression(const DynamicRangeCompression&) = delete;
  DynamicRangeCompression& operator=(const DynamicRangeCompression&) = delete;

  // "non" -> 1, "linear" -> 2, "adaptive" -> 3, anything else -> 0.
  static int ParseAlgorithmString(const std::string& name);

  bool Initialize(const std::string& name, float level, float sample_rate);
  // NO_COMPRESSION, LINEAR or ADAPTIVE; another value fails and keeps the
  // mode.
  bool Initialize(CorvaneParams_DynamicRangeCompressionType type, float level, float sample_rate);

  float Compress(float x);

  int mode() const { return mode_; }

 private:
  int mode_ = 1;
  AdaptiveDynamicRangeCompression adaptive_;
  sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> curve_;
};

// A soft limiter above 20000.
class SimpleDynamicRangeCompressionPelmar {
 public:
  static constexpr float kKneeThreshold = 20000.0f;
  static constexpr float kInterval = 12767.0f;
  static constexpr float kFixedPointLimit = 32767.0f;

  static float Compress(float x);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_DYNAMIC_RANGE_COMPRESSION_H_
