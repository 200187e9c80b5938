/*
 * Synthesises the pulse and noise sources sample by sample, either as a closed-form harmonic sum
 * or as single impulses. FirstFrame fills a whole buffer; the caller then shifts it by one frame,
 * and NextFrame copies the surviving look-ahead to the front and computes the rest. What must
 * continue between frames is kept in members: the phase or pulse counter, the F0 position and the
 * random generator. Skipping the shift between two frames would make NextFrame copy samples that
 * were already emitted.
 */
#include "speech/sonel/engine/hmm/dsp/me_excitation_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kHalfPi = 1.5707964f;

// Cosine tables of the harmonic sum: a truncating 256-entry table and a
// 64-segment table interpolated on a 23-bit fixed-point phase.
struct CosineTables {
  // Both scales turn radians into table units, with one full turn being 256 entries or 2^23 phase
  // units.
  static constexpr float kScale256 = 40.743664f;  // 256 / 2 pi
  static constexpr float kPhaseScale = 1335088.9f;  // 2^23 / 2 pi
  float cos256[256];
  float cos64[128];  // value and slope per fixed-point unit, per segment

  CosineTables() {
    for (int i = 0; i < 256; ++i) cos256[i] = static_cast<float>(std::cos(kTwoPi * i / 256));
    for (int i = 0; i < 64; ++i) {
      const double c0 = std::cos(kTwoPi * i / 64), c1 = std::cos(kTwoPi * (i + 1) / 64);
      cos64[2 * i] = static_cast<float>(c0);
      // Reduces to (c1 - c0) / 131072, the change per phase unit, as each of the 64 segments spans
      // 2^17 units.
      cos64[2 * i + 1] = static_cast<float>((c1 - c0) * kTwoPi / (8388608.0 * kTwoPi / 64));
    }
  }
  float Cos256(float x) const {
    // Masking the truncated index wraps any number of turns and negative angles too: index -1
    // becomes 255, which is the same angle.
    return cos256[static_cast<int>(x * kScale256) & 255];
  }
  float Cos64(float x) const {
    const int p = static_cast<int>(x * kPhaseScale);
    // Bits 17 to 22 select the segment; shifting by 16 instead of 17 yields twice its number, the
    // index of its value and slope pair. For x = 0.1, p is 133508, so k = 2 and the remaining 2436
    // units are multiplied by the slope.
    const int k = (p & 0x7E0000) >> 16;
    return cos64[k] + static_cast<float>(p & 0x1FFFF) * cos64[k + 1];
  }
  static const CosineTables& Get() {
    static const CosineTables tables;
    return tables;
  }
};

float UniformNoise(Rand48* random, float scale) {
  // Dropping 16 of the 31 random bits leaves 0 to 32767, which maps to -0.5 to 0.5 before scaling.
  return (static_cast<float>(random->Next() >> 16) * (1.0f / 32767.0f) - 0.5f) * scale;
}

void ShiftLeft(std::vector<float>* v, unsigned shift) {
  // The clamp keeps the iterators inside the vector when the shift exceeds its size. Shifting 113
  // samples by 80 keeps 33 and zeros the last 80.
  const size_t n = std::min<size_t>(shift, v->size());
  std::move(v->begin() + n, v->end(), v->begin());
  std::fill(v->end() - n, v->end(), 0.0f);
}

}  // namespace

void IncrementalLinearInterpolation::Reset(const float* values, unsigned size) {
  values_ = values;
  size_ = size;
  index_ = 0;
  num_divisions_ = 0;
  delta_ = 0;
  ready_ = false;
}

// Needs a value after index_. From 100 to 200 in 81 divisions delta_ is 100, and Get(27) then
// gives about 133.3.
void IncrementalLinearInterpolation::Interpolate(unsigned n) {
  if (ready_ && n == num_divisions_) return;
  if (index_ + 1 < size_) {
    delta_ = values_[index_ + 1] - values_[index_];
    num_divisions_ = n;
    ready_ = true;
  }
}

float IncrementalLinearInterpolation::Get(unsigned j) const {
  if (num_divisions_ == 0) {
    SONEL_ERROR("Number of divisions is zero. You need to Interpolate first");
    return 0;
  }
  // Tests size_ == 0 first, because size_ - 1 would wrap around to a huge unsigned value.
  if (size_ == 0 || index_ > size_ - 1) {
    SONEL_ERROR("id %d out of bounds (size %d)", index_, size_);
    return 0;
  }
  return values_[index_] +
         (static_cast<float>(j) / static_cast<float>(num_divisions_)) * delta_;
}

