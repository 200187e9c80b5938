/*
 * Registers both pronunciation stages by name, so that pipeline definitions can create them.
 */
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_stream.h"

#include "speech/mirel3/core/object_registry.h"

namespace speech {
namespace tts {

REGISTER_CLASS(PronounceStream);
REGISTER_CLASS(CompoundPronounceStream);

}  // namespace tts
}  // namespace speech
