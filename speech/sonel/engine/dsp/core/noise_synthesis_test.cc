/*
 * Checks noise synthesis and analysis against each other and against signals whose level is known.
 * One shared six-frame track drives the first two cases: its synthesis is measured at the inner
 * centres with a windowed RMS, then handed to the analysis, which must find the gains and leading
 * coefficients again. The remaining cases cover a sine, silence, windows that cross the signal's
 * ends, requests that must fail with zeroed output, and centres one sample apart. Tolerances are
 * loose where noise is measured, because a finite stretch of random samples only approximates its
 * envelope.
 */
#include "speech/sonel/engine/dsp/core/noise_synthesis.h"

#include <cmath>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/dsp/core/lpc.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

constexpr int kRate = 16000;
constexpr int kOrder = 4;

// Windowed RMS of 2h samples centred on the sample `centre` of the signal,
// with the window the synthesis measures with.
double WindowedRms(const std::vector<double>& signal, int centre, int half) {
  // The window covers centre - half to centre + half - 1, so the caller must pick centres that
  // keep both ends inside the signal.
  std::vector<double> window(2 * half);
  const double sum = Hanning<double>(2 * half, 0, 2 * half, window.data());
  return ComputePower(window.data(), sum, &signal[centre - half], 2 * half);
}

struct Track {
  std::vector<int> centres;
  std::vector<double> reflection;  // kOrder per frame
  std::vector<double> gains;
};

// A stretch of 4000 samples with frames every 800 samples, a low-pass
// envelope growing sharper and a loudness rising from 100 to 500.
Track MakeTrack() {
  Track t;
  for (int f = 0; f < 6; ++f) {
    t.centres.push_back(f * 800);
    // k1 runs from -0.5 at frame 0 to -0.8 at frame 5. All coefficients stay below 1 in magnitude,
    // which an all-pole lattice needs to be stable.
    const double k1 = -0.5 - 0.06 * f;
    t.reflection.insert(t.reflection.end(), {k1, 0.3, -0.1, 0.05});
    t.gains.push_back(100 + 80 * f);
  }
  return t;
}

TEST(NoiseSynthesisTest, SynthesisHitsTheGainAtEachCentreAndRepeats) {
  const Track t = MakeTrack();
  const int length = t.centres.back() - t.centres.front() + 1;
  std::vector<double> a, b;
  ASSERT_TRUE(SynthesiseNoise(length, t.centres, t.reflection.data(), t.gains, kRate, kOrder,
                              6, &a));
  ASSERT_EQ(a.size(), static_cast<size_t>(length));
  ASSERT_TRUE(SynthesiseNoise(length, t.centres, t.reflection.data(), t.gains, kRate, kOrder,
                              6, &b));
  // Exact equality is intended: a generator that carried its state from one call to the next would
  // fail here.
  EXPECT_EQ(a, b);
  const int half = 160;
  // The outer centres are skipped because their windows do not fit: around 0 it would start at
  // -160, and around 4000 it would end at 4159, past the last sample, 4000.
  for (size_t f = 1; f + 1 < t.centres.size(); ++f) {
    const double rms = WindowedRms(a, t.centres[f], half);
    EXPECT_NEAR(rms / t.gains[f], 1.0, 0.1) << "frame " << f;
  }
}

TEST(NoiseSynthesisTest, AnalysisOfTheSynthesisFindsItsEnvelopeAndGains) {
  const Track t = MakeTrack();
  const int length = t.centres.back() - t.centres.front() + 1;
  std::vector<double> noise;
  ASSERT_TRUE(SynthesiseNoise(length, t.centres, t.reflection.data(), t.gains, kRate, kOrder,
                              6, &noise));
  // The interior frames, analysed with a 20 ms window: the pre-emphasis of
  // the analysis is undone by the synthesis, so the lattice comes back.
  const std::vector<int> centres(t.centres.begin() + 1, t.centres.end() - 1);
  const int frames = static_cast<int>(centres.size());
  std::vector<double> polynomials((kOrder + 1) * frames), gains(frames), reflection(kOrder * frames);
  ASSERT_TRUE(AnalyseNoise(noise.data(), centres.data(), length, 320, kOrder, frames,
                           polynomials.data(), gains.data(), reflection.data()));
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE(f);
    // Frame f of the analysis is frame f + 1 of the track, since the track's first centre was
    // dropped.
    EXPECT_NEAR(gains[f] / t.gains[f + 1], 1.0, 0.15);
    EXPECT_NEAR(reflection[f * kOrder], t.reflection[(f + 1) * kOrder], 0.15);
    EXPECT_NEAR(reflection[f * kOrder + 1], t.reflection[(f + 1) * kOrder + 1], 0.2);
    EXPECT_DOUBLE_EQ(polynomials[f * (kOrder + 1)], 1.0);
  }
}

