#include "speech/sonel/engine/unit_selection/dsp/psola.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using testing::MakePulseTrainUnit;
using testing::MeasureF0;
using testing::PeakFrequency;
using testing::Rms;

// Runs a Psola with constant factors over the unit and writes it back.
bool Transform(UnitAudio* unit, float dur, float f0, float power, float frequency = 1.0f,
               Psola* used = nullptr) {
  Psola local;
  Psola& psola = used != nullptr ? *used : local;
  if (!psola.Initialize(*unit)) return false;
  if (!psola.SetDurationFactors({dur}, true) || !psola.SetPitchFactors({f0}, true) ||
      !psola.SetPowerFactors({power}, true)) {
    return false;
  }
  if (frequency != 1.0f) psola.set_frequency_scaling_factor(frequency);
  if (!psola.VoiceTransformation()) return false;
  psola.SetOutputToUnitAudio(unit);
  return true;
}

// Mean spacing of the pitchmarks between the first and last quarter.
double MeanSpacing(const std::vector<int>& marks) {
  const size_t a = marks.size() / 4, b = 3 * marks.size() / 4;
  return static_cast<double>(marks[b] - marks[a]) / static_cast<double>(b - a);
}

TEST(PsolaTest, NeutralFactorsReproduceTheInput) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  const std::vector<int16_t> input = unit.samples;
  const std::vector<int> marks = unit.pitchmarks;
  ASSERT_TRUE(Transform(&unit, 1, 1, 1));
  ASSERT_EQ(unit.pitchmarks.size(), marks.size());
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(unit.pitchmarks[i], marks[i]) << i;
  ASSERT_EQ(unit.samples.size(), input.size());
  double error = 0, energy = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    error += std::pow(unit.samples[i] - input[i], 2);
    energy += std::pow(input[i], 2);
  }
  EXPECT_LT(error / energy, 1e-4);
}

TEST(PsolaTest, PitchFactorScalesSpacingAndMeasuredF0AndKeepsTheLength) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  const double f0_before = MeasureF0(unit.samples, 1000, 7000, 16000);
  const double spacing_before = MeanSpacing(unit.pitchmarks);
  const size_t length_before = unit.samples.size();
  ASSERT_TRUE(Transform(&unit, 1, 1.5f, 1));
  EXPECT_NEAR(MeanSpacing(unit.pitchmarks), spacing_before / 1.5, 0.02 * spacing_before / 1.5);
  const double f0_after = MeasureF0(unit.samples, 1000, 7000, 16000);
  EXPECT_NEAR(f0_after / f0_before, 1.5, 0.045) << f0_before << " -> " << f0_after;
  EXPECT_NEAR(static_cast<double>(unit.samples.size()), static_cast<double>(length_before),
              0.03 * length_before);
  EXPECT_EQ(unit.voicing.size(), unit.pitchmarks.size());
  ASSERT_NE(unit.time_warper, nullptr);
  EXPECT_TRUE(unit.time_warper->valid());
}

TEST(PsolaTest, DurationFactorTwoDoublesTheLengthAndKeepsThePitch) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  const size_t length_before = unit.samples.size();
  ASSERT_TRUE(Transform(&unit, 2, 1, 1));
  EXPECT_NEAR(static_cast<double>(unit.samples.size()), 2.0 * length_before, 2 * 160);
  EXPECT_NEAR(MeasureF0(unit.samples, 2000, 14000, 16000), 100, 3);
  EXPECT_EQ(unit.last_frame_end, static_cast<int>(unit.samples.size()) - 1);
}

