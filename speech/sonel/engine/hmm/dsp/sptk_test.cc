#include "speech/sonel/engine/hmm/dsp/sptk.h"

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// A speech-like mel-cepstrum: a level and a few decaying resonances.
std::vector<float> SmoothMcep(int m, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> c(m + 1);
  c[0] = 0.3f * u(rng);
  for (int k = 1; k <= m; ++k) {
    c[k] = 1.8f * std::pow(0.88f, static_cast<float>(k)) * (std::cos(0.9f * k + u(rng)) +
                                                            0.3f * u(rng));
  }
  return c;
}

TEST(SptkTest, Mc2bAndB2mcAreInverse) {
  for (float alpha : {0.0f, 0.42f, 0.55f}) {
    for (int m : {1, 24, 44}) {
      const std::vector<float> mc = SmoothMcep(m, 7);
      std::vector<float> b(m + 1), back(m + 1);
      mc2b(mc.data(), b.data(), m, alpha);
      b2mc(b.data(), back.data(), m, alpha);
      for (int i = 0; i <= m; ++i) EXPECT_NEAR(back[i], mc[i], 1e-5) << alpha << " " << m;
      // In place gives the same.
      std::vector<float> in_place = mc;
      mc2b(in_place.data(), in_place.data(), m, alpha);
      for (int i = 0; i <= m; ++i) EXPECT_EQ(in_place[i], b[i]);
      b2mc(in_place.data(), in_place.data(), m, alpha);
      for (int i = 0; i <= m; ++i) EXPECT_EQ(in_place[i], back[i]);
    }
  }
  // alpha = 0 copies.
  std::vector<float> mc = SmoothMcep(5, 3), b(6);
  mc2b(mc.data(), b.data(), 5, 0);
  EXPECT_EQ(b, mc);
}

TEST(SptkTest, GnormAndIgnormAreInverse) {
  struct Case {
    const char* name;
    float gamma;
  } cases[] = {{"plain cepstrum", 0.0f}, {"stage 1", -1.0f}, {"stage 3", -1.0f / 3},
               {"positive gamma", 0.5f}};
  for (const Case& test : cases) {
    std::vector<float> c = SmoothMcep(12, 11);
    c[0] = 0.8f;
    std::vector<float> normalised(13), back(13);
    gnorm(c.data(), normalised.data(), 12, test.gamma);
    ignorm(normalised.data(), back.data(), 12, test.gamma);
    for (int i = 0; i <= 12; ++i) EXPECT_NEAR(back[i], c[i], 1e-5) << test.name << " " << i;
    // And the other way round, from a normalised gain.
    std::vector<float> k = normalised;
    ignorm(k.data(), k.data(), 12, test.gamma);
    gnorm(k.data(), k.data(), 12, test.gamma);
    for (int i = 0; i <= 12; ++i) EXPECT_NEAR(k[i], normalised[i], 1e-5) << test.name;
  }
}

TEST(SptkTest, C2irOfZeroCepstrumIsAnImpulse) {
  std::vector<float> c(10, 0.0f), h(20, 5.0f);
  c2ir(c.data(), 10, h.data(), 20);
  EXPECT_EQ(h[0], 1.0f);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(h[i], 0.0f);
  // A one-pole cepstrum c[k] = r^k / k is the response of 1 / (1 - r z^-1).
  const float r = 0.5f;
  for (int k = 1; k < 10; ++k) c[k] = std::pow(r, static_cast<float>(k)) / k;
  c2ir(c.data(), 10, h.data(), 8);
  for (int n = 0; n < 8; ++n) EXPECT_NEAR(h[n], std::pow(r, static_cast<float>(n)), 1e-6);
}

TEST(SptkTest, FreqtThereAndBackIsNearlyTheIdentity) {
  SptkWorkspace ws;
  const std::vector<float> mc = SmoothMcep(24, 5);
  std::vector<float> cep(200), back(25);
  freqt(mc.data(), 24, cep.data(), 199, -0.42f, &ws);
  freqt(cep.data(), 199, back.data(), 24, 0.42f, &ws);
  for (int i = 0; i <= 24; ++i) EXPECT_NEAR(back[i], mc[i], 2e-4) << i;
  // alpha 0 copies and pads with zeros.
  std::vector<float> copy(30, 9.0f);
  freqt(mc.data(), 24, copy.data(), 29, 0.0f, &ws);
  for (int i = 0; i <= 24; ++i) EXPECT_NEAR(copy[i], mc[i], 1e-7);
  for (int i = 25; i < 30; ++i) EXPECT_EQ(copy[i], 0.0f);
}

