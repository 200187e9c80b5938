// The frequency bands in which band aperiodicities are given, one layout per
// supported sampling rate (8000, 16000, 22050 and 48000 Hz).
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_AP_BANDS_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_AP_BANDS_H_

#include <vector>

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

// One band, [start, end] in Hz.
struct ApBand {
  double start;
  double end;
};

class ApBands {
 public:
  // Stores the rate; no bands until Init.
  explicit ApBands(int sampling_rate) : sampling_rate_(sampling_rate) {}

  // Fills the bands of the sampling rate (the flag has no effect). An
  // unsupported rate logs "Unsupported sampling rate (in Hz): " and the rate
  // at ERROR and returns false, leaving no bands.
  bool Init(bool flag);

  unsigned NumBands() const { return num_bands_; }
  // Band edges in Hz; i must be below NumBands().
  const double& Start(unsigned i) const { return bands_[i].start; }
  const double& End(unsigned i) const { return bands_[i].end; }

 private:
  int sampling_rate_;
  unsigned num_bands_ = 0;
  std::vector<ApBand> bands_;
};

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_AP_BANDS_H_
