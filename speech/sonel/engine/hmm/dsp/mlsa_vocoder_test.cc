/*
 * Drives the vocoder with small synthetic frames whose output is known in advance, and compares
 * samples, return values and log messages. The usual path is Initialize with the full order,
 * FilterFirstFrame to set the starting coefficients, then FilterNextFrame for each further frame,
 * which writes one frame period of samples while moving towards the new coefficients. The cases
 * cover mel-cepstra, line spectral pairs and the warped lattice, and also the pole-scaling
 * postfilter, which is called directly. Frames are often refilled or copied before a call because
 * the vocoder takes them through a mutable pointer.
 */
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

constexpr int kStatic = 24;
// For 24 statics this is 3 * 25 - 1 = 74. Initialize takes this full order, the filter calls the
// static one.
constexpr int kOrder = 3 * (kStatic + 1) - 1;  // statics and two dynamic windows

// A sine with an offset of 0.5, with exact zeros at samples 3, 10, 17 and so on, so that zero
// input is tested among other values.
std::vector<float> Excitation(int n, float scale) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = i % 7 == 3 ? 0.0f : scale * std::sin(0.37f * i) + 0.5f;
  return x;
}

// The cast drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2; the vocoder is
// expected to convert in the same way. Values must fit int16_t.
std::vector<int16_t> Truncated(const std::vector<float>& x) {
  std::vector<int16_t> out;
  for (float v : x) out.push_back(static_cast<int16_t>(v));
  return out;
}

TEST(MlsaVocoderTest, ZeroMelCepstrumPassesTheExcitationThrough) {
  MlsaVocoderParams params;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  std::vector<float> frame(kStatic + 1, 0.0f);
  ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), kStatic));
  for (int f = 0; f < 3; ++f) {
    const std::vector<float> x = Excitation(params.frame_period, 3000);
    // Filled with 7 so that samples the vocoder fails to write show up as differences.
    std::vector<int16_t> out(params.frame_period, 7);
    ASSERT_TRUE(vocoder.FilterNextFrame(params, frame.data(), kStatic, out.data(), x.data(),
                                        true, true));
    // An exact comparison: with all coefficients zero the gain is exp(0) = 1 and the spectrum is
    // flat, so nothing but the conversion to integers may change a sample.
    EXPECT_EQ(out, Truncated(x)) << f;
  }
}

TEST(MlsaVocoderTest, GainRampsFromTheFirstFrameOverOneFramePeriod) {
  MlsaVocoderParams params;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  std::vector<float> first(kStatic + 1, 0.0f), second(kStatic + 1, 0.0f);
  // c0 is a natural logarithm, so this asks for a gain of 2.
  second[0] = std::log(2.0f);
  ASSERT_TRUE(vocoder.FilterFirstFrame(params, first.data(), kStatic));
  std::vector<float> x(params.frame_period, 1000.0f);
  x[10] = 0;
  std::vector<int16_t> out(params.frame_period);
  ASSERT_TRUE(vocoder.FilterNextFrame(params, second.data(), kStatic, out.data(), x.data(),
                                      false, true));
  for (int s = 0; s < params.frame_period; ++s) {
    // The ramp is linear in the log gain, hence geometric in the samples: 1000 at s = 0, about
    // 1414 at s = 40 and 1983 at s = 79. The full 2000 is not reached within this frame. The 80 is
    // the default frame period.
    const double expected = s == 10 ? 0 : 1000 * std::pow(2.0, s / 80.0);
    // Truncation can lose almost 1; the extra 0.01 leaves room for float rounding.
    EXPECT_NEAR(out[s], expected, 1.01) << s;
  }
  // Without apply-gain the samples are not scaled.
  std::vector<float> third = second;
  // The last argument turns the gain off. The frame still asks for a gain of 2, yet the input must
  // come out unchanged.
  ASSERT_TRUE(vocoder.FilterNextFrame(params, third.data(), kStatic, out.data(), x.data(), false,
                                      false));
  for (int s = 0; s < params.frame_period; ++s) EXPECT_EQ(out[s], s == 10 ? 0 : 1000) << s;
}