TEST(SptkTest, B2enOfAFlatFilterIsOne) {
  SptkWorkspace ws;
  std::vector<float> b(11, 0.0f);
  EXPECT_FLOAT_EQ(b2en(b.data(), 10, 0.42f, &ws), 1.0f);
  b[0] = std::log(2.0f);
  EXPECT_NEAR(b2en(b.data(), 10, 0.42f, &ws), 4.0f, 1e-5);
}

// The float energy of b2en (its table over the warped axis) against the
// definition in double precision: (1/pi) times the integral over linear
// frequency w in [0, pi] of exp(2 sum_k mc_k cos(k w~)), w~ the all-pass
// warped frequency, by the trapezoid rule on 8,000 intervals; at the
// voice's order 44 (and 24) for spectra as shaped as speech frames.
TEST(SptkTest, B2enMatchesTheEnergyIntegralInDouble) {
  for (int m : {24, 44}) {
    for (float alpha : {0.42f, 0.55f}) {
      for (int seed = 0; seed < 4; ++seed) {
        std::vector<float> mc(m + 1), b(m + 1);
        for (int k = 0; k <= m; ++k) {
          // Decaying coefficients of both signs, as mel-cepstra have.
          mc[k] = static_cast<float>((k == 0 ? 1.5 : 1.2 / k) *
                                     std::sin(1.7 * k + 0.9 * seed + 0.3));
        }
        mc2b(mc.data(), b.data(), m, alpha);
        SptkWorkspace ws;
        const double energy = b2en(b.data(), m, alpha, &ws);
        constexpr int kIntervals = 8000;
        double integral = 0;
        for (int i = 0; i <= kIntervals; ++i) {
          const double w = M_PI * i / kIntervals;
          const double warped =
              w + 2 * std::atan(alpha * std::sin(w) / (1 - alpha * std::cos(w)));
          double log_magnitude = 0;
          for (int k = 0; k <= m; ++k) log_magnitude += mc[k] * std::cos(k * warped);
          integral += (i == 0 || i == kIntervals ? 0.5 : 1.0) * std::exp(2 * log_magnitude);
        }
        integral /= kIntervals;
        EXPECT_NEAR(energy / integral, 1.0, 1e-4) << m << " " << alpha << " " << seed;
      }
    }
  }
}

TEST(SptkTest, ZeroCoefficientsPassTheInputUnchanged) {
  for (int m : {2, 24, 44}) {
    std::vector<float> b(m + 1, 0.0f), d(MlsaDelaySize(m, kPadeOrder), 0.0f);
    for (int n = 0; n < 50; ++n) {
      const float x = std::sin(0.3f * n) * 1000;
      EXPECT_EQ(mlsadf(x, b.data(), m, 0.45f, kPadeOrder, d.data()), x);
    }
    std::vector<float> e(m + 1, 0.0f);
    EXPECT_EQ(mglsadff(123.0f, b.data(), m, 0.45f, e.data()), 123.0f);
  }
}

// |H(w)| of the MLSA filter against exp(sum c_m cos(m w~)), w~ the warped
// frequency, over orders and all-pass constants.
TEST(SptkTest, MlsaMagnitudeResponseMatchesTheMelCepstrum) {
  struct Case {
    int m;
    float alpha;
  } cases[] = {{24, 0.42f}, {34, 0.55f}, {39, 0.42f}, {44, 0.45f}, {44, 0.55f}, {24, 0.55f}};
  constexpr int kLength = 4096;
  for (const Case& test : cases) {
    const std::vector<float> mc = SmoothMcep(test.m, 100 + test.m);
    std::vector<float> b(test.m + 1);
    mc2b(mc.data(), b.data(), test.m, test.alpha);
    std::vector<float> d(MlsaDelaySize(test.m, kPadeOrder), 0.0f);
    std::vector<double> h(kLength);
    for (int n = 0; n < kLength; ++n) {
      const float x = n == 0 ? std::exp(b[0]) : 0.0f;
      h[n] = mlsadf(x, b.data(), test.m, test.alpha, kPadeOrder, d.data());
    }
    double worst = 0;
    for (int bin = 0; bin <= 64; ++bin) {
      const double w = M_PI * bin / 64;
      std::complex<double> sum = 0;
      for (int n = 0; n < kLength; ++n) sum += h[n] * std::polar(1.0, -w * n);
      const double a = test.alpha;
      const double warped = w + 2 * std::atan(a * std::sin(w) / (1 - a * std::cos(w)));
      double expected = 0;
      for (int k = 0; k <= test.m; ++k) expected += mc[k] * std::cos(k * warped);
      worst = std::max(worst, std::fabs(std::log(std::abs(sum)) - expected));
    }
    // The fifth-order Pade approximation keeps the log error near 0.24 dB.
    EXPECT_LT(worst, 0.03) << "m " << test.m << " alpha " << test.alpha;
  }
}