void IncrementalLinearInterpolation::Advance() {
  if (index_ + 1 < size_) {
    ++index_;
    // Forces the next Interpolate to recompute delta_ even though the division count is unchanged.
    ready_ = false;
  }
}

CosineExcitationImpl::CosineExcitationImpl(int sample_rate, unsigned buffer_size,
                                           unsigned frame_shift)
    : pulse_(buffer_size, 0.0f),
      noise_(buffer_size, 0.0f),
      buffer_size_(buffer_size),
      frame_shift_(frame_shift),
      lookahead_(buffer_size - frame_shift),
      sample_rate_(sample_rate),
      output_(buffer_size, 0.0f),
      low_f0_harmonics_(static_cast<unsigned>(std::floor(sample_rate * 0.0033333334f))),
      random_(kExcitationSeed) {}

void CosineExcitationImpl::Clear(unsigned num_frames) {
  num_frames_ = num_frames;
  output_.assign(buffer_size_, 0.0f);
  pulse_.assign(buffer_size_, 0.0f);
  noise_.assign(buffer_size_, 0.0f);
  phase_ = 0;
  low_f0_harmonics_ = static_cast<unsigned>(std::floor(sample_rate_ * 0.0033333334f));
  current_frame_ = 0;
}

// Does not copy the contour: f0_ keeps the pointer and reads through it on each sample. Reseeding
// makes the noise repeat exactly from one utterance to the next.
void CosineExcitationImpl::NewUtterance(const float* f0, unsigned num_frames) {
  random_.Seed(kExcitationSeed);
  Clear(num_frames);
  f0_.Reset(f0, num_frames);
}

// Evaluates the sum of sin(m * phase) for m = 1 to c as sin(c d) * sin((c + 1) d) / sin(d), with d
// half the phase. The cost per sample therefore does not grow with the number of harmonics.
void CosineExcitationImpl::ComputeSample(unsigned n, float f) {
  const CosineTables& tables = CosineTables::Get();
  phase_ = static_cast<float>(static_cast<double>(phase_) +
                              static_cast<double>(f) * kTwoPi / sample_rate_);
  float c, gain;
  if (f > 40) {
    // Counts the harmonics up to half the sample rate: 200 Hz at 16000 Hz gives c = 40 and a gain
    // of 0.158. Dividing by sqrt(c) keeps the power about the same for any F0.
    c = std::floor(static_cast<float>(sample_rate_ >> 1) / f);
    gain = 1 / std::sqrt(c);
  } else {
    // A fixed count avoids dividing by an F0 near or at 0; at 16000 Hz it is 53. The gain falls
    // with F0 and is 0 for an unvoiced sample, which silences the pulse.
    c = static_cast<float>(low_f0_harmonics_);
    gain = std::sqrt(std::fabs(f) * 2 / sample_rate_);
  }
  const float d = phase_ * 0.5f;
  const float e = d - kHalfPi;
  const float s = tables.Cos64(e);  // sin d
  // At whole turns of the phase the quotient is 0 / 0; the sum of sines is 0 there.
  if (std::fabs(s) < 1e-7f) {
    pulse_[n] = 0;
  } else {
    const float a = tables.Cos256(c * d + e);
    const float b = tables.Cos256(c * d - kHalfPi);
    pulse_[n] = a * b * gain / s;
  }
  noise_[n] = UniformNoise(&random_, 1.4f);
}

bool CosineExcitationImpl::FirstFrame(std::vector<float>* pulse_out,
                                      std::vector<float>* noise_out) {
  // A segment has one more division than the frame has samples, so with a shift of 80 the last
  // sample uses 79/81.
  f0_.Interpolate(frame_shift_ + 1);
  unsigned j = 0;
  for (unsigned n = 0; n < buffer_size_; ++n) {
    // The look-ahead belongs to the next frame, so it moves on to the next segment and restarts j.
    if (n == frame_shift_) {
      f0_.Advance();
      f0_.Interpolate(n + 1);
      j = 0;
    }
    ComputeSample(n, f0_.Get(j));
    (*pulse_out)[n] = pulse_[n];
    (*noise_out)[n] = noise_[n];
    ++j;
  }
  ++current_frame_;
  return true;
}

