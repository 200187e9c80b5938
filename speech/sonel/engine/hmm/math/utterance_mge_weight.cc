/*
 * Turns segment durations into one weight per frame. The constructors fix the three scales and
 * tabulate the sigmoid ramps once; Build then places a boundary at the end of each segment that
 * falls inside the utterance, fills the spans between boundaries, fills the tail and, last,
 * mirrors the result if asked. Adapt and Save work on what Build left behind. boundaries_ and
 * joined_ grow together, entry s of joined_ describing the span from boundary s to s + 1.
 */
#include "speech/sonel/engine/hmm/math/utterance_mge_weight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// A number of a segment's "uf" map (integer or real); false when absent.
bool UfNumber(const LinguisticItem& item, const char* key, double* value) {
  const TreeMap& features = item.features();
  const Val* uf = features.contains("uf") ? features.GetVal("uf") : nullptr;
  const TreeMap* map = uf == nullptr ? nullptr : uf->feats();
  const Val* val = map == nullptr || !map->contains(key) ? nullptr : map->GetVal(key);
  // A missing "uf", a value that is not a map and a missing key all end up as null here. On
  // failure *value is left as the caller set it.
  if (val == nullptr) return false;
  if (val->type() == Val::INT) {
    *value = static_cast<double>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    *value = val->float_value();
  } else {
    return false;
  }
  return true;
}

}  // namespace

UtteranceMgeWeightTcCmp::UtteranceMgeWeightTcCmp(const std::vector<double>& values,
                                                 bool inverted)
    : inverted_(inverted) {
  if (values.size() == 3) {
    low_ = values[0];
    mid_ = values[1];
    high_ = values[2];
  }
  MakeTables();
}

UtteranceMgeWeightTcCmp::UtteranceMgeWeightTcCmp(double low, double mid, double high,
                                                 bool inverted)
    : high_(high), low_(low), mid_(mid), inverted_(inverted) {
  MakeTables();
}

void UtteranceMgeWeightTcCmp::MakeTables() {
  rising_.assign(kSigmoidPoints, low_);
  falling_.assign(kSigmoidPoints, high_);
  if (high_ == mid_) return;  // Build refuses these scales
  // This ratio makes the curve pass through mid at x = 0. With scales 0.2, 0.5 and 0.9 it is 0.75
  // and the gain 0.525, so s = 0.525 / 1.75 = 0.3 and low + s = 0.5.
  sigmoid_scale_ = (mid_ - low_) / (high_ - mid_);
  sigmoid_gain_ = sigmoid_scale_ * (high_ - low_);
  for (int i = 0; i < kSigmoidPoints; ++i) {
    const double x = i - 6.5;
    const double s = sigmoid_gain_ / (std::exp(-x) + sigmoid_scale_);
    rising_[i] = low_ + s;
    falling_[i] = high_ - s;
  }
}

double UtteranceMgeWeightTcCmp::GetSampleSigmoid(const std::vector<double>& table, int x,
                                                 int n) const {
  // Rounds 13 x / n to the nearest entry: for n = 4, x = 1 gives 3, while x = 4 gives 13 and needs
  // the clamp to 12. n is at least 4, as Build samples the tables from 12 frames on.
  int index = static_cast<int>(std::floor(0.5 + 13.0 * x / n));
  index = std::max(0, std::min(index, kSigmoidPoints - 1));
  return table[index];
}

void UtteranceMgeWeightTcCmp::clear() {
  weights_.clear();
  // Frame 0 is an implicit first boundary, so Build can call back() before it has seen a segment.
  boundaries_.assign(1, 0u);
  joined_.clear();
  built_ = false;
}

