// dsp::LowShelfEqualizer: the second-order section the vocoder output loop
// applies to every sample (800 Hz corner).
//
// Note: with the coefficients this section has always been built with, the
// numerator is exactly 5.5 times the denominator, so it applies a flat gain
// of 5.5 (+14.8 dB) at every frequency. Voices are tuned with that gain in
// their output chain, so it is kept as it is.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_LOW_SHELF_EQUALIZER_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_LOW_SHELF_EQUALIZER_H_

namespace speech {
namespace sonel {
namespace dsp {

class LowShelfEqualizer {
 public:
  LowShelfEqualizer() = default;

  // Computes the coefficients for the sample rate and zeroes the history;
  // always true.
  bool Initialize(float sample_rate);

  // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2].
  float Process(float x);

  float b0() const { return b0_; }
  float b1() const { return b1_; }
  float b2() const { return b2_; }
  float a1() const { return a1_; }
  float a2() const { return a2_; }

 private:
  float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y0_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_LOW_SHELF_EQUALIZER_H_