TEST(NoiseSynthesisTest, AnalysisGainIsTheWindowedRmsAndOutOfRangeFramesAreFlat) {
  std::vector<double> sine(2000);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = 1000 * std::sin(0.3 * i);
  // Window 201 samples, h = 101: a centre needs c >= 100 and c + 100 < 2000.
  const int centres[] = {50, 500, 1000, 1950};
  // The buffers start at -1 so that the zeros expected below must have been written by the call.
  std::vector<double> gains(4, -1), reflection(4 * kOrder, -1);
  EXPECT_FALSE(AnalyseNoise(sine.data(), centres, 2000, 201, kOrder, 4, nullptr, gains.data(),
                            reflection.data()));
  // Centre 50 is below 100, and 1950 + 100 = 2050 runs past the end, so frames 0 and 3 are the
  // ones that make the result false.
  EXPECT_EQ(gains[0], 0);
  EXPECT_EQ(gains[3], 0);
  EXPECT_NEAR(gains[1], 1000 / std::sqrt(2.0), 20);
  EXPECT_NEAR(gains[2], 1000 / std::sqrt(2.0), 20);
  for (int i = 0; i < kOrder; ++i) EXPECT_EQ(reflection[i], 0);
  EXPECT_NE(reflection[kOrder], 0);
  // The outermost centres that still fit: 100 - 100 = 0 is the first sample and 1899 + 100 = 1999
  // the last.
  const int edge[] = {100, 1899};
  EXPECT_TRUE(AnalyseNoise(sine.data(), edge, 2000, 201, kOrder, 2, nullptr, gains.data(),
                           reflection.data()));

  // Silence: zero energy gives gain 0 and the flat model, without failing.
  testing_util::ScopedSonelLog log;
  std::vector<double> silence(2000, 0.0), polynomial(kOrder + 1, -1);
  EXPECT_TRUE(AnalyseNoise(silence.data(), &centres[1], 2000, 201, kOrder, 1, polynomial.data(),
                           gains.data(), reflection.data()));
  EXPECT_EQ(gains[0], 0);
  EXPECT_EQ(polynomial, (std::vector<double>{1, 0, 0, 0, 0}));
}

TEST(NoiseSynthesisTest, BadRequestsGiveZeros) {
  const Track t = MakeTrack();
  std::vector<double> out = {1, 2, 3};
  // The track spans 4001 samples, so 3000 breaks the length rule. The three old values in out must
  // give way to 3000 zeros.
  EXPECT_FALSE(SynthesiseNoise(3000, t.centres, t.reflection.data(), t.gains, kRate, kOrder, 6,
                               &out));
  EXPECT_EQ(out, std::vector<double>(3000, 0.0));
  EXPECT_FALSE(SynthesiseNoise(0, {}, nullptr, {}, kRate, kOrder, 0, &out));
  EXPECT_TRUE(out.empty());
  // Centres that go backwards cannot be filtered.
  testing_util::ScopedSonelLog log;
  // These centres still meet the length rule, 400 - 0 + 1 = 401, so the failure has to come from
  // the filtering step, which the log text confirms.
  const std::vector<int> backwards = {0, 900, 400};
  EXPECT_FALSE(SynthesiseNoise(401, backwards, t.reflection.data(), t.gains, kRate, kOrder, 3,
                               &out));
  EXPECT_EQ(out, std::vector<double>(401, 0.0));
  EXPECT_THAT(log.Text(), testing::HasSubstr("Error: !(AutoRegressiveVariableLatticeFilter"));
}

TEST(NoiseSynthesisTest, NeighbouringCentresOneSampleApart) {
  // The first span is a single step long, the shortest that still moves forward. Only finiteness
  // is checked, which a division by a zero-length span would break.
  const std::vector<int> centres = {0, 1, 400};
  const std::vector<double> reflection(3 * kOrder, 0.0), gains = {50, 50, 50};
  std::vector<double> out;
  ASSERT_TRUE(SynthesiseNoise(401, centres, reflection.data(), gains, kRate, kOrder, 3, &out));
  for (double v : out) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