bool UtteranceMgeWeightTcCmp::Build(int num_frames, float frame_shift, bool use_join_cost,
                                    const LinguisticStream* segments) {
  clear();
  if (!(frame_shift > 0.0f) || num_frames < 0) {
    SONEL_ERROR("Bad frame shift %f or frame count %d for the LMGE weights", frame_shift,
                num_frames);
    return false;
  }
  if (high_ == mid_) {
    SONEL_ERROR("LMGE weight scales need s_u different from s_m (both %f)", high_);
    return false;
  }
  weights_.assign(num_frames, -1.0);
  double t = 0.0;
  for (const LinguisticItem* item = segments == nullptr ? nullptr : segments->head();
       item != nullptr; item = item->next()) {
    double duration = 0.0;
    if (!UfNumber(*item, "val_duration", &duration)) {
      SONEL_ERROR("Segment without \"uf\" \"val_duration\" in the LMGE weights");
      clear();
      return false;
    }
    double own = 1.0;
    double next = 1.0;
    if (use_join_cost) {
      if (!UfNumber(*item, "join_cost", &own)) own = 1.0;
      if (item->next() != nullptr && !UfNumber(*item->next(), "join_cost", &next)) next = 1.0;
    }
    t += duration;
    const double frame = std::floor(t / frame_shift);
    // Tested as a double, since converting an out-of-range value to unsigned is undefined. A
    // segment that ends exactly at num_frames is skipped too, and its frames fall to the tail
    // loop.
    if (frame < 0.0 || frame >= num_frames) continue;
    const unsigned b = static_cast<unsigned>(frame);
    if (b < boundaries_.back()) continue;  // a negative duration
    // Set here because the span loop starts at offset 1 for later spans and would not write the
    // boundary frame.
    weights_[b] = next == 0.0 ? low_ : high_;
    joined_.push_back(own == 0.0);
    boundaries_.push_back(b);
  }
  for (size_t s = 0; s + 1 < boundaries_.size(); ++s) {
    const int start = static_cast<int>(boundaries_[s]);
    const int length = static_cast<int>(boundaries_[s + 1]) - start;
    const int third = length / 3;
    // third + middle equals two_thirds for every length, so the rising ramp starts at offset 0.
    // For 20 frames the parts are 6, 7 and 7 long; the last one then reaches offset 6, equal to
    // third.
    const int middle = static_cast<int>(std::floor(0.5 + length / 3.0));
    const int two_thirds = 2 * length / 3;
    const bool joined_start = joined_[s];
    const bool joined_end = s + 1 < joined_.size() && joined_[s + 1];
    for (int j = s == 0 ? 0 : 1; j < length; ++j) {
      double w;
      if (j < third) {
        if (joined_start) {
          w = low_;
        } else if (length < 12) {
          w = high_ + (low_ - high_) * 3.0 * j / length;
        } else {
          w = GetSampleSigmoid(falling_, j, third);
        }
      } else if (j < third + middle) {
        w = low_;
      } else if (joined_end) {
        w = low_;
      } else if (length < 12) {
        w = low_ + (high_ - low_) * 3.0 * (j - two_thirds) / length;
      } else {
        w = GetSampleSigmoid(rising_, j - two_thirds, third);
      }
      weights_[start + j] = w;
    }
  }
  for (size_t f = boundaries_.back(); f < weights_.size(); ++f) {
    // The last boundary frame keeps its weight unless it is still at the -1 filler, as frame 0 is
    // when no segment ended inside the utterance.
    if (f > boundaries_.back() || weights_[f] == -1.0) weights_[f] = high_;
  }
  if (inverted_) {
    // Has to follow the tail loop, or the -1 fillers would be mirrored as well.
    for (double& w : weights_) w = high_ + low_ - w;
  }
  built_ = true;
  return true;
}

bool UtteranceMgeWeightTcCmp::Adapt(const std::vector<int>& frame_map) {
  // Filled aside and swapped in at the end, so a bad entry leaves weights_ as it was. boundaries_
  // keeps the frame numbering of Build.
  std::vector<double> adapted(frame_map.size());
  for (size_t i = 0; i < frame_map.size(); ++i) {
    if (frame_map[i] < 0 || static_cast<size_t>(frame_map[i]) >= weights_.size()) return false;
    adapted[i] = weights_[frame_map[i]];
  }
  weights_.swap(adapted);
  return true;
}

bool UtteranceMgeWeightTcCmp::Save(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    SONEL_ERROR("Cannot open \"%s\" for the LMGE weights", path.c_str());
    return false;
  }
  std::fprintf(file, "%zu\n", boundaries_.size());
  for (unsigned b : boundaries_) std::fprintf(file, "%d\n", static_cast<int>(b));
  std::fprintf(file, "%zu\n", weights_.size());
  for (double w : weights_) std::fprintf(file, "%f\n", w);
  // Buffered output may fail as late as the close, so its result decides the return value.
  return std::fclose(file) == 0;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