void CosineExcitationImpl::FillFromLookahead(std::vector<float>* pulse_out,
                                             std::vector<float>* noise_out) {
  f0_.Interpolate(frame_shift_ + 1);
  // Starts as if the segment had been running since sample 0, whose first lookahead_ samples the
  // caller has already copied. With a shift of 80, samples 33 to 79 finish this frame and 80 to
  // 112 make the new look-ahead.
  unsigned j = lookahead_;
  for (unsigned n = lookahead_; n < buffer_size_; ++n) {
    if (n == frame_shift_) {
      f0_.Advance();
      f0_.Interpolate(n + 1);
      j = 0;
    }
    ComputeSample(n, f0_.Get(j));
    (*pulse_out)[n] = pulse_[n];
    (*noise_out)[n] = noise_[n];
    ++j;
  }
}

bool CosineExcitationImpl::NextFrame(std::vector<float>* pulse_out,
                                     std::vector<float>* noise_out) {
  // Removes whole turns so that the float phase stays small and precise. The harmonic sum repeats
  // every turn because c is a whole number, so the waveform is not disturbed.
  phase_ = static_cast<float>(phase_ - std::floor(phase_ * 0.15915494309189535) * kTwoPi);
  std::copy(pulse_.begin(), pulse_.begin() + lookahead_, pulse_out->begin());
  std::copy(noise_.begin(), noise_.begin() + lookahead_, noise_out->begin());
  // The result only reports progress; the buffers are filled either way. With 6 frames, four steps
  // after FirstFrame return true and the fifth returns false.
  bool result = false;
  if (f0_.index() + 1 < f0_.size()) {
    f0_.set_index(current_frame_ + 1);
    ++current_frame_;
    result = true;
  } else if (current_frame_ + 2 == num_frames_) {
    ++current_frame_;
    result = true;
  }
  FillFromLookahead(pulse_out, noise_out);
  return result;
}

void CosineExcitationImpl::ShiftExcitation(unsigned shift) {
  ShiftLeft(&output_, shift);
  ShiftLeft(&pulse_, shift);
  ShiftLeft(&noise_, shift);
}

CosineExcitationImplBuf::CosineExcitationImplBuf(int sample_rate, unsigned buffer_size,
                                                 unsigned frame_shift)
    : CosineExcitationImpl(sample_rate, buffer_size, frame_shift) {}

void CosineExcitationImplBuf::NewUtterance(unsigned num_frames) {
  random_.Seed(kExcitationSeed);
  Clear(num_frames);
  // 113 samples at a shift of 80 span two frames, giving a window of 4 values.
  f0_window_.resize((buffer_size_ + frame_shift_ - 1) / frame_shift_ + 2, 0.0f);
}

void CosineExcitationImplBuf::push_f0(float f0) {
  // The window is empty until the first NewUtterance sizes it, and a value pushed before that is
  // dropped.
  if (f0_window_.empty()) return;
  std::move(f0_window_.begin() + 1, f0_window_.end(), f0_window_.begin());
  f0_window_.back() = f0;
  // Restarts at index 0; NextFrame then selects index 1.
  f0_.Reset(f0_window_.data(), static_cast<unsigned>(f0_window_.size()));
}

bool CosineExcitationImplBuf::NextFrame(std::vector<float>* pulse_out,
                                        std::vector<float>* noise_out) {
  phase_ = static_cast<float>(phase_ - std::floor(phase_ * 0.15915494309189535) * kTwoPi);
  std::copy(pulse_.begin(), pulse_.begin() + lookahead_, pulse_out->begin());
  std::copy(noise_.begin(), noise_.begin() + lookahead_, noise_out->begin());
  bool result = false;
  // Near the end the index is left alone, so without a new push the interpolation goes on through
  // the values still in the window. With 6 frames this begins at current_frame_ = 3.
  if (current_frame_ + 3 >= num_frames_) {
    if (current_frame_ + 1 < num_frames_) {
      ++current_frame_;
      result = true;
    }
  } else {
    if (f0_.index() + 1 < f0_.size()) f0_.set_index(1);
    ++current_frame_;
    result = true;
  }
  FillFromLookahead(pulse_out, noise_out);
  return result;
}

