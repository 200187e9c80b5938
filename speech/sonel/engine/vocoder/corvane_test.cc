/*
 * Tests the vocoder by pushing frames of mel-cepstrum, aperiodicities and F0, then pulling
 * 80-sample blocks until an empty one signals that more frames are needed. MakeVocoder builds a
 * vocoder on shared prerequisite data, and Vocode and PullAll run the push and pull loop for most
 * tests. Stream tests compare output sample for sample, so state left over from a refused frame or
 * a reset shows up as a mismatch. Pitch and round-trip tests measure the output signal instead.
 * Morphing needs a palette set before SetMorphing, and failures are checked through captured log
 * text.
 */
#include "speech/sonel/engine/vocoder/corvane.h"

#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "Eigen/Dense"
#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"

namespace speech {
namespace sonel {
namespace {

using testing::HasSubstr;
using Math = FastMathFunctions<float>;
using Vocoder = Corvane<float, Math, SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math>>;

constexpr float kRate = 16000;
// 80 samples at 16 kHz make one 5 ms frame.
constexpr int kFrameSize = 80;
constexpr int kNumMcep = 40;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Built on the first call, then shared by every vocoder in these tests and left allocated until
// the process exits. Callers get a const reference, so one test cannot change the data for
// another.
const CorvanePrerequisiteData<float>& Data16k() {
  static const CorvanePrerequisiteData<float>* data = [] {
    auto* d = new CorvanePrerequisiteData<float>;
    EXPECT_TRUE(d->Initialize(kRate, kNumMcep));
    return d;
  }();
  return *data;
}

// c0 sets the overall level; the other coefficients decay with alternating sign plus a small sine
// ripple. For example c[1] = -0.54 + 0.042 = -0.498. The loop starts at 1 because of the division
// by k.
std::vector<float> Mcep(float c0 = 5.0f) {
  std::vector<float> c(kNumMcep);
  c[0] = c0;
  for (int k = 1; k < kNumMcep; ++k) c[k] = 0.9f * std::pow(-0.6f, k) / k + 0.05f * std::sin(k);
  return c;
}

const std::vector<float> kBandAp = {-30, -20, -15, -10, -5};

// Plain settings: no postfilter, noise modulation, equaliser or compression.
CorvaneParams PlainParams() {
  CorvaneParams params;
  // RoundTripSnr stops scoring harmonics at the same 5200 Hz, so the two values belong together.
  params.set_maximum_voiced_frequency(5200);
  params.set_postfilter_factor(0);
  params.set_use_noise_modulation(false);
  params.set_apply_low_shelf_equalizer(false);
  params.set_dynamic_range_compression(CorvaneParams::NO_COMPRESSION);
  return params;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed setup is
// therefore recorded, but the vocoder is still returned and the test goes on with it.
std::unique_ptr<Vocoder> MakeVocoder(const CorvaneParams& params = CorvaneParams()) {
  auto vocoder = std::make_unique<Vocoder>();
  EXPECT_TRUE(CorvaneCreator(Data16k(), kFrameSize, kRate, vocoder.get()));
  EXPECT_TRUE(vocoder->SetParams(params));
  return vocoder;
}

// Pulls every ready block; false when a pull fails.
bool PullAll(Vocoder* vocoder, std::vector<float>* out) {
  // An empty block after a successful pull means that nothing more is ready, and it ends the loop.
  // Blocks are appended, so `out` collects a whole stream over many calls and keeps what it
  // already has when a pull fails.
  std::vector<float> block;
  while (true) {
    if (!vocoder->PullFrameWaveform(&block)) return false;
    if (block.empty()) return true;
    EXPECT_EQ(block.size(), static_cast<size_t>(kFrameSize));
    out->insert(out->end(), block.begin(), block.end());
  }
}

// f0 of frame i of a test utterance: voiced glides with unvoiced stretches.
float TestF0(int i) {
  // Of each 50 frames the first 40 are voiced and the last 10 return 0, which means unvoiced.
  // Voiced values stay within 60 to 140 Hz: frame 50 gives 100 + 40 * sin(2.5), about 124 Hz.
  if (i % 50 >= 40) return 0;
  return 100 + 40 * std::sin(0.05f * i);
}

// Draining after each push keeps the frame ring from filling, so `frames` may exceed its 256
// slots. Nothing is flushed at the end, so the result can be a few blocks shorter than frames *
// kFrameSize.
std::vector<float> Vocode(Vocoder* vocoder, int frames, float (*f0)(int) = TestF0) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    EXPECT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, f0(i)));
    EXPECT_TRUE(PullAll(vocoder, &out));
  }
  return out;
}

