/*
 * Produces an excitation signal frame by frame: shaped pulses in voiced stretches and Gaussian
 * noise in unvoiced ones. Init prepares the tables for one sampling rate, GenerateFirstFrame
 * builds the time map and clears the running state, and GenerateFrame then has to be called for
 * the following frames in order. Both generators end in FrameStep, which lets AddPulse place the
 * pulses due, adds the noise, copies one frame out of two overlap-add buffers and shifts them.
 * Pulse and noise positions are kept twice, once from the start of the utterance and once relative
 * to the shifted buffers, and the two must advance together. One random generator serves group
 * delay, bursts and noise, so the order of draws affects the output.
 */
#include "speech/sonel/engine/hmm/dsp/me_ap_excitation.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The generator restarts from this value at the first frame and at each pulse, which makes the
// output repeatable.
constexpr long kSeed = 814;

// Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2. The sum is formed in double so that
// adding 0.5 does not itself round a float just below one half.
float RoundHalfUp(float x) { return static_cast<float>(std::floor(static_cast<double>(x) + 0.5)); }

// The symmetric raised-cosine window of n points, 0.5 (1 - cos(2 pi (i + 1)
// / (n + 1))), computed for the first half and mirrored.
void RaisedCosine(unsigned n, std::vector<double>* h) {
  // The ends are not zero: n = 3 gives 0.5, 1, 0.5. For odd n the middle point is written twice
  // with the same value.
  h->assign(n, 0.0);
  for (unsigned i = 0; i < (n + 1) / 2; ++i) {
    const double v = 0.5 * (1 - std::cos(kTwoPi * (i + 1) / (n + 1)));
    (*h)[i] = v;
    (*h)[n - 1 - i] = v;
  }
}

void RotateLeft(std::vector<float>* v, unsigned shift) {
  // An empty vector would make the modulo below divide by zero.
  if (v->empty()) return;
  std::rotate(v->begin(), v->begin() + shift % v->size(), v->end());
}

void ShiftLeft(std::vector<float>* v, unsigned shift) {
  // A shift beyond the length clears the whole vector.
  const size_t n = std::min<size_t>(shift, v->size());
  std::move(v->begin() + n, v->end(), v->begin());
  std::fill(v->end() - n, v->end(), 0.0f);
}

bool SupportedSize(unsigned n) { return n == 256 || n == 512 || n == 1024 || n == 2048; }

}  // namespace

// The result 0 marks a rate without a transform size; Init turns it into an error.
unsigned ApExcitationFftSize(unsigned sampling_rate) {
  switch (sampling_rate) {
    case 16000:
      return 512;
    case 22050:
    case 44100:
      return 2048;
    default:
      return 0;
  }
}

std::vector<float> GetPhs(unsigned n) {
  std::vector<float> phs(n);
  for (unsigned i = 0; i < n; ++i) {
    // Runs from -1 at bin 0 through 0 at bin n/2 to just below 1.
    const float a = (2.0f / n) * (static_cast<float>(i) - static_cast<float>(n >> 1));
    const float e = std::exp(15 * a);
    // The quotient is a smooth step from +1 to -1, so low bins get about 2 pi i / n and high bins
    // about 2 pi (i - n) / n, with a soft passage through 0 in the middle. That is the phase of a
    // shift by one sample, which AddPulse multiplies by the fraction it needs.
    phs[i] = static_cast<float>(kPi * (a * (1 - 5.9604645e-7f) + (1 - e) / (1 + e)));
  }
  if (n > 0) phs[0] = 0;
  return phs;
}

std::vector<float> GetAdjd(unsigned n) {
  std::vector<float> adjd(n);
  for (unsigned i = 0; i < n; ++i) {
    // A smooth step from about 0 to about 1 that equals 0.5 at bin n/2 + 1, which is 257 for n =
    // 512. DrawGroupDelay uses it to phase in its correction.
    adjd[i] = 1 / (std::exp((static_cast<float>(i) - static_cast<float>(n >> 1)) *
                                (-40.0f / n) +
                            40.0f / n) +
                   1);
  }
  return adjd;
}

