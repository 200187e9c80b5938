/*
 * Holds the steps of finishing a resource build that do not depend on the value's type, for the
 * templates in the headers. StoreBuiltResource asks about a skipped file before it looks at other
 * failures, and adds the prefetcher last, once the manager owns the value.
 */
#include "speech/tts/engine/pipeline/resources/built_resource.h"

#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

std::string SearchPath(const std::list<std::string>& search_paths) {
  return search_paths.empty() ? std::string() : search_paths.front();
}

Res AlreadyLoaded() { return Res(0); }

namespace internal {

bool SkipsFileNotFound(const Res& status, const mirel::Params& params) {
  return status.code() == speech::FILE_NOT_FOUND &&
         params.GetExtension(mirel::ResourceLoadParams::id).skip_file_not_found();
}

Res AddPrefetcherIfAsked(const mirel::Params& params, const std::string& prefetch_type,
                         const void* value, mirel::ResourceManager* manager) {
  if (!params.GetExtension(mirel::PrefetchParams::id).prefetch()) return Res(0);
  mirel::ResourcePrefetcher* prefetcher = nullptr;
  // `value` arrives without its type, so `prefetch_type` must name the prefetcher registered for
  // what it really points to.
  Res res = mirel::RegisteredResourcePrefetcher::Create(prefetch_type, value, &prefetcher);
  if (!res.ok()) return res;
  manager->AddPrefetcher(prefetcher);
  return Res(0);
}

}  // namespace internal
}  // namespace tts
}  // namespace speech