TEST(CorvaneTest, FirstPullWaitsForFramesThenReturnsWholeBlocks) {
  auto vocoder = MakeVocoder();
  // Starts non-empty so that the check below proves the pull cleared the block.
  std::vector<float> block = {1.0f};
  ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  ASSERT_TRUE(vocoder->PullFrameWaveform(&block));
  EXPECT_TRUE(block.empty());
  ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  ASSERT_TRUE(vocoder->PullFrameWaveform(&block));
  EXPECT_EQ(block.size(), static_cast<size_t>(kFrameSize));
  // A voiced frame at 120 Hz: t0 133, f0 120.30 Hz, 66 sinusoids.
  const SpeechFrame<float>* frame = vocoder->frame_buffer().Get(vocoder->frame_buffer().end_index());
  ASSERT_NE(frame, nullptr);
  // The period is rounded to whole samples: 16000 / 120 = 133.33 becomes 133, and F0 is then
  // recomputed as 16000 / 133 = 120.30 Hz. Below 8000 Hz that leaves room for 66 harmonics.
  EXPECT_EQ(frame->t0, 133);
  EXPECT_NEAR(frame->f0, 120.30f, 0.01f);
  EXPECT_EQ(frame->num_sinusoids, 66);
}

TEST(CorvaneTest, PullingAfterEveryPushEqualsPullingAtTheEnd) {
  auto streaming = MakeVocoder();
  const std::vector<float> streamed = Vocode(streaming.get(), 200);
  auto batch = MakeVocoder();
  // 200 frames fit into the ring of 256, so they can all be pushed before the first pull.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(batch->PushFrameParameters(Mcep(), {}, kBandAp, TestF0(i)));
  }
  std::vector<float> batched;
  ASSERT_TRUE(PullAll(batch.get(), &batched));
  // Keeps the equality below from passing on two empty or very short outputs.
  EXPECT_GT(streamed.size(), 190u * kFrameSize);
  EXPECT_EQ(streamed, batched);

  // A new stream after ResetStream sounds like a new vocoder.
  ASSERT_TRUE(streaming->ResetStream());
  // Exact equality, so anything the first run leaves behind after the reset would fail here.
  EXPECT_EQ(Vocode(streaming.get(), 200), streamed);
}

TEST(CorvaneTest, TheFrameRingHoldsAtMost256UnpulledFrames) {
  auto vocoder = MakeVocoder();
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(!frame_buffer_.IsFull())"));
  // The counter is one less than the number of accepted pushes: 256 accepted frames give 255. The
  // refused push does not advance it, which is why the next accepted frame brings it to 256.
  EXPECT_EQ(vocoder->number_pushed_frames(), 255);
  // Pulling frees the ring; the stream goes on with frame 256.
  std::vector<float> out;
  ASSERT_TRUE(PullAll(vocoder.get(), &out));
  ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  EXPECT_EQ(vocoder->number_pushed_frames(), 256);
  ASSERT_TRUE(PullAll(vocoder.get(), &out));
}