std::vector<float> RhoWin(unsigned n, float fs, float centre_hz) {
  std::vector<float> rho(n / 2 + 1);
  for (unsigned i = 0; i < rho.size(); ++i) {
    // A smooth step over frequency: 0.5 at centre_hz and about 0.95 at 900 Hz above it, so the
    // random group delay mostly affects the high bins.
    rho[i] = 1 / (std::exp((centre_hz - (fs / n) * i) * 0.0033333334f) + 1);
  }
  return rho;
}

std::vector<float> WWWin(unsigned n) {
  std::vector<double> h;
  RaisedCosine(n, &h);
  std::vector<float> ww(n);
  // Turns the raised cosine into a flatter window: about 0.001 at the edges, 0.5 where h is 0.3
  // and practically 1 in the middle. AddPulse fades each pulse with it.
  for (unsigned i = 0; i < n; ++i) ww[i] = static_cast<float>(1 / (std::exp((0.3 - h[i]) * 23) + 1));
  return ww;
}

std::vector<float> GetFgw(unsigned n, float fs, float width_hz) {
  std::vector<float> g(n);
  double sum = 0;
  const double scale = static_cast<double>(fs) / (static_cast<double>(width_hz) * n);
  for (unsigned i = 0; i < n; ++i) {
    // The extra scale puts the peak at index n/2 + 1 rather than n/2, matching the rotation below.
    const double t = (static_cast<double>(i) - static_cast<double>(n >> 1)) * scale - scale;
    g[i] = static_cast<float>(std::exp(-(kPi / 4) * t * t));
    sum += g[i];
  }
  // With a sum of 1 the spectrum is 1 at bin 0, so smoothing with it preserves the mean.
  for (float& v : g) v = static_cast<float>(v / sum);
  // For even n this brings the peak to index 0: with n = 512 both the peak and the shift are 257.
  // The curve is then symmetric about 0 and its spectrum real, so only real parts are kept.
  RotateLeft(&g, (n + 1) / 2 + 1);
  complex_vector<float> spectrum, scratch;
  spectrum.reset(n, 0.0f, 0.0f);
  for (unsigned i = 0; i < n; ++i) spectrum.data[2 * i] = g[i];
  std::vector<float> fgw(n, 0.0f);
  // If the transform refuses n, the result is a vector of zeros.
  if (!ForwardFft(&spectrum, &scratch, n)) return fgw;
  for (unsigned i = 0; i < n; ++i) fgw[i] = spectrum.data[2 * i];
  return fgw;
}

// The full-length arrays hold nfft values and the others only the nfft / 2 + 1 bins up to half the
// sampling rate.
AperiodicityConverter::AperiodicityConverter(unsigned nfft, unsigned sampling_rate,
                                             const ApBands& bands)
    : nfft_(nfft),
      num_bins_(nfft / 2 + 1),
      sampling_rate_(sampling_rate),
      bands_(bands),
      f_ap_(nfft, 0.0f),
      f_inv_ap_(nfft, 0.0f),
      ap_(num_bins_, 1.0f),
      inv_ap_(num_bins_, 0.0f) {}

// Bins that no band reaches keep this 1 after ToFrequency.
void AperiodicityConverter::ResetTemporaryBuffer() { std::fill(ap_.begin(), ap_.end(), 1.0f); }

bool AperiodicityConverter::ToFrequency(const float* values, ApType type) {
  switch (type) {
    case kApBandDb:
    case kApBandLinear: {
      // Bins per hertz: 512 / 16000 gives 0.032, so a band edge at 1000 Hz falls on bin 32.
      const double r = static_cast<double>(static_cast<float>(nfft_) /
                                           static_cast<float>(sampling_rate_));
      for (unsigned b = 0; b < bands_.NumBands(); ++b) {
        unsigned first = static_cast<unsigned>(std::ceil(r * bands_.Start(b)));
        // The upper edge is inclusive, and the limit keeps a band ending beyond the last bin
        // inside ap_.
        const unsigned last =
            std::min(static_cast<unsigned>(std::ceil(r * bands_.End(b))), num_bins_ - 1);
        // The previous band already filled the shared edge bin, so this one starts after it: if
        // band 0 ends at bin 32, band 1 starts at 33.
        if (b > 0) ++first;
        // Decibels of amplitude: -20 gives 0.1.
        const float v = type == kApBandLinear ? values[b] : std::pow(10.0f, values[b] * 0.05f);
        for (unsigned j = first; j <= last; ++j) ap_[j] = v;
      }
      return true;
    }
    case kApBinDb:
      // This type needs one value per bin, num_bins_ in total, where the band types need one per
      // band.
      for (unsigned j = 0; j < num_bins_; ++j) ap_[j] = std::pow(10.0f, values[j] * 0.05f);
      return true;
  }
  SONEL_ERROR("Unknown aperiodicity type: %d", static_cast<int>(type));
  return false;
}