PulsesExcitationImpl::PulsesExcitationImpl(int sample_rate, unsigned buffer_size,
                                           unsigned frame_shift)
    : sample_rate_(sample_rate),
      output_(buffer_size, 0.0f),
      pulse_(buffer_size, 0.0f),
      noise_(buffer_size, 0.0f),
      buffer_size_(buffer_size),
      frame_shift_(frame_shift),
      lookahead_(buffer_size - frame_shift),
      random_(kExcitationSeed) {}

void PulsesExcitationImpl::NewUtterance(const float* f0, unsigned num_frames) {
  random_.Seed(kExcitationSeed);
  output_.assign(buffer_size_, 0.0f);
  pulse_.assign(buffer_size_, 0.0f);
  noise_.assign(buffer_size_, 0.0f);
  num_frames_ = num_frames;
  f0_ = f0;
  current_frame_ = 0;
  saved_counter_ = 0;
}

// The counter holds the samples since the last pulse, including the fraction left over.
// Subtracting the period instead of zeroing the counter keeps the average spacing right for
// fractional periods such as 106.67 samples.
void PulsesExcitationImpl::ComputeSample(unsigned i, float* counter, unsigned* frame_index,
                                         float* f0, float* period) {
  if (*period != 0) *counter += 1;
  // This sample only loads the next frame's F0 and writes no pulse; one that is due comes out on a
  // later sample.
  if (i == frame_shift_ && *frame_index + 1 < num_frames_) {
    ++*frame_index;
    *f0 = f0_[*frame_index];
    if (*f0 != 0) *period = static_cast<float>(sample_rate_) / *f0;
  } else if (*period != 0 && *counter > *period) {
    // Height sqrt(period) gives one pulse per period an average power of 1, whatever the F0.
    pulse_[i] = std::sqrt(*period);
    *counter -= *period;
  } else {
    pulse_[i] = 0;
  }
  noise_[i] = UniformNoise(&random_, 2.4f);
}

bool PulsesExcitationImpl::FirstFrame(std::vector<float>* pulse_out,
                                      std::vector<float>* noise_out) {
  float f = current_frame_ < num_frames_ ? f0_[current_frame_] : 0.0f;
  float period = f != 0 ? static_cast<float>(sample_rate_) / f : 0.0f;
  // Starting a full period in makes the first voiced sample a pulse: at period 160 the counter
  // reaches 161, fires and drops to 1.
  float counter = period;
  unsigned frame_index = 0;
  for (unsigned i = 0; i < buffer_size_; ++i) {
    ComputeSample(i, &counter, &frame_index, &f, &period);
    (*pulse_out)[i] = pulse_[i];
    (*noise_out)[i] = noise_[i];
  }
  saved_counter_ = counter;
  ++current_frame_;
  return true;
}

bool PulsesExcitationImpl::NextFrame(std::vector<float>* pulse_out,
                                     std::vector<float>* noise_out) {
  std::copy(pulse_.begin(), pulse_.begin() + lookahead_, pulse_out->begin());
  std::copy(noise_.begin(), noise_.begin() + lookahead_, noise_out->begin());
  if (current_frame_ + 1 >= num_frames_) {
    SONEL_WARN("No excitation generation for this frame (current_frame_ + 1 >= num_frames_)");
    // The copied look-ahead stays, and only the samples after it are silenced. The counter and the
    // frame position do not move.
    std::fill(pulse_out->begin() + lookahead_, pulse_out->begin() + buffer_size_, 0.0f);
    std::fill(noise_out->begin() + lookahead_, noise_out->begin() + buffer_size_, 0.0f);
    return false;
  }
  ++current_frame_;
  unsigned frame_index = current_frame_;
  float f = f0_[current_frame_];
  float period = f != 0 ? static_cast<float>(sample_rate_) / f : 0.0f;
  float counter = saved_counter_;
  for (unsigned i = lookahead_; i < buffer_size_; ++i) {
    ComputeSample(i, &counter, &frame_index, &f, &period);
    (*pulse_out)[i] = pulse_[i];
    (*noise_out)[i] = noise_[i];
  }
  saved_counter_ = counter;
  return true;
}

void PulsesExcitationImpl::ShiftExcitation(unsigned shift) {
  ShiftLeft(&output_, shift);
  ShiftLeft(&pulse_, shift);
  ShiftLeft(&noise_, shift);
}

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
