/*
 * Builds the converter in the order its inputs depend on each other: the phonology is fetched
 * first, because its definitions set the converter up and the phonology as a whole is needed again
 * to load the file. Each failure returns at once, and the output is assigned only after the load
 * has succeeded, so a failed build leaves it as it was.
 */
#include "speech/tts/engine/pipeline/resources/language/g2p_fst_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res G2pFstResourceBuilder::Init(const mirel::Params& /*params*/,
                                const G2pFstResourceParams& g2p_params,
                                const mirel::ResourceManager& manager,
                                const std::string& search_path,
                                std::unique_ptr<G2pFst>* out) const {
  const Phonology* phonology = nullptr;
  Res res = manager.Get<Phonology>(g2p_params.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  // The path as the definition gives it, without the search path, so the messages name the file
  // the way its entry does.
  const std::string& path = g2p_params.data_source().path();
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, g2p_params.data_source()));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Cannot open \"" + path + "\" for reading");
  }
  std::unique_ptr<G2pFst> g2p(new G2pFst);
  if (!g2p->Setup(phonology->definitions())) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize G2P");
  }
  if (!g2p->Load(file.get(), *phonology)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to load G2P from \"" + path + "\"");
  }
  *out = std::move(g2p);
  return Res(0);
}

REGISTER_CLASS(G2pFstResourceBuilder);

}  // namespace tts
}  // namespace speech