TEST(CorvaneTest, RefusedValuesLeaveTheStreamAsItWas) {
  // Each case spoils one value of one input and names the check expected to refuse it. The texts
  // quote the checked expressions, so renaming those arguments or helpers means updating the
  // strings too.
  struct Case {
    int field;  // 0 amplitudes, 1 phases, 2 aperiodicities, 3 f0
    float value;
    const char* text;
  } cases[] = {
      {0, kNaN, "Error: !(AllValuesAreSane(amplitudes))"},
      {0, kInf, "Error: !(AllValuesAreSane(amplitudes))"},
      {1, -kInf, "Error: !(AllValuesAreSane(phases))"},
      {1, kNaN, "Error: !(AllValuesAreSane(phases))"},
      {2, kInf, "Error: !(AllValuesAreSane(aperiodicities))"},
      {2, kNaN, "Error: !(AllValuesAreSane(aperiodicities))"},
      {3, kNaN, "Error: !(IsGoodValue(f0_Hz))"},
      {3, kInf, "Error: !(IsGoodValue(f0_Hz))"},
      {3, -kInf, "Error: !(IsGoodValue(f0_Hz))"},
  };
  // The refused frame comes first, then mid-stream: neither may change what
  // the good frames produce.
  auto reference = MakeVocoder();
  const std::vector<float> expected = Vocode(reference.get(), 60);
  for (const Case& c : cases) {
    for (int refused_at : {0, 30}) {
      auto vocoder = MakeVocoder();
      std::vector<float> out;
      for (int i = 0; i < 60; ++i) {
        if (i == refused_at) {
          // Good frames in this test pass no phases; here one is supplied so that there is an
          // element to spoil.
          std::vector<float> amplitudes = Mcep(), phases = {0.5f}, aperiodicities = kBandAp;
          float f0 = 120;
          if (c.field == 0) amplitudes[3] = c.value;
          if (c.field == 1) phases[0] = c.value;
          if (c.field == 2) aperiodicities[1] = c.value;
          if (c.field == 3) f0 = c.value;
          // Scoped to this one push, so text logged by another push cannot satisfy the match.
          android_host::ScopedLogCapture capture;
          EXPECT_FALSE(vocoder->PushFrameParameters(amplitudes, phases, aperiodicities, f0));
          EXPECT_THAT(capture.Text(), HasSubstr(c.text));
          // `i` frames have been accepted so far, so the counter is i - 1, or -1 on a fresh
          // stream.
          EXPECT_EQ(vocoder->number_pushed_frames(), i - 1);
        }
        // The good frame i follows directly after the refused one, so the accepted frames are the
        // same sequence that the reference vocoder received.
        ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, TestF0(i)));
        ASSERT_TRUE(PullAll(vocoder.get(), &out));
      }
      EXPECT_EQ(out, expected) << c.text << " at " << refused_at;
    }
  }
  auto vocoder = MakeVocoder();
  android_host::ScopedLogCapture capture;
  for (float bad : {kNaN, kInf, -kInf}) {
    EXPECT_FALSE(vocoder->SetF0ScalingFactor(bad));
    EXPECT_FALSE(vocoder->SetDurationScalingFactor(bad));
  }
  EXPECT_EQ(vocoder->f0_scaling_factor(), 1.0f);
  EXPECT_EQ(vocoder->duration_scaling_factor(), 1.0f);
  // The lower bound is tested first. NaN fails it because comparisons with NaN are false, and -inf
  // fails it too, while +inf passes it and is stopped by the upper bound. The ranges are 0.25 to 4
  // for F0 and 0.1 to 10 for duration.
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (nan) >= 0.25f (0.25)."));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (inf) <= 4.00f (4)."));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (-inf) >= 0.10f (0.1)."));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (inf) <= 10.00f (10)."));
}