// A mel-cepstrum of only c0 = log G is a flat filter of gain G: a unit
// impulse train comes out as impulses of height G, nothing between them,
// with the default postfilter (which leaves a flat spectrum alone).
TEST(MlsaVocoderTest, CZeroOnlyMelCepstrumHasGainG) {
  // Gains on both sides of 1. The largest gives 1000 * 20 = 20000, which stays below the limiter.
  for (float gain : {0.25f, 1.0f, 3.0f, 20.0f}) {
    SCOPED_TRACE(gain);
    MlsaVocoderParams params;
    MlsaVocoder vocoder;
    ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
    std::vector<float> frame(kStatic + 1, 0.0f);
    frame[0] = std::log(gain);
    std::vector<float> first = frame;
    ASSERT_TRUE(vocoder.FilterFirstFrame(params, first.data(), kStatic));
    constexpr float kPulse = 1000.0f;
    for (int f = 0; f < 4; ++f) {
      std::vector<float> x(params.frame_period, 0.0f);
      // Two pulses per frame, at samples 0 and 40, so the gain is checked at the frame boundary
      // and in the middle.
      x[0] = x[params.frame_period / 2] = kPulse;
      std::vector<float> next = frame;
      std::vector<int16_t> out(params.frame_period, 7);
      ASSERT_TRUE(vocoder.FilterNextFrame(params, next.data(), kStatic, out.data(), x.data(),
                                          true, true));
      for (int s = 0; s < params.frame_period; ++s) {
        // One unit for truncation plus a relative part for float error, which is 0.2 at a gain of
        // 20.
        EXPECT_NEAR(out[s], x[s] * gain, 1.0 + 1e-5 * kPulse * gain) << "frame " << f << " " << s;
      }
    }
  }
}

// A steady mel-cepstrum turns an impulse into the minimum-phase impulse
// response of its cepstrum (mel-cepstrum warped to the linear axis, then the
// cepstrum to impulse response recursion), gain included.
TEST(MlsaVocoderTest, SteadyFrameGivesTheMinimumPhaseImpulseResponse) {
  MlsaVocoderParams params;
  // The reference response below has no postfilter, so it must be off here too.
  params.postfilter_coef = 0;
  const int m = kStatic;
  std::vector<float> mcep(m + 1);
  mcep[0] = 0.3f;
  for (int k = 1; k <= m; ++k) {
    mcep[k] = 1.2f * std::pow(0.85f, static_cast<float>(k)) * std::cos(0.9f * k);
  }
  // Four frames of the default period, 320 samples in all.
  constexpr int kTaps = 4 * 80;
  SptkWorkspace ws;
  std::vector<float> cepstrum(512), h(kTaps);
  // The negative alpha turns the mel-warped cepstrum back to the linear axis. 512 coefficients are
  // kept because the unwarped cepstrum is longer than the original 25.
  freqt(mcep.data(), m, cepstrum.data(), 511, -params.alpha, &ws);
  c2ir(cepstrum.data(), 512, h.data(), kTaps);

  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  std::vector<float> frame = mcep;
  ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), m));
  std::vector<int16_t> all;
  for (int f = 0; f < 4; ++f) {
    std::vector<float> x(params.frame_period, 0.0f);
    // Only the first frame holds an impulse. The three after it get silence, so their output is
    // the tail, which is right only if the filter state carries over between calls.
    if (f == 0) x[0] = 1000;
    std::vector<int16_t> out(params.frame_period);
    frame = mcep;
    ASSERT_TRUE(
        vocoder.FilterNextFrame(params, frame.data(), m, out.data(), x.data(), true, true));
    all.insert(all.end(), out.begin(), out.end());
  }
  float peak = 0;
  for (float v : h) peak = std::max(peak, std::fabs(1000 * v));
  // Makes sure the response is large enough for the tolerance of 0.5% of the peak to mean
  // something.
  ASSERT_GT(peak, 1000.0f);
  for (int n = 0; n < kTaps; ++n) EXPECT_NEAR(all[n], 1000 * h[n], 0.005f * peak + 1) << n;
}

