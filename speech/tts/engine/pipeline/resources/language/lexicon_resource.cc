/*
 * Builds a lexicon resource in three steps, each of which ends the call on failure: fetch the
 * phonology, open the data source, load the lexicon from it. The result reaches *out only after
 * all three, so a failed build leaves the caller's pointer unchanged.
 */
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res LexiconResource::Init(const mirel::Params& /*params*/,
                          const LexiconResourceParams& lexicon_params,
                          const mirel::ResourceManager& manager, const std::string& search_path,
                          std::unique_ptr<LexiconResource>* out) const {
  const Phonology* phonology = nullptr;
  Res res = manager.Get<Phonology>(lexicon_params.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  std::unique_ptr<LexiconResource> resource(new LexiconResource);
  resource->file_.reset(DataSource::Create(search_path, lexicon_params.data_source()));
  if (resource->file_ == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open lexicon data source");
  }
  // The lexicon receives a plain pointer to the file, so file_ must be set first and stay in the
  // same resource. Returning on failure destroys the resource together with its opened file.
  resource->lexicon_.reset(Lexicon::Create(*phonology, resource->file_.get()));
  if (resource->lexicon_ == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to load lexicon");
  }
  *out = std::move(resource);
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(LexiconResource);

}  // namespace tts
}  // namespace speech
