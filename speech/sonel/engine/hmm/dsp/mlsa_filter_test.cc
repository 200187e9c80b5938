#include "speech/sonel/engine/hmm/dsp/mlsa_filter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// MLSA coefficients of a speech-like mel-cepstrum scaled by `sharpness`
// (1: ordinary speech; large: resonances that ring for a long time, or a
// filter that overflows).
std::vector<float> Coefficients(int m, float a, float sharpness, std::mt19937* rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> c(m + 1);
  c[0] = 0.3f * u(*rng);
  for (int k = 1; k <= m; ++k) {
    c[k] = sharpness * 1.5f * std::pow(0.88f, static_cast<float>(k)) *
           (std::cos(0.9f * k + u(*rng)) + 0.3f * u(*rng));
  }
  mc2b(c.data(), c.data(), m, a);
  return c;
}

// Every sample of the side-by-side filter equals mlsadf's, bit for bit, on
// both paths: orders and all-pass constants of the shipped voices and beyond,
// every Pade order, coefficients moving every sample as the vocoder moves
// them, pulses and noise, silences that decay into subnormal numbers, and a
// filter that overflows (infinities and NaNs appear at the same samples).
TEST(MlsaFilterTest, EverySampleEqualsTheScalarFilter) {
  struct Case {
    const char* name;
    int m;
    float alpha;
    int pd;
    float sharpness;
    bool silent_tail;  // the excitation stops after the first frame
  } cases[] = {
      {"order 24 at 16 kHz", 24, 0.42f, 5, 1, false},
      {"order 34 at 32 kHz", 34, 0.45f, 5, 1, false},
      {"order 44 at 48 kHz", 44, 0.55f, 5, 1, false},
      {"order 1", 1, 0.42f, 5, 1, false},
      {"order 2", 2, 0.42f, 5, 1, false},
      {"order 60", 60, 0.58f, 5, 1, false},
      {"Pade order 4", 24, 0.42f, 4, 1, false},
      {"Pade order 1", 24, 0.42f, 1, 1, false},
      {"Pade order 0", 24, 0.42f, 0, 1, false},
      {"decay into subnormals", 24, 0.42f, 5, 1, true},
      {"overflow", 34, 0.45f, 5, 40, false},
  };
  constexpr int kFramePeriod = 80;
  constexpr int kFrames = 40;
  for (const Case& test : cases) {
    for (MlsaFilter::Path path : {MlsaFilter::Path::kPortable, MlsaFilter::Path::kFastest}) {
      SCOPED_TRACE(test.name);
      SCOPED_TRACE(path == MlsaFilter::Path::kPortable ? "portable" : "fastest");
      std::mt19937 rng(7);
      std::uniform_real_distribution<float> noise(-1, 1);
      MlsaFilter filter;
      filter.Reset(test.m, test.pd, path);
      std::vector<float> delays(MlsaDelaySize(test.m, test.pd), 0.0f);
      std::vector<float> b = Coefficients(test.m, test.alpha, test.sharpness, &rng);
      int mismatches = 0;
      int non_finite = 0;
      int subnormal = 0;
      for (int f = 0; f < kFrames; ++f) {
        const std::vector<float> target = Coefficients(test.m, test.alpha, test.sharpness, &rng);
        std::vector<float> increment(test.m + 1);
        for (int i = 0; i <= test.m; ++i) increment[i] = (target[i] - b[i]) / kFramePeriod;
        for (int s = 0; s < kFramePeriod; ++s) {
          float x = (s % 53 == 0 ? 3000.0f : 0.0f) + 30 * noise(rng);
          if (test.silent_tail && f > 0) x = 0;
          const float expected = mlsadf(x, b.data(), test.m, test.alpha, test.pd, delays.data());
          const float actual = filter.Filter(x, b.data(), test.alpha);
          const bool same = Bits(expected) == Bits(actual) ||
                            (std::isnan(expected) && std::isnan(actual));
          if (!same && ++mismatches <= 3) {
            ADD_FAILURE() << "frame " << f << " sample " << s << ": " << actual << " against "
                          << expected;
          }
          if (!std::isfinite(expected)) ++non_finite;
          if (std::fpclassify(expected) == FP_SUBNORMAL) ++subnormal;
          for (int i = 0; i <= test.m; ++i) b[i] += increment[i];
        }
      }
      EXPECT_EQ(mismatches, 0);
      // The fixtures reach what they are meant to show.
      if (test.sharpness > 1) {
        EXPECT_GT(non_finite, 0);
      }
      if (test.silent_tail) {
        EXPECT_GT(subnormal, 0);
      }
    }
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
