/*
 * Compares each available kernel, in its batch and single-window forms, with sums computed by a
 * plain 64-bit loop. A table of cases varies window length, stride and the pattern of taps and
 * samples. The exact sum serves the wide kernels directly and, reduced modulo 2^32, the wrapping
 * ones.
 */
#include "speech/sonel/engine/dsp/core/polyphase_kernels.h"

#include <cstdint>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace polyphase {
namespace {

// Every kernel this processor runs against plain loops: random taps and
// samples, and the extremes whose sums wrap 32 bits (or, for the wide
// kernels, need all of 64).
TEST(PolyphaseKernelsTest, EveryKernelGivesThePlainSums) {
  const std::vector<DotKernels>& kernels = AvailableDotKernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_STREQ(kernels.front().name, "portable");
  // A fixed seed gives the same taps and samples on every run, so a failure can be reproduced.
  std::mt19937 random(58);
  std::uniform_int_distribution<int> tap(-kMaxTap, kMaxTap), sample(-32768, 32767);
  struct Case {
    const char* name;
    int length, stride;
    int tap_kind;     // 0 random, 1 all +kMaxTap, 2 all -kMaxTap
    int sample_kind;  // 0 random, 1 all -32768, 2 all 32767, 3 alternating
  };
  // In "wraps up", each product is -32767 * -32768 = 1073709056; 4096 of them make 4397912293376,
  // of which the low 32 bits are 4160749568. Stride 0 makes the eight windows coincide.
  const Case cases[] = {
      {"random", 1056, 10, 0, 0},   {"short", kTapBlock, 1, 0, 0},
      {"overlapping", 4096, 1, 0, 0}, {"no stride", 96, 0, 0, 3},
      {"wraps up", 4096, 3, 2, 1},  {"wraps down", 4096, 7, 1, 1},
      {"largest", 4096, 441, 1, 2}, {"signs", 2048, 5, 0, 3},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> taps(c.length);
    // Holds exactly up to the end of the last window: "random" needs 1056 + 7 * 10 = 1126 samples.
    std::vector<int16_t> x(static_cast<size_t>(c.length) + (kBatch - 1) * c.stride);
    for (auto& t : taps) {
      t = static_cast<int16_t>(c.tap_kind == 0 ? tap(random)
                               : c.tap_kind == 1 ? kMaxTap
                                                 : -kMaxTap);
    }
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = static_cast<int16_t>(c.sample_kind == 0   ? sample(random)
                                  : c.sample_kind == 1 ? -32768
                                  : c.sample_kind == 2 ? 32767
                                                       : (i % 3 == 0 ? -32768 : 32767));
    }
    uint32_t wrapped[kBatch];
    int64_t exact[kBatch];
    for (int k = 0; k < kBatch; ++k) {
      exact[k] = 0;
      for (int i = 0; i < c.length; ++i) exact[k] += int64_t{taps[i]} * x[k * c.stride + i];
      // Conversion to unsigned keeps the value modulo 2^32 for negative sums too.
      wrapped[k] = static_cast<uint32_t>(static_cast<uint64_t>(exact[k]));
    }
    for (const DotKernels& kernel : kernels) {
      SCOPED_TRACE(std::string(c.name) + " on " + kernel.name);
      uint32_t sums[kBatch];
      int64_t wide[kBatch];
      kernel.wrapping(taps.data(), c.length, x.data(), c.stride, sums);
      kernel.wide(taps.data(), c.length, x.data(), c.stride, wide);
      for (int k = 0; k < kBatch; ++k) {
        EXPECT_EQ(sums[k], wrapped[k]) << k;
        EXPECT_EQ(wide[k], exact[k]) << k;
      }
      // The single-window forms start one stride in, so they must match entry 1 of the batch.
      EXPECT_EQ(kernel.wrapping_one(taps.data(), c.length, x.data() + c.stride), wrapped[1]);
      EXPECT_EQ(kernel.wide_one(taps.data(), c.length, x.data() + c.stride), exact[1]);
    }
  }
}

}  // namespace
}  // namespace polyphase
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