TEST(MlsaVocoderTest, OutputIsLimited) {
  MlsaVocoderParams params;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  std::vector<float> frame(kStatic + 1, 0.0f);
  ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), kStatic));
  std::vector<float> x(params.frame_period);
  // Alternates far beyond the 16-bit range. The zero mel-cepstrum leaves the samples alone, so
  // only the limiter shapes the result.
  for (int i = 0; i < params.frame_period; ++i) x[i] = i % 2 ? 1e6f : -1e6f;
  std::vector<int16_t> out(params.frame_period);
  ASSERT_TRUE(
      vocoder.FilterNextFrame(params, frame.data(), kStatic, out.data(), x.data(), true, true));
  // The limits are symmetric: the lowest output is -32767, not -32768.
  for (int i = 0; i < params.frame_period; ++i) EXPECT_EQ(out[i], i % 2 ? 32767 : -32767);
}

// Each failure must do three things: return false, fill the whole output with zeros and log its
// reason.
TEST(MlsaVocoderTest, FailingFramesWriteZeros) {
  struct Case {
    const char* name;
    float postfilter_coef;
    bool first_frame;
    // The static order given to FilterNextFrame. It must equal the first frame's order (24) and
    // lie within the voice's order (74); the cases try 23 and 75.
    int next_m;
    float next_c1;  // the next frame's first cepstral coefficient
    const char* message;
  } cases[] = {
      {"negative postfilter coefficient", -0.1f, true, kStatic, 0.1f,
       "Error: !(enhancement_factor >= 0.0f)"},
      {"no first frame", 0.4f, false, kStatic, 0.1f, "FilterNextFrame before FilterFirstFrame"},
      {"different order", 0.4f, true, kStatic - 1, 0.1f, "differs from the first frame's"},
      {"order above the voice's", 0.4f, true, kOrder + 1, 0.1f, "outside 1 .."},
      // A damaged mean: the filter's output and state overflow.
      {"output not finite", 0.4f, true, kStatic, 21348.0f, "the filter output is not finite"},
  };
  for (const Case& test : cases) {
    MlsaVocoderParams params;
    MlsaVocoder vocoder;
    ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
    // Has 76 elements, enough for the largest order tried, 75, and its c0.
    std::vector<float> frame(kOrder + 2, 0.1f);
    if (test.first_frame) {
      // Copied before the bad postfilter coefficient goes into params, so the first frame succeeds
      // and the failure belongs to the next one.
      MlsaVocoderParams good = params;
      ASSERT_TRUE(vocoder.FilterFirstFrame(good, frame.data(), kStatic)) << test.name;
    }
    params.postfilter_coef = test.postfilter_coef;
    frame[1] = test.next_c1;
    // Created after the first frame, so the message looked for comes from the failing call.
    LogCapture log;
    const std::vector<float> x = Excitation(params.frame_period, 1000);
    std::vector<int16_t> out(params.frame_period, 7);
    EXPECT_FALSE(vocoder.FilterNextFrame(params, frame.data(), test.next_m, out.data(), x.data(),
                                         true, true))
        << test.name;
    // The old 7s must be gone: after a failure the caller gets silence, not stale samples.
    EXPECT_EQ(out, std::vector<int16_t>(params.frame_period, 0)) << test.name;
    EXPECT_TRUE(log.Contains(test.message)) << test.name;
  }
  MlsaVocoderParams params;
  // A negative coefficient is also refused by the first frame, while Initialize accepts it.
  params.postfilter_coef = -1;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  std::vector<float> frame(kStatic + 1, 0.0f);
  EXPECT_FALSE(vocoder.FilterFirstFrame(params, frame.data(), kStatic));
}

