// The periodic and noise sources of the band-mixed excitation, one frame
// at a time on a sliding buffer of buffer_size = frame_shift + 33 samples:
// each frame fills the buffer, of which the mixer emits the first
// frame_shift samples; the other 33 are the look-ahead that starts the next
// frame's buffer (after ShiftExcitation).
//
//   CosineExcitationImpl: a band-limited harmonic pulse train (closed-form
//     sum of the harmonics below Nyquist) following the F0 contour
//     interpolated sample by sample, with uniform noise in [-0.7, 0.7];
//   CosineExcitationImplBuf: the same over a short F0 window fed frame by
//     frame (push_f0) instead of a whole contour;
//   PulsesExcitationImpl: one impulse of height sqrt(period) per pitch
//     period, with uniform noise in [-1.2, 1.2].
//
// Each generator owns its random generator (the arithmetic of lrand48),
// seeded with 814 at construction and at every new utterance, so the noise
// of an utterance depends on nothing else in the process.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_ME_EXCITATION_IMPL_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_ME_EXCITATION_IMPL_H_

#include <vector>

#include "speech/sonel/engine/dsp/core/rand48.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

// The seed of every excitation noise stream.
constexpr long kExcitationSeed = 814;

// Linear interpolation of frame-rate values across one segment at a time.
class IncrementalLinearInterpolation {
 public:
  // Points at `values` (not owned) and restarts at segment 0.
  void Reset(const float* values, unsigned size);
  // Prepares segment index .. index + 1 in n divisions; nothing when it is
  // already prepared with n or there is no next value.
  void Interpolate(unsigned n);
  // The value at division j of the current segment. Logs and yields 0 when
  // no segment was prepared.
  float Get(unsigned j) const;
  // Moves to the next segment when there is one.
  void Advance();

  unsigned index() const { return index_; }
  void set_index(unsigned index) {
    index_ = index;
    ready_ = false;
  }
  unsigned size() const { return size_; }

 private:
  const float* values_ = nullptr;
  unsigned size_ = 0;
  unsigned index_ = 0;
  unsigned num_divisions_ = 0;
  bool ready_ = false;
  float delta_ = 0;
};

class CosineExcitationImpl {
 public:
  CosineExcitationImpl(int sample_rate, unsigned buffer_size, unsigned frame_shift);
  virtual ~CosineExcitationImpl() = default;

  // Zero buffers and phase for an utterance of num_frames frames.
  void Clear(unsigned num_frames);
  // Reseeds the noise and starts an utterance over f0[0 .. num_frames-1]
  // (Hz, 0 unvoiced; not owned, must outlive the utterance).
  void NewUtterance(const float* f0, unsigned num_frames);
  // Fill buffer_size samples of both outputs (sized by the caller). The
  // next-frame step is false once the contour has no later segment (it
  // still fills the outputs, holding the last F0).
  bool FirstFrame(std::vector<float>* pulse_out, std::vector<float>* noise_out);
  virtual bool NextFrame(std::vector<float>* pulse_out, std::vector<float>* noise_out);
  // Moves output, pulse and noise left by `shift` samples, zeros at the end.
  void ShiftExcitation(unsigned shift);

  // The mixing accumulator (buffer_size samples).
  std::vector<float>& output() { return output_; }

 protected:
  void ComputeSample(unsigned n, float f);
  // Steps 1, 2 and 4 of the next-frame step around the frame advance.
  void FillFromLookahead(std::vector<float>* pulse_out, std::vector<float>* noise_out);

  std::vector<float> pulse_;
  std::vector<float> noise_;
  unsigned buffer_size_;
  unsigned frame_shift_;
  unsigned num_frames_ = 0;
  IncrementalLinearInterpolation f0_;
  unsigned current_frame_ = 0;
  unsigned lookahead_;
  float phase_ = 0;
  int sample_rate_;
  std::vector<float> output_;
  unsigned low_f0_harmonics_;
  Rand48 random_;
};

class CosineExcitationImplBuf : public CosineExcitationImpl {
 public:
  CosineExcitationImplBuf(int sample_rate, unsigned buffer_size, unsigned frame_shift);

  // Reseeds the noise and starts an utterance of num_frames frames; the F0
  // window keeps ceil(buffer_size / frame_shift) + 2 values.
  void NewUtterance(unsigned num_frames);
  // Appends one frame's F0 to the window (dropping the oldest) and restarts
  // the interpolation on it.
  void push_f0(float f0);
  bool NextFrame(std::vector<float>* pulse_out, std::vector<float>* noise_out) override;

 private:
  std::vector<float> f0_window_;
};

class PulsesExcitationImpl {
 public:
  PulsesExcitationImpl(int sample_rate, unsigned buffer_size, unsigned frame_shift);

  // Reseeds the noise and starts an utterance over f0[0 .. num_frames-1]
  // (not owned).
  void NewUtterance(const float* f0, unsigned num_frames);
  bool FirstFrame(std::vector<float>* pulse_out, std::vector<float>* noise_out);
  // False, with a warning, when the utterance has no later frame for the
  // look-ahead; the outputs then hold the look-ahead already made and zeros.
  bool NextFrame(std::vector<float>* pulse_out, std::vector<float>* noise_out);
  void ShiftExcitation(unsigned shift);

  std::vector<float>& output() { return output_; }

 private:
  void ComputeSample(unsigned i, float* counter, unsigned* frame_index, float* f0,
                     float* period);

  int sample_rate_;
  std::vector<float> output_;
  std::vector<float> pulse_;
  std::vector<float> noise_;
  unsigned buffer_size_;
  unsigned frame_shift_;
  unsigned num_frames_ = 0;
  const float* f0_ = nullptr;
  unsigned current_frame_ = 0;
  unsigned lookahead_;
  float saved_counter_ = 0;
  Rand48 random_;
};

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_ME_EXCITATION_IMPL_H_