TEST(SptkTest, MlsaPostfilterKeepsEnergyAndRefusesBadArguments) {
  SptkWorkspace ws;
  std::vector<float> mc = SmoothMcep(24, 9), b(25);
  mc2b(mc.data(), b.data(), 24, 0.42f);
  const float before = b2en(b.data(), 24, 0.42f, &ws);
  std::vector<float> filtered = b;
  float ratio = 0;
  ASSERT_TRUE(MlsaPostfilter(filtered.data(), 0.4f, 0.42f, 24, &ws, &ratio));
  EXPECT_GT(ratio, 0.0f);
  EXPECT_NEAR(b2en(filtered.data(), 24, 0.42f, &ws), before, 1e-3 * before);
  EXPECT_NE(filtered[5], b[5]);

  std::vector<float> same = b;
  ASSERT_TRUE(MlsaPostfilter(same.data(), 0.0f, 0.42f, 24, &ws));
  EXPECT_EQ(same, b);

  LogCapture log;
  EXPECT_FALSE(MlsaPostfilter(same.data(), -0.1f, 0.42f, 24, &ws));
  EXPECT_TRUE(log.Contains("Error: !(enhancement_factor >= 0.0f)"));
  EXPECT_FALSE(MlsaPostfilter(same.data(), 0.4f, 0.42f, 1, &ws));
  EXPECT_TRUE(log.Contains("Error: !(mcep_order > 1)"));
  EXPECT_EQ(same, b);
}

// The energy of the filter of mel-cepstrum mc from its definition: the
// mean over [0, pi] of |H(w)|^2 = exp(2 sum mc_k cos(k w~)), w~ the warped
// frequency, by the trapezoidal rule on a dense grid.
double SpectralEnergy(const std::vector<float>& mc, double alpha) {
  constexpr int kPoints = 4096;
  double sum = 0;
  for (int i = 0; i <= kPoints; ++i) {
    const double w = M_PI * i / kPoints;
    const double warped = w + 2 * std::atan(alpha * std::sin(w) / (1 - alpha * std::cos(w)));
    double log_magnitude = 0;
    for (size_t k = 0; k < mc.size(); ++k) log_magnitude += mc[k] * std::cos(k * warped);
    sum += (i == 0 || i == kPoints ? 0.5 : 1.0) * std::exp(2 * log_magnitude);
  }
  return sum / kPoints;
}

// A mel-cepstrum with resonances of the given sharpness (the decay of its
// coefficients: nearer 1 is sharper), as global variance leaves voiced
// frames.
std::vector<float> ResonantMcep(int m, float decay, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> c(m + 1);
  c[0] = 0.5f * u(rng);
  for (int k = 1; k <= m; ++k) {
    c[k] = 1.2f * std::pow(decay, static_cast<float>(k)) *
           (std::cos(0.7f * k + u(rng)) + std::cos(1.9f * k) + 0.2f * u(rng)) / k * 2.0f;
  }
  return c;
}

// The postfilter changes the spectral shape and keeps the energy of the
// filter, measured from the spectra, not by b2en, for smooth and sharp
// spectra at the all-pass constants of 16, 32 and 48 kHz voices.
TEST(SptkTest, MlsaPostfilterKeepsTheSpectralEnergy) {
  struct Case {
    int m;
    float alpha;
    float decay;
  } cases[] = {{24, 0.42f, 0.7f}, {34, 0.53f, 0.8f}, {39, 0.53f, 0.9f},
               {39, 0.55f, 0.95f}, {44, 0.55f, 0.97f}};
  SptkWorkspace ws;
  for (const Case& test : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "m " << test.m << " alpha " << test.alpha
                                      << " decay " << test.decay << " seed " << seed);
      const std::vector<float> mc = ResonantMcep(test.m, test.decay, seed);
      std::vector<float> b(test.m + 1), after(test.m + 1);
      mc2b(mc.data(), b.data(), test.m, test.alpha);
      const double before_energy = SpectralEnergy(mc, test.alpha);
      for (float beta : {0.2f, 0.4f, 0.8f}) {
        std::vector<float> filtered = b;
        ASSERT_TRUE(MlsaPostfilter(filtered.data(), beta, test.alpha, test.m, &ws));
        b2mc(filtered.data(), after.data(), test.m, test.alpha);
        EXPECT_NEAR(SpectralEnergy(after, test.alpha) / before_energy, 1.0, 1e-3) << beta;
      }
    }
  }
}

