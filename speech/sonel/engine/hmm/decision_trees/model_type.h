// The streams of an HMM voice, by which a voice keys its decision-tree sets.
//
// The numbers are those of the voice file (compact tree encodings store them
// as one byte): 0 "dur", 1 "mcp", 2 "me", 3 "lf0", 4 "supra_segmental".
// This header carries only what the decision trees need; the voice core
// keeps the full list of HMM types and their names.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_

#include <cstdint>

namespace speech {
namespace sonel {
namespace hmm {

enum ModelType : int32_t {
  kModelTypeDuration = 0,
  kModelTypeMcep = 1,
  kModelTypeMixedExcitation = 2,
  kModelTypeLogF0 = 3,
  kModelTypeSupraSegmental = 4,
};

// The stream's tag name in the TREES section ("dur", "mcp", "me", "lf0",
// "supra_segmental"); null for any other value.
const char* TreeStreamName(ModelType type);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_