// A unit speaks from its sample 0 (the pitchmark before its first frame
// centre) to its last frame centre, where the next unit's sample 0 joins:
// a duration factor scales that span. PSOLA repeats or drops whole
// periods, so one unit lands within a period of the target, and over
// units of diphone lengths and pitches the spans add up to the factor
// within 1 % (no period is lost per unit).
TEST(PsolaTest, DurationFactorScalesTheSpanUpToTheLastFrameCentre) {
  for (float factor : {1.5f, 2.0f}) {
    double target = 0, spoken = 0;
    int cases = 0;
    for (float f0 : {95.0f, 130.0f, 170.0f, 185.0f, 210.0f, 240.0f}) {
      for (float seconds : {0.045f, 0.07f, 0.095f, 0.13f, 0.2f}) {
        SCOPED_TRACE(::testing::Message() << "x" << factor << ", " << f0 << " Hz, " << seconds << " s");
        UnitAudio unit;
        MakePulseTrainUnit(&unit, f0, seconds);
        const double before = unit.last_frame_centre;
        ASSERT_GT(before, 0);
        ASSERT_TRUE(Transform(&unit, factor, 1, 1));
        const double period = 16000.0 / f0;
        EXPECT_NEAR(unit.last_frame_centre, factor * before, period + 1);
        target += factor * before;
        spoken += unit.last_frame_centre;
        ++cases;
      }
    }
    printf("duration factor %.2f: spans x%.4f over %d units\n", factor,
           factor * spoken / target, cases);
    EXPECT_NEAR(spoken / target, 1.0, 0.01) << factor;
  }
}

// A pitch factor keeps the span of units that end in an unvoiced stretch
// (a vowel and the consonant after it): the pitchmarks near the voicing
// change are not repeated, and the time they leave is taken up by the
// last pitchmark. It repeats in whole periods (here 10 ms of noise), so a
// unit may end up to half of one short: over these units the spans add up
// within 1.5 % (2.5 % short for a factor of 1.5 when the last pitchmark
// kept the constraint).
TEST(PsolaTest, PitchFactorKeepsTheSpanOfUnitsEndingUnvoiced) {
  for (float factor : {0.7f, 1.5f}) {
    double before = 0, after = 0;
    for (float f0 : {95.0f, 130.0f, 185.0f, 240.0f}) {
      for (float seconds : {0.07f, 0.095f, 0.13f, 0.2f}) {
        SCOPED_TRACE(::testing::Message() << "x" << factor << ", " << f0 << " Hz, " << seconds << " s");
        UnitAudio unit;
        MakePulseTrainUnit(&unit, f0, seconds, 16000, 800, seconds - 0.035f);
        ASSERT_FALSE(unit.voicing.test(static_cast<uint32_t>(unit.pitchmarks.size() - 1)));
        before += unit.last_frame_centre;
        ASSERT_TRUE(Transform(&unit, 1, factor, 1));
        after += unit.last_frame_centre;
      }
    }
    printf("pitch factor %.2f: spans x%.4f\n", factor, after / before);
    EXPECT_NEAR(after / before, 1.0, 0.015) << factor;
  }
}

TEST(PsolaTest, PowerFactorHalvesTheRms) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  const double before = Rms(unit.samples, 0, static_cast<int>(unit.samples.size()));
  ASSERT_TRUE(Transform(&unit, 1, 1, 0.5f));
  const double after = Rms(unit.samples, 0, static_cast<int>(unit.samples.size()));
  EXPECT_NEAR(after / before, 0.5, 0.01);
}

TEST(PsolaTest, FrequencyScalingGoesThroughTheResampler) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  const size_t length_before = unit.samples.size();
  const double formant_before = PeakFrequency(unit.samples, 1000, 4000, 16000, 500, 1500);
  Psola psola;
  ASSERT_TRUE(Transform(&unit, 1, 1, 1, 1.1f, &psola));
  const double factor = 16000.0 / 14500.0;
  EXPECT_FLOAT_EQ(psola.frequency_scaling_factor(), static_cast<float>(factor));
  // Pitch and length kept, the resonance moved up by the factor.
  EXPECT_NEAR(static_cast<double>(unit.samples.size()), length_before, 0.02 * length_before);
  EXPECT_NEAR(MeasureF0(unit.samples, 1000, 6000, 16000), 100, 3);
  const double formant_after = PeakFrequency(unit.samples, 1000, 4000, 16000, 500, 1500);
  EXPECT_NEAR(formant_after / formant_before, factor, 0.03);
}

