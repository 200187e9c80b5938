// TimeWarper: the map between analysis time and synthesis time left by a
// pitch-synchronous modification, as two piecewise-linear curves through the
// (analysis, synthesis) pitchmark pairs that increase in both times.
//
// Built from two lists of instants of equal length, sample indices (int) or
// seconds (float); unequal lengths
// log an error and leave it invalid (valid() false; do not query it then).
// The interpolators point into the warper's own point lists, so it is neither
// copied nor moved.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_TIME_WARPER_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_TIME_WARPER_H_

#include <memory>
#include <vector>

#include "speech/sonel/engine/dsp/core/interpolator.h"

namespace speech {
namespace sonel {
namespace sigmod {

class TimeWarper {
 public:
  TimeWarper(const std::vector<int>& analysis_times, const std::vector<int>& synthesis_times);
  // The same over instants in seconds.
  static std::unique_ptr<TimeWarper> FromSeconds(const std::vector<float>& analysis_times,
                                                 const std::vector<float>& synthesis_times);
  TimeWarper(const TimeWarper&) = delete;
  TimeWarper& operator=(const TimeWarper&) = delete;

  bool valid() const { return valid_; }
  float AnalysisToSynthesis(float t) { return forward_.Interpolate(t); }
  float SynthesisToAnalysis(float t) { return inverse_.Interpolate(t); }

  // A new warper over the same kept points (not anchored a second time),
  // owned by the caller.
  TimeWarper* Copy() const;

  // The kept points, starting and ending with the two far anchors.
  const std::vector<float>& analysis_points() const { return analysis_; }
  const std::vector<float>& synthesis_points() const { return synthesis_; }

 private:
  TimeWarper() = default;
  template <typename T>
  void Build(const std::vector<T>& analysis_times, const std::vector<T>& synthesis_times);
  // Sets up the interpolators over the kept points.
  void Interpolate();

  bool valid_ = false;
  std::vector<float> analysis_;
  std::vector<float> synthesis_;
  InterpolatorBase<float, InterpolatorLinear<float>> forward_;
  InterpolatorBase<float, InterpolatorLinear<float>> inverse_;
};

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_TIME_WARPER_H_