TEST(CorvaneTest, F0IsScaledAndFolded) {
  // F0 is multiplied by the factor, clamped, and halved while too high: 5000 becomes 4000, then
  // 2000, 1000 and 500. The result is then snapped to a whole period: 120 * 0.5 = 60 Hz gives
  // 266.67 samples, rounded to 267, or 59.93 Hz.
  struct Case {
    float f0, factor, expected_f0;
  } cases[] = {
      {500, 2.0f, 500},          // 1000 Hz is halved back.
      {5000, 1.0f, 500},         // clamped to 4000 Hz, then folded.
      {30, 1.0f, 0},             // too low: unvoiced.
      {120, 1.0f, 16000.0f / 133},
      {120, 0.5f, 16000.0f / 267},
  };
  for (const Case& c : cases) {
    auto vocoder = MakeVocoder();
    ASSERT_TRUE(vocoder->SetF0ScalingFactor(c.factor));
    ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, c.f0));
    EXPECT_NEAR(vocoder->frame_buffer().Get(0)->f0, c.expected_f0, 0.01f) << c.f0 << " " << c.factor;
  }
  auto vocoder = MakeVocoder();
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(vocoder->SetF0ScalingFactor(0.2f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: value (0.2) >= 0.25f (0.25)."));
  EXPECT_FALSE(vocoder->SetDurationScalingFactor(0.09f));
  EXPECT_FALSE(vocoder->SetDurationScalingFactor(10.5f));
  CorvaneParams fixed;
  fixed.set_allow_f0_scaling(false);
  fixed.set_allow_duration_scaling(false);
  auto locked = MakeVocoder(fixed);
  // With scaling disallowed the setters report success and ignore the value, even one outside the
  // normal range. A true result therefore does not mean that the factor changed.
  EXPECT_TRUE(locked->SetF0ScalingFactor(0.1f));
  EXPECT_TRUE(locked->SetDurationScalingFactor(20.0f));
  EXPECT_EQ(locked->f0_scaling_factor(), 1.0f);
  EXPECT_EQ(locked->duration_scaling_factor(), 1.0f);
  // With this option the argument is a position on a scale and not the factor itself: 2 yields 1.2
  // and 9 yields 1.7, so the getter does not return what was set.
  CorvaneParams scaled;
  scaled.set_use_duration_scale(true);
  auto on_scale = MakeVocoder(scaled);
  ASSERT_TRUE(on_scale->SetDurationScalingFactor(2));
  EXPECT_NEAR(on_scale->duration_scaling_factor(), 1.2f, 1e-6f);
  ASSERT_TRUE(on_scale->SetDurationScalingFactor(9));
  EXPECT_NEAR(on_scale->duration_scaling_factor(), 1.7f, 1e-6f);
}

// F0 of a signal by the normalised autocorrelation peak (parabolic refinement).
double MeasureF0(const std::vector<float>& x, int begin, int end) {
  // Searches lags 32 to 400, that is 500 down to 40 Hz. It reads x[n + lag], so `x` must hold at
  // least end + 400 samples. The two extra entries in `r` let the refinement look one past lag
  // 400.
  double best = -1;
  int best_lag = 0;
  std::vector<double> r(kRate / 40 + 2, 0.0);
  for (int lag = kRate / 500; lag <= kRate / 40; ++lag) {
    double num = 0, e1 = 0, e2 = 0;
    for (int n = begin; n < end; ++n) {
      num += double{x[n]} * x[n + lag];
      e1 += double{x[n]} * x[n];
      e2 += double{x[n + lag]} * x[n + lag];
    }
    // Dividing by the energy of both segments keeps a level change from favouring a lag; the tiny
    // constant avoids 0 / 0 on silence.
    r[lag] = num / std::sqrt(e1 * e2 + 1e-30);
    if (r[lag] > best) {
      best = r[lag];
      best_lag = lag;
    }
  }
  // The shortest lag within 1% of the best peak (avoid period multiples).
  for (int lag = kRate / 500 + 1; lag < best_lag; ++lag) {
    if (r[lag] > 0.99 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      best_lag = lag;
      break;
    }
  }
  // Fits a parabola through the peak and its neighbours. With a = 0.90, b = 1.00, c = 0.96 the
  // shift is -0.03 / -0.14, about +0.21 samples. At lag 67 a whole sample is 1.5% of F0, more than
  // the 1% the pitch test allows.
  const double a = r[best_lag - 1], b = r[best_lag], c = r[best_lag + 1];
  const double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return kRate / (best_lag + shift);
}

float Steady120(int) { return 120; }

TEST(CorvaneTest, F0FactorsScaleTheOutputPitch) {
  auto plain = MakeVocoder(PlainParams());
  const std::vector<float> base = Vocode(plain.get(), 100, Steady120);
  // Measures from sample 2000, 25 frames in, to leave out the start of the stream. The 1.2 Hz
  // tolerance below covers the rounded period, which puts 120 Hz at 120.30.
  const double base_f0 = MeasureF0(base, 2000, 4000);
  EXPECT_NEAR(base_f0, 120, 1.2);
  for (float factor : {0.5f, 0.8f, 1.25f, 2.0f}) {
    auto vocoder = MakeVocoder(PlainParams());
    ASSERT_TRUE(vocoder->SetF0ScalingFactor(factor));
    const std::vector<float> out = Vocode(vocoder.get(), 100, Steady120);
    // Rounding of the period uses up part of the 1%: for factor 2 the periods are 67 and 133
    // samples, a ratio of 1.985.
    EXPECT_NEAR(MeasureF0(out, 2000, 4000) / base_f0, factor, 0.01 * factor) << factor;
  }
}

TEST(CorvaneTest, DurationFactorsScaleTheSamplesPerFrame) {
  auto plain = MakeVocoder();
  // Held as a double so that the ratio below is not an integer division. Sizes are whole multiples
  // of 80 samples, hence the looser 5% tolerance.
  const double base = Vocode(plain.get(), 200).size();
  for (float factor : {0.5f, 2.0f}) {
    auto vocoder = MakeVocoder();
    ASSERT_TRUE(vocoder->SetDurationScalingFactor(factor));
    const double samples = Vocode(vocoder.get(), 200).size();
    EXPECT_NEAR(samples / base, factor, 0.05 * factor) << factor;
  }
}

TEST(CorvaneTest, SilenceInSilenceOut) {
  for (bool use_params : {false, true}) {
    auto vocoder = MakeVocoder(use_params ? CorvaneParams() : PlainParams());
    std::vector<float> out;
    for (int i = 0; i < 100; ++i) {
      // A c0 of -40 instead of 5 stands for silence, while F0 still switches between voiced and
      // unvoiced so that both paths are covered.
      ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(-40), {}, kBandAp, TestF0(i)));
      ASSERT_TRUE(PullAll(vocoder.get(), &out));
    }
    ASSERT_GT(out.size(), 90u * kFrameSize);
    // Demands exact zeros, not merely small values; the size check above keeps the loop from
    // passing on no output.
    for (size_t n = 0; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
  }
}

