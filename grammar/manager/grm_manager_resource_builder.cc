/*
 * Turns one pipeline entry into a stored grammar: the parameters pick the archive, the archive
 * fills a GrmManager, and the listed rule names are looked up before anything reaches the
 * ResourceManager. A local unique_ptr owns the grammar until Set accepts it, so each earlier
 * return frees it. The prefetcher step comes last because it works on the stored pointer.
 */
#include "grammar/manager/grm_manager_resource_builder.h"

#include <memory>

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/grm_far_resource_params.pb.h"

namespace speech {
namespace tts {

Res GrmManagerResourceBuilder::Build(const std::string& name, const mirel::Params& params,
                                     const std::list<std::string>& search_paths,
                                     mirel::ResourceManager* manager) {
  const GrmFarResourceParams& far_params = params.GetExtension(GrmFarResourceParams::id);
  auto grammar = std::make_unique<GrmManager>();
  const std::string directory = search_paths.empty() ? "" : search_paths.front();
  {
    // This block ends the life of the archive resource as soon as the rules are loaded; the
    // grammar goes on without it.
    const std::unique_ptr<FileResource> archive(
        DataSource::Create(directory, far_params.data_source()));
    if (archive == nullptr) {
      return Res(TTS_INITIALIZATION_ERROR, "Failed to parse GRM data source");
    }
    if (!grammar->LoadArchive(archive.get())) {
      return Res(TTS_INITIALIZATION_ERROR,
                 "Failed to load FST from " + far_params.data_source().path());
    }
  }
  for (const std::string& fst_name : far_params.fst_names()) {
    if (grammar->GetFst(fst_name) == nullptr) {
      return Res(TTS_INITIALIZATION_ERROR, "Failed to find FST with name " + fst_name);
    }
  }
  // `grammar` still owns the manager during Set, so a refused name frees it on return. After
  // success release() must follow, or leaving this function would delete the object just stored.
  Res res = manager->Set<GrmManager>(name, grammar.get());
  if (!res.ok()) return res;
  const GrmManager* stored = grammar.release();
  if (params.GetExtension(mirel::PrefetchParams::id).prefetch()) {
    mirel::ResourcePrefetcher* prefetcher = nullptr;
    res = mirel::RegisteredResourcePrefetcher::Create("GrmManager", stored, &prefetcher);
    if (!res.ok()) return res;
    manager->AddPrefetcher(prefetcher);
  }
  return Res(0);
}

REGISTER_CLASS(GrmManagerResourceBuilder);

}  // namespace tts
}  // namespace speech
