// Table-driven cosines and the uniform noise shared by the harmonic
// vocoder's samplers, processor and synthesis engine.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_FAST_MATH_FUNCTIONS_H_
#define SPEECH_SONEL_ENGINE_VOCODER_FAST_MATH_FUNCTIONS_H_

#include <cstdint>

#include "speech/sonel/engine/dsp/core/rand48.h"

namespace speech {
namespace sonel {
namespace math {

// Cosine over one cycle in 2^kBits segments, linear inside each: a phase x
// (radians) becomes the fixed-point p = (int)(x 2^23 / 2 pi); bits 23 - kBits
// .. 22 of p select the segment and the bits below give the fraction.
template <int kBits>
class LinearCodebookSinCos {
 public:
  static constexpr int kSize = 1 << kBits;
  static constexpr int kFractionBits = 23 - kBits;

  // The shared table (filled once, read-only afterwards).
  static const LinearCodebookSinCos& Get();

  float Cos(float x) const {
    const uint32_t p = static_cast<uint32_t>(
        static_cast<int64_t>(x * static_cast<float>(8388608.0 / 6.283185307179586)));
    const uint32_t index = (p >> kFractionBits) & (kSize - 1);
    const uint32_t fraction = p & ((1u << kFractionBits) - 1);
    return value_[index] + static_cast<float>(fraction) * slope_[index];
  }

 private:
  LinearCodebookSinCos();
  float value_[kSize];
  float slope_[kSize];
};

}  // namespace math

template <typename T>
class FastMathFunctions {
 public:
  static constexpr long kSeed = 814;

  // Reseeds the owner's generator with kSeed; the generator must outlive
  // this object.
  explicit FastMathFunctions(Rand48* random) : random_(random) { random_->Seed(kSeed); }

  // Codebook cosine and sine (sin x = cos(x - pi/2)) of x radians.
  T Cos(T x) const { return static_cast<T>(codebook_.Cos(static_cast<float>(x))); }
  T Sin(T x) const { return Cos(x - static_cast<T>(1.5707964f)); }

  // The next uniform sample in [-1, 1].
  T Uniform() const { return static_cast<T>(UniformNoiseSample(random_)); }

  Rand48* random() const { return random_; }

 private:
  const math::LinearCodebookSinCos<10>& codebook_ = math::LinearCodebookSinCos<10>::Get();
  Rand48* random_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_FAST_MATH_FUNCTIONS_H_
