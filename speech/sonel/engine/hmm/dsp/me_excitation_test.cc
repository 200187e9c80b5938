/*
 * Checks the excitation chain from the bottom up: the filter tables, the history filter, each
 * whole-contour generator and finally the complete mixer. The generator tests imitate the mixer by
 * calling ShiftExcitation between frames. The mixer tests go through Mix, which runs a whole
 * utterance in the required call order. Since the noise is reseeded for every utterance, several
 * expectations can compare floats exactly.
 */
#include <cmath>
#include <complex>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/me_bandpass_filters.h"
#include "speech/sonel/engine/hmm/dsp/me_embedded.h"
#include "speech/sonel/engine/hmm/dsp/me_excitation_impl.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

using hmm::dsp::LogCapture;

constexpr double kPi = 3.14159265358979323846;

// |H(f)| of a 33-tap row.
double Gain(const float* h, double f, double fs) {
  std::complex<double> sum = 0;
  // Puts the phase origin on the centre tap, 16; this does not affect the magnitude that is
  // returned.
  for (int i = 0; i < 33; ++i) sum += double(h[i]) * std::polar(1.0, -2 * kPi * f / fs * (i - 16));
  return std::abs(sum);
}

// Band b runs from edges[b] to edges[b + 1], so edges holds one value more than there are bands: 6
// values for the 5 bands at 16 kHz.
struct TableCase {
  const char* name;
  double fs;
  int bands;
  const float* (*row)(int);
  std::vector<double> edges;
};

std::vector<TableCase> Tables() {
  return {{"16k", 16000, MeBandpassFilters::kFilter16kBands, &MeBandpassFilters::filter_16k,
           {0, 1000, 2000, 4000, 6000, 8000}},
          {"22k", 22050, MeBandpassFilters::kFilter22kBands, &MeBandpassFilters::filter_22k,
           {0, 900, 2400, 4400, 6200, 8000, 10000, 11025}}};
}

TEST(MeBandpassFiltersTest, RowsAreSymmetricBandPassesSummingToAUnitImpulse) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.name);
    std::vector<double> sum(33, 0.0);
    for (int b = 0; b < t.bands; ++b) {
      const float* h = t.row(b);
      EXPECT_EQ(h[0], 0.0f);
      EXPECT_EQ(h[32], 0.0f);
      for (int k = 0; k < 33; ++k) {
        // The mixer fills only taps 0 to 16 of its filters, which relies on this symmetry.
        EXPECT_EQ(h[k], h[32 - k]) << b << " " << k;
        sum[k] += h[k];
      }
      // Inside the band the gain is about 1 (for the outer bands, at 0 Hz and
      // at fs / 2: bands narrower than the filter's transition width do not
      // reach 1 at their middle); at the inner edges it is about 0.5.
      const double lo = t.edges[b], hi = t.edges[b + 1];
      // The first band is probed at 0 Hz, the last at fs / 2 and the others in the middle, such as
      // 3000 Hz for 2000 to 4000 Hz.
      const double inside = b == 0 ? 0 : b + 1 == t.bands ? t.fs / 2 : (lo + hi) / 2;
      EXPECT_NEAR(Gain(h, inside, t.fs), 1.0, 0.1) << b;
      if (b > 0) {
        EXPECT_NEAR(Gain(h, lo, t.fs), 0.5, 0.06) << b;
      }
      if (b + 1 < t.bands) {
        EXPECT_NEAR(Gain(h, hi, t.fs), 0.5, 0.06) << b;
      }
    }
    // Because the rows add up to a single 1 at tap 16, equal weights in all bands reproduce the
    // input, merely 16 samples late.
    for (int k = 0; k < 33; ++k) EXPECT_NEAR(sum[k], k == 16 ? 1.0 : 0.0, 1e-6) << k;
  }
}

