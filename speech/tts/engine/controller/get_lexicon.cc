/*
 * Looks a controller's lexicon up by name and type, logging and returning null at whichever step
 * fails first.
 */
#include "speech/tts/engine/controller/get_lexicon.h"

#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"

namespace speech {
namespace tts {

const Lexicon* GetLexicon(const TtsController& controller) {
  const mirel::ResourceManager* manager = controller.GetResourceManager();
  if (manager == nullptr) {
    LOG(ERROR) << "Failed to find resource manager!";
    return nullptr;
  }
  const LexiconResource* resource = nullptr;
  // A resource of another type under this name fails here just as a missing one does, so both give
  // the same log line.
  if (!manager->Get<LexiconResource>("combined_lexicon", &resource).ok()) {
    LOG(ERROR) << "No lexicon found!";
    return nullptr;
  }
  return resource->lexicon();
}

}  // namespace tts
}  // namespace speech
