#include "api/output_level.h"

#include <algorithm>
#include <cmath>

namespace speech {
namespace tts {

// The gain at a sample is the mean, over the look-ahead, of the released
// minimum of the gains the samples of the look-ahead ask for (kLimit over
// their magnitude, at most 1). Each of those minima covers the sample
// itself, so the mean is at most the gain it asks for: no sample leaves
// above kLimit, and the gain falls over a whole look-ahead before a peak
// instead of in one step.

OutputLevel::OutputLevel(double gain_db, int sample_rate)
    : gain_(std::pow(10.0, gain_db / 20.0)),
      release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * sample_rate))),
      length_(std::max<size_t>(1, static_cast<size_t>(kLookAheadSeconds * sample_rate))),
      samples_(length_, 0.0),
      wanted_(length_, 1.0),
      released_(length_, 1.0) {}

void OutputLevel::Push(double sample, std::vector<int16_t>* out) {
  const double magnitude = std::fabs(sample);
  wanted_[next_] = magnitude > kLimit ? kLimit / magnitude : 1.0;
  samples_[next_] = sample;
  double least = 1.0;
  for (double wanted : wanted_) least = std::min(least, wanted);
  last_released_ = std::min(least, last_released_ + (1.0 - last_released_) * release_);
  released_[next_] = last_released_;
  next_ = (next_ + 1) % length_;
  ++pushed_;
  // The sample leaving is the one pushed length_ - 1 pushes ago: out when
  // it was one of the caller's (not the ring's first silence, nor a
  // flush's).
  if (pushed_ < length_ || pushed_ - length_ + 1 > taken_) return;
  // The oldest sample, where the next one will go.
  double sum = 0;
  for (double released : released_) sum += released;
  const double value = samples_[next_] * (sum / static_cast<double>(length_));
  const double rounded = std::round(std::min(32767.0, std::max(-32768.0, value)));
  out->push_back(static_cast<int16_t>(rounded));
}

void OutputLevel::Process(const int16_t* in, size_t count, std::vector<int16_t>* out) {
  for (size_t k = 0; k < count; ++k) {
    ++taken_;
    Push(gain_ * in[k], out);
  }
}

void OutputLevel::Flush(std::vector<int16_t>* out) {
  // Silence after the last sample pushes the held ones out.
  if (taken_ > 0) {
    for (size_t k = 0; k + 1 < length_; ++k) Push(0.0, out);
  }
  Reset();
}

void OutputLevel::Reset() {
  std::fill(samples_.begin(), samples_.end(), 0.0);
  std::fill(wanted_.begin(), wanted_.end(), 1.0);
  std::fill(released_.begin(), released_.end(), 1.0);
  next_ = 0;
  pushed_ = 0;
  taken_ = 0;
  last_released_ = 1;
}

}  // namespace tts
}  // namespace speech
