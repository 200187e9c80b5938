/*
 * Assembles a variant selector out of two resources that the manager serves by name: Init looks up
 * the model, then the lexicon, and hands both to a new SelectVariants.
 */
#include "speech/tts/engine/pipeline/textnorm/select_variants/select_variants_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_resources.h"

namespace speech {
namespace tts {

Res SelectVariantsResourceBuilder::Init(const mirel::Params& /*params*/,
                                        const ResourceReferenceParams& references,
                                        const mirel::ResourceManager& manager,
                                        const std::string& /*search_path*/,
                                        std::unique_ptr<SelectVariants>* out) const {
  const ClassificationModel* model = nullptr;
  Res res = manager.Get<ClassificationModel>(references.classification_model_ref(), &model);
  if (!res.ok()) return res;
  const LexiconResource* lexicon = nullptr;
  res = manager.Get<LexiconResource>(references.lexicon_ref(), &lexicon);
  if (!res.ok()) return res;
  // Held locally until its Init succeeds, so *out is written only on success and a failed
  // algorithm is freed on return.
  auto algorithm = std::make_unique<SelectVariants>();
  // Both lookups have succeeded by this point, so the two pointers may be dereferenced.
  if (!algorithm->Init(lexicon->lexicon(), *model)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(SelectVariantsResourceBuilder);

}  // namespace tts
}  // namespace speech