TEST(SptkTest, LspPostfilterRangeAndCopy) {
  std::vector<float> in = {1.0f, 0.3f, 0.5f, 1.0f, 1.3f, 2.0f, 2.6f};
  std::vector<float> out(7, -1.0f);
  EXPECT_TRUE(LSPPostfilter(in.data(), out.data(), 1.0f, 2, 6));
  EXPECT_EQ(out[0], -1.0f);  // the gain is left alone
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(out[i], in[i]);

  for (float beta : {0.0f, 1.2f, -0.5f}) {
    LogCapture log;
    EXPECT_FALSE(LSPPostfilter(in.data(), out.data(), beta, 2, 6));
    EXPECT_TRUE(log.Contains("is out of range (0 < beta <= 1.0)")) << beta;
  }
  // A narrowing pass keeps the ends and the order.
  std::vector<float> l = in;
  ASSERT_TRUE(LSPPostfilter(l.data(), l.data(), 0.6f, 2, 6));
  EXPECT_EQ(l[1], in[1]);
  EXPECT_EQ(l[6], in[6]);
  for (int i = 2; i <= 6; ++i) EXPECT_GT(l[i], l[i - 1]);
}

TEST(SptkTest, LsparrangeEdgeCases) {
  const float pi = static_cast<float>(M_PI);
  struct Case {
    const char* name;
    std::vector<float> in;
  } cases[] = {
      {"last value below 0.1", {0.01f, 0.02f, 0.05f, 0.09f}},
      {"negative and above pi", {-0.2f, 0.9f, 1.5f, 3.5f}},
      {"unsorted pair", {0.5f, 0.4f, 1.2f, 2.0f}},
      {"coinciding values", {0.5f, 0.5f, 0.5f, 2.0f}},
      {"first value at zero", {0.0f, 0.6f, 1.2f, 2.0f}},
      {"already good", {0.3f, 0.9f, 1.5f, 2.5f}},
  };
  const float delta = 1e-4f * pi / 4;
  for (const Case& test : cases) {
    std::vector<float> l = test.in;
    lsparrange(l.data(), 4, 1e-4f);
    if (std::string(test.name) == "last value below 0.1") {
      EXPECT_EQ(l, (std::vector<float>{0, pi / 4, 2 * (pi / 4), 3 * (pi / 4)}));
      continue;
    }
    EXPECT_GE(l[0], delta * 0.999f) << test.name;
    EXPECT_LE(l[3], pi + 1e-6f) << test.name;
    for (int i = 1; i < 4; ++i) EXPECT_GE(l[i] - l[i - 1], delta * 0.999f) << test.name;
    if (std::string(test.name) == "already good") {
      EXPECT_EQ(l, test.in);
    }
  }
  std::vector<float> folded = {-0.2f, 0.9f, 1.5f, 3.5f};
  lsparrange(folded.data(), 4, 1e-4f);
  EXPECT_FLOAT_EQ(folded[0], 0.2f);
  EXPECT_FLOAT_EQ(folded[3], 2 * pi - 3.5f);
}

TEST(SptkTest, Gc2gcKeepsAPlainCepstrumAndMgc2mgcRoundTrips) {
  SptkWorkspace ws;
  const std::vector<float> c = SmoothMcep(20, 21);
  std::vector<float> same(21);
  ASSERT_TRUE(gc2gc(c.data(), 20, 0, same.data(), 20, 0, &ws));
  for (int i = 0; i <= 20; ++i) EXPECT_NEAR(same[i], c[i], 1e-6);

  std::vector<float> other(21), back(21);
  const std::vector<float> before = c;
  ASSERT_TRUE(mgc2mgc(c.data(), 20, 0.42f, 0, other.data(), 20, 0.42f, -0.5f, &ws));
  ASSERT_TRUE(mgc2mgc(other.data(), 20, 0.42f, -0.5f, back.data(), 20, 0.42f, 0, &ws));
  EXPECT_EQ(c, before);
  for (int i = 0; i <= 20; ++i) EXPECT_NEAR(back[i], c[i], 2e-3) << i;
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
