/*
 * Turns a type word into a registered class name, has the object registry create that class, and
 * attaches the value to the new prefetcher.
 */
#include "speech/mirel3/resource/resource_prefetcher.h"

#include "speech/mirel3/core/object_registry.h"

namespace mirel {

Res RegisteredResourcePrefetcher::Create(const std::string& type_word, const void* value,
                                         ResourcePrefetcher** out) {
  RegisteredResourcePrefetcher* prefetcher = nullptr;
  Res res = ObjectRegistry::Create<RegisteredResourcePrefetcher>(
      type_word + "RegisteredResourcePrefetcher", &prefetcher);
  // *out is left untouched on failure.
  if (!res.ok()) return res;
  prefetcher->set_value(value);
  *out = prefetcher;
  return Res(0);
}

}  // namespace mirel
