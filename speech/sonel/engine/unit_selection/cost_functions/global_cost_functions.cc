/*
 * Computes the costs that are too long to be inlined: the weight of the phone position record
 * nearest to a target and candidate pair, and normalised distances of cepstral vectors. PhonPos
 * matches one pair of pairs from scratch. PhonPosOfTarget gives the same results for a fixed
 * target, passing the simple cases to PhonPos and keeping partial sums and earlier answers for the
 * rest, so a change to the matching has to be made in both.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace speech {
namespace sonel {
namespace global_cost_functions {

namespace {

// Equal bits mean equal bytes, the same test as the memcmp in PhonPos, so a remembered pair can be
// found by comparing integers.
uint64_t PairBits(const PhonPosPair& pair) {
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(pair), "a pair is eight bytes");
  std::memcpy(&bits, &pair, sizeof(bits));
  return bits;
}

}  // namespace

float PhonPos(const PhonPosPair& a, const PhonPosPair& b, const PhonPosWeights& weights) {
  if (std::memcmp(&a, &b, sizeof(PhonPosPair)) == 0) return 0.0f;
  const std::vector<PhonPosWeightRecord>& records = weights.records();
  if (records.empty()) return weights.scale() * weights.default_weight();
  // Every record would give the same weight.
  if (weights.one_weight()) return weights.scale() * records[0].weight;
  // A descriptor distance is at most 20 and a sum at most 80, so the first record always replaces
  // this start value.
  float best = FLT_MAX;
  float weight = 0.0f;
  for (const PhonPosWeightRecord& r : records) {
    const float sum = DescriptorDistance(a.left, r.descriptors[0]) +
                      DescriptorDistance(a.right, r.descriptors[1]) +
                      DescriptorDistance(b.left, r.descriptors[2]) +
                      DescriptorDistance(b.right, r.descriptors[3]);
    // Strictly less, so the earlier record stays on a tie.
    if (sum < best) {
      best = sum;
      weight = r.weight;
    }
  }
  return weights.scale() * weight;
}

PhonPosOfTarget::PhonPosOfTarget(const PhonPosPair& target, const PhonPosWeights& weights)
    : target_(target), weights_(weights) {}

float PhonPosOfTarget::Cost(const PhonPosPair& candidate) {
  const std::vector<PhonPosWeightRecord>& records = weights_.records();
  // The cases PhonPos settles without a match.
  if (records.empty() || weights_.one_weight() ||
      std::memcmp(&target_, &candidate, sizeof(PhonPosPair)) == 0) {
    return PhonPos(target_, candidate, weights_);
  }
  const uint64_t bits = PairBits(candidate);
  // A linear search is enough, as seen_ holds at most kRemembered entries.
  for (const auto& [seen, cost] : seen_) {
    if (seen == bits) return cost;
  }
  // Filled on the first call that needs a match. There is at least one record here, so empty can
  // only mean not yet computed.
  if (target_sums_.empty()) {
    target_sums_.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      target_sums_[i] = DescriptorDistance(target_.left, records[i].descriptors[0]) +
                        DescriptorDistance(target_.right, records[i].descriptors[1]);
    }
  }
  // PhonPos's match, its sum added up in the same order.
  float best = FLT_MAX;
  float weight = 0.0f;
  for (size_t i = 0; i < records.size(); ++i) {
    const PhonPosWeightRecord& r = records[i];
    const float sum = target_sums_[i] + DescriptorDistance(candidate.left, r.descriptors[2]) +
                      DescriptorDistance(candidate.right, r.descriptors[3]);
    if (sum < best) {
      best = sum;
      weight = r.weight;
    }
  }
  const float cost = weights_.scale() * weight;
  // Once full, nothing is replaced; further pairs are matched again with the same result.
  if (seen_.size() < kRemembered) seen_.emplace_back(bits, cost);
  return cost;
}

float NormEuclideanDist_MFCP(const float* p, const float* q, const float* sd) {
  float sum = 0.0f;
  for (int i = 0; i < kMfcCoefficients; ++i) {
    // A deviation of 0 or less leaves the difference as it is, which avoids dividing by zero.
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
  // Equal vectors cost nothing. Without this, mean 1 and dev 0.5 would give |0 - 1| / 0.5 = 2.
  if (d == 0) return 0.0f;
  // The outer fabs matters when dev is not above 0 and mean is negative, since ZScoreP then
  // divides by that mean.
  return std::fabs(ZScoreP(d, mean, dev));
}

float Or(bool f, bool g) { return f || g ? 1.0f : 0.0f; }

}  // namespace global_cost_functions
}  // namespace sonel
}  // namespace speech
