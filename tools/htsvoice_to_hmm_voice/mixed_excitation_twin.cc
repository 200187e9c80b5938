/*
 * Converts a voice to 16 kHz in place and gives it an aperiodicity stream. MelCepstrumRateMap fits
 * one matrix, and MakeMixedExcitationTwin applies it to the cepstral pdfs and the cepstral GV:
 * means through the entries, variances through their squares. The aperiodicity pool is then laid
 * out beside the log F0 pool, pdf for pdf. Checks and edits alternate, so a voice for which false
 * came back may be partly converted and cannot be passed in again.
 */
#include "tools/htsvoice_to_hmm_voice/mixed_excitation_twin.h"

#include <cmath>
#include <memory>

#include "Eigen/Dense"
#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/core/gv_model.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "strings/stringprintf.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Frequency warping of the all-pass constant a (a < 0 undoes a).
double Warp(double w, double a) {
  // atan2 keeps the result in 0 .. pi where the cosine term turns negative; 0 and pi map to
  // themselves for |a| < 1. With a = 0.42, w = pi / 2 goes to atan2(0.8236, -0.84), about 2.37, so
  // low frequencies are stretched.
  return std::atan2((1 - a * a) * std::sin(w), (1 + a * a) * std::cos(w) - 2 * a);
}

// Points of the fit per twin coefficient.
constexpr int kPointsPerCoefficient = 8;

// The variances of M x for independent x of variances v.
std::vector<float> MapVariances(const std::vector<double>& map, int rows, int cols,
                                const std::vector<double>& v) {
  std::vector<float> out(rows);
  for (int i = 0; i < rows; ++i) {
    double sum = 0;
    // Cross terms vanish for independent inputs, so each weight enters squared: a row (2, -1) with
    // variances (1, 3) gives 4 + 3 = 7.
    for (int j = 0; j < cols; ++j) sum += map[i * cols + j] * map[i * cols + j] * v[j];
    out[i] = static_cast<float>(sum);
  }
  return out;
}

}  // namespace

float TwinBandAperiodicityDb(double start_hz) {
  constexpr double kKnee = 4000, kTop = 8000, kLow = -30, kHigh = -5;
  if (start_hz <= kKnee) return static_cast<float>(kLow);
  // The clamp holds bands starting above kTop at kHigh. A start of 6000 Hz gives t = 0.5 and -17.5
  // dB.
  const double t = std::min(1.0, (start_hz - kKnee) / (kTop - kKnee));
  return static_cast<float>(kLow + t * (kHigh - kLow));
}

std::vector<double> MelCepstrumRateMap(int in_size, double in_alpha, double in_rate, int out_size,
                                       double out_alpha, double out_rate) {
  // The extra point closes the last interval, so both 0 and pi are sampled: 40 coefficients give
  // 321 points in 320 steps.
  const int points = kPointsPerCoefficient * out_size + 1;
  Eigen::MatrixXd source(points, in_size), target(points, out_size);
  for (int k = 0; k < points; ++k) {
    // Evenly spaced on the twin's warped axis, 0 .. pi (its Nyquist).
    const double warped_out = M_PI * k / (points - 1);
    const double w_out = Warp(warped_out, -out_alpha);
    const double hz = w_out * out_rate / (2 * M_PI);
    // The same frequency in Hz on the source's axis. It stays within 0 .. pi only because out_rate
    // is at most in_rate: 8000 Hz in a 48000 Hz source is pi / 3.
    const double warped_in = Warp(2 * M_PI * hz / in_rate, in_alpha);
    for (int m = 0; m < in_size; ++m) source(k, m) = std::cos(m * warped_in);
    for (int m = 0; m < out_size; ++m) target(k, m) = std::cos(m * warped_out);
  }
  // Solves for all source coefficients at once: column j is the twin cepstrum of the source's
  // cosine j alone. No pdf enters the fit, so one matrix serves the whole voice.
  const Eigen::MatrixXd map = target.colPivHouseholderQr().solve(source);
  std::vector<double> out(static_cast<size_t>(out_size) * in_size);
  for (int i = 0; i < out_size; ++i) {
    for (int j = 0; j < in_size; ++j) out[i * in_size + j] = map(i, j);
  }
  return out;
}

// The unchanged text is right only while the aperiodicity pool gets its pdfs in the order of the
// log F0 pool.
std::string TwinAperiodicityTrees(const std::string& lf0_trees) { return lf0_trees; }

