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
// kept until the next change (and freed with the object).
//
// The sums run on 16-bit copies of the taps (the few taps beyond 16 bits add
// their remainder separately) over a zero-padded copy of the samples, eight
// outputs of one branch at a time, with the fastest kernel the processor
// runs (polyphase_kernels.h); integer sums do not depend on their order, so
// every processor gives the same bits.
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

  // The sum of one output whose window reaches past the block, on the full
  // coefficients; `centre` its input position.
  template <typename In>
  int64_t ClippedOutput(const In* in, int n, int branch, int centre) const;

  // coefficient[j L + i] by the defining formula.
  int32_t DirectCoefficient(int j, int i) const;

  // A remainder of a tap beyond the 16-bit range.
  struct Remainder {
    int tap;
    int32_t value;
  };

  int kMaxUpSampleFactor = 8192;
  int kMaxFilterLength = 4096;
  double gain_ = 1.0;
  int fir_length_ = 0;
  int up_sample_factor_ = 0;
  int down_sample_factor_ = 0;
  std::vector<int32_t> coefficients_;
  // The 16-bit taps, one row of tap_stride_ (a multiple of the kernels'
  // block, zeros beyond L) per branch, from taps16_offset_ on (aligned).
  std::vector<int16_t> taps16_;
  int taps16_offset_ = 0;
  int tap_stride_ = 0;
  // Remainders of branch j: remainders_[remainder_begin_[j] ..
  // remainder_begin_[j + 1]).
  std::vector<Remainder> remainders_;
  std::vector<int> remainder_begin_;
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
