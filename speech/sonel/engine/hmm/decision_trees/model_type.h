// The stream names by which a voice's decision-tree sets are keyed. The
// stream numbers are the voice's model types (compact tree encodings store
// them as one byte).
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_

#include "speech/sonel/engine/hmm/core/types.h"

namespace speech {
namespace sonel {
namespace hmm {

// The stream's tag name in the TREES section ("dur", "mcp", "me", "lf0",
// "supra_segmental"); null for any other value, without logging.
const char* TreeStreamName(ModelType type);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_MODEL_TYPE_H_