bool AperiodicityConverter::ToFrequency(const float* values, const std::vector<unsigned>& mirror,
                                        ApType type) {
  // The band types may not reach each bin, so values of the previous pulse must not remain.
  ResetTemporaryBuffer();
  if (!ToFrequency(values, type)) return false;
  for (unsigned i = 0; i < num_bins_; ++i) {
    // Scaled, then held within 0.01 and 1: an input of 0.5 becomes about 0.768.
    const float a = std::max(std::min(ap_[i] * 1.5359999f, 1.0f), 0.01f);
    ap_[i] = a;
    // The two weights satisfy a^2 + b^2 = 1, so moving energy between noise and pulse keeps the
    // total. For a = 0.768 the other is about 0.640.
    const float q = 1 - a * a;
    inv_ap_[i] = q > 0 ? std::sqrt(q) : 0.0f;
    f_ap_[i] = ap_[i];
    f_inv_ap_[i] = inv_ap_[i];
  }
  // The upper bins copy their mirror images; mirror must hold nfft / 2 - 1 entries, with bin 257
  // taken from bin 255 when nfft is 512.
  for (unsigned j = num_bins_; j < nfft_; ++j) {
    f_ap_[j] = ap_[mirror[j - num_bins_]];
    f_inv_ap_[j] = inv_ap_[mirror[j - num_bins_]];
  }
  return true;
}

// Sets only the sizes and the seed; buffers and tables come from Init, which can report failure.
MeApExcitation::MeApExcitation(unsigned sampling_rate)
    : nfft_(ApExcitationFftSize(sampling_rate)),
      sampling_rate_(sampling_rate),
      bin_step_(nfft_ == 0 ? 0.0f
                           : static_cast<float>(sampling_rate) / nfft_ *
                                 static_cast<float>(kTwoPi)),
      random_(kSeed) {}

MeApExcitation::~MeApExcitation() = default;

bool MeApExcitation::Init(bool flag) {
  if (sampling_rate_ != 8000 && sampling_rate_ != 16000 && sampling_rate_ != 22050 &&
      sampling_rate_ != 44100) {
    SONEL_ERROR("Sample rate not supported (Supported rates: 8000, 16000, 22050, 44100)");
    return false;
  }
  if (!SupportedSize(nfft_)) {
    SONEL_ERROR("No matching DspApFFTSize for stated sample_rate");
    return false;
  }
  scratch_.reset(nfft_, 0.0f, 0.0f);
  // The bands must be initialised before the converter is built from them.
  bands_ = std::make_unique<ApBands>(static_cast<int>(sampling_rate_));
  if (!bands_->Init(flag)) return false;
  converter_ = std::make_unique<AperiodicityConverter>(nfft_, sampling_rate_, *bands_);
  frame_wave_.assign(nfft_, 0.0f);
  pulse_spectrum_.reset(nfft_, 0.0f, 0.0f);
  noise_spectrum_.reset(nfft_, 0.0f, 0.0f);
  highpass_spectrum_.reset(nfft_, 0.0f, 0.0f);
  const float fs = static_cast<float>(sampling_rate_);
  phs_ = GetPhs(nfft_);
  adjd_ = GetAdjd(nfft_);
  fgw_ = GetFgw(nfft_, fs, fgw_width_hz_);
  rho_ = RhoWin(nfft_, fs, rho_centre_hz_);
  ww_ = WWWin(nfft_);
  rotation_re_.assign(nfft_, 1.0f);
  rotation_im_.assign(nfft_, 0.0f);
  // Set after the last step that can fail, because both generators take it as proof that the
  // tables exist.
  initialised_ = true;
  return true;
}

