// What every resource builder of the engine does once it has loaded its
// value: store it under the entry's name, honouring the entry's
// ResourceLoadParams.skip_file_not_found and PrefetchParams.prefetch.
//
// Builders load their data completely inside Build; the value is stored
// with a loader that only reports success.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILT_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILT_RESOURCE_H_

#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

// The search path data files are resolved against: the first of the list,
// or the empty path for an empty list.
std::string SearchPath(const std::list<std::string>& search_paths);

// A loader for values that are loaded already.
Res AlreadyLoaded();

namespace internal {

// True when `status` is FILE_NOT_FOUND and `params` ask to skip missing files.
bool SkipsFileNotFound(const Res& status, const mirel::Params& params);
// With PrefetchParams.prefetch set, makes the prefetcher registered for
// `prefetch_type` over `value` and gives it to `manager`; its failure is
// returned (the value stays stored).
Res AddPrefetcherIfAsked(const mirel::Params& params, const std::string& prefetch_type,
                         const void* value, mirel::ResourceManager* manager);

}  // namespace internal

// Ends a Build that loaded `value` with `status`:
//  - FILE_NOT_FOUND with skip_file_not_found: success, nothing stored;
//  - another failure: returned, the value (if any) destroyed;
//  - success: the value is stored under `name` (Set's failure is returned
//    and the value destroyed), then prefetched when the parameters ask.
template <typename T>
Res StoreBuiltResource(const std::string& name, const mirel::Params& params, const Res& status,
                       std::unique_ptr<T> value, const std::string& prefetch_type,
                       mirel::ResourceManager* manager) {
  if (internal::SkipsFileNotFound(status, params)) return Res(0);
  if (!status.ok()) return status;
  const T* stored = value.get();
  Res res = manager->Set<T>(name, stored, AlreadyLoaded);
  if (res.code() != 0) return res;
  value.release();  // the manager owns it now
  return internal::AddPrefetcherIfAsked(params, prefetch_type, stored, manager);
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILT_RESOURCE_H_
