// PolyphaseResample: converts a signal between two sample rates of rational
// ratio with a Gaussian-windowed sinc low-pass (cut-off about 100 Hz below
// the lower Nyquist frequency) evaluated in Q16 fixed point.
//
// SetSamplingRates designs the filter and returns false (logging each
// violated bound) when the reduced up-sampling factor or the filter length
// is out of range; processing then reports that result too. The running
// position advances across ProcessWave calls, so one object resamples
// consecutive blocks of one signal; Reset starts a new signal. The
// coefficient table is built on the first call after a change of rates and
// kept until the next change.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_RESAMPLE_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_RESAMPLE_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {
namespace sigmod {

// Euclid's algorithm; -1 when either argument is 0 or negative.
int GreatestCommonDivisor(int a, int b);

class PolyphaseResample {
 public:
  explicit PolyphaseResample(bool wide_accumulator);
  PolyphaseResample(int input_rate, int output_rate, bool wide_accumulator);

  // Gain 1, running position 0; true.
  bool Initialize();
  bool Reset();

  bool SetSamplingRates(double input_rate, double output_rate);

  // floor(n U / D).
  int GetOutputSignalLength(int n) const;

  // Fills the coefficient table for the current rates.
  void SetCoefficientArray();

  // Resamples 16-bit samples into *out (resized to GetOutputSignalLength);
  // returns the result of the last configuration.
  bool ProcessWave(const std::vector<short>& in, std::vector<short>* out);

  // The same for a floating-point signal, normalised into the 16-bit range
  // for the fixed-point filter and scaled back; all zeros stay zeros.
  template <typename T>
  bool ProcessWaveFloatingArithmetic(const std::vector<T>& in, std::vector<T>* out);

  int filter_length() const { return fir_length_; }
  int up_sample_factor() const { return up_sample_factor_; }
  int down_sample_factor() const { return down_sample_factor_; }
  double cutoff_frequency() const { return cutoff_frequency_; }

 private:
  // Runs the filter over `in` (n samples) into out, continuing the position.
  // `clamp`: saturate the shifted sums to 16 bits.
  template <typename In, typename Out>
  void Run(const In* in, int n, Out* out, int out_length, bool clamp);

  int kMaxUpSampleFactor = 8192;
  int kMaxFilterLength = 4096;
  double gain_ = 1.0;
  int fir_length_ = 0;
  int up_sample_factor_ = 0;
  int down_sample_factor_ = 0;
  std::vector<int32_t> coefficients_;
  double input_rate_ = 0;
  double cutoff_frequency_ = 0;
  double window_width_ = 0;
  int input_offset_ = 0;
  int branch_offset_ = 0;
  int branch_ = 0;
  int reserved_ = 0;
  bool initialized_ = false;
  bool valid_ = false;
  bool wide_accumulator_ = false;
};

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_POLYPHASE_RESAMPLE_H_