// Settings that Initialize must refuse itself, before any frame is filtered: an unknown compressor
// type, a frame period of zero and a lattice filter of order 1.
TEST(MlsaVocoderTest, InitializationErrors) {
  {
    MlsaVocoderParams params;
    params.dynamic_range_compression_type = "bogus";
    MlsaVocoder vocoder;
    LogCapture log;
    EXPECT_FALSE(vocoder.Initialize(params, kOrder, true));
    // The gain of 1 and the rate of 16000 in the message are the defaults of the parameters, since
    // the test sets neither.
    EXPECT_TRUE(log.Contains(
        "error during compressor initialization: algorithm = `bogus`, gain = 1.000000, sampling "
        "rate = 16000"));
  }
  {
    MlsaVocoderParams params;
    params.frame_period = 0;
    MlsaVocoder vocoder;
    EXPECT_FALSE(vocoder.Initialize(params, kOrder, true));
  }
  {
    MlsaVocoderParams params;
    params.mcep_wlf = true;
    params.wlf_filter_order = 1;
    MlsaVocoder vocoder;
    EXPECT_FALSE(vocoder.Initialize(params, kOrder, true));
  }
}

// Voice types without MLSA but with mel-cepstra still get the MLSA filter's
// delays (the address sanitizer build catches a short buffer).
TEST(MlsaVocoderTest, MelCepstraWithoutMlsaPermissionHaveRoomForTheFilter) {
  MlsaVocoderParams params;
  for (int m : {2, 8, 21}) {
    MlsaVocoder vocoder;
    // The last argument withholds the MLSA permission. The full orders are 8, 26 and 65 for m = 2,
    // 8 and 21.
    ASSERT_TRUE(vocoder.Initialize(params, 3 * (m + 1) - 1, false));
    EXPECT_FALSE(vocoder.use_lattice());
    std::vector<float> frame(m + 1, 0.05f);
    ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), m));
    const std::vector<float> x = Excitation(params.frame_period, 1000);
    std::vector<int16_t> out(params.frame_period);
    ASSERT_TRUE(
        vocoder.FilterNextFrame(params, frame.data(), m, out.data(), x.data(), true, true));
  }
}

TEST(MlsaVocoderTest, EnglishVoiceSettingsGiveBoundedNonSilentSpeech) {
  MlsaVocoderParams params;
  params.sample_rate = 32000;
  params.frame_period = 160;
  params.alpha = 0.45f;
  const int m = 44;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, 3 * (m + 1) - 1, true));
  std::vector<float> frame(m + 1);
  // Rewrites the whole frame, since the vocoder may have changed it in the previous call. The
  // phase moves by 0.05 per frame, so the spectrum changes slowly.
  auto fill = [&](int f) {
    frame[0] = 0.5f;
    for (int k = 1; k <= m; ++k) {
      frame[k] = 1.5f * std::pow(0.85f, static_cast<float>(k)) * std::cos(0.8f * k + 0.05f * f);
    }
  };
  fill(0);
  ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), m));
  double energy = 0;
  for (int f = 1; f < 40; ++f) {
    fill(f);
    std::vector<float> x(params.frame_period, 0.0f);
    // The step equals the frame period, so each frame gets a single pulse, at its first sample.
    for (int s = 0; s < params.frame_period; s += 160) x[s] = 4000;  // 200 Hz pulses
    std::vector<int16_t> out(params.frame_period);
    // This also covers the bounded part of the test: FilterNextFrame returns false when the filter
    // output is not finite.
    ASSERT_TRUE(
        vocoder.FilterNextFrame(params, frame.data(), m, out.data(), x.data(), true, true));
    for (int16_t v : out) energy += static_cast<double>(v) * v;
  }
  // A low bar against silence: over 39 frames of 160 samples it amounts to a root mean square of
  // about 13.
  EXPECT_GT(energy, 1e6);
}

