#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_stream.h"

#include "speech/mirel3/core/object_registry.h"

namespace speech {
namespace tts {

REGISTER_CLASS(PronounceStream);

}  // namespace tts
}  // namespace speech