TEST(PsolaTest, FrequencyScalingFactorRange) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  EXPECT_EQ(psola.set_frequency_scaling_factor(1.6f), 1.0f);
  EXPECT_EQ(psola.frequency_scaling_factor(), 1.0f);
  EXPECT_FLOAT_EQ(psola.set_frequency_scaling_factor(1.1f), 16000.0f / 14500.0f);
  EXPECT_EQ(psola.set_frequency_scaling_factor(0.4f), 1.0f);
  EXPECT_FLOAT_EQ(psola.frequency_scaling_factor(), 16000.0f / 14500.0f);
}

TEST(PsolaTest, FactorSetterCases) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  const size_t n = unit.pitchmarks.size();
  struct Case {
    const char* what;
    std::vector<double> factors;
    bool on_grid;
    bool ok;
    double first;
  } cases[] = {
      {"empty means ones", {}, true, true, 1.0},
      {"one value applies everywhere unchecked", {12.0}, true, true, 12.0},
      {"a list with a value above 10 is refused", {1.0, 12.0}, true, false, 0},
      {"a list with a value below 0.2 is refused", {1.0, 0.1, 1.0}, true, false, 0},
      {"NaN is refused", {1.0, std::nan("")}, true, false, 0},
      {"grid values are read at the pitchmark times", {2.0, 2.0, 2.0}, true, true, 2.0},
      {"per pitchmark lists need one value each", {1.0, 2.0}, false, false, 0},
      {"per pitchmark lists are copied", std::vector<double>(n, 3.0), false, true, 3.0},
  };
  for (const Case& c : cases) {
    std::vector<double> out;
    EXPECT_EQ(psola.SetGenericScaleFactor(c.factors, "f0", c.on_grid, &out), c.ok) << c.what;
    if (c.ok) {
      ASSERT_EQ(out.size(), n) << c.what;
      EXPECT_DOUBLE_EQ(out[0], c.first) << c.what;
    }
  }
  // A grid ramp: the pitchmark at t gets the value at t.
  std::vector<float> ramp;
  for (int i = 0; i < 101; ++i) ramp.push_back(1.0f + 0.01f * i);
  ASSERT_TRUE(psola.SetPitchFactors(ramp, true));
  for (size_t i = 0; i < n; ++i) {
    const double t = unit.pitchmarks[i] / 16000.0;
    EXPECT_NEAR(psola.pitch_factors()[i], 1.0 + 0.01 * t / 0.005, 1e-3);
  }
}

TEST(PsolaTest, PitchmarkValidationCases) {
  struct Case {
    const char* what;
    std::vector<int> marks;
    int voicing;  // -1: as many as marks
  } cases[] = {
      {"no pitchmarks", {}, -1},
      {"a first pitchmark at 0", {0, 100, 200}, -1},
      {"marks closer than 6 samples", {10, 15, 100}, -1},
      {"a last mark at the end", {100, 200, 7996}, -1},
      {"a voicing of another length", {100, 200, 300}, 2},
  };
  for (const Case& c : cases) {
    UnitAudio unit;
    MakePulseTrainUnit(&unit);
    unit.pitchmarks = c.marks;
    unit.voicing = BitVector(c.voicing < 0 ? c.marks.size() : c.voicing, true);
    Psola psola;
    EXPECT_FALSE(psola.Initialize(unit)) << c.what;
  }
}

TEST(PsolaTest, LargeDurationFactorIsBoundedPerPitchmark) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit, 100, 0.2f);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.SetDurationFactors({10.0f}, true));
  ASSERT_TRUE(psola.VoiceTransformation());
  std::vector<int> count(unit.pitchmarks.size(), 0);
  for (int a : psola.frame_map()) ++count[a];
  for (int c : count) EXPECT_LE(c, 20);
}

