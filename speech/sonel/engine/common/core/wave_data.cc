#include "speech/sonel/engine/common/core/wave_data.h"

#include <cstdlib>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

void WaveData::Set(int count, int sample_rate, const int16_t* samples) {
  sample_rate_ = sample_rate;
  samples_.assign(samples, samples + (count > 0 ? count : 0));
}

bool WaveData::Equals(const WaveData& other, int tolerance) const {
  if (samples_.size() != other.samples_.size()) {
    SONEL_ERROR("Different number of samples");
    return false;
  }
  if (sample_rate_ != other.sample_rate_) {
    SONEL_ERROR("Different sample rate");
    return false;
  }
  for (size_t i = 0; i < samples_.size(); ++i) {
    if (abs(static_cast<int>(samples_[i]) - static_cast<int>(other.samples_[i])) > tolerance) {
      SONEL_ERROR("Sample %d differs", static_cast<int>(i));
      return false;
    }
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
