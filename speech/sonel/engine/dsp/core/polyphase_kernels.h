// Dot-product kernels of the polyphase resampler: one branch's 16-bit taps
// against kBatch windows of 16-bit samples, `stride` samples apart (the next
// outputs of that branch).
//
// Integer sums do not depend on their order, so every kernel gives the same
// bits: the wrapping sums are exact modulo 2^32, the wide ones exact. Taps
// lie in [-32767, 32767], so no pair of products overflows 32 bits.
// `length` is a multiple of kTapBlock; taps and every window hold `length`
// values.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_KERNELS_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_KERNELS_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {
namespace sigmod {
namespace polyphase {

constexpr int kTapBlock = 32;
constexpr int kBatch = 8;
constexpr int kMaxTap = 32767;

using WrappingDots = void (*)(const int16_t* taps, int length, const int16_t* x, int stride,
                              uint32_t sums[kBatch]);
using WideDots = void (*)(const int16_t* taps, int length, const int16_t* x, int stride,
                          int64_t sums[kBatch]);

// One window's sum.
using WrappingDot = uint32_t (*)(const int16_t* taps, int length, const int16_t* x);
using WideDot = int64_t (*)(const int16_t* taps, int length, const int16_t* x);

struct DotKernels {
  const char* name;
  WrappingDots wrapping;
  WideDots wide;
  WrappingDot wrapping_one;
  WideDot wide_one;
};

// The kernels this processor runs: the portable one first, the fastest last.
const std::vector<DotKernels>& AvailableDotKernels();

}  // namespace polyphase
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_KERNELS_H_