// Drops the state of the utterance but keeps the tables from Init, so GenerateFirstFrame can
// follow directly.
void MeApExcitation::Reset() {
  pulse_acc_ = Accumulator();
  noise_acc_ = Accumulator();
  frame_of_sample_.clear();
  sample_of_frame_.clear();
  excitation_record_.clear();
  group_delay_phase_.reset(group_delay_phase_.size, 0.0f, 0.0f);
}

// The polar method: a point drawn inside the unit circle yields two independent normal values, and
// the second is kept for the next call. Whoever reseeds the generator must also clear have_spare_,
// or a value from the old sequence would slip in.
float MeApExcitation::Gaussian() {
  if (have_spare_) {
    have_spare_ = false;
    return spare_;
  }
  float u1, u2, s;
  do {
    u1 = UniformNoiseSample(&random_);
    u2 = UniformNoiseSample(&random_);
    // Zero would break the logarithm and the division, and from 1 upwards the root would be of
    // zero or a negative number, so such points are drawn again.
    s = u1 * u1 + u2 * u2;
  } while (s <= 0 || s >= 1);
  const float f = static_cast<float>(std::sqrt(-2 * std::log(static_cast<double>(s)) / s));
  spare_ = u2 * f;
  have_spare_ = true;
  return u1 * f;
}

// Needs the table from GenerateFirstFrame. Samples outside it are clamped to its ends. Entries
// count frames from 1 with a fraction, so the frame changes halfway: at 80 samples per frame,
// sample 39 holds 1.49 and gives frame 0, and sample 40 holds 1.5 and gives frame 1.
unsigned MeApExcitation::FrameOfSample(float sample) const {
  const float index = std::min(std::max(RoundHalfUp(sample), 0.0f),
                               static_cast<float>(frame_of_sample_.size() - 1));
  const float frame = RoundHalfUp(frame_of_sample_[static_cast<size_t>(index)]) - 1;
  return frame < 0 ? 0u : static_cast<unsigned>(frame);
}

// Draws a random group delay per bin, smooths it across the bins and sums it into a phase, stored
// as unit-length complex factors. It runs once per utterance, so the pulses of one utterance share
// this phase.
void MeApExcitation::DrawGroupDelay() {
  const unsigned n = nfft_, half = n / 2;
  complex_vector<float>& w = group_delay_phase_;
  w.reset(n, 0.0f, 0.0f);
  std::vector<float> re(n, 0.0f);
  for (unsigned k = 0; k < half + 1; ++k) re[k] = 2 * rho_[k] * UniformNoiseSample(&random_);
  // Made symmetric about bin n/2, as the smoothing treats the bins as a circle.
  for (unsigned k = half + 1; k < n; ++k) re[k] = re[mirror_[k - (half + 1)]];
  for (unsigned k = 0; k < n; ++k) w.data[2 * k] = re[k];
  ForwardFft(&w, &scratch_, n);
  for (unsigned k = 0; k < n; ++k) {
    // Multiplying by the Gaussian's spectrum between the two transforms is a circular convolution,
    // here along the frequency axis.
    w.data[2 * k] *= fgw_[k];
    w.data[2 * k + 1] *= fgw_[k];
  }
  InverseFft(&w, &scratch_, n);
  const float scale = group_delay_scale_ * bin_step_ * 0.001f *
                      std::sqrt(static_cast<float>(n) * fgw_width_hz_ / sampling_rate_);
  for (unsigned k = 0; k <= half; ++k) re[k] = w.data[2 * k] * scale;
  for (unsigned k = half + 1; k < n; ++k) re[k] = re[mirror_[k - (half + 1)]];
  std::vector<float> g(n);
  g[0] = re[0];
  // The phase is the running sum of the group delay, with the value at bin 0 taken off each term.
  for (unsigned k = 1; k < n; ++k) g[k] = g[k - 1] + re[k] - re[0];
  const float c = static_cast<float>(std::fmod(static_cast<double>(g[n - 1] + g[1]), kTwoPi));
  for (unsigned k = 0; k < n; ++k) {
    // The running sum need not close after a full circle; the remainder is blended in by adjd_,
    // mostly over the upper bins, so that no single bin takes a jump.
    const float phase = (c - 6.2831855f) * adjd_[k] - g[k];
    w.data[2 * k] = std::cos(phase);
    w.data[2 * k + 1] = std::sin(phase);
  }
}