TEST(PsolaTest, JitterAndShimmerStayWithinTheirRangesAndRepeat) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit);
  Psola a, b;
  for (Psola* p : {&a, &b}) {
    ASSERT_TRUE(p->Initialize(unit));
    ASSERT_TRUE(p->SetPulseEffectFactors<float>({0.2f}, {0.1f}, {0.3f}, true));
  }
  ASSERT_EQ(a.pulse_effects().size(), unit.pitchmarks.size());
  for (size_t i = 0; i < a.pulse_effects().size(); ++i) {
    const PulseEffect& e = a.pulse_effects()[i];
    EXPECT_GE(e.jitter, 0.1 - 0.01);
    EXPECT_LE(e.jitter, 0.1 + 0.01);
    EXPECT_GE(e.shimmer, 0.3 - 0.01);
    EXPECT_LE(e.shimmer, 0.3 + 0.01);
    EXPECT_NEAR(e.secondary_position, 0.1, 0.05);
    EXPECT_NEAR(e.secondary_amplitude, 0.5, 0.1);
    EXPECT_EQ(e.jitter, b.pulse_effects()[i].jitter);
    EXPECT_EQ(e.shimmer, b.pulse_effects()[i].shimmer);
  }
  struct Bound {
    std::vector<float> secpulse, jitter, shimmer;
  } bad[] = {{{0.6f}, {}, {}}, {{}, {-0.1f}, {}}, {{}, {}, {0.6f}}};
  for (const Bound& c : bad) {
    EXPECT_FALSE(a.SetPulseEffectFactors(c.secpulse, c.jitter, c.shimmer, true));
  }
  // Shimmer lowers the level of the odd frames, so of the whole unit.
  const double before = Rms(unit.samples, 0, static_cast<int>(unit.samples.size()));
  ASSERT_TRUE(b.VoiceTransformation());
  b.SetOutputToUnitAudio(&unit);
  const double after = Rms(unit.samples, 0, static_cast<int>(unit.samples.size()));
  EXPECT_LT(after, before);
}

TEST(PsolaTest, TaperedEndsRiseFromAndFallToZero) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit, 100, 0.2f);
  for (int16_t& v : unit.samples) v = 1000;  // a constant signal shows the fades
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  psola.set_taper_ends(true);
  ASSERT_TRUE(psola.VoiceTransformation());
  const std::vector<double>& out = psola.output();
  const int first = psola.synthesis_pitchmarks().front();
  const int last = psola.synthesis_pitchmarks().back();
  // The first pitchmark is one period (160) in: the fade-in covers it all.
  EXPECT_EQ(out[0], 0.0);
  EXPECT_NEAR(out[first / 2], 500.0, 10.0);
  EXPECT_NEAR(out[first], 1000.0, 1.0);
  EXPECT_NEAR(out[(last + out.size()) / 2], 500.0, 10.0);
  EXPECT_NEAR(out.back(), 0.0, 10.0);
}

TEST(PsolaTest, LengtheningAnUnvoicedStretchReplacesRepeatsByNoise) {
  UnitAudio unit;
  MakePulseTrainUnit(&unit, 100, 0.5f, 16000, 800, 0.2f);
  const int start = static_cast<int>(0.25 * 16000);
  const double before = Rms(unit.samples, start, start + 3200);
  ASSERT_TRUE(Transform(&unit, 2, 1, 1));
  const int n = static_cast<int>(unit.samples.size());
  // The noise keeps about the level of the stretch it replaces.
  const double after = Rms(unit.samples, 2 * start, std::min(n, 2 * start + 3200));
  EXPECT_GT(after, 0.5 * before);
  EXPECT_LT(after, 1.5 * before);
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
