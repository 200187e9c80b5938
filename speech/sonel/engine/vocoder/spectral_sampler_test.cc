/*
 * Checks the vocoder's sampling code against slow reference formulas in double precision, from the
 * random generator and table cosines up to whole frames. The functor tests compute each envelope
 * or phase again at the same warped harmonic frequencies and bound the largest error. The frame
 * tests fill a SpeechFrame through Initialize and then pass it to a sampler, the order that
 * sampling needs. Refusals are checked through both the return value and the text of the captured
 * log, so a changed condition or message in the engine breaks these tests. The 16 kHz tables are
 * built once and shared between tests.
 */
#include "speech/sonel/engine/vocoder/spectral_sampler.h"

#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/dsp/core/rand48.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"

namespace speech {
namespace sonel {
namespace {

using testing::HasSubstr;
using Math = FastMathFunctions<float>;

constexpr float kRate = 16000;
// 2048 table units per cycle divided by 2 * pi radians.
constexpr double kUnitsPerRadian = 325.9493;

const CorvanePrerequisiteData<float>& Data16k() {
  static const CorvanePrerequisiteData<float>* data = [] {
    auto* d = new CorvanePrerequisiteData<float>;
    // EXPECT_TRUE and not ASSERT_TRUE, because the lambda returns a value and a fatal assertion
    // needs a void function.
    EXPECT_TRUE(d->Initialize(kRate, 40));
    return d;
  }();
  return *data;
}

// A smooth 40-coefficient mel-cepstrum (decaying, alternating).
std::vector<float> Mcep(int n = 40, float c0 = 1.5f) {
  std::vector<float> c(n);
  c[0] = c0;
  // The sine term makes the decay less regular: c[1] is -0.54 + 0.042, about -0.498. A higher c0
  // scales the envelope by exp(c0) and leaves its shape alone.
  for (int k = 1; k < n; ++k) c[k] = 0.9f * std::pow(-0.6f, k) / k + 0.05f * std::sin(k);
  return c;
}

// Direct sum in double from index first: 1 leaves out the gain c[0], and 2 also leaves out the
// c[1] term that the postfilter does not enhance.
double CosSeries(const std::vector<float>& c, double w, int first) {
  double s = 0;
  for (size_t k = first; k < c.size(); ++k) s += c[k] * std::cos(k * w);
  return s;
}

// Sine counterpart of CosSeries, used for phases. The k = 0 term would be 0 in any case.
double SinSeries(const std::vector<float>& c, double w, int first) {
  double s = 0;
  for (size_t k = first; k < c.size(); ++k) s += c[k] * std::sin(k * w);
  return s;
}

TEST(Rand48Test, MatchesTheProcessStream) {
  // The seeds include 0 and a negative value, so the conversion of the seed to generator state is
  // covered as well as the stepping.
  for (long seed : {814L, 0L, 12345L, -7L}) {
    Rand48 random(seed);
    srand48(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random.Next(), lrand48()) << seed << " " << i;
  }
  Rand48 random(814);
  srand48(814);
  for (int i = 0; i < 100; ++i) {
    // lrand48 gives 31 bits, and the shift leaves 15, so 0 .. 32767 is mapped onto -1 .. 1: a draw
    // of 0 gives exactly -1. The comparison is exact, so UniformNoiseSample has to round in the
    // same way as this expression.
    const float expected = 2.0f * (static_cast<float>(lrand48() >> 16) * (1.0f / 32767.0f) - 0.5f);
    const float u = UniformNoiseSample(&random);
    ASSERT_EQ(u, expected);
    ASSERT_GE(u, -1.0f);
    ASSERT_LE(u, 1.0f);
  }
}

TEST(FastMathFunctionsTest, CodebookCosineAndSine) {
  Rand48 random;
  Math math(&random);
  double worst = 0;
  // Steps of 0.0025 over almost eight cycles on each side of 0, so negative arguments and wrapping
  // round the table are both exercised.
  for (int i = -20000; i <= 20000; ++i) {
    const float x = i * 0.0025f;
    worst = std::max(worst, std::fabs(math.Cos(x) - std::cos(static_cast<double>(x))));
    worst = std::max(worst, std::fabs(math.Sin(x) - std::sin(static_cast<double>(x))));
  }
  std::printf("codebook cos/sin on [-50, 50]: largest error %.3g\n", worst);
  EXPECT_LT(worst, 2e-5);
  // Construction reseeds the generator.
  random.Next();
  // The draw just before moves the generator off the start of its stream. Without it the
  // comparison could pass on the state left by the first construction.
  Math again(&random);
  Rand48 reference(814);
  EXPECT_EQ(random.Next(), reference.Next());
}

class FunctorTest : public ::testing::Test {
 protected:
  // math_ takes the address of random_ and reseeds it, so random_ has to be declared first:
  // members are built in declaration order.
  FunctorTest() : math_(&random_) {}
  // Returns void because ASSERT_TRUE needs that. Tests that leave beta out run with a factor of 0,
  // which means no enhancement.
  template <typename Functor>
  void Init(Functor* f, float beta = 0) {
    ASSERT_TRUE(f->Initialize(math_, &Data16k().mel_warper(), kRate, beta));
  }
  // The warped frequency of each harmonic for a period of t0 samples, in radians. The reference
  // formulas use this same row, so the tests measure the series evaluation and not the warping.
  const std::vector<float>& Row(int t0) { return Data16k().mel_warper().harmonics(t0); }

