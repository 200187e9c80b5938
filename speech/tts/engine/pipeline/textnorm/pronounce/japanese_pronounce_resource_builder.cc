/*
 * Builds a ready JapanesePronounce from its parameters: it fetches the phonology, opens and loads
 * the mora table, then initialises the algorithm with both. Each step returns on its own failure,
 * so *out is assigned only after every step has succeeded. The registration at the end lets a
 * resource configuration name the builder by its class name.
 */
#include "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res JapanesePronounceResourceBuilder::Init(const mirel::Params& /*params*/,
                                           const JapanesePronounceResourceParams& japanese_params,
                                           const mirel::ResourceManager& manager,
                                           const std::string& search_path,
                                           std::unique_ptr<JapanesePronounce>* out) const {
  if (!japanese_params.has_ref()) {
    return Res(speech::TTS_RUNTIME_ERROR, "Resource references not found!");
  }
  const Phonology* phonology = nullptr;
  // The manager hands back a plain pointer that this method does not own, and the algorithm
  // receives the same pointer below.
  Res res = manager.Get<Phonology>(japanese_params.ref().phonology_ref(), &phonology);
  if (!res.ok()) return res;
  std::unique_ptr<FileResource> file(
      DataSource::Create(search_path, japanese_params.mora_phonemes()));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open mora phonemes table!");
  }
  JapanesePronounce::PhonemesTable table;
  // A file with no lines passes this check, while a line that has a mora but no phonemes fails it.
  if (!JapanesePronounce::LoadPhonemesTable(file.get(), &table)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to load mora phonemes table!");
  }
  auto algorithm = std::make_unique<JapanesePronounce>();
  if (!algorithm->InitPronounce(phonology, table)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize the algorithm!");
  }
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(JapanesePronounceResourceBuilder);

}  // namespace tts
}  // namespace speech
