// The plain excitation of the HMM synthesizers: one frame at a time, a
// pulse train of unit-energy pulses (height sqrt(period)) in voiced frames
// and unit-variance noise in unvoiced ones. Within a voiced frame the pitch
// period moves linearly, sample by sample, from the previous frame's value
// to this frame's; a change between voiced and unvoiced takes effect at a
// frame boundary.
//
// The noise is Gaussian (polar method over a 32-bit linear congruential
// generator starting from 1) or, with set_gaussian(false), +-1 from a
// 32-bit M-sequence starting from 0x55555555. Both generators belong to the
// object, so an utterance's excitation depends on nothing else in the
// process. One object per utterance, used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PULSE_EXCITATION_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PULSE_EXCITATION_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {

class HmmVoice;

namespace dsp {

// The generator shared by the full and the embedded synthesizer.
class PulseTrainExcitation {
 public:
  PulseTrainExcitation(int sample_rate, int frame_period) { Initialise(sample_rate, frame_period); }
  explicit PulseTrainExcitation(const HmmVoice& voice) { Initialise(voice); }

  // Restarts with the given rate (Hz) and frame period (samples): no frame
  // seen yet, Gaussian noise, both noise generators at their start.
  void Initialise(int sample_rate, int frame_period);
  void Initialise(const HmmVoice& voice);

  // Writes frame_period() samples of one frame of F0 f0 (Hz, 0 unvoiced;
  // a negative or non-finite F0 counts as unvoiced).
  void Generate(float f0, float* out);

  // The two noise sources: a unit-variance Gaussian value, and +-1.
  float nrandom();
  int mseq();

  void set_gaussian(bool gaussian) { gaussian_ = gaussian; }
  // A seed other than 1 restarts the Gaussian generator from it at the
  // first frame.
  void set_seed(int seed) { seed_ = seed; }
  int sample_rate() const { return sample_rate_; }
  int frame_period() const { return frame_period_; }
  // The pitch period in samples after the last frame (0 unvoiced, -1 before
  // the first frame).
  float period() const { return period_; }

 private:
  int sample_rate_ = 0;
  int frame_period_ = 0;
  int interpolation_period_ = 1;
  float period_ = -1;
  float position_ = 0;
  bool gaussian_ = true;
  int seed_ = 1;
  uint32_t rng_state_ = 1;
  bool have_spare_ = false;
  float r1_ = 0;
  float r2_ = 0;
  float s_ = 0;
  uint32_t mseq_state_ = 0x55555555u;
};

// The full synthesizer's excitation: frame n of the utterance's F0 contour
// at the n-th call.
class PulseExcitation : public PulseTrainExcitation {
 public:
  using PulseTrainExcitation::PulseTrainExcitation;

  // Generates the frame frame_count() of f0 (one value per frame, Hz) into
  // out and counts it. Past the end of the contour out is zero-filled and
  // the result is false.
  bool GenerateNext(const std::vector<float>& f0, float* out);

  unsigned frame_count() const { return frame_count_; }

 private:
  unsigned frame_count_ = 0;
};

namespace embedded {

// The embedded synthesizer's excitation: the F0 of each frame is passed in
// as it is generated.
class PulseExcitation : public PulseTrainExcitation {
 public:
  using PulseTrainExcitation::PulseTrainExcitation;

  bool GenerateFirst(float f0, float* out) {
    Generate(f0, out);
    return true;
  }
  bool GenerateNext(float f0, float* out) {
    Generate(f0, out);
    return true;
  }
};

}  // namespace embedded
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PULSE_EXCITATION_H_
