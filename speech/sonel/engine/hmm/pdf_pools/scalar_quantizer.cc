/*
 * Trains scalar codebooks and maps values to their nearest codeword. lloyd_max runs lookup_code on
 * every sample in each pass, so training assigns samples by the same rule as later lookups.
 * Neither function keeps state between calls; results go to the caller's pointers.
 */
#include "speech/sonel/engine/hmm/pdf_pools/scalar_quantizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace scalar_quant {

int lookup_code(const std::vector<float>& codebook, float value, float* quantized) {
  // Returns before *quantized is written, so the caller's old value stays.
  if (codebook.empty()) return -1;
  int best = 0;
  float best_distance = std::fabs(value - codebook[0]);
  for (size_t i = 1; i < codebook.size(); ++i) {
    const float distance = std::fabs(value - codebook[i]);
    // The strict comparison keeps the lower index on ties, so a codeword that occurs twice is
    // reached only at its first index.
    if (distance < best_distance) {
      best = static_cast<int>(i);
      best_distance = distance;
    }
  }
  if (quantized != nullptr) *quantized = codebook[best];
  return best;
}

bool lloyd_max(const std::vector<float>& samples, int levels, int max_iterations,
               float tolerance, std::vector<float>* codebook, bool verbose) {
  codebook->clear();
  if (samples.empty() || levels <= 0) {
    SONEL_ERROR("Cannot train %d quantization levels on %d samples", levels,
                static_cast<int>(samples.size()));
    return false;
  }
  const size_t count = samples.size();
  // 10 samples and 4 levels give step 2 and samples 0, 2, 4, 6; with 2 samples the step 0 is
  // raised to 1 and the samples are 0, 1, 1, 1.
  const size_t step = std::max<size_t>(1, static_cast<size_t>(static_cast<float>(count) / levels));
  codebook->resize(levels);
  for (int i = 0; i < levels; ++i) (*codebook)[i] = samples[std::min(i * step, count - 1)];

  std::vector<double> sums(levels);
  std::vector<size_t> members(levels);
  double previous = std::numeric_limits<float>::max();
  double distortion = 0;
  for (int j = 0;; ++j) {
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(members.begin(), members.end(), 0);
    distortion = 0;
    for (float x : samples) {
      float quantized = 0;
      const int code = lookup_code(*codebook, x, &quantized);
      distortion += std::fabs(x - quantized);
      sums[code] += x;
      ++members[code];
    }
    distortion /= static_cast<double>(count);
    // With no error at all the relative change is undefined and never
    // counts as converged: the passes run out.
    const bool converged =
        distortion > 0 && std::fabs(previous - distortion) / distortion < tolerance;
    // Leaving before the update returns the very codebook that `distortion` was measured with.
    if (converged || j > max_iterations) break;
    for (int i = 0; i < levels; ++i) {
      (*codebook)[i] = members[i] > 0 ? static_cast<float>(sums[i] / members[i]) : 0.0f;
    }
    previous = distortion;
  }
  if (verbose) SONEL_INFO("Done. rmqe: %f", std::sqrt(distortion));
  return true;
}

}  // namespace scalar_quant
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
