// MeApExcitation: aperiodicity-shaped pitch-synchronous excitation. For
// every pitch pulse it builds one FFT frame mixing a phase-randomised,
// F0-high-passed pulse with a decaying noise burst, weighted per frequency
// bin by the aperiodicity of the pulse's frame, and overlap-adds the inverse
// transform; unvoiced stretches get white Gaussian noise.
//
// AperiodicityConverter expands one frame's band (or per-bin) aperiodicities
// into per-bin noise and pulse weights.
//
// Calling order: construct, Init, then per utterance Reset (optional),
// GenerateFirstFrame for frame 0 and GenerateFrame for frames 1, 2, ....
// The object owns its random generator (the arithmetic of lrand48), seeded
// with 814 at construction, at each utterance and at each pulse's noise
// burst. Used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_ME_AP_EXCITATION_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_ME_AP_EXCITATION_H_

#include <memory>
#include <vector>

#include "speech/sonel/engine/dsp/core/rand48.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/hmm/dsp/complex_vector.h"
#include "speech/sonel/engine/hmm/dsp/matrix_proxy.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

// The form of one frame's aperiodicity values.
enum ApType : int {  // fixed type: a value read from data may be any int
  kApBandDb = 0,    // one value per ApBands band, in dB
  kApBinDb = 1,     // nfft / 2 + 1 values, in dB
  kApBandLinear = 2,  // one value per band, linear
};

// The FFT size of the excitation at a sampling rate: 512 at 16000 Hz, 2048
// at 22050 and 44100 Hz, else 0.
unsigned ApExcitationFftSize(unsigned sampling_rate);

// Window tables of the excitation (n = FFT size, fs = sampling rate).
std::vector<float> GetPhs(unsigned n);
std::vector<float> GetAdjd(unsigned n);
std::vector<float> RhoWin(unsigned n, float fs, float centre_hz);  // n / 2 + 1 entries
std::vector<float> WWWin(unsigned n);
std::vector<float> GetFgw(unsigned n, float fs, float width_hz);

class AperiodicityConverter {
 public:
  // bands must outlive the converter.
  AperiodicityConverter(unsigned nfft, unsigned sampling_rate, const ApBands& bands);

  // Sets every bin's aperiodicity to 1.
  void ResetTemporaryBuffer();
  // Per-bin aperiodicities of one frame (linear) into the work vector.
  // False after "Unknown aperiodicity type: %d" for another type.
  bool ToFrequency(const float* values, ApType type);
  // The noise and pulse weights of every bin of the full spectrum (the
  // upper bins copy the bins mirror gives). False, as above, for an unknown
  // type, leaving the weights as they were.
  bool ToFrequency(const float* values, const std::vector<unsigned>& mirror, ApType type);

  const std::vector<float>& f_ap() const { return f_ap_; }
  const std::vector<float>& f_inv_ap() const { return f_inv_ap_; }

 private:
  unsigned nfft_;
  unsigned num_bins_;
  unsigned sampling_rate_;
  const ApBands& bands_;
  std::vector<float> f_ap_;
  std::vector<float> f_inv_ap_;
  std::vector<float> ap_;
  std::vector<float> inv_ap_;
};

class MeApExcitation {
 public:
  explicit MeApExcitation(unsigned sampling_rate);
  MeApExcitation(const MeApExcitation&) = delete;
  MeApExcitation& operator=(const MeApExcitation&) = delete;
  ~MeApExcitation();

  // Sets up bands, converter and windows. False after an error line for a
  // rate outside 8000, 16000, 22050 and 44100 Hz ("Sample rate not supported
  // (Supported rates: 8000, 16000, 22050, 44100)"), a rate without an FFT
  // size ("No matching DspApFFTSize for stated sample_rate": 8000 Hz) or
  // without bands (44100 Hz).
  bool Init(bool flag);
  // Empties the accumulators, the frame tables and the excitation record.
  void Reset();

  // Write frame_period samples of frame 0 (after the utterance's set-up) or
  // of frame `frame` into out. f0: one value per frame in Hz (0 unvoiced);
  // row k of ap: frame k's aperiodicities in the form ap_type() gives;
  // num_frames: the rows of ap. silent suppresses the pulses and quietens
  // the noise. False, out zero-filled, before Init, for a frame period above
  // half the FFT size, or when a frame's aperiodicities cannot be read (an
  // unknown type or a row past the matrix).
  bool GenerateFirstFrame(const std::vector<float>& f0, const MatrixProxy<float>& ap,
                          int frame_period, int num_frames, float* out, bool silent);
  bool GenerateFrame(const std::vector<float>& f0, const MatrixProxy<float>& ap,
                     int frame_period, int num_frames, unsigned frame, float* out, bool silent);

  void set_ap_type(ApType type) { ap_type_ = type; }
  ApType ap_type() const { return ap_type_; }
  unsigned nfft() const { return nfft_; }
  const ApBands* bands() const { return bands_.get(); }
  const std::vector<float>& excitation() const { return excitation_record_; }

 private:
  struct Accumulator {
    std::vector<float> samples;
    float offset = 0;
  };

  void DrawGroupDelay();
  bool FrameStep(const std::vector<float>& f0, const MatrixProxy<float>& ap, int frame_period,
                 int num_frames, unsigned d, float* out, bool silent);
  bool AddPulse(const std::vector<float>& f0, const MatrixProxy<float>& ap, int num_frames,
                unsigned d, int frame_period);
  unsigned FrameOfSample(float sample) const;
  float Gaussian();

  float rho_centre_hz_ = 4000.0f;
  float fgw_width_hz_ = 70.0f;
  float group_delay_scale_ = 0.8f;
  float time_scale_ = 1.0f;
  unsigned nfft_;
  complex_vector<float> scratch_;
  std::vector<float> frame_wave_;
  complex_vector<float> pulse_spectrum_;
  complex_vector<float> noise_spectrum_;
  complex_vector<float> highpass_spectrum_;
  std::vector<float> rho_, ww_, phs_, adjd_, fgw_;
  unsigned sampling_rate_;
  float bin_step_;
  std::unique_ptr<ApBands> bands_;
  Accumulator pulse_acc_;
  Accumulator noise_acc_;
  std::vector<float> frame_of_sample_;
  std::vector<float> sample_of_frame_;
  std::vector<unsigned> mirror_;
  complex_vector<float> group_delay_phase_;
  float pulse_pos_ = 0;
  float noise_pos_ = 0;
  unsigned pulse_sample_ = 0;
  unsigned pulse_frame_ = 0;
  unsigned noise_frame_ = 0;
  unsigned first_clipped_ = 0;
  bool initialised_ = false;
  std::vector<float> excitation_record_;
  std::unique_ptr<AperiodicityConverter> converter_;
  unsigned total_samples_ = 0;
  ApType ap_type_ = kApBandDb;
  Rand48 random_;
  bool have_spare_ = false;
  float spare_ = 0;
  // Work vectors of one pulse.
  complex_vector<float> burst_;
  complex_vector<float> kernel_;
  std::vector<float> rotation_re_, rotation_im_;
  std::vector<float> raised_cosine_;
};

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_ME_AP_EXCITATION_H_