TEST(MeBandpassFiltersTest, CentreTapsAndLowPassGains) {
  // Each value is the band's width divided by 11025 Hz: the first band gives 900 / 11025 =
  // 0.0816327. Together they add up to 1, in line with the unit impulse checked above.
  const double centre22k[] = {0.0816327, 0.136054, 0.181406, 0.163265,
                              0.163265,  0.181406, 0.0929705};
  for (int b = 0; b < MeBandpassFilters::kFilter22kBands; ++b) {
    EXPECT_NEAR(MeBandpassFilters::filter_22k(b)[16], centre22k[b], 1e-6) << b;
  }
  const float* low16 = MeBandpassFilters::filter_16k(0);
  EXPECT_NEAR(low16[16], 0.127994, 1e-5);
  EXPECT_NEAR(Gain(low16, 0, 16000), 1.0, 1e-6);
  EXPECT_NEAR(Gain(low16, 1000, 16000), 0.5, 0.01);
  // Above the transition around the 1000 Hz edge the low-pass must stay closed, with a tighter
  // bound from 2000 Hz on.
  for (double f = 1500; f <= 8000; f += 50) EXPECT_LT(Gain(low16, f, 16000), 0.02) << f;
  for (double f = 2000; f <= 8000; f += 50) EXPECT_LT(Gain(low16, f, 16000), 0.01) << f;
  EXPECT_NEAR(Gain(MeBandpassFilters::filter_22k(0), 0, 22050), 0.986, 0.001);
}

TEST(FilterWithHistoryTest, DelaysBySixteenAndCarriesHistoryAcrossCalls) {
  std::vector<float> taps(33, 0.0f);
  // Every tap from 1 to 16 has its own value, so a tap applied at the wrong distance shows. Tap 0
  // stays 0, as in the real tables.
  for (int k = 1; k <= 16; ++k) taps[k] = 0.01f * k;
  std::vector<float> input(100, 0.0f);
  input[3] = 1;
  input[70] = -2;
  std::vector<float> whole(100), split(100);
  std::vector<float> history(33, 0.0f), history2(33, 0.0f);
  FilterWithHistory(&history, input.data(), 100, taps.data(), whole.data());
  // Feeding the same input as 40 and then 60 samples must match a single call exactly, as the
  // mixer filters frame by frame with one history per source.
  FilterWithHistory(&history2, input.data(), 40, taps.data(), split.data());
  FilterWithHistory(&history2, input.data() + 40, 60, taps.data(), split.data() + 40);
  EXPECT_EQ(whole, split);
  // The history's first 33 samples were zeros: the impulse at input 3 sits at
  // h[36], and the output centred 16 samples back peaks at j = 3 + 16.
  for (int j = 0; j < 60; ++j) {
    const int offset = j - 16 - 3;
    const float expected = std::abs(offset) <= 15 ? taps[16 - std::abs(offset)] : 0.0f;
    EXPECT_FLOAT_EQ(whole[j], expected) << j;
  }
}

// At 16000 Hz this is a frame of 5 ms; the 33 added below match the mixer's kFilterDim.
constexpr unsigned kShift = 80;
constexpr unsigned kBuffer = kShift + 33;

TEST(PulsesExcitationImplTest, VoicedStartPutsAPulseOnTheFirstSample) {
  const std::vector<float> f0 = {100, 100, 100, 0};
  PulsesExcitationImpl impl(16000, kBuffer, kShift);
  impl.NewUtterance(f0.data(), f0.size());
  std::vector<float> pulse(kBuffer), noise(kBuffer);
  ASSERT_TRUE(impl.FirstFrame(&pulse, &noise));
  // 16000 / 100 gives a period of 160 samples, and the generator starts with a full counter, so
  // the pulse falls on sample 0.
  EXPECT_FLOAT_EQ(pulse[0], std::sqrt(160.0f));
  // Here the generator switches to the next frame's F0 and places no pulse.
  EXPECT_EQ(pulse[kShift], 0.0f);
  // The next pulse would come at sample 160, beyond the 113 samples of the buffer.
  for (unsigned i = 1; i < kBuffer; ++i) {
    if (i != 160) {
      EXPECT_EQ(pulse[i], 0.0f) << i;
    }
  }
  for (float v : noise) {
    EXPECT_LE(std::fabs(v), 1.2f);
  }
}

TEST(PulsesExcitationImplTest, RefusedFrameHoldsTheLookaheadAndZeros) {
  const std::vector<float> f0 = {100, 100};
  PulsesExcitationImpl impl(16000, kBuffer, kShift);
  impl.NewUtterance(f0.data(), f0.size());
  // Filling with 7 reveals any sample that the generator fails to write.
  std::vector<float> pulse(kBuffer, 7), noise(kBuffer, 7);
  ASSERT_TRUE(impl.FirstFrame(&pulse, &noise));
  impl.ShiftExcitation(kShift);
  LogCapture log;
  // Two frames leave nothing for a further look-ahead after the first, so the second step is
  // refused.
  EXPECT_FALSE(impl.NextFrame(&pulse, &noise));
  EXPECT_TRUE(log.Contains("No excitation generation for this frame"));
  // Samples 0 to 32 are the look-ahead made by FirstFrame and may hold noise, so the check starts
  // after them.
  for (unsigned i = 33; i < kBuffer; ++i) {
    EXPECT_EQ(pulse[i], 0.0f) << i;
    EXPECT_EQ(noise[i], 0.0f) << i;
  }
}

