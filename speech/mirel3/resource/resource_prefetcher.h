// Prefetching: loading a resource's data ahead of its first use, on the
// resource manager's one-thread pool once a pipeline starts.
//
// A builder that honours PrefetchParams.prefetch makes a prefetcher for the
// value it stored with RegisteredResourcePrefetcher::Create and hands it to
// the manager (ResourceManager::AddPrefetcher). Prefetcher classes register
// as "<type word>RegisteredResourcePrefetcher".
#ifndef SPEECH_MIREL3_RESOURCE_RESOURCE_PREFETCHER_H_
#define SPEECH_MIREL3_RESOURCE_RESOURCE_PREFETCHER_H_

#include <string>

#include "base/res.h"
#include "speech/mirel3/core/object.h"

namespace mirel {

// Polled by long work to learn that it should stop.
class InterruptedCallback {
 public:
  virtual ~InterruptedCallback() = default;
  virtual bool IsInterrupted() = 0;
};

class ResourcePrefetcher : public Object {
 public:
  // Loads the resource's data; returns early once `callback` says so.
  virtual void Prefetch(InterruptedCallback* callback) const = 0;
};

class RegisteredResourcePrefetcher : public ResourcePrefetcher {
 public:
  // Makes the prefetcher registered as `type_word` +
  // "RegisteredResourcePrefetcher" for `value` (not owned) and stores it in
  // *out (owned by the caller). The registry's status (UNREGISTERED_CLASS,
  // CLASS_TYPE_MISMATCH) on failure.
  static Res Create(const std::string& type_word, const void* value, ResourcePrefetcher** out);

  // The value to prefetch (not owned).
  const void* value() const { return value_; }
  void set_value(const void* value) { value_ = value; }

 private:
  const void* value_ = nullptr;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_RESOURCE_RESOURCE_PREFETCHER_H_