bool MeApExcitation::GenerateFirstFrame(const std::vector<float>& f0,
                                        const MatrixProxy<float>& ap, int frame_period,
                                        int num_frames, float* out, bool silent) {
  if (!initialised_) {
    SONEL_ERROR("MeApExcitation not initialised");
    std::fill(out, out + std::max(frame_period, 0), 0.0f);
    return false;
  }
  // Starts the sequence afresh, so the group delay does not depend on what was generated before.
  random_.Seed(kSeed);
  have_spare_ = false;
  // FrameStep reads frame_period samples from index n/2 of a buffer of n, so a longer period would
  // run past its end.
  if (frame_period <= 0 || static_cast<unsigned>(frame_period) > nfft_ / 2 || num_frames <= 0) {
    SONEL_ERROR("MeApExcitation: frame period %d or frame count %d out of range", frame_period,
                num_frames);
    std::fill(out, out + std::max(frame_period, 0), 0.0f);
    return false;
  }
  const unsigned n = nfft_, half = n / 2;
  // DrawGroupDelay and AddPulse both use this table, so it comes first. For n = 512 it has 255
  // entries, from 255 down to 1.
  mirror_.resize(half - 1);
  for (unsigned k = 0; k < half - 1; ++k) mirror_[k] = half - 1 - k;
  pulse_acc_.samples.assign(2 * n, 0.0f);
  pulse_acc_.offset = 0;
  noise_acc_.samples.assign(n, 0.0f);
  noise_acc_.offset = 0;

  const float fs = static_cast<float>(sampling_rate_);
  const float period = static_cast<float>(frame_period) * time_scale_;
  total_samples_ = static_cast<unsigned>(3.0f * n + 1 + num_frames * period);
  // The extra 0.2 s leaves room for looking up the pulse after the last one.
  const size_t table_size = total_samples_ + static_cast<size_t>(std::floor(fs * 0.2 + 0.5));
  frame_of_sample_.resize(table_size);
  first_clipped_ = static_cast<unsigned>(table_size);
  for (size_t i = 0; i < table_size; ++i) {
    // Frame numbers count from 1 and stop at num_frames; first_clipped_ remembers the first sample
    // beyond that.
    float v = static_cast<float>(i) / period + 1;
    if (v > num_frames) {
      if (first_clipped_ == table_size) first_clipped_ = static_cast<unsigned>(i);
      v = static_cast<float>(num_frames);
    }
    frame_of_sample_[i] = v;
  }
  sample_of_frame_.resize(num_frames);
  const unsigned step = (first_clipped_ + num_frames) / num_frames;
  for (int k = 0; k < num_frames; ++k) sample_of_frame_[k] = static_cast<float>(k * step);

  DrawGroupDelay();
  pulse_frame_ = 0;
  pulse_pos_ = 0;
  noise_frame_ = 0;
  noise_pos_ = 0;
  return FrameStep(f0, ap, frame_period, num_frames, 0, out, silent);
}

// Frames must be requested in sequence: each call shifts the buffers by one period, while the
// frame number only sets how far pulses and noise are advanced.
bool MeApExcitation::GenerateFrame(const std::vector<float>& f0, const MatrixProxy<float>& ap,
                                   int frame_period, int num_frames, unsigned frame, float* out,
                                   bool silent) {
  if (!initialised_ || pulse_acc_.samples.empty()) {
    SONEL_ERROR("MeApExcitation not initialised");
    std::fill(out, out + std::max(frame_period, 0), 0.0f);
    return false;
  }
  if (frame_period <= 0 || static_cast<unsigned>(frame_period) > nfft_ / 2) {
    SONEL_ERROR("MeApExcitation: frame period %d out of range", frame_period);
    std::fill(out, out + std::max(frame_period, 0), 0.0f);
    return false;
  }
  return FrameStep(f0, ap, frame_period, num_frames, frame, out, silent);
}

