// UtteranceMgeWeightTcCmp: per-frame weights of the minimum-generation-error
// update that lower the pull of the natural track near segment joins.
//
// Weights run between `low` and `high` (the "s_l" and "s_u" scales): `high`
// at each segment boundary, a falling ramp over the first third of a
// segment, `low` in its middle and a rising ramp over its last third. Ramps
// are linear in segments shorter than 12 frames and sampled from 13-point
// sigmoids (through `mid` at their centre) from 12 frames on. A segment side
// whose join cost is 0 stays at `low`. Inverted weights are high + low - w.
// The update scales a frame's error by 1 - w, so a weight of 1 ignores it.
#ifndef SPEECH_SONEL_ENGINE_HMM_MATH_UTTERANCE_MGE_WEIGHT_H_
#define SPEECH_SONEL_ENGINE_HMM_MATH_UTTERANCE_MGE_WEIGHT_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/ling_arch/linguistic_item.h"

namespace speech {
namespace sonel {
namespace hmm {

class UtteranceMgeWeightTcCmp {
 public:
  static constexpr int kSigmoidPoints = 13;

  // values = (low, mid, high); a list of any other length leaves the three
  // at zero.
  UtteranceMgeWeightTcCmp(const std::vector<double>& values, bool inverted);
  UtteranceMgeWeightTcCmp(double low, double mid, double high, bool inverted);

  // num_frames weights from the segments' "uf" "val_duration" (seconds) and,
  // with `use_join_cost`, their "uf" "join_cost". False after an ERROR line
  // when a segment has no duration, the frame shift is not positive or
  // high equals mid (the sigmoids are undefined).
  bool Build(int num_frames, float frame_shift, bool use_join_cost,
             const LinguisticStream* segments);
  // new[i] = old[frame_map[i]]; false (weights unchanged) when an entry is
  // outside the weights.
  bool Adapt(const std::vector<int>& frame_map);
  void clear();
  // The boundaries and weights as text (see the source).
  bool Save(const std::string& path) const;

  const std::vector<double>& weights() const { return weights_; }
  bool built() const { return built_; }
  const std::vector<double>& rising() const { return rising_; }
  const std::vector<double>& falling() const { return falling_; }
  const std::vector<unsigned>& boundaries() const { return boundaries_; }

 private:
  void MakeTables();
  // The table value for offset x of a transition of n frames.
  double GetSampleSigmoid(const std::vector<double>& table, int x, int n) const;

  std::vector<double> weights_;
  bool built_ = false;
  double high_ = 0.0;
  double low_ = 0.0;
  double mid_ = 0.0;
  double sigmoid_scale_ = 0.0;
  double sigmoid_gain_ = 0.0;
  std::vector<double> rising_;
  std::vector<double> falling_;
  std::vector<unsigned> boundaries_;
  std::vector<bool> joined_;
  bool inverted_ = false;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_MATH_UTTERANCE_MGE_WEIGHT_H_
