// A 48-bit linear congruential generator with the arithmetic of POSIX
// srand48 / lrand48, held by its owner instead of by the process: two
// owners seeded alike draw the same numbers whatever other threads do.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_RAND48_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_RAND48_H_

#include <cstdint>

namespace speech {
namespace sonel {

class Rand48 {
 public:
  explicit Rand48(long seed = 0) { Seed(seed); }

  // As srand48: the state becomes the low 32 bits of seed, then 0x330E.
  void Seed(long seed) {
    state_ = (static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 16) | 0x330Eu;
  }

  // As lrand48: the next state's top 31 bits, in [0, 2^31).
  long Next() {
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
    return static_cast<long>(state_ >> 17);
  }

 private:
  static constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
  static constexpr uint64_t kIncrement = 0xB;
  static constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
  uint64_t state_;
};

// Uniform noise in [-1, 1] from the generator: 2 ((Next() >> 16) / 32767 -
// 0.5), the constant 1/32767 in single precision.
inline float UniformNoiseSample(Rand48* random) {
  return 2.0f * (static_cast<float>(random->Next() >> 16) * (1.0f / 32767.0f) - 0.5f);
}

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_RAND48_H_