// ---------------------------------------------------------------------------
// Round trip: analysis of a harmonic signal, vocoding, the same analysis.

constexpr int kAnalysisPoints = 257;

// Smooth known envelope (linear amplitude at f Hz).
double Envelope(double f) { return 3000 * std::exp(-f / 1800) * (1 + 0.4 * std::cos(2 * M_PI * f / 2500)); }

// Harmonic amplitudes of x around `center` for f0, Blackman window of six
// periods: 2 |X(h f0)| / sum w.
std::vector<double> HarmonicAmplitudes(const std::vector<double>& x, int center, double f0) {
  // Three periods on each side. There is no bounds check, so the caller must keep center - half
  // and center + half inside `x`. Six periods put the neighbouring harmonics outside the main lobe
  // of a Blackman window, which reaches f0 / 2 to each side.
  const int half = static_cast<int>(3 * kRate / f0);
  std::vector<double> amplitudes;
  for (int h = 1; h * f0 < kRate / 2; ++h) {
    double re = 0, im = 0, sum = 0;
    for (int n = -half; n <= half; ++n) {
      const double t = (n + half) / (2.0 * half);
      const double w = 0.42 - 0.5 * std::cos(2 * M_PI * t) + 0.08 * std::cos(4 * M_PI * t);
      const double v = x[center + n] * w;
      re += v * std::cos(2 * M_PI * h * f0 * (center + n) / kRate);
      im += v * std::sin(2 * M_PI * h * f0 * (center + n) / kRate);
      sum += w;
    }
    // A cosine of amplitude A correlates to A / 2 times the window sum, so doubling and dividing
    // by that sum gives back A. Entry 0 is the fundamental.
    amplitudes.push_back(2 * std::sqrt(re * re + im * im) / sum);
  }
  return amplitudes;
}

// A mel-cepstrum fitted to harmonic amplitudes (log spectrum interpolated
// linearly onto the converter's grid).
std::vector<float> FitMcep(const McepConverter& converter, const std::vector<double>& amplitudes,
                           double f0) {
  Eigen::VectorXf log_spectrum(kAnalysisPoints);
  for (int i = 0; i < kAnalysisPoints; ++i) {
    const double f = i * (kRate / 2) / (kAnalysisPoints - 1);
    // Converts a frequency into a fractional harmonic index, held at the first and last harmonic
    // outside their range. For f0 = 120 and f = 375 Hz the position is 2.125, so the third
    // harmonic weighs 0.875 and the fourth 0.125.
    const double position = std::min<double>(std::max(f / f0 - 1, 0.0), amplitudes.size() - 1);
    // Capped at size - 2 so that h + 1 stays valid; at the top end `frac` becomes 1. This needs at
    // least two harmonics, and the logarithms need positive amplitudes.
    const int h = std::min(static_cast<int>(position), static_cast<int>(amplitudes.size()) - 2);
    const double frac = position - h;
    log_spectrum[i] = static_cast<float>((1 - frac) * std::log(amplitudes[h]) +
                                         frac * std::log(amplitudes[h + 1]));
  }
  const Eigen::VectorXf mcep = converter.cc_ml() * log_spectrum;
  return std::vector<float>(mcep.data(), mcep.data() + mcep.size());
}

