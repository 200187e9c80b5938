// DiphoneBoundaryCalculator: where a diphone boundary falls inside one phone.
//
// A diphone runs from the middle of one phone to the middle of the next. The
// boundary is the middle of the phone, or, when asked to use the aligner's
// state boundaries and there are some, the middle of the two central ones.
//
// Every operation validates the times first and logs each inconsistency at
// error level through the engine-core logger: without state boundaries the
// phone must end after it starts; with them, they must lie strictly inside
// the phone and strictly increase. On any inconsistency the result is false
// and `*boundary` is left unwritten. All times are seconds.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_DIPHONE_BOUNDARY_CALCULATOR_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_DIPHONE_BOUNDARY_CALCULATOR_H_

#include <vector>

#include "google/protobuf/repeated_field.h"

namespace speech {
namespace sonel {

class DiphoneBoundaryCalculator {
 public:
  // With `use_state_boundaries` and k > 0 boundaries: the mean of boundaries
  // k/2 - 1 and k/2 (the phone start standing in for boundary -1 when
  // k = 1); otherwise the mean of start and end. The boundaries are
  // validated whatever `use_state_boundaries` says.
  static bool Run(float phone_start, float phone_end, bool use_state_boundaries,
                  const std::vector<float>& boundaries, float* boundary);
  static bool Run(float phone_start, float phone_end, bool use_state_boundaries,
                  const google::protobuf::RepeatedField<float>& boundaries,
                  float* boundary);

  // The common computation over `count` boundaries at `boundaries`.
  static bool RunInternal(float phone_start, float phone_end,
                          bool use_state_boundaries, const float* boundaries,
                          int count, float* boundary);

  // True when the times are consistent; logs every violation otherwise.
  static bool CheckBoundaryTime(float phone_start, float phone_end,
                                const float* boundaries, int count);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_DIPHONE_BOUNDARY_CALCULATOR_H_
