// speech::sonel::global_cost_functions: the distance functions from which
// the cost-function sets build their target and join costs. Vectors of
// mel-frequency cepstral values always use their first 13 elements (the
// caller guarantees 13).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_GLOBAL_COST_FUNCTIONS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_GLOBAL_COST_FUNCTIONS_H_

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "speech/sonel/engine/unit_selection/core/phon_pos.h"
#include "speech/sonel/engine/unit_selection/cost_functions/cost_weights.h"

namespace speech {
namespace sonel {
namespace global_cost_functions {

inline constexpr int kMfcCoefficients = 13;

// The small ones are inline: the search calls them for every pair of
// candidates.

// The distance of descriptor p to a weight record's descriptor r: 1 for an
// onset or coda against "c", 20 for another type; else 1 (r a wildcard
// "*" or "**") or 5 for each of boundary before, boundary after and
// position that differs.
inline float DescriptorDistance(const PhonPos& p, const PhonPos& r) {
  if (p.phone_type != r.phone_type) {
    return (p.phone_type == 2 || p.phone_type == 3) && r.phone_type == 4 ? 1.0f : 20.0f;
  }
  float d = 0.0f;
  if (p.phone_boundary_before != r.phone_boundary_before) {
    d += r.phone_boundary_before == 2 ? 1.0f : 5.0f;
  }
  if (p.phone_boundary_after != r.phone_boundary_after) {
    d += r.phone_boundary_after == 2 ? 1.0f : 5.0f;
  }
  if (p.phone_pos_number != r.phone_pos_number) d += r.phone_pos_number == 0 ? 1.0f : 5.0f;
  return d;
}

// 0 for equal pairs; else the scale times the weight of the record whose
// descriptors are nearest to (a.left, a.right, b.left, b.right), the
// earlier one on a tie; the default weight when there are no records.
float PhonPos(const PhonPosPair& a, const PhonPosPair& b, const PhonPosWeights& weights);

inline float Table(int x, int y, const TableWeights& table) { return table.Weight(x, y); }

inline float ScaledTable(int x, int y, const TableWeights& table) {
  return table.Weight(x, y) * table.scale();
}

inline float EuclideanDist_MFC(const float* p, const float* q) {
  float sum = 0.0f;
  for (int i = 0; i < kMfcCoefficients; ++i) sum += (p[i] - q[i]) * (p[i] - q[i]);
  return std::sqrt(sum);
}

inline float EuclideanDist_MFC(const std::vector<float>& p, const std::vector<float>& q) {
  return EuclideanDist_MFC(p.data(), q.data());
}

// Each difference divided by its deviation where that is above 0.
float NormEuclideanDist_MFCP(const float* p, const float* q, const float* sd);
// |x - mean| / sd; for sd <= 0, 0 when mean is 0, else |x - mean| / mean.
float ZScoreP(float x, float mean, float sd);
float NormEuclidean_MFC(const float* p, const float* q, const float* sd, float mean, float dev);
inline float AbsDiff(float x, float y) { return std::fabs(x - y); }
inline float FlagScale(float x, float a, float b, bool flag) { return flag ? x * a : x * b; }
float Or(bool f, bool g);

// PhonPos of one target pair against many candidate pairs, with the same
// results: the target's half of every record's distance is summed once,
// and each distinct candidate pair is matched once (the candidates of a
// target share few pairs). Both arguments must outlive the object.
class PhonPosOfTarget {
 public:
  PhonPosOfTarget(const PhonPosPair& target, const PhonPosWeights& weights);
  float Cost(const PhonPosPair& candidate);

 private:
  // Pairs beyond this many are matched without being remembered.
  static constexpr size_t kRemembered = 64;

  const PhonPosPair& target_;
  const PhonPosWeights& weights_;
  // Per record, the distances of the target's left and right descriptors.
  std::vector<float> target_sums_;
  std::vector<std::pair<uint64_t, float>> seen_;
};

}  // namespace global_cost_functions
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_GLOBAL_COST_FUNCTIONS_H_
