// WaveData: a block of 16-bit samples with its sample rate, as engine-core
// synthesis code passes audio around.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_WAVE_DATA_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_WAVE_DATA_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {

class WaveData {
 public:
  WaveData() = default;

  // Replaces the content by `count` samples (copied) at `sample_rate`.
  void Set(int count, int sample_rate, const int16_t* samples);
  // True when both hold as many samples at the same rate and no pair of
  // samples differs by more than `tolerance`; otherwise false after the
  // ERROR "Different number of samples", "Different sample rate" or
  // "Sample <index> differs" (the first such index).
  bool Equals(const WaveData& other, int tolerance) const;

  std::vector<int16_t>& samples() { return samples_; }
  const std::vector<int16_t>& samples() const { return samples_; }
  int sample_rate() const { return sample_rate_; }
  void set_sample_rate(int sample_rate) { sample_rate_ = sample_rate; }

 private:
  std::vector<int16_t> samples_;
  int sample_rate_ = 16000;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_WAVE_DATA_H_