TEST(CosineExcitationImplTest, UnvoicedGivesZeroPulsesAndBoundedNoise) {
  const std::vector<float> f0 = {0, 0, 0, 0};
  CosineExcitationImpl impl(16000, kBuffer, kShift);
  impl.NewUtterance(f0.data(), f0.size());
  std::vector<float> pulse(kBuffer, 1), noise(kBuffer);
  ASSERT_TRUE(impl.FirstFrame(&pulse, &noise));
  for (int frame = 0; frame < 2; ++frame) {
    // An F0 of 0 makes the gain exactly 0, which allows an exact comparison. The vector starts at
    // 1, so the zeros must have been written.
    for (float v : pulse) EXPECT_EQ(v, 0.0f);
    for (float v : noise) EXPECT_LE(std::fabs(v), 0.7f);
    impl.ShiftExcitation(kShift);
    impl.NextFrame(&pulse, &noise);
  }
}

TEST(CosineExcitationImplTest, VoicedSourceIsPeriodicAtTheF0) {
  // A constant contour makes every interpolated value 200, whichever segment is in use.
  const std::vector<float> f0(6, 200);
  CosineExcitationImpl impl(16000, kBuffer, kShift);
  impl.NewUtterance(f0.data(), f0.size());
  std::vector<float> pulse(kBuffer), noise(kBuffer);
  std::vector<float> signal;
  ASSERT_TRUE(impl.FirstFrame(&pulse, &noise));
  for (int frame = 0; frame < 4; ++frame) {
    // Collects just the samples the mixer would emit; the look-ahead returns at the start of the
    // next frame and would otherwise appear twice.
    signal.insert(signal.end(), pulse.begin(), pulse.begin() + kShift);
    impl.ShiftExcitation(kShift);
    impl.NextFrame(&pulse, &noise);
  }
  // A period of 80 samples: the signal repeats (up to table resolution) and
  // carries energy.
  double energy = 0, difference = 0;
  for (size_t i = 80; i < signal.size(); ++i) {
    // The sums cover 240 of the 320 collected samples, as the first period has no earlier one to
    // be compared with.
    energy += signal[i] * signal[i];
    difference += (signal[i] - signal[i - 80]) * (signal[i] - signal[i - 80]);
  }
  EXPECT_GT(energy, 10.0);
  EXPECT_LT(difference, 0.05 * energy);
}

using PulseMixer = MeEmbedded<PulsesExcitationImpl>;

