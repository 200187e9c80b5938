#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace speech {
namespace sonel {
namespace global_cost_functions {

float DescriptorDistance(const sonel::PhonPos& p, const sonel::PhonPos& r) {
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

float PhonPos(const PhonPosPair& a, const PhonPosPair& b, const PhonPosWeights& weights) {
  if (std::memcmp(&a, &b, sizeof(PhonPosPair)) == 0) return 0.0f;
  const std::vector<PhonPosWeightRecord>& records = weights.records();
  if (records.empty()) return weights.scale() * weights.default_weight();
  float best = FLT_MAX;
  float weight = 0.0f;
  for (const PhonPosWeightRecord& r : records) {
    const float sum = DescriptorDistance(a.left, r.descriptors[0]) +
                      DescriptorDistance(a.right, r.descriptors[1]) +
                      DescriptorDistance(b.left, r.descriptors[2]) +
                      DescriptorDistance(b.right, r.descriptors[3]);
    if (sum < best) {
      best = sum;
      weight = r.weight;
    }
  }
  return weights.scale() * weight;
}

float Table(int x, int y, const TableWeights& table) { return table.Weight(x, y); }

float ScaledTable(int x, int y, const TableWeights& table) {
  return table.Weight(x, y) * table.scale();
}

float EuclideanDist_MFC(const float* p, const float* q) {
  float sum = 0.0f;
  for (int i = 0; i < kMfcCoefficients; ++i) sum += (p[i] - q[i]) * (p[i] - q[i]);
  return std::sqrt(sum);
}

float EuclideanDist_MFC(const std::vector<float>& p, const std::vector<float>& q) {
  return EuclideanDist_MFC(p.data(), q.data());
}

float NormEuclideanDist_MFCP(const float* p, const float* q, const float* sd) {
  float sum = 0.0f;
  for (int i = 0; i < kMfcCoefficients; ++i) {
    const float d = sd[i] > 0 ? (p[i] - q[i]) / sd[i] : p[i] - q[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

float ZScoreP(float x, float mean, float sd) {
  if (sd > 0) return std::fabs(x - mean) / sd;
  if (mean == 0) return 0.0f;
  return std::fabs(x - mean) / mean;
}

float NormEuclidean_MFC(const float* p, const float* q, const float* sd, float mean, float dev) {
  const float d = NormEuclideanDist_MFCP(p, q, sd);
  if (d == 0) return 0.0f;
  return std::fabs(ZScoreP(d, mean, dev));
}

float AbsDiff(float x, float y) { return std::fabs(x - y); }

float FlagScale(float x, float a, float b, bool flag) { return flag ? x * a : x * b; }

float Or(bool f, bool g) { return f || g ? 1.0f : 0.0f; }

}  // namespace global_cost_functions
}  // namespace sonel
}  // namespace speech