bool MakeMixedExcitationTwin(int source_rate, int source_period, float source_alpha,
                             const std::string& window_text, StandardHmmVoice* voice,
                             std::string* error) {
  // The rate test comes first, so a zero rate never reaches the remainder. At 48000 Hz, 240
  // samples become exactly 80; at 44100 Hz, 220 samples leave a remainder and are refused. The
  // product is taken in 64 bits.
  if (source_rate < kTwinSampleRate ||
      (static_cast<int64_t>(source_period) * kTwinSampleRate) % source_rate != 0) {
    *error = StringPrintf("a %d Hz voice with %d-sample frames has no 16 kHz twin", source_rate,
                          source_period);
    return false;
  }
  const DynamicWindow* window = voice->dynamic_window(kModelMcp);
  StandardPdfPools* pools = voice->mutable_pools();
  if (window == nullptr || window->num_windows() < 1 ||
      pools->cepstra().dimension() % window->num_windows() != 0) {
    *error = "the cepstral stream has no usable windows";
    return false;
  }
  const int windows = window->num_windows();
  const int in_size = static_cast<int>(pools->cepstra().dimension()) / windows;
  const std::vector<double> map = MelCepstrumRateMap(in_size, source_alpha, source_rate,
                                                     kTwinCepstra, kTwinWarping, kTwinSampleRate);

  // Cepstral pdfs, window by window.
  for (auto& state : *pools->mutable_cepstra()->mutable_states()) {
    for (auto& pdf : state) {
      // A pdf holds its windows one after another, so with 50 source coefficients, coefficient 2
      // of the second window moves from entry 52 to entry 42. Deltas are linear in the statics,
      // which is why the same matrix fits each window.
      std::vector<OneDimPdf> twin(static_cast<size_t>(kTwinCepstra) * windows);
      for (int w = 0; w < windows; ++w) {
        std::vector<double> variances(in_size);
        for (int j = 0; j < in_size; ++j) variances[j] = pdf[w * in_size + j].variance;
        const std::vector<float> mapped = MapVariances(map, kTwinCepstra, in_size, variances);
        for (int i = 0; i < kTwinCepstra; ++i) {
          double mean = 0;
          for (int j = 0; j < in_size; ++j) mean += map[i * in_size + j] * pdf[w * in_size + j].mean;
          twin[w * kTwinCepstra + i] = {static_cast<float>(mean), mapped[i]};
        }
      }
      pdf.swap(twin);
    }
  }
  // Set only after all pdfs are swapped; in_size was taken from the old dimension.
  pools->mutable_cepstra()->set_dimension(kTwinCepstra * windows);

  // Cepstral GV: the variances as means, the variance of each variance from
  // the precision.
  if (const gv::Model* gv = voice->gv_model(kModelMcp)) {
    // GV covers the static coefficients only, hence in_size without the factor for windows.
    if (static_cast<int>(gv->dimension()) != in_size) {
      *error = "the cepstral GV model does not fit the cepstra";
      return false;
    }
    // A twin variance sums the source variances weighted by squared entries, so its own variance
    // needs fourth powers. MapVariances squares once more: an entry of 0.5 weighs 0.25 in the
    // means and 0.0625 in the spread.
    std::vector<double> squares(map.size());
    for (size_t k = 0; k < map.size(); ++k) squares[k] = map[k] * map[k];
    std::vector<double> means(gv->mean(), gv->mean() + in_size), spread(in_size);
    // The model stores precisions; they are inverted here and inverted back when the twin is
    // filled.
    for (int j = 0; j < in_size; ++j) spread[j] = 1.0 / gv->variance()[j];
    const std::vector<float> twin_means = MapVariances(map, kTwinCepstra, in_size, means);
    const std::vector<float> twin_spread = MapVariances(squares, kTwinCepstra, in_size, spread);
    std::unique_ptr<gv::Model> twin(new gv::Model(kTwinCepstra));
    for (int i = 0; i < kTwinCepstra; ++i) {
      twin->mutable_mean()[i] = twin_means[i];
      twin->mutable_variance()[i] = 1.0 / twin_spread[i];
    }
    voice->SetGvModel(kModelMcp, twin.release());
  }

  // Band aperiodicities: per log F0 pdf, the voiced profile or pure noise.
  sonel::dsp::me::ApBands bands(kTwinSampleRate);
  if (!bands.Init(false)) {
    *error = "no band layout at 16 kHz";
    return false;
  }
  const int num_bands = static_cast<int>(bands.NumBands());
  std::vector<OneDimPdf> voiced(static_cast<size_t>(num_bands) * windows, OneDimPdf{0.0f, 1.0f});
  // Fills the first num_bands entries, the statics; the entries of the other windows keep mean 0.
  for (int b = 0; b < num_bands; ++b) voiced[b].mean = TwinBandAperiodicityDb(bands.Start(b));
  const std::vector<OneDimPdf> unvoiced(voiced.size(), OneDimPdf{0.0f, 1.0f});
  const auto& f0_states = pools->f0().states();
  // The loop below indexes the new pool by log F0 state, so both must have the same number of
  // states.
  if (f0_states.size() != pools->num_states()) {
    *error = "the log F0 pool does not fit the states";
    return false;
  }
  StandardPdfPool* me = pools->mutable_mixed_excitation();
  me->set_dimension(num_bands * windows);
  // Drops whatever the pool held, so pdf n of a state lines up with log F0 pdf n.
  me->mutable_states()->assign(pools->num_states(), {});
  for (size_t s = 0; s < f0_states.size(); ++s) {
    for (const F0Pdf& f0 : f0_states[s]) {
      (*me->mutable_states())[s].push_back(f0.voiced ? voiced : unvoiced);
    }
  }
  if (voice->gv_model(kModelMcp) != nullptr) {
    // A voice holds GV models for all its streams or none; the profile is
    // constant, so its GV is weighted 0 in the twin's configurations.
    std::unique_ptr<gv::Model> flat(new gv::Model(num_bands));
    for (int b = 0; b < num_bands; ++b) {
      flat->mutable_mean()[b] = 1e-4;
      flat->mutable_variance()[b] = 1.0;
    }
    voice->SetGvModel(kModelMe, flat.release());
  }
  DynamicWindow* me_window = DynamicWindow::FromString(window_text);
  if (me_window == nullptr) {
    *error = "the cepstral windows cannot be copied";
    return false;
  }
  // The pool was sized with the cepstral window count, so window_text has to describe that many
  // windows.
  voice->SetDynamicWindow(kModelMe, me_window);

  voice->set_sample_rate(kTwinSampleRate);
  // Exact, since the check at the top refused any remainder.
  voice->set_frame_period(source_period * kTwinSampleRate / source_rate);
  voice->set_frequency_warping(kTwinWarping);
  pools->UpdateDimensions(pools->num_states(), false);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
