#include "speech/sonel/engine/dsp/core/time_warper.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace sigmod {

TimeWarper::TimeWarper(const std::vector<int>& analysis_times,
                       const std::vector<int>& synthesis_times) {
  Build(analysis_times, synthesis_times);
}

std::unique_ptr<TimeWarper> TimeWarper::FromSeconds(const std::vector<float>& analysis_times,
                                                    const std::vector<float>& synthesis_times) {
  std::unique_ptr<TimeWarper> warper(new TimeWarper);
  warper->Build(analysis_times, synthesis_times);
  return warper;
}

TimeWarper* TimeWarper::Copy() const {
  auto* copy = new TimeWarper;
  copy->analysis_ = analysis_;
  copy->synthesis_ = synthesis_;
  if (valid_) copy->Interpolate();
  return copy;
}

void TimeWarper::Interpolate() {
  valid_ = forward_.Initialize(analysis_, synthesis_) && inverse_.Initialize(synthesis_, analysis_);
}

template <typename T>
void TimeWarper::Build(const std::vector<T>& analysis_times,
                       const std::vector<T>& synthesis_times) {
  if (analysis_times.size() != synthesis_times.size()) {
    SONEL_ERROR(
        "TimeWarper: number of analysis time instants (%d) should be  equal to the number of "
        "synthesis time instants (%d)",
        static_cast<int>(analysis_times.size()), static_cast<int>(synthesis_times.size()));
    return;
  }
  analysis_.push_back(-1000.0f);
  synthesis_.push_back(-1000.0f);
  for (size_t i = 0; i < analysis_times.size(); ++i) {
    if (i == 0 || (analysis_times[i - 1] < analysis_times[i] &&
                   synthesis_times[i - 1] < synthesis_times[i])) {
      analysis_.push_back(static_cast<float>(analysis_times[i]));
      synthesis_.push_back(static_cast<float>(synthesis_times[i]));
    }
  }
  if (!analysis_times.empty()) {
    analysis_.push_back(1000.0f * analysis_times.back());
    synthesis_.push_back(1000.0f * synthesis_times.back());
  }
  // Both curves must be increasing; a list that is not (a first time at or
  // below the anchor, a last time not above the kept ones) leaves the warper
  // invalid instead of answering from unordered knots.
  Interpolate();
}

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