TEST(MlsaVocoderTest, PoleScalingUsesTheNextFramesValue) {
  MlsaVocoderParams params;
  params.postfilter_coef = 0;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
  // One value per frame. Only frame 1 is nonzero, so a change at frame index 0 shows that the
  // following value was used, not the current one.
  std::vector<std::vector<float>> rho = {{0.0f}, {1.0f}, {0.0f}};
  auto postfilter = std::make_unique<PoleScalingPostfilter>();
  // With both flags false, each coefficient is just multiplied by its factor, which keeps the
  // expected values simple.
  postfilter->Initialise(0.1f, false, false);
  // The postfilter is handed over, but rho is passed as a pointer, so it must stay alive while the
  // vocoder uses it.
  vocoder.SetPoleScalingPostfilter(std::move(postfilter), &rho);
  std::vector<float> c(kStatic + 1, 1.0f);
  vocoder.set_frame_index(0);
  ASSERT_TRUE(vocoder.ApplyPoleScalePostfilter(kStatic, c.data()));
  // History (0, 0) and rho 1: smoothed 0.15, so c[k] *= exp(0.015 k).
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_NEAR(c[3], std::exp(0.015f * 3), 1e-6);
  // The last frame has no following value: nothing happens.
  std::vector<float> d(kStatic + 1, 1.0f);
  // Index 2 is the last entry of rho. The call still returns true, so callers cannot tell from the
  // result that nothing was filtered.
  vocoder.set_frame_index(2);
  ASSERT_TRUE(vocoder.ApplyPoleScalePostfilter(kStatic, d.data()));
  EXPECT_EQ(d, std::vector<float>(kStatic + 1, 1.0f));
}

// Common settings for line spectral input: stage 1 with gamma -1 and the floating-point
// conversion. Tests that need other values change params_ before Initialize.
class LspModeTest : public testing::Test {
 protected:
  static constexpr int kM = 20;
  void SetUp() override {
    params_.stage = 1;
    params_.gamma = -1;
    params_.fast_lsp2lpc = false;
  }
  // Gain 1 and equally spaced frequencies: a flat spectrum.
  std::vector<float> FlatFrame() const {
    std::vector<float> frame(kM + 1);
    // Here the gain is linear, unlike the logarithmic c0 of a mel-cepstrum, so 1 leaves the level
    // alone.
    frame[0] = 1;
    // The angles k * pi / 21 are the zeros of 1 + z^-21 (odd k) and 1 - z^-21 (even k) between 0
    // and pi. Half the sum of these polynomials is 1, so the filter does nothing.
    for (int k = 1; k <= kM; ++k) frame[k] = static_cast<float>(k * M_PI / (kM + 1));
    return frame;
  }
  MlsaVocoderParams params_;
};

TEST_F(LspModeTest, FlatLineSpectrumPassesTheExcitationThrough) {
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(params_, 3 * (kM + 1) - 1, true));
  EXPECT_TRUE(vocoder.use_lsp());
  std::vector<float> frame = FlatFrame();
  ASSERT_TRUE(vocoder.FilterFirstFrame(params_, frame.data(), kM));
  const std::vector<float> x = Excitation(params_.frame_period, 2000);
  std::vector<int16_t> out(params_.frame_period);
  frame = FlatFrame();
  ASSERT_TRUE(
      vocoder.FilterNextFrame(params_, frame.data(), kM, out.data(), x.data(), true, true));
  const std::vector<int16_t> expected = Truncated(x);
  // The conversion from line spectral pairs rounds, which can push a value across an integer
  // before truncation. A difference of 1 is therefore allowed.
  for (int s = 0; s < params_.frame_period; ++s) EXPECT_NEAR(out[s], expected[s], 1) << s;
}