// Runs one utterance of f0.size() frames and returns all its samples, 80 per frame. Every band
// gets ap_db, except that loud_band, unless negative, is raised to 0 dB. It also expects success
// from the last frame, for which the generator itself returns false.
std::vector<float> Mix(const std::vector<float>& f0, float ap_db, int loud_band = -1) {
  PulseMixer mixer(kShift, 16000);
  EXPECT_TRUE(mixer.Init());
  mixer.Reset();
  // NewUtterance clears the generator's accumulator, which the mixer's Reset leaves alone, and
  // keeps a pointer to f0, which outlives the loop.
  mixer.impl()->NewUtterance(f0.data(), f0.size());
  mixer.set_utterance(f0.size());
  std::vector<float> ap(mixer.bands().NumBands(), ap_db);
  if (loud_band >= 0) ap[loud_band] = 0;
  std::vector<float> out, frame(kShift);
  for (size_t i = 0; i < f0.size(); ++i) {
    EXPECT_TRUE(mixer.GenerateFrame(ap.data(), frame.data())) << i;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST(MeEmbeddedTest, InitRefusesRatesWithoutBandsOrFilters) {
  // 44100 Hz is already refused by the band setup, while 8000 and 48000 Hz get past it and fail
  // for want of a filter table.
  const struct {
    int rate;
    bool ok;
    const char* message;
  } kCases[] = {
      {16000, true, ""},
      {22050, true, ""},
      {44100, false, "Unsupported sampling rate (in Hz): 44100"},
      {8000, false, "Unsupported sample rate for embedded excitation: 8000 Hz!"},
      {48000, false, "Unsupported sample rate for embedded excitation: 48000 Hz!"},
  };
  for (const auto& c : kCases) {
    PulseMixer mixer(kShift, c.rate);
    EXPECT_EQ(mixer.Init(), c.ok) << c.rate;
    if (!c.ok && c.rate != 44100) {
      // ApBands logs through the engine's LOG; the mixer through the logger.
      PulseMixer again(kShift, c.rate);
      // The capture begins after the first mixer has logged, so a second one repeats the failing
      // Init.
      LogCapture log;
      again.Init();
      EXPECT_TRUE(log.Contains(c.message)) << c.rate;
    }
  }
}

TEST(MeEmbeddedTest, FrameWithoutUtteranceOrPastTheEndFailsWithZeros) {
  PulseMixer mixer(kShift, 16000);
  ASSERT_TRUE(mixer.Init());
  std::vector<float> ap(5, -10), out(kShift, 3);
  {
    LogCapture log;
    // Init alone is not enough: without set_utterance the frame is refused, and the 3s in out must
    // be overwritten.
    EXPECT_FALSE(mixer.GenerateFrame(ap.data(), out.data()));
    EXPECT_TRUE(log.Contains("Embedded excitation has not been initialized or no utterance set"));
  }
  EXPECT_EQ(out, std::vector<float>(kShift, 0.0f));
  const std::vector<float> f0 = {120, 120};
  mixer.Reset();
  mixer.impl()->NewUtterance(f0.data(), 2);
  mixer.set_utterance(2);
  EXPECT_TRUE(mixer.GenerateFrame(ap.data(), out.data()));
  EXPECT_TRUE(mixer.GenerateFrame(ap.data(), out.data()));  // the last frame
  // Restores the marker values, so the zeros expected below can come only from the refused third
  // call.
  std::fill(out.begin(), out.end(), 3.0f);
  EXPECT_FALSE(mixer.GenerateFrame(ap.data(), out.data()));
  EXPECT_EQ(out, std::vector<float>(kShift, 0.0f));
}

TEST(MeEmbeddedTest, ZeroDecibelsIsPureNoiseAndMinusSixtyPurePulse) {
  const std::vector<float> voiced(8, 150), unvoiced(8, 0);
  // 0 dB: weight 1 in every band, the pulses are filtered out entirely.
  EXPECT_EQ(Mix(voiced, 0), Mix(unvoiced, 0));
  // -60 dB: weight 0, the noise is filtered out; without pulses nothing is
  // left.
  const std::vector<float> silent = Mix(unvoiced, -60);
  for (float v : silent) EXPECT_EQ(v, 0.0f);
  // Voiced at -60 dB: the first pulse (height sqrt(16000/150)) comes out 16
  // samples late through filters summing to a unit impulse.
  const std::vector<float> pulses = Mix(voiced, -60);
  // The height is sqrt(106.67), about 10.33.
  EXPECT_NEAR(pulses[16], std::sqrt(16000.0f / 150), 1e-4);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(pulses[i], 0.0f, 1e-6) << i;
}

TEST(MeEmbeddedTest, BandEnergiesFollowTheAperiodicities) {
  // Without pulses the noise of the one band at 0 dB is the whole output; the bands at -60 dB add
  // nothing.
  const std::vector<float> unvoiced(40, 0);
  const double edges[] = {0, 1000, 2000, 4000, 6000, 8000};
  for (int band = 0; band < 5; ++band) {
    const std::vector<float> out = Mix(unvoiced, -60, band);
    // Energy by DFT over 1024 samples after the filters' start-up.
    const size_t n = 1024, start = 200;
    double inside = 0, total = 0;
    for (size_t k = 1; k < n / 2; ++k) {
      std::complex<double> x = 0;
      for (size_t i = 0; i < n; ++i) x += double(out[start + i]) * std::polar(1.0, -2 * kPi * k * i / n);
      const double e = std::norm(x), f = 16000.0 * k / n;
      total += e;
      // Allows 250 Hz on either side, because the filters fall off gradually and still pass about
      // half the amplitude at an inner edge.
      if (f >= edges[band] - 250 && f <= edges[band + 1] + 250) inside += e;
    }
    EXPECT_GT(inside / total, 0.95) << band;
  }
}

}  // namespace
}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
