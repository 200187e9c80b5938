/*
 * Places a diphone cut inside a phone. Both Run forms reduce their container to a pointer and a
 * count and hand over to RunInternal, which first has CheckBoundaryTime judge the times and only
 * then writes the result. No state is kept between calls, so the outcome depends on the arguments
 * alone.
 */
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool DiphoneBoundaryCalculator::Run(float phone_start, float phone_end,
                                    bool use_state_boundaries,
                                    const std::vector<float>& boundaries,
                                    float* boundary) {
  // An empty vector may give a null data(), which does no harm: with a count of 0 no code below
  // reads through the pointer.
  return RunInternal(phone_start, phone_end, use_state_boundaries,
                     boundaries.data(), static_cast<int>(boundaries.size()),
                     boundary);
}

bool DiphoneBoundaryCalculator::Run(
    float phone_start, float phone_end, bool use_state_boundaries,
    const google::protobuf::RepeatedField<float>& boundaries, float* boundary) {
  return RunInternal(phone_start, phone_end, use_state_boundaries,
                     boundaries.data(), boundaries.size(), boundary);
}

bool DiphoneBoundaryCalculator::RunInternal(float phone_start, float phone_end,
                                            bool use_state_boundaries,
                                            const float* boundaries, int count,
                                            float* boundary) {
  if (!CheckBoundaryTime(phone_start, phone_end, boundaries, count)) {
    return false;
  }
  if (use_state_boundaries && count > 0) {
    // Four boundaries give middle 2, so entries 1 and 2 are averaged; three give middle 1, so
    // entries 0 and 1. A single one gives middle 0, and the phone start takes the left side.
    const int middle = count / 2;
    const float left = middle > 0 ? boundaries[middle - 1] : phone_start;
    *boundary = (left + boundaries[middle]) * 0.5f;
  } else {
    *boundary = (phone_start + phone_end) * 0.5f;
  }
  return true;
}

bool DiphoneBoundaryCalculator::CheckBoundaryTime(float phone_start,
                                                  float phone_end,
                                                  const float* boundaries,
                                                  int count) {
  if (count < 1) {
    if (phone_end > phone_start) return true;
    SONEL_ERROR("phoneme_end <= phoneme_start (%f > %f)", phone_end,
                phone_start);
    return false;
  }
  // The checks go on after a failure so that one call logs every violation. Start < first < ... <
  // last < end already implies that the phone ends after it starts, so that is not compared
  // separately here.
  bool ok = true;
  // Negating "greater than" instead of testing "less or equal" makes a NaN time count as a
  // violation too.
  if (!(boundaries[0] > phone_start)) {
    SONEL_ERROR("state_boundaries[0] <= phoneme_start (%f <= %f)",
                boundaries[0], phone_start);
    ok = false;
  }
  for (int i = 1; i < count; ++i) {
    if (!(boundaries[i] > boundaries[i - 1])) {
      SONEL_ERROR("state_boundaries[%d] <= state_boundaries[%d] (%f <= %f)", i,
                  i - 1, boundaries[i], boundaries[i - 1]);
      ok = false;
    }
  }
  if (!(phone_end > boundaries[count - 1])) {
    SONEL_ERROR("phoneme_end <= state_boundaries[%d] (%f <= %f)", count - 1,
                phone_end, boundaries[count - 1]);
    ok = false;
  }
  return ok;
}

}  // namespace sonel
}  // namespace speech