  Rand48 random_;
  Math math_;
};

TEST_F(FunctorTest, McepEnvelopesAgainstDoubleFormulas) {
  const std::vector<float> c = Mcep();
  double worst_plain = 0;
  double worst_post = 0;
  // A factor of 0 has to reproduce the plain envelope, and 2 triples the exponent's terms from k =
  // 2 on.
  for (float beta : {0.0f, 0.8f, 2.0f}) {
    SampleMcepSpectraAtHarmonicFrequencies<float, Math> plain;
    SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math> post;
    Init(&plain);
    Init(&post, beta);
    // Even and odd periods, from 400 Hz down to about 40 Hz.
    for (int t0 : {40, 133, 220, 399}) {
      std::vector<float> a_plain;
      std::vector<float> a_post;
      ASSERT_TRUE(plain(c, t0, &a_plain));
      ASSERT_TRUE(post(c, t0, &a_post));
      const std::vector<float>& w = Row(t0);
      ASSERT_EQ(a_plain.size(), w.size());
      ASSERT_EQ(a_post.size(), w.size());
      std::vector<double> e(w.size());
      std::vector<double> a(w.size());
      double sum_e = 0;
      double sum_a = 0;
      for (size_t j = 0; j < w.size(); ++j) {
        e[j] = std::exp(c[0] + CosSeries(c, w[j], 1));
        // c[0] and c[1] stay outside the factor, so level and overall tilt are not enhanced.
        a[j] = std::exp(c[0] + c[1] * std::cos(w[j]) + (1 + beta) * CosSeries(c, w[j], 2));
        sum_e += e[j] * e[j];
        sum_a += a[j] * a[j];
      }
      double out_energy = 0;
      for (size_t j = 0; j < w.size(); ++j) {
        worst_plain = std::max(worst_plain, std::fabs(a_plain[j] / e[j] - 1));
        // The gain needs the sums over the whole frame, so expected values can be formed only
        // after the first loop has ended. At beta 0 the two sums agree and the gain is 1.
        const double expected = a[j] * std::sqrt(sum_e / sum_a);
        worst_post = std::max(worst_post, std::fabs(a_post[j] / expected - 1));
        out_energy += static_cast<double>(a_post[j]) * a_post[j];
        if (beta == 0) {
          EXPECT_NEAR(a_post[j], a_plain[j], 1e-4 * a_plain[j]);
        }
      }
      // The postfilter keeps the frame's energy.
      EXPECT_NEAR(out_energy / sum_e, 1.0, 1e-4) << beta << " " << t0;
    }
  }
  std::printf("mcep amplitudes: largest relative error %.3g plain, %.3g postfiltered\n",
              worst_plain, worst_post);
  // Codebook cosines (error about 6e-6) through the recurrence over 40
  // terms.
  EXPECT_LT(worst_plain, 1e-3);
  EXPECT_LT(worst_post, 1e-3);
}

TEST_F(FunctorTest, PhaseModelsAgainstDoubleFormulas) {
  // The phases come from the unmodified cepstrum: no reference below contains a postfilter factor.
  const std::vector<float> c = Mcep();
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math> functor;
  Init(&functor);
  double worst = 0;
  for (int t0 : {40, 133, 399}) {
    std::vector<float> minimum;
    std::vector<float> maximum;
    std::vector<float> mixed;
    ASSERT_TRUE(functor.DeriveMinimumPhase(c, t0, &minimum));
    ASSERT_TRUE(functor.DeriveMaximumPhase(c, t0, &maximum));
    ASSERT_TRUE(functor.DerivePseudoMixedPhase(c, t0, &mixed));
    const std::vector<float>& w = Row(t0);
    ASSERT_EQ(minimum.size(), w.size());
    for (size_t j = 0; j < w.size(); ++j) {
      // Minimum phase is minus this sum and maximum phase is plus the same sum, both in table
      // units.
      const double s = SinSeries(c, w[j], 1);
      const double first = c[1] * std::sin(w[j]);
      worst = std::max(worst, std::fabs(minimum[j] + kUnitsPerRadian * s));
      worst = std::max(worst, std::fabs(maximum[j] - kUnitsPerRadian * s));
      // Subtracting the first term twice flips its sign: -(s - 2 * first) equals first - (s -
      // first). The c[1] term thus has the sign of maximum phase and the others that of minimum
      // phase.
      worst = std::max(worst, std::fabs(mixed[j] + kUnitsPerRadian * (s - 2 * first)));
    }
  }
  std::printf("phase models: largest error %.3g table units\n", worst);
  // As an angle this bound is about 0.009 degrees.
  EXPECT_LT(worst, 0.05);  // of 2048 units per cycle
}

// Gain, then `order` LSP frequencies spread over (0, pi).
std::vector<float> Lsp(int order) {
  std::vector<float> lsp = {0.7f};
  for (int i = 1; i <= order; ++i) {
    // The frequencies rise strictly and stay inside (0, pi), because the sine shifts each index by
    // at most 0.3. For order 2 they are about 0.78 and 1.81.
    lsp.push_back(static_cast<float>(M_PI * (i - 0.3 * std::sin(i)) / (order + 1)));
  }
  return lsp;
}

TEST_F(FunctorTest, MelLspAgainstDoubleFormula) {
  SampleMelLspSpectraAtHarmonicFrequencies<float, Math> functor;
  Init(&functor);
  double worst = 0;
  // 2 is the smallest even order above 0 and 62 the largest one accepted;
  // RefusedAndDegenerateInputs checks the values beyond both ends.
  for (int order : {2, 24, 62}) {
    const std::vector<float> lsp = Lsp(order);
    for (int t0 : {80, 133, 301}) {
      std::vector<float> a;
      ASSERT_TRUE(functor(lsp, t0, &a));
      const std::vector<float>& w = Row(t0);
      ASSERT_EQ(a.size(), w.size());
      for (size_t j = 0; j < w.size(); ++j) {
        const double c = std::cos(static_cast<double>(w[j]));
        // The product form of the LSP spectrum for even orders: odd-numbered frequencies multiply
        // into p, which starts from cos(w / 2), and even-numbered ones into q, which starts from
        // sin(w / 2).
        double p = std::cos(w[j] / 2.0);
        double q = std::sin(w[j] / 2.0);
        for (int i = 1; i <= order; ++i) {
          if (i % 2 == 1) {
            p *= c - std::cos(static_cast<double>(lsp[i]));
          } else {
            q *= c - std::cos(static_cast<double>(lsp[i]));
          }
        }
        // Each of the order / 2 factors in p and in q lacks a factor of 2. Squared, that makes
        // 2^order, which is put back here. lsp[0] is the gain.
        const double expected = lsp[0] / std::sqrt((p * p + q * q) * std::pow(2.0, order));
        worst = std::max(worst, std::fabs(a[j] / expected - 1));
      }
    }
  }
  std::printf("mel-LSP amplitudes: largest relative error %.3g\n", worst);
  // Up to 31 factors, some near 0 where a harmonic meets an LSP frequency.
  EXPECT_LT(worst, 1e-2);
}

TEST_F(FunctorTest, RefusedAndDegenerateInputs) {
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math> post;
  SampleMcepSpectraAtHarmonicFrequencies<float, Math> plain;
  SampleMelLspSpectraAtHarmonicFrequencies<float, Math> lsp;
  Init(&post, 0.8f);
  Init(&plain);
  Init(&lsp);
  std::vector<float> out;
  {
    android_host::ScopedLogCapture capture;
    // Two coefficients are one short of the minimum of three. The phase derivation has the same
    // limit.
    EXPECT_FALSE(post({1.0f, 0.5f}, 133, &out));
    EXPECT_FALSE(plain({1.0f}, 133, &out));
    EXPECT_FALSE(post.DeriveMinimumPhase({1.0f, 0.5f}, 133, &out));
    EXPECT_THAT(capture.Text(), HasSubstr("condition failed: number_mcep (2) >= kMinNumberMcep (3)."));
    // Lsp(3) holds four values, since the gain comes first, so the order seen by the functor is 3
    // and fails the even check.
    EXPECT_FALSE(lsp(Lsp(3), 133, &out));
    EXPECT_THAT(capture.Text(), HasSubstr("Error: !(lsp_order % 2 == 0)"));
    EXPECT_FALSE(lsp(Lsp(64), 133, &out));
    EXPECT_THAT(capture.Text(), HasSubstr("Error: !(lsp_order <= 62)"));
    // A lone gain means order 0, which is even and below 62, so it needs a check of its own.
    EXPECT_FALSE(lsp({1.0f}, 133, &out));
    EXPECT_THAT(capture.Text(), HasSubstr("Error: !(lsp_order > 0)"));
  }
  {
    testing_util::ScopedSonelLog log;
    // 640 and 0 are periods for which the warper has no row of harmonics, so a sampler has to fail
    // and not read outside its tables.
    EXPECT_FALSE(plain(Mcep(), 640, &out));
    EXPECT_FALSE(plain(Mcep(), 0, &out));
    EXPECT_TRUE(log.Has("No warped harmonic frequencies for a period of 640 samples"));
  }
  // An envelope that is 0 at every harmonic: zero amplitudes, never NaN.
  std::vector<float> silent = Mcep();
  // exp(-100) is about 4e-44 and its square is 0 in float, so an energy ratio taken without care
  // would be 0 / 0.
  silent[0] = -100;
  ASSERT_TRUE(post(silent, 133, &out));
  for (float a : out) EXPECT_EQ(a, 0.0f);
  // Functor initialisation checks.
  android_host::ScopedLogCapture capture;
  // A rate of 0 is refused, while an enhancement factor of 0 is allowed and is what Init passes by
  // default.
  EXPECT_FALSE(plain.Initialize(math_, &Data16k().mel_warper(), 0.0f, 0.0f));
  EXPECT_FALSE(plain.Initialize(math_, &Data16k().mel_warper(), kRate, -1.0f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: sample_rate (0) > 0 (0)."));
  EXPECT_THAT(capture.Text(),
              HasSubstr("condition failed: postfilter_enhancement_factor (-1) >= 0 (0)."));
}

TEST_F(FunctorTest, BandAperiodicityEnvelope) {
  // Five bands, the number expected at 16 kHz.
  const std::vector<float> db = {-60.0f, -20.0f, -10.0f, -3.0f, 0.0f};
  std::vector<float> x;
  std::vector<float> y;
  // The extra parentheses keep the commas of the template arguments from being read as separate
  // macro arguments.
  ASSERT_TRUE((ConstructBandApEnvelope<float, Math, 400>(math_, kRate, false, db, &x, &y)));
  auto e = [](double v) {
    // Maps dB to a linear value with a scale and an offset, then clips it to 0 .. 1. At -60 dB,
    // 0.00155 - 0.014 is negative and becomes 0; -20 dB gives 0.141; -3 dB gives 1.083 and becomes
    // 1.
    return std::min(1.0, std::max(0.0, 1.55 * std::pow(10.0, v / 20) - 0.014));
  };
  // Flat stretches joined by ramps 400 Hz wide, centred on 1000, 2000 and 4000 Hz. Each stretch
  // takes two points, so four of the band values give eight points.
  const std::vector<float> expected_x = {0, 800, 1200, 1800, 2200, 3800, 4200, 8000};
  const std::vector<double> expected_y = {e(-60), e(-60), e(-20), e(-20), e(-10), e(-10), e(-3),
                                          e(-3)};
  ASSERT_EQ(x, expected_x);
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected_y[i], 1e-6) << i;

  SampleBandDbAperiodicitiesAtHarmonicFrequencies<float, Math> functor;
  Init(&functor);
  std::vector<float> out;
  ASSERT_TRUE(functor(db, 100, &out));  // harmonics of 160 Hz
  ASSERT_EQ(out.size(), 50u);
  for (size_t j = 0; j < out.size(); ++j) {
    const double hz = 160.0 * (j + 1);
    double v;
    if (hz <= 800) {
      v = e(-60);
    } else if (hz < 1200) {
      // For example, the sixth harmonic at 960 Hz lies 0.4 of the way up the first ramp and gets
      // 0.4 * 0.141, about 0.056.
      v = e(-60) + (hz - 800) / 400 * (e(-20) - e(-60));
    } else if (hz <= 1800) {
      v = e(-20);
    } else if (hz < 2200) {
      v = e(-20) + (hz - 1800) / 400 * (e(-10) - e(-20));
    } else if (hz <= 3800) {
      v = e(-10);
    } else if (hz < 4200) {
      v = e(-10) + (hz - 3800) / 400 * (e(-3) - e(-10));
    } else {
      v = e(-3);  // the fifth value has no effect
    }
    EXPECT_NEAR(out[j], v, 1e-5) << hz;
  }
  android_host::ScopedLogCapture capture;
  // The number of values has to match the number of bands exactly; an empty vector is caught by a
  // separate check.
  EXPECT_FALSE(functor({-3.0f, -3.0f}, 100, &out));
  EXPECT_FALSE(functor({}, 100, &out));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(bands.NumBands() == band_aper.size())"));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(band_aper.size() > 0)"));
}

TEST_F(FunctorTest, DbAperiodicityCurve) {
  SampleDbAperiodicitiesAtHarmonicFrequencies<float, Math> functor;
  Init(&functor);
  // -40 dB at 0 rising linearly to +20 dB at pi (clamped to 1 above 0 dB).
  const std::vector<float> curve = {-40.0f, -25.0f, -10.0f, 5.0f, 20.0f};
  std::vector<float> out;
  ASSERT_TRUE(functor(curve, 133, &out));
  ASSERT_EQ(out.size(), 66u);
  for (size_t j = 0; j < out.size(); ++j) {
    const double w = 2 * M_PI * (j + 1) / 133;
    // The curve is a straight line in dB over unwarped frequency, so linear interpolation between
    // its five points adds no error of its own. It crosses 0 dB at w = 2 * pi / 3, and from the
    // 45th harmonic on the expected value is 1.
    const double db = -40 + 60 * w / M_PI;
    EXPECT_NEAR(out[j], std::min(1.0, std::pow(10.0, db / 20)), 1e-4) << j;
  }
  // A single value holds at each harmonic: -6 dB gives about 0.501.
  ASSERT_TRUE(functor({-6.0f}, 133, &out));
  for (float v : out) EXPECT_NEAR(v, std::pow(10.0, -6.0 / 20), 1e-6);
}

TEST_F(FunctorTest, McepAperiodicities) {
  const std::vector<float> c = Mcep();
  // Shorter than the spectrum's 40 coefficients, which is allowed; the reverse is refused at the
  // end of this test.
  const std::vector<float> ap = {-1.0f, 0.4f, -0.2f, 0.1f};
  std::vector<float> amplitudes;
  std::vector<float> aperiodicities;
  ASSERT_TRUE(SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
      math_, &Data16k().mel_warper(), c, ap, 133, &amplitudes, &aperiodicities));
  const std::vector<float>& w = Row(133);
  ASSERT_EQ(amplitudes.size(), w.size());
  for (size_t j = 0; j < w.size(); ++j) {
    EXPECT_NEAR(amplitudes[j] / std::exp(c[0] + CosSeries(c, w[j], 1)), 1.0, 1e-4) << j;
    // Aperiodicity is the exponential of its own cepstral series, capped at 1.
    EXPECT_NEAR(aperiodicities[j], std::min(1.0, std::exp(ap[0] + CosSeries(ap, w[j], 1))), 1e-4);
  }
  android_host::ScopedLogCapture capture;
  // The two cepstra are swapped, so the aperiodicity has 40 coefficients against 4.
  EXPECT_FALSE(SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
      math_, &Data16k().mel_warper(), ap, c, 133, &amplitudes, &aperiodicities));
  EXPECT_THAT(capture.Text(),
              HasSubstr("condition failed: aperiodicity_size (40) <= amplitude_size (4)."));
}