// Harmonic-amplitude SNR (dB) of the vocoded signal below 5200 Hz after
// one least-squares gain, harmonics above the fundamental weighted 1.5.
double RoundTripSnr(double (*f0_at)(double seconds), int frames) {
  // The extra 2000 samples leave room for the analysis window around the last frame.
  const int length = frames * kFrameSize + 2000;
  std::vector<double> input(length);
  double phase = 0;
  for (int n = 0; n < length; ++n) {
    const double f0 = f0_at(n / kRate);
    // The phase is accumulated instead of computed as f0 * time, so it stays continuous while F0
    // glides, and h * phase keeps the harmonics locked to the fundamental.
    phase += 2 * M_PI * f0 / kRate;
    double v = 0;
    for (int h = 1; h * f0 < kRate / 2; ++h) v += Envelope(h * f0) * std::cos(h * phase);
    input[n] = v;
  }
  McepConverter converter;
  // The warp factor must be the one in the vocoder's own data; otherwise the fitted coefficients
  // would describe a different frequency axis.
  EXPECT_TRUE(converter.Initialize(kAnalysisPoints, kNumMcep,
                                   Data16k().mel_warper().get_freq_warp_factor()));
  auto vocoder = MakeVocoder(PlainParams());
  const std::vector<float> silent_band = {-80, -80, -80, -80, -80};
  std::vector<float> output;
  std::vector<std::vector<double>> input_amplitudes(frames);
  const int margin = 500;
  for (int k = 0; k < frames; ++k) {
    // At 110 Hz the window reaches 436 samples to each side, so frames 0 to 6 are analysed at
    // sample 500 to avoid reading before the input. Scoring starts at frame 10, sample 800, and is
    // not affected.
    const int center = std::max(k * kFrameSize, margin);
    const double f0 = f0_at(center / kRate);
    input_amplitudes[k] = HarmonicAmplitudes(input, center, f0);
    EXPECT_TRUE(vocoder->PushFrameParameters(FitMcep(converter, input_amplitudes[k], f0), {},
                                             silent_band, static_cast<float>(f0)));
    EXPECT_TRUE(PullAll(vocoder.get(), &output));
  }
  const std::vector<double> out(output.begin(), output.end());
  double rr = 0, ro = 0, oo = 0;
  for (int k = 10; k < frames - 10; ++k) {
    const int center = k * kFrameSize;
    const double f0 = f0_at(center / kRate);
    // The output has a whole-sample period, so its harmonics must be sought at the rounded F0. For
    // 120 Hz that is 120.30, and by the 43rd harmonic the difference has grown to 13 Hz.
    const double vocoder_f0 = kRate / std::round(kRate / f0);
    // The analysis window must lie inside the output.
    if (center + static_cast<int>(3 * kRate / vocoder_f0) >= static_cast<int>(out.size())) break;
    const std::vector<double> measured = HarmonicAmplitudes(out, center, vocoder_f0);
    for (size_t h = 0; h < measured.size() && h < input_amplitudes[k].size(); ++h) {
      if ((h + 1) * vocoder_f0 >= 5200) break;
      // The weight goes on the reference side alone, so the best score belongs to an output whose
      // upper harmonics are 1.5 times stronger relative to the fundamental than in the input.
      const double r = input_amplitudes[k][h] * (h == 0 ? 1.0 : 1.5);
      rr += r * r;
      ro += r * measured[h];
      oo += measured[h] * measured[h];
    }
  }
  // Least-squares gain, so overall level does not count. With r = (1, 2) and measured (2, 4.1), rr
  // = 5, ro = 10.2 and oo = 20.81; the gain is 2.04, the noise 0.002 and the result about 40 dB.
  // If no frame is scored the result is NaN, which fails the caller's EXPECT_GE.
  const double gain = ro / rr;
  const double noise = oo - 2 * gain * ro + gain * gain * rr;
  return 10 * std::log10(gain * gain * rr / noise);
}