// Handles the pulse at pulse_pos_ and moves on by one period. In an unvoiced frame nothing is
// added and only the position moves. False means the frame has no usable aperiodicities, and the
// position is then unchanged.
bool MeApExcitation::AddPulse(const std::vector<float>& f0, const MatrixProxy<float>& ap,
                              int num_frames, unsigned d, int frame_period) {
  const unsigned n = nfft_, half = n / 2;
  const float fs = static_cast<float>(sampling_rate_);
  pulse_sample_ = static_cast<unsigned>(RoundHalfUp(pulse_pos_));
  const unsigned k = FrameOfSample(static_cast<float>(pulse_sample_));
  pulse_frame_ = k;
  // The pulse's F0: its frame's, 200 Hz when unvoiced, or the F0 of the
  // frame halfway to the next pulse when that one is voiced.
  float p = f0[k] != 0 ? f0[k] : 200.0f;
  const unsigned next = FrameOfSample(fs / p + pulse_pos_);
  const unsigned halfway = std::min<unsigned>((k + next) / 2, static_cast<unsigned>(f0.size() - 1));
  if (f0[halfway] > 0) p = f0[halfway];
  // The lower limit bounds the period: at 16000 Hz it is at most 400 samples, which fits the
  // transform of 512.
  p = std::max(p, 40.0f);
  const float t_samples = fs / p;

  // The part of the position that whole samples cannot express, between -0.5 and 0.5: position
  // 100.3 gives sample 100 and phi 0.3. It is applied as a phase in the spectrum.
  const float phi = pulse_pos_ - static_cast<float>(pulse_sample_);
  for (unsigned i = 0; i < n; ++i) {
    rotation_re_[i] = phi == 0 ? 1.0f : std::cos(phs_[i] * phi);
    rotation_im_[i] = phi == 0 ? 0.0f : std::sin(phs_[i] * phi);
  }
  // f0 may cover more frames than ap, so the row is checked before it is read.
  if (k >= ap.rows) {
    SONEL_ERROR("MeApExcitation: no aperiodicities for frame %u (%u rows)", k, ap.rows);
    return false;
  }
  if (!converter_->ToFrequency(ap.row(k), mirror_, ap_type_)) return false;

  // The noise burst, the same for every pulse of the same period.
  const float t = t_samples / fs;
  const unsigned m = static_cast<unsigned>(RoundHalfUp(t_samples));
  random_.Seed(kSeed);
  have_spare_ = false;
  std::vector<float> x(m);
  double mean = 0;
  for (unsigned i = 0; i < m; ++i) {
    x[i] = 1.5f * UniformNoiseSample(&random_);
    mean += x[i];
  }
  // Removes the constant part of the draws before the decay is applied.
  if (m > 0) mean /= m;
  burst_.reset(n, 0.0f, 0.0f);
  // The burst decays as exp(-100 t); this gain brings the mean square of that envelope over one
  // period back to 1, whatever the pitch.
  const float gain = std::sqrt(2 * t / ((1 - std::exp(-200 * t)) * 0.01f));
  for (unsigned i = 0; i < std::min(m, n); ++i) {
    burst_.data[2 * i] = (x[i] - static_cast<float>(mean)) * gain * std::exp(-100.0f * i / fs);
  }
  ForwardFft(&burst_, &scratch_, n);

  if (f0[k] != 0) {
    // High-pass kernel: one minus a raised-cosine low-pass of the pulse's
    // period.
    const unsigned c = std::min(static_cast<unsigned>(RoundHalfUp(t_samples)), n - 1);
    std::vector<double> h;
    RaisedCosine(2 * c, &h);
    kernel_.reset(n, 0.0f, 0.0f);
    for (unsigned i = 0; i < c; ++i) kernel_.data[2 * i] = static_cast<float>(h[c - i]);
    // Copying to the negative side makes the kernel symmetric about sample 0, so filtering with it
    // adds no delay of its own.
    for (unsigned i = 1; i < c; ++i) kernel_.data[2 * (n - i)] = kernel_.data[2 * i];
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += kernel_.data[2 * i];
    for (unsigned i = 0; i < n; ++i) {
      // Normalised to a sum of -1; with the 1 added at sample 0 the kernel sums to 0 and so blocks
      // the constant component.
      kernel_.data[2 * i] = sum != 0 ? static_cast<float>(-kernel_.data[2 * i] / sum) : 0.0f;
    }
    kernel_.data[0] += 1;
    ForwardFft(&kernel_, &scratch_, n);

    const std::vector<float>& f_ap = converter_->f_ap();
    const std::vector<float>& f_inv_ap = converter_->f_inv_ap();
    // Cancels against the amplitude applied later: for a period of 100 samples the pulse part is
    // multiplied by 10 and the noise part by 0.1 x 10 = 1.
    const float noise_scale = 1 / std::sqrt(t_samples);
    complex_vector<float>& spectrum = highpass_spectrum_;
    for (unsigned i = 0; i < half; ++i) {
      const float kr = kernel_.data[2 * i], ki = kernel_.data[2 * i + 1];
      const float gr = group_delay_phase_.data[2 * i], gi = group_delay_phase_.data[2 * i + 1];
      const float rr = rotation_re_[i], ri = rotation_im_[i];
      // kernel x group delay x rotation
      const float kgr = kr * gr - ki * gi, kgi = kr * gi + ki * gr;
      // The pulse part takes the periodic weight and the burst the aperiodic one; both get the
      // same rotation, so they stay aligned.
      const float pr = 2 * f_inv_ap[i] * (kgr * rr - kgi * ri);
      const float pi = 2 * f_inv_ap[i] * (kgr * ri + kgi * rr);
      const float br = burst_.data[2 * i], bi = burst_.data[2 * i + 1];
      const float nr = 2 * f_ap[i] * (br * rr - bi * ri);
      const float ni = 2 * f_ap[i] * (br * ri + bi * rr);
      pulse_spectrum_.data[2 * i] = pr;
      pulse_spectrum_.data[2 * i + 1] = pi;
      pulse_spectrum_.data[2 * (n - 1 - i)] = pr;
      pulse_spectrum_.data[2 * (n - 1 - i) + 1] = -pi;
      noise_spectrum_.data[2 * i] = nr;
      noise_spectrum_.data[2 * i + 1] = ni;
      noise_spectrum_.data[2 * (n - 1 - i)] = nr;
      noise_spectrum_.data[2 * (n - 1 - i) + 1] = -ni;
    }
    spectrum.reset(n, 0.0f, 0.0f);
    for (unsigned i = 0; i < 2 * n; ++i) {
      spectrum.data[i] = pulse_spectrum_.data[i] + noise_spectrum_.data[i] * noise_scale;
    }
    InverseFft(&spectrum, &scratch_, n);
    for (unsigned i = 0; i < n; ++i) frame_wave_[i] = spectrum.data[2 * i];
    // Moves the pulse from sample 0 to index n/2 - 1, the middle of the window ww_, so that its
    // parts before and after the peak are both kept.
    RotateLeft(&frame_wave_, (n + 1) / 2 + 1);
    const float amplitude = std::sqrt(t_samples);
    const int base = static_cast<int>(RoundHalfUp(pulse_acc_.offset));
    std::vector<float>& acc = pulse_acc_.samples;
    for (unsigned i = 0; i < n; ++i) {
      const int pos = base + static_cast<int>(i);
      // Parts that fall outside the buffer are dropped.
      if (pos >= 0 && pos < static_cast<int>(acc.size())) {
        acc[pos] += amplitude * ww_[i] * frame_wave_[i];
      }
    }
  }

  const float old_pos = pulse_pos_;
  // The position keeps its fraction, so rounding does not accumulate into a pitch error.
  pulse_pos_ += t_samples;
  pulse_acc_.offset += t_samples;
  const unsigned k_next = std::min<unsigned>(static_cast<unsigned>(num_frames),
                                             FrameOfSample(pulse_pos_));
  // A voiced stretch begins: the next pulse goes to its first voiced frame.
  if (f0[k] == 0 && k_next < f0.size() && f0[k_next] > 0) {
    unsigned j = k;
    while (j < k_next && !(f0[j] > 0)) ++j;
    // The new position must lie at least one sample past the old one; otherwise the pulse loop in
    // FrameStep might not advance. Frame 0 is excluded because of the division by j below.
    if (j > 0 && j < sample_of_frame_.size() && sample_of_frame_[j] >= old_pos + 1) {
      pulse_pos_ = sample_of_frame_[j];
      pulse_acc_.offset = sample_of_frame_[j] / static_cast<float>(j) +
                          static_cast<float>((static_cast<int>(j) - static_cast<int>(d)) *
                                             frame_period);
    }
  }
  return true;
}

