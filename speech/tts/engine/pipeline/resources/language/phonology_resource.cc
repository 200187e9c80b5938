/*
 * Sets up a Phonology from the parsed definitions and holds it until TakeValue() moves it out.
 */
#include "speech/tts/engine/pipeline/resources/language/phonology_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

Res PhonologyResource::InitImpl() {
  phonology_.reset(new Phonology);
  if (!phonology_->Setup(*message_)) {
    // Drops the rejected object, so TakeValue() would give null rather than a partly set-up
    // phonology.
    phonology_.reset();
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize phonology");
  }
  return Res(0);
}

REGISTER_CLASS(PhonologyResourceBuilder);

}  // namespace tts
}  // namespace speech