double SteadyTone(double) { return 120; }
// Rises from 110 to 160 Hz over one second, the length of the 200 frames it is used with.
double Glide(double t) { return 110 + 50 * std::min(1.0, t / 1.0); }

TEST(CorvaneTest, RoundTripKeepsTheHarmonicAmplitudes) {
  const double steady = RoundTripSnr(SteadyTone, 150);
  const double glide = RoundTripSnr(Glide, 200);
  std::printf("harmonic-amplitude SNR: steady 120 Hz %.1f dB, 110-160 Hz glide %.1f dB\n", steady,
              glide);
  EXPECT_GE(steady, 25);
  // In a six-period window at 135 Hz the glide moves F0 by about 2 Hz, which is some 67 Hz at the
  // 30th harmonic. That smears the measured amplitudes and lowers the reachable SNR.
  EXPECT_GE(glide, 10);
}

// ---------------------------------------------------------------------------
// Morphing.

SpeechMorphingTransform MakeTransform(const std::string& id, double linear_factor,
                                      double f0_mean_difference, int bias_size) {
  SpeechMorphingTransform transform;
  transform.set_speaker_id(id);
  FrequencyWarpAndWeightTransforms* warp = transform.mutable_frequency_warp_weight();
  // The means are in log F0, so a difference of 0.1 multiplies F0 by e^0.1, about 1.105.
  warp->mutable_prosody()->add_target_f0_mean(5.0 + f0_mean_difference);
  warp->mutable_prosody()->add_target_f0_std(0.2);
  warp->mutable_prosody()->add_source_f0_mean(5.0);
  FrequencyWarpAndWeightTransform* global = warp->mutable_global();
  global->set_linear_factor(linear_factor);
  for (double f : {0.5, 1.0, 2.0}) global->add_source_frequency(f);
  for (double f : {0.6, 1.1, 2.1}) global->add_target_frequency(f);
  for (int k = 0; k < bias_size; ++k) global->add_frequency_weighting(k == 0 ? 0.1 : 0.01 / k);
  return transform;
}

TEST(CorvaneTest, MorphingSelectsPaletteSpeakers) {
  SpeechMorphingTransformPalette palette;
  *palette.add_speaker() = MakeTransform("wide", 1.2, 0.1, kNumMcep);
  *palette.add_speaker() = MakeTransform("narrow", 0.8, 0.0, kNumMcep);
  *palette.add_speaker() = MakeTransform("short_bias", 1.0, 0.0, 35);
  auto vocoder = MakeVocoder();
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(vocoder->SetMorphing("wide"));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: morphing_palette_ == nullptr"));
  // The vocoder keeps this pointer and reads the palette again on later SetMorphing calls, so the
  // palette must outlive its use.
  vocoder->set_morphing_palette(&palette);
  // No default and no reference: unmorphed.
  EXPECT_TRUE(vocoder->SetMorphing(""));
  EXPECT_FALSE(vocoder->speech_morphing().active());
  EXPECT_FALSE(vocoder->SetMorphing("nobody"));
  EXPECT_THAT(capture.Text(), HasSubstr("Morphing target `nobody' not found."));

  ASSERT_TRUE(vocoder->SetMorphing("wide"));
  // Refers to the vocoder's own morpher, so the checks after switching to "narrow" see the new
  // curves through it.
  const SpeechMorpher& morpher = vocoder->speech_morphing();
  EXPECT_TRUE(morpher.active());
  // The morpher adds both end points to the three given pairs. A linear factor above 1 divides the
  // source side by it and leaves the targets as given; a factor below 1, as in "narrow",
  // multiplies the target side instead: 0.6 * 0.8 = 0.48.
  const std::vector<float> source = {0, 0.5f / 1.2f, 1.0f / 1.2f, 2.0f / 1.2f,
                                     static_cast<float>(M_PI / 1.2)};
  const std::vector<float> target = {0, 0.6f, 1.1f, 2.1f, static_cast<float>(M_PI)};
  for (size_t i = 0; i < source.size(); ++i) {
    EXPECT_NEAR(morpher.source_freq_in_radians()[i], source[i], 1e-6f);
    EXPECT_NEAR(morpher.target_freq_in_radians()[i], target[i], 1e-6f);
  }
  // The same reference again does not initialise again: a broken transform
  // in its place goes unnoticed.
  palette.mutable_speaker(0)->mutable_frequency_warp_weight()->mutable_global()->clear_source_frequency();
  EXPECT_TRUE(vocoder->SetMorphing("wide"));
  // f0: e^0.1 times before the period is rounded.
  ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  // 120 * e^0.1 is 132.6 Hz, or 120.6 samples, rounded to 121. Scaling the already rounded 133
  // would give 120.
  EXPECT_EQ(vocoder->frame_buffer().Get(0)->t0, std::lround(kRate / (120 * std::exp(0.1))));
  std::vector<float> out;
  for (int i = 1; i < 40; ++i) {
    ASSERT_TRUE(vocoder->PushFrameParameters(Mcep(), {}, kBandAp, TestF0(i)));
    ASSERT_TRUE(PullAll(vocoder.get(), &out));
  }
  EXPECT_GT(out.size(), 30u * kFrameSize);

  ASSERT_TRUE(vocoder->SetMorphing("narrow"));
  EXPECT_EQ(vocoder->morphing_target(), "narrow");
  const std::vector<float> narrow_target = {0, 0.48f, 0.88f, 1.68f, static_cast<float>(0.8 * M_PI)};
  for (size_t i = 0; i < narrow_target.size(); ++i) {
    EXPECT_NEAR(morpher.target_freq_in_radians()[i], narrow_target[i], 1e-6f);
  }
  EXPECT_NEAR(morpher.source_freq_in_radians()[4], M_PI, 1e-6);

  // A bias shorter than the mel-cepstrum fails every frame.
  auto biased = MakeVocoder();
  biased->set_morphing_palette(&palette);
  ASSERT_TRUE(biased->SetMorphing("short_bias"));
  // The length mismatch does not stop SetMorphing or the pushes; it surfaces when a pull needs the
  // frames, and a repeated pull fails again.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(biased->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  std::vector<float> block;
  EXPECT_FALSE(biased->PullFrameWaveform(&block));
  EXPECT_FALSE(biased->PullFrameWaveform(&block));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: number_mcep (40) == bias_mcep.size() (35)."));
}

