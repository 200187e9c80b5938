// mirel::ResourceManager: the named, typed store of everything the engine
// loads (grammars, lexicons, models, voices, parameter sets, the request's
// event logger).
//
// Builders store what they build with Set; streams and builders fetch by name
// and type with Get:
//
//   Res r = manager->Set<Lexicon>("lexicon", lexicon.release());
//   const Lexicon* lexicon = nullptr;
//   Res r = manager.Get<Lexicon>("lexicon", &lexicon);
//
// A lookup goes through the manager's aliases first, then its own table, then
// (only when the name is not defined here) its parent: a pipeline's session
// manager finds the global resources through its parent. A name stored with
// another type is RESOURCE_TYPE_MISMATCH and is not looked for further up.
//
// The manager owns every stored value (and every prefetcher) and deletes them
// with itself; the parent and the managers of aliases are not owned. Each
// value sits in a holder whose loader runs at most once, under the holder's
// own lock, on the first lookup (or when the holder is destroyed); its status
// is kept and returned by every later lookup. Fill a manager before pipelines
// read it: lookups from several threads are safe, Set is not.
#ifndef SPEECH_MIREL3_RESOURCE_RESOURCE_MANAGER_H_
#define SPEECH_MIREL3_RESOURCE_RESOURCE_MANAGER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/res.h"
#include "speech/mirel3/core/mutex.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/thread.h"
#include "speech/mirel3/core/thread_pool.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

class ResourceManager;

// The typed lookup: aliases, then `manager`'s own table, then its parent
// (only on RESOURCE_NOT_DEFINED). On success *out points at the stored value,
// which the manager keeps owning. Failures: RESOURCE_NOT_DEFINED "Resource
// '<name>' not defined", RESOURCE_TYPE_MISMATCH, or the holder's load status.
template <typename T>
Res Get(const ResourceManager& manager, const std::string& name, const T** out);

// The platform's name of a type, without a leading '*'.
const char* TypeName(const std::type_info& type);

class ResourceManager {
 public:
  // A stored value with its once-only loader.
  class BaseResource {
   public:
    BaseResource(const std::type_info& type, const void* value, std::function<Res()> loader);
    virtual ~BaseResource();
    BaseResource(const BaseResource&) = delete;
    BaseResource& operator=(const BaseResource&) = delete;

    // Runs the loader the first time (waiting for a load under way in
    // another thread); returns its status every time.
    Res EnsureLoaded();
    const std::type_info& type() const { return *type_; }
    const void* value() const { return value_; }

   private:
    const std::type_info* type_;
    const void* value_;
    std::function<Res()> loader_;
    Mutex mutex_;
    Res status_;
    bool loaded_ = false;
  };

  // The holder of one stored type; deletes the value as a T.
  template <typename T>
  class Resource : public BaseResource {
   public:
    Resource(const T* value, std::function<Res()> loader)
        : BaseResource(typeid(T), value, std::move(loader)) {}
    ~Resource() override {
      EnsureLoaded();
      delete static_cast<const T*>(value());
    }
  };

  // Runs one prefetcher on the manager's pool.
  class PrefetcherWrapper : public Runnable, public InterruptedCallback {
   public:
    explicit PrefetcherWrapper(const ResourcePrefetcher* prefetcher) : prefetcher_(prefetcher) {}
    Res Run() override;
    // The runnable's interrupted flag (set by the pool's immediate shutdown).
    bool IsInterrupted() override { return interrupted(); }

   private:
    const ResourcePrefetcher* prefetcher_;
  };

  ResourceManager();
  virtual ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // Stores `value` (taking ownership on success) under `name` with a loader
  // that reports success, or with `loader`, run once on the first lookup.
  // INITIALIZATION_ERROR for an empty name or a null value;
  // DUPLICATE_RESOURCE when this manager has the name already: the value is
  // then NOT taken and stays the caller's.
  template <typename T>
  Res Set(const std::string& name, const T* value) {
    return Set<T>(name, value, [] { return Res(0); });
  }
  template <typename T>
  Res Set(const std::string& name, const T* value, std::function<Res()> loader);

  // See mirel::Get above.
  template <typename T>
  Res Get(const std::string& name, const T** out) const {
    return mirel::Get<T>(*this, name, out);
  }

  // The untyped lookup in this manager's own table: RESOURCE_NOT_DEFINED,
  // RESOURCE_TYPE_MISMATCH, or the holder's load status; on success *out is
  // the stored value.
  virtual Res Lookup(const std::string& name, const std::type_info& type, const void** out) const;
  // Appends this manager's prefetchers, then its ancestors'.
  virtual void CollectPrefetchers(std::vector<const ResourcePrefetcher*>* prefetchers) const;

  // Makes `name` stand for `target_name` of `manager` (not owned; aliases
  // must not form a cycle).
  void AddAlias(const std::string& name, const ResourceManager* manager,
                const std::string& target_name);
  // Where lookups continue for names not defined here (not owned).
  void set_parent(const ResourceManager* parent) { parent_ = parent; }
  const ResourceManager* parent() const { return parent_; }
  // Takes ownership of `prefetcher`, run by StartPrefetching.
  void AddPrefetcher(const ResourcePrefetcher* prefetcher);

  // Schedules every prefetcher of this manager and its ancestors on this
  // manager's one-thread pool (made and started on first need). Success
  // when there are none; the pool's start failure; a prefetcher that cannot
  // be scheduled is logged and the others still are.
  Res StartPrefetching();

 private:
  template <typename T>
  friend Res Get(const ResourceManager& manager, const std::string& name, const T** out);

  struct Alias {
    const ResourceManager* manager;
    std::string name;
  };

  Res CheckNewEntry(const std::string& name, const void* value) const;
  void Store(const std::string& name, BaseResource* resource, const char* type_name);

  std::map<std::string, Alias> aliases_;
  const ResourceManager* parent_ = nullptr;
  std::unique_ptr<ThreadPool> prefetch_pool_;
  Mutex mutex_;
  std::vector<const ResourcePrefetcher*> prefetchers_;
  std::unordered_map<std::string, BaseResource*> resources_;
};

template <typename T>
Res ResourceManager::Set(const std::string& name, const T* value, std::function<Res()> loader) {
  Res res = CheckNewEntry(name, value);
  if (!res.ok()) return res;
  Store(name, new Resource<T>(value, std::move(loader)), TypeName(typeid(T)));
  return Res(0);
}

template <typename T>
Res Get(const ResourceManager& manager, const std::string& name, const T** out) {
  auto alias = manager.aliases_.find(name);
  if (alias != manager.aliases_.end()) {
    return Get<T>(*alias->second.manager, alias->second.name, out);
  }
  const void* value = nullptr;
  Res res = manager.Lookup(name, typeid(T), &value);
  if (res.code() == RESOURCE_NOT_DEFINED && manager.parent() != nullptr) {
    return Get<T>(*manager.parent(), name, out);
  }
  if (res.ok()) *out = static_cast<const T*>(value);
  return res;
}

}  // namespace mirel

#endif  // SPEECH_MIREL3_RESOURCE_RESOURCE_MANAGER_H_