TEST_F(LspModeTest, PostfilterCoefficientRange) {
  struct Case {
    // Here 0 is refused, while with mel-cepstra it is accepted, and 1 is still allowed. The
    // refusal comes from FilterFirstFrame; Initialize succeeds in all four cases.
    float beta;
    bool ok;
  } cases[] = {{1.0f, true}, {0.4f, true}, {1.2f, false}, {0.0f, false}};
  for (const Case& test : cases) {
    params_.postfilter_coef = test.beta;
    MlsaVocoder vocoder;
    ASSERT_TRUE(vocoder.Initialize(params_, 3 * (kM + 1) - 1, true));
    std::vector<float> frame = FlatFrame();
    LogCapture log;
    EXPECT_EQ(vocoder.FilterFirstFrame(params_, frame.data(), kM), test.ok) << test.beta;
    EXPECT_EQ(log.Contains("Failed to perform LSP postfiltering."), !test.ok) << test.beta;
  }
}

TEST_F(LspModeTest, FixedPointConversionUpToStaticOrder35) {
  params_.fast_lsp2lpc = true;
  struct Case {
    // Counts the gain term too, so the order given to Initialize is 3 * 35 - 1 = 104 or 3 * 36 - 1
    // = 107.
    int static_order;
    bool fixed_point;
  } cases[] = {{35, true}, {36, false}};
  for (const Case& test : cases) {
    MlsaVocoder vocoder;
    LogCapture log;
    // Succeeds for both orders: one that is too large for fixed point is no error, it only
    // switches the converter to floating point and logs that.
    ASSERT_TRUE(vocoder.Initialize(params_, 3 * test.static_order - 1, true));
    EXPECT_EQ(vocoder.converter().fixed_point(), test.fixed_point);
    EXPECT_EQ(log.Contains("Fixed point LSP conversion cannot be used for static order of 36. "
                           "Switching to floating point."),
              !test.fixed_point);
  }
}

TEST(MlsaVocoderLatticeTest, ZeroMelCepstrumPassesAndBadSizeIsSilent) {
  struct Case {
    int conversion_size;
    // A bad size does not make any call fail. Initialize and the filter calls still return true,
    // and only the zeros and the log show the problem.
    bool silent;
  } cases[] = {{256, false}, {64, false}, {100, true}};
  // 256 and 64 are powers of two, 100 is not.
  for (const Case& test : cases) {
    MlsaVocoderParams params;
    params.mcep_wlf = true;
    params.wlf_filter_order = 20;
    params.wlf_conversion_fft_order = test.conversion_size;
    MlsaVocoder vocoder;
    LogCapture log;
    ASSERT_TRUE(vocoder.Initialize(params, kOrder, true));
    EXPECT_TRUE(vocoder.use_lattice());
    std::vector<float> frame(kStatic + 1, 0.0f);
    ASSERT_TRUE(vocoder.FilterFirstFrame(params, frame.data(), kStatic));
    std::vector<float> x = Excitation(params.frame_period, 1000);
    // Puts each sample halfway between two integers, so small rounding errors in the lattice
    // cannot change the truncated value and the comparison can be exact. For example, -3.2 becomes
    // -3.5 and truncates to -3.
    for (float& v : x) v = std::floor(v) + 0.5f;
    std::vector<int16_t> out(params.frame_period);
    for (int f = 0; f < 2; ++f) {
      ASSERT_TRUE(
          vocoder.FilterNextFrame(params, frame.data(), kStatic, out.data(), x.data(), true, true));
    }
    if (test.silent) {
      EXPECT_EQ(out, std::vector<int16_t>(params.frame_period, 0));
      // The count matches one FilterFirstFrame and two FilterNextFrame calls, so it has to change
      // with the number of frames in the loop above.
      EXPECT_EQ(log.Count("WarpedLatticeFilter: Invalid conversion FFT order (100) supplied!"), 3);
    } else {
      EXPECT_EQ(out, Truncated(x)) << test.conversion_size;
    }
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
