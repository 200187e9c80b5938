/*
 * Turns the parsed definitions into a second instance of the same class that carries only the two
 * lookup maps, which TakeValue() then hands out.
 */
#include "speech/tts/engine/pipeline/resources/language/homograph_definitions_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

namespace speech {
namespace tts {

Res HomographDefinitionsResource::InitImpl() {
  auto index = std::make_unique<HomographDefinitionsResource>();
  // The maps are filled in a local instance, so a failed grouping returns with index_ unchanged.
  if (!ResolveHomographsSimple::ExtractHomographMap(*message_, &index->homographs_)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize homograph resolver!");
  }
  ChinesePronounce::ExtractDefaultWordIds(*message_, &index->default_word_ids_);
  index_ = std::move(index);
  return Res(0);
}

REGISTER_CLASS(HomographDefinitionsResourceResourceBuilder);

}  // namespace tts
}  // namespace speech
