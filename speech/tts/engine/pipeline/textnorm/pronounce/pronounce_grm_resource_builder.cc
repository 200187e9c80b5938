/*
 * Registers both instantiations of the header's builder template, so configurations can name them
 * as strings.
 */
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"

namespace speech {
namespace tts {

REGISTER_CLASS(PronounceGrmResourceBuilder);
REGISTER_CLASS(CompoundPronounceGrmResourceBuilder);

}  // namespace tts
}  // namespace speech