TEST(RandomPhasePulseTest, DrawsAndDispersion) {
  // Seed 3 leaves no trace in the pulse: the draws below match a generator seeded with 814.
  Rand48 random(3);
  SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math> sampler(&random);
  ASSERT_TRUE(sampler.Initialize(&Data16k(), kRate));
  // Held by reference on purpose: the later check after set_phase_dispersion reads the new values
  // through it.
  const std::vector<float>& pulse = sampler.random_phase_pulse_generator().pulse();
  ASSERT_EQ(pulse.size(), 320u);
  Rand48 reference(814);
  EXPECT_EQ(pulse[0], 0.0f);
  for (size_t i = 1; i < pulse.size(); ++i) {
    // Phases lie within 256 units, an eighth of a cycle, of 2560. Entry 0 is fixed at 0 and uses
    // no draw, so the reference generator starts at entry 1.
    ASSERT_EQ(pulse[i], 2560 + 0.25f * 1024 * UniformNoiseSample(&reference)) << i;
  }
  // A second sampler made the same way holds the same pulse.
  SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math> twin(&random);
  ASSERT_TRUE(twin.Initialize(&Data16k(), kRate));
  EXPECT_EQ(twin.random_phase_pulse_generator().pulse(), pulse);

  ASSERT_TRUE(sampler.set_phase_dispersion(0.0f));
  // With no dispersion the random part vanishes and the centre value remains.
  for (size_t i = 1; i < pulse.size(); ++i) ASSERT_EQ(pulse[i], 2560.0f);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(sampler.set_phase_dispersion(1.5f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: fabs(phase_dispersion) (1.5) <= "
                                        "static_cast<T>(1.0) (1)."));
  // The accepted range is 0 to 10 with the upper end included, as the next calls show.
  EXPECT_FALSE(sampler.set_postfilter_enhancement_factor(10.5f));
  EXPECT_FALSE(sampler.set_postfilter_enhancement_factor(-0.5f));
  EXPECT_TRUE(sampler.set_postfilter_enhancement_factor(10.0f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (10.5) <= 10.0f (10)."));
  // One value more than the 320 that the generator's own pulse holds.
  std::vector<float> too_long(321);
  EXPECT_FALSE(sampler.random_phase_pulse_generator().GeneratePulse(&too_long));
}

TEST(SpeechFrameTest, PeriodsAndAdjustments) {
  const struct {
    float f0;
    float f0_after;  // 0: unvoiced
    int t0;
    int sinusoids;
  } cases[] = {
      {120, 16000.0f / 133, 133, 66}, {30, 0, 160, 80},   {5000, 500, 32, 16},
      {0, 0, 160, 80},                {-5, 0, 160, 80},   {40, 40, 400, 200},
  };
  // 120 Hz gives 133.3 samples, rounded to 133, so f0 becomes 120.3. 5000 Hz is clamped to 4000
  // and halved three times to 500, a period of 32. 30 and -5 turn unvoiced, while 40 is just high
  // enough to stay voiced.
  for (const auto& c : cases) {
    SpeechFrame<float> frame;
    ASSERT_TRUE(frame.Initialize(kRate, 3, {1, 2}, {}, {0}, c.f0)) << c.f0;
    EXPECT_NEAR(frame.f0, c.f0_after, 1e-3) << c.f0;
    EXPECT_EQ(frame.t0, c.t0) << c.f0;
    EXPECT_EQ(frame.num_sinusoids, c.sinusoids) << c.f0;
    ASSERT_EQ(frame.frequencies.size(), static_cast<size_t>(c.sinusoids));
    EXPECT_NEAR(frame.frequencies[0], kRate / c.t0, 1e-3);
    EXPECT_EQ(frame.index, 3);
    EXPECT_EQ(frame.unvoiced_f0, 100.0f);
  }
  SpeechFrame<float> frame;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(frame.Initialize(kRate, 0, {1, NAN}, {}, {}, 100));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(AllValuesAreSane(amplitudes))"));
  EXPECT_FALSE(frame.Initialize(3000, 0, {1}, {}, {}, 100));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: sampling_rate (3000) >= 4000.0f (4000)."));
  EXPECT_FALSE(frame.Initialize(kRate, 0, {1}, {}, {}, 2e11f));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(IsGoodValue(f0_Hz))"));
}

// Samples a frame of the given f0 and checks the common results.
class SamplerTest : public ::testing::Test {
 protected:
  // Builds the input of a sampler. It returns a value, so it uses EXPECT_TRUE, which does not end
  // the test. An f0 of 120 gives t0 = 133 and 66 harmonics.
  SpeechFrame<float> Frame(float f0, const std::vector<float>& spectrum,
                           const std::vector<float>& aperiodicity) {
    SpeechFrame<float> frame;
    EXPECT_TRUE(frame.Initialize(kRate, 0, spectrum, {}, aperiodicity, f0));
    return frame;
  }
  Rand48 random_;
};

TEST_F(SamplerTest, McepWithBandAperiodicities) {
  SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math> sampler(&random_);
  ASSERT_TRUE(sampler.Initialize(&Data16k(), kRate));
  ASSERT_TRUE(sampler.set_postfilter_enhancement_factor(0.8f));
  const std::vector<float> c = Mcep();
  const std::vector<float> db = {-60.0f, -20.0f, -10.0f, -3.0f, 0.0f};
  SpeechFrame<float> frame = Frame(120, c, db);
  ASSERT_TRUE(sampler.Sample(&frame));
  ASSERT_TRUE(frame.Sanity());
  ASSERT_EQ(frame.num_sinusoids, 66);
  // Reference: the functor's amplitudes times sqrt(f0 / (fs / 2)).
  Math math(&random_);
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math> functor;
  ASSERT_TRUE(functor.Initialize(math, &Data16k().mel_warper(), kRate, 0.8f));
  std::vector<float> expected;
  ASSERT_TRUE(functor(c, 133, &expected));
  // This equals sqrt(2 / 133), about 0.123.
  const float g = std::sqrt((kRate / 133) / (kRate / 2));
  for (int i = 0; i < 66; ++i) {
    EXPECT_NEAR(frame.amplitudes[i], g * expected[i], 1e-5f * expected[i]) << i;
    // Hz become table units per sample: the first harmonic, 120.3 Hz, turns into 2048 / 133, about
    // 15.4.
    EXPECT_NEAR(frame.frequencies[i], (i + 1) * (kRate / 133) * 2048 / kRate, 1e-3) << i;
    // No phase model has been set yet, so the phases are the leading entries of the random pulse.
    EXPECT_EQ(frame.phases[i], sampler.random_phase_pulse_generator().pulse()[i]);
  }
  // Sampling again changes nothing.
  const std::vector<float> frequencies = frame.frequencies;
  ASSERT_TRUE(sampler.Sample(&frame));
  // Guards the conversion from Hz, which must not be applied twice: a second one would shrink 15.4
  // to about 1.97.
  EXPECT_EQ(frame.frequencies, frequencies);

  // Minimum phase from the mel-cepstrum.
  sampler.set_phase_model(CorvaneParams::MINIMUM);
  SpeechFrame<float> minimum = Frame(120, c, db);
  ASSERT_TRUE(sampler.Sample(&minimum));
  std::vector<float> phases;
  ASSERT_TRUE(functor.DeriveMinimumPhase(c, 133, &phases));
  // Exact equality, since the phases are passed on without the gain that scales the amplitudes.
  EXPECT_EQ(minimum.phases, phases);

  sampler.set_phase_model(CorvaneParams::UNKNOWN);
  SpeechFrame<float> unknown = Frame(120, c, db);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(sampler.Sample(&unknown));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(kUnknownPhaseModel)"));
}

TEST_F(SamplerTest, UnvoicedFramesAndPeriodCheck) {
  SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<float, Math> sampler(&random_);
  ASSERT_TRUE(sampler.Initialize(&Data16k(), kRate));
  // About 0.708, that is -3 dB.
  const float scale = std::pow(10.0f, -3.0f / 20);
  sampler.set_unvoiced_scale(scale);
  const std::vector<float> c = Mcep();
  // 100 Hz is also the pseudo-f0 of unvoiced frames at this rate, so the two frames share their
  // harmonics and can be compared one by one.
  SpeechFrame<float> voiced = Frame(100, c, {-10.0f, -10.0f});
  SpeechFrame<float> unvoiced = Frame(0, c, {-10.0f, -10.0f});
  ASSERT_TRUE(sampler.Sample(&voiced));
  ASSERT_TRUE(sampler.Sample(&unvoiced));
  // Both have t0 = 160: the same envelope, the unvoiced one scaled.
  ASSERT_EQ(unvoiced.num_sinusoids, voiced.num_sinusoids);
  for (int i = 0; i < unvoiced.num_sinusoids; ++i) {
    EXPECT_NEAR(unvoiced.amplitudes[i], scale * voiced.amplitudes[i], 1e-6f * voiced.amplitudes[i]);
    EXPECT_EQ(unvoiced.aperiodicities[i], 0.0f);
    EXPECT_NEAR(voiced.aperiodicities[i], std::pow(10.0f, -0.5f), 1e-5f);
  }
  SpeechFrame<float> bad = Frame(100, c, {-10.0f});
  // f0_actual and t0 have to agree. Here 16000 / 90 is about 177.8 while t0 is still 160.
  bad.f0_actual = 90;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(sampler.Sample(&bad));
  EXPECT_THAT(capture.Text(),
              HasSubstr("Error: !(fabs(frame->t0 - sample_rate_ / frame->f0_actual) < 1e-2)"));
}

TEST_F(SamplerTest, MelLspSamplerHasRandomPhasesOnly) {
  SpectralSamplerForMelLspWithBandAperiodicities<float, Math> sampler(&random_);
  ASSERT_TRUE(sampler.Initialize(&Data16k(), kRate));
  const std::vector<float> db = {-60.0f, -20.0f, -10.0f, -3.0f, 0.0f};
  SpeechFrame<float> frame = Frame(120, Lsp(24), db);
  ASSERT_TRUE(sampler.Sample(&frame));
  EXPECT_TRUE(frame.Sanity());
  const struct {
    CorvaneParams::DeterministicPhaseModelType model;
    const char* first;
    const char* second;
  } cases[] = {
      {CorvaneParams::MINIMUM, "Error: !(kThereIsNoDefaultMinimumPhaseImplementation)",
       "Error: !(sampler.DeriveMinimumPhase( frame->raw_amplitudes, frame->t0, &frame->phases))"},
      {CorvaneParams::MAXIMUM, "Error: !(kThereIsNoDefaultMaximumPhaseImplementation)",
       "Error: !(sampler.DeriveMaximumPhase( frame->raw_amplitudes, frame->t0, &frame->phases))"},
      {CorvaneParams::PSEUDO_MIXED, "Error: !(kThereIsNoDefaultMixedPhaseImplementation)",
       "Error: !(sampler.DerivePseudoMixedPhase( frame->raw_amplitudes, frame->t0, "
       "&frame->phases))"},
  };
  for (const auto& c : cases) {
    sampler.set_phase_model(c.model);
    SpeechFrame<float> f = Frame(120, Lsp(24), db);
    // A new capture for each model, so that a message from an earlier round cannot satisfy this
    // one.
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(sampler.Sample(&f));
    EXPECT_THAT(capture.Text(), HasSubstr(c.first));
    // Two messages are expected: one from the missing phase derivation itself and one from the
    // caller that passes the failure on.
    EXPECT_THAT(capture.Text(), HasSubstr(c.second));
  }
}

TEST_F(SamplerTest, McepSamplerOfTheEmbeddedRoad) {
  SpectralSamplerForMcep<float, Math> sampler(&random_);
  ASSERT_TRUE(sampler.Initialize(&Data16k(), kRate));
  const std::vector<float> c = Mcep();
  // Here the aperiodicity is a short cepstrum and not a list of band values.
  const std::vector<float> ap = {-1.0f, 0.4f, -0.2f};
  SpeechFrame<float> voiced = Frame(120, c, ap);
  ASSERT_TRUE(sampler.Sample(&voiced));
  EXPECT_TRUE(voiced.Sanity());
  EXPECT_GT(voiced.aperiodicities[10], 0.0f);
  SpeechFrame<float> unvoiced = Frame(0, c, ap);
  ASSERT_TRUE(sampler.Sample(&unvoiced));
  // Unvoiced frames get aperiodicity 0 whatever cepstrum was pushed.
  for (float a : unvoiced.aperiodicities) EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(unvoiced.phases[1], sampler.random_phase_pulse_generator().pulse()[1]);
  // Spectrum and aperiodicity are swapped, so 40 aperiodicity coefficients meet a spectrum of 3.
  // Frame accepts this, and the refusal comes from Sample.
  SpeechFrame<float> too_many = Frame(120, ap, c);
  EXPECT_FALSE(sampler.Sample(&too_many));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
