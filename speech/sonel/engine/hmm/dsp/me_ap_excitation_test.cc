/*
 * Checks the excitation generator and its aperiodicity converter through their public calls,
 * mostly with constant input whose result can be worked out by hand. Converter weights are
 * compared bin by bin, while the generator is judged by mean energy, exact repeatability and its
 * behaviour on failure. MakeUtterance builds the input, RunUtterance drives one utterance in the
 * required order, frame 0 first and then frames 1, 2, ..., and Energy condenses a stretch of the
 * output to one number.
 */
#include "speech/sonel/engine/hmm/dsp/me_ap_excitation.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

using hmm::dsp::LogCapture;

TEST(MeApExcitationTest, FftSizeAndInitByRate) {
  const struct {
    unsigned rate;
    unsigned nfft;
    bool ok;
    const char* message;
  } kCases[] = {
      {16000, 512, true, ""},
      {22050, 2048, true, ""},
      {44100, 2048, false, ""},  // no aperiodicity bands at 44100 Hz
      {8000, 0, false, "No matching DspApFFTSize for stated sample_rate"},
      {48000, 0, false, "Sample rate not supported (Supported rates: 8000, 16000, 22050, 44100)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ApExcitationFftSize(c.rate), c.nfft) << c.rate;
    // Construction has to succeed even where the FFT size is 0; an unusable rate is reported only
    // by Init.
    MeApExcitation excitation(c.rate);
    EXPECT_EQ(excitation.nfft(), c.nfft);
    LogCapture log;
    EXPECT_EQ(excitation.Init(false), c.ok) << c.rate;
    // The 44100 Hz row expects failure but names no message, so its log goes unchecked.
    if (*c.message != '\0') {
      EXPECT_TRUE(log.Contains(c.message)) << c.rate;
    }
  }
}

TEST(AperiodicityConverterTest, WeightsOfBandsAndBins) {
  ApBands bands(16000);
  ASSERT_TRUE(bands.Init(false));
  AperiodicityConverter converter(512, 16000, bands);
  std::vector<unsigned> mirror(255);
  // Entry k serves bin 257 + k: bin 257 copies bin 255 and bin 511 copies bin 1. Bins 0 and 256
  // have no mirror image.
  for (unsigned k = 0; k < 255; ++k) mirror[k] = 255 - k;
  // Band 0 at 0 dB: pure noise; the others at -60 dB: noise weight at its
  // floor of 0.01 would be 0.0015 before it.
  const float band_db[] = {0, -60, -60, -60, -60};
  ASSERT_TRUE(converter.ToFrequency(band_db, mirror, kApBandDb));
  EXPECT_FLOAT_EQ(converter.f_ap()[0], 1.0f);
  EXPECT_FLOAT_EQ(converter.f_inv_ap()[0], 0.0f);
  // The bin ratio 512 / 16000 is taken in single precision (0.0320000015),
  // so 1000 Hz rounds up to bin 33: band 0 ends there, band 1 starts at 34.
  EXPECT_FLOAT_EQ(converter.f_ap()[33], 1.0f);
  EXPECT_FLOAT_EQ(converter.f_ap()[34], 0.01f);
  // The squares of the two weights add up to 1, so a bin's power is split between noise and pulse.
  EXPECT_FLOAT_EQ(converter.f_inv_ap()[100], std::sqrt(1 - 0.01f * 0.01f));
  EXPECT_EQ(converter.f_ap()[511], converter.f_ap()[1]);
  EXPECT_EQ(converter.f_ap()[257], converter.f_ap()[255]);
  // Linear band values.
  const float linear[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  ASSERT_TRUE(converter.ToFrequency(linear, mirror, kApBandLinear));
  // Linear values get the same 1.5359999 gain as dB values: 0.5 becomes about 0.768, between the
  // floor of 0.01 and the cap of 1, so neither hides the gain.
  EXPECT_FLOAT_EQ(converter.f_ap()[200], 0.5f * 1.5359999f);
  // Per-bin values.
  std::vector<float> bins(257, -6.0f);
  ASSERT_TRUE(converter.ToFrequency(bins.data(), mirror, kApBinDb));
  EXPECT_NEAR(converter.f_ap()[7], std::pow(10.0f, -0.3f) * 1.5359999f, 1e-6);
  // An unknown type fails and leaves the weights.
  LogCapture log;
  EXPECT_FALSE(converter.ToFrequency(bins.data(), mirror, static_cast<ApType>(5)));
  EXPECT_TRUE(log.Contains("Unknown aperiodicity type: 5"));
  EXPECT_NEAR(converter.f_ap()[7], std::pow(10.0f, -0.3f) * 1.5359999f, 1e-6);
}

constexpr int kPeriod = 80;

struct Utterance {
  std::vector<float> f0;
  std::vector<float> ap;  // 5 bands per frame
  MatrixProxy<float> matrix() const {
    return {ap.data(), 5, static_cast<unsigned>(f0.size())};
  }
};

Utterance MakeUtterance(int frames, float f0, float ap_db) {
  Utterance u;
  u.f0.assign(frames, f0);
  u.ap.assign(5 * frames, ap_db);
  return u;
}

bool RunUtterance(MeApExcitation* excitation, const Utterance& u, std::vector<float>* out,
         bool silent = false) {
  const int n = static_cast<int>(u.f0.size());
  // The huge fill value exposes unwritten samples, since a single one would swamp any energy
  // measured over it.
  out->assign(n * kPeriod, 1e9f);
  bool ok = excitation->GenerateFirstFrame(u.f0, u.matrix(), kPeriod, n, out->data(), silent);
  for (int d = 1; d < n; ++d) {
    // A failed frame does not stop the loop; the result is true only if every frame succeeded.
    ok &= excitation->GenerateFrame(u.f0, u.matrix(), kPeriod, n, d, out->data() + d * kPeriod,
                                    silent);
  }
  return ok;
}

// Mean square over [from, to), which equals the variance for zero-mean noise. The range must not
// be empty, because its length is the divisor.
double Energy(const std::vector<float>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
  return e / (to - from);
}

TEST(MeApExcitationTest, UnvoicedIsGaussianNoiseOfVarianceTwo) {
  MeApExcitation excitation(16000);
  ASSERT_TRUE(excitation.Init(false));
  const Utterance u = MakeUtterance(200, 0, 0);
  std::vector<float> out;
  ASSERT_TRUE(RunUtterance(&excitation, u, &out));
  // The noise starts after the first frame's half FFT of delay.
  EXPECT_NEAR(Energy(out, 4 * kPeriod, 190 * kPeriod), 2.0, 0.15);
  std::vector<float> quiet;
  MeApExcitation other(16000);
  ASSERT_TRUE(other.Init(false));
  ASSERT_TRUE(RunUtterance(&other, u, &quiet, true));
  // Silent mode still emits noise, at about 1/2000 of the normal power (33 dB lower).
  EXPECT_NEAR(Energy(quiet, 4 * kPeriod, 190 * kPeriod), 0.001, 0.0002);
}

TEST(MeApExcitationTest, VoicedIsReproducibleAndFinite) {
  // 125 Hz at 16000 Hz is a pulse every 128 samples, longer than one 80-sample frame, so some
  // frames contain no pulse start.
  const Utterance u = MakeUtterance(60, 125, -30);
  std::vector<float> first, second;
  MeApExcitation a(16000), b(16000);
  ASSERT_TRUE(a.Init(false));
  ASSERT_TRUE(b.Init(false));
  ASSERT_TRUE(RunUtterance(&a, u, &first));
  ASSERT_TRUE(RunUtterance(&b, u, &second));
  // Exact float equality is intended: both objects must draw the same random numbers in the same
  // order.
  EXPECT_EQ(first, second);
  for (float v : first) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(Energy(first, 4 * kPeriod, 50 * kPeriod), 0.1);
  // A second utterance on the same object starts from the same seed.
  ASSERT_TRUE(RunUtterance(&a, u, &second));
  EXPECT_EQ(first, second);
}

TEST(MeApExcitationTest, FailuresZeroTheFrame) {
  const Utterance u = MakeUtterance(10, 100, -20);
  std::vector<float> out(kPeriod, 5);
  MeApExcitation excitation(16000);
  {
    LogCapture log;
    EXPECT_FALSE(excitation.GenerateFirstFrame(u.f0, u.matrix(), kPeriod, 10, out.data(), false));
    EXPECT_TRUE(log.Contains("MeApExcitation not initialised"));
    EXPECT_EQ(out, std::vector<float>(kPeriod, 0.0f));
  }
  ASSERT_TRUE(excitation.Init(false));
  excitation.set_ap_type(static_cast<ApType>(7));
  // Refilled because the first failure left zeros, which would satisfy the last check even if this
  // call wrote nothing.
  std::fill(out.begin(), out.end(), 5.0f);
  LogCapture log;
  EXPECT_FALSE(excitation.GenerateFirstFrame(u.f0, u.matrix(), kPeriod, 10, out.data(), false));
  EXPECT_TRUE(log.Contains("Unknown aperiodicity type: 7"));
  EXPECT_EQ(out, std::vector<float>(kPeriod, 0.0f));
}

}  // namespace
}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