TEST(CorvaneTest, PaletteDefaultAndBadTransforms) {
  SpeechMorphingTransformPalette palette;
  *palette.add_speaker() = MakeTransform("a", 1.0, 0.0, kNumMcep);
  palette.set_default_speaker_reference("a");
  auto vocoder = MakeVocoder();
  vocoder->set_morphing_palette(&palette);
  ASSERT_TRUE(vocoder->SetMorphing(""));
  EXPECT_EQ(vocoder->morphing_target(), "a");
  SpeechMorphingTransformPalette broken;
  broken.add_speaker();
  *broken.add_speaker() = MakeTransform("b", 1.0, 0.0, kNumMcep);
  broken.mutable_speaker(1)->mutable_frequency_warp_weight()->mutable_global()->add_target_frequency(3);
  android_host::ScopedLogCapture capture;
  auto other = MakeVocoder();
  other->set_morphing_palette(&palette);
  // Starts from a working morph, so the failures below also show that the earlier transform does
  // not stay active.
  ASSERT_TRUE(other->SetMorphing("a"));
  other->set_morphing_palette(&broken);
  EXPECT_FALSE(other->SetMorphing("b"));
  // The search runs from the first speaker, and one without an id stops it before "b" is reached.
  // Once that id is filled in, the search gets to "b" and fails on its 3 source against 4 target
  // frequencies.
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(morphing_palette_->speaker(n).has_speaker_id())"));
  broken.mutable_speaker(0)->set_speaker_id("x");
  EXPECT_FALSE(other->SetMorphing("b"));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: num_source_freq (3) == num_target_freq (4)."));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(SetMorphing(morphing_palette_->speaker(n)))"));
  // A transform that failed half-way leaves the vocoder unmorphed, not
  // half-morphed, and the stream goes on.
  EXPECT_FALSE(other->speech_morphing().active());
  EXPECT_EQ(other->morphing_target(), "");
  ASSERT_TRUE(other->PushFrameParameters(Mcep(), {}, kBandAp, 120));
  // 133 samples is the unmorphed period for 120 Hz.
  EXPECT_EQ(other->frame_buffer().Get(0)->t0, 133);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