bool MeApExcitation::FrameStep(const std::vector<float>& f0, const MatrixProxy<float>& ap,
                               int frame_period, int num_frames, unsigned d, float* out,
                               bool silent) {
  const unsigned n = nfft_, half = n / 2;
  const float fs = static_cast<float>(sampling_rate_);
  const float frame_end = static_cast<float>((d + 1) * static_cast<unsigned>(frame_period));
  // Beyond this point a full pulse would no longer fit into the planned length.
  const float limit = static_cast<float>(total_samples_) - 10 - static_cast<float>(n);
  bool ok = true;
  // A silent frame places no pulses and lowers the noise deviation from about 1.41 to 0.03.
  if (!silent) {
    while (ok && pulse_pos_ < frame_end && pulse_pos_ < limit &&
           FrameOfSample(pulse_pos_) < f0.size()) {
      ok = AddPulse(f0, ap, num_frames, d, frame_period);
    }
  }
  // Noise is added in blocks of 1 ms, 16 samples at 16000 Hz, and voicing is tested anew for each
  // block.
  const unsigned step = static_cast<unsigned>(fs * 0.001f);
  const float deviation = std::sqrt(silent ? 0.001f : 2.0f);
  std::vector<float>& noise = noise_acc_.samples;
  while (ok && noise_pos_ < frame_end && pulse_pos_ < limit && noise_frame_ < f0.size()) {
    if (f0[noise_frame_] == 0) {
      // Output is read from index n/2 on, so noise due now is written there.
      const int start = static_cast<int>(half) + static_cast<int>(RoundHalfUp(noise_acc_.offset));
      for (unsigned i = 0; i < step; ++i) {
        const int pos = start + static_cast<int>(i);
        if (pos >= static_cast<int>(noise.size())) break;
        // Drawn even when the position is negative, so the random sequence does not depend on
        // where the block lies.
        const float v = deviation * Gaussian();
        if (pos >= 0) noise[pos] += v;
      }
    }
    // Not rounded: at 22050 Hz a block has 22 samples but the position moves by 22.05, which keeps
    // it in step with the frames.
    const float moved = fs * 0.001f;
    noise_pos_ += moved;
    noise_acc_.offset += moved;
    noise_frame_ = std::min<unsigned>(FrameOfSample(noise_pos_), static_cast<unsigned>(num_frames));
  }
  if (!ok) {
    // After a failure the frame is silent, but the buffers below still shift, so a later frame
    // keeps its place in time.
    std::fill(out, out + frame_period, 0.0f);
  } else {
    // Signed arithmetic, because d - 1 is negative for the first frame.
    const long base = (static_cast<long>(d) - 1) * frame_period + static_cast<long>(half);
    const bool inside = base < static_cast<long>(total_samples_) &&
                        base + frame_period < static_cast<long>(total_samples_);
    for (int j = 0; j < frame_period; ++j) {
      out[j] = inside ? pulse_acc_.samples[half + j] + noise[half + j] : 0.0f;
    }
  }
  ShiftLeft(&pulse_acc_.samples, static_cast<unsigned>(frame_period));
  ShiftLeft(&noise, static_cast<unsigned>(frame_period));
  // The contents moved down by one period, so the write positions must move with them.
  pulse_acc_.offset -= static_cast<float>(frame_period);
  noise_acc_.offset -= static_cast<float>(frame_period);
  return ok;
}

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
