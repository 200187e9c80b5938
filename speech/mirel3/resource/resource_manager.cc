/*
 * Keeps named values in type-tagged holders and loads each one on its first lookup. Set checks a
 * new entry and then stores its holder; Lookup finds the holder, compares types and only then
 * loads. Prefetchers are gathered from this manager and its ancestors and run on a pool owned by
 * this one.
 */
#include "speech/mirel3/resource/resource_manager.h"

namespace mirel {

const char* TypeName(const std::type_info& type) {
  const char* name = type.name();
  // Returns a pointer into the type's own name, so nothing is allocated: "*3Foo" becomes "3Foo".
  return name[0] == '*' ? name + 1 : name;
}

ResourceManager::BaseResource::BaseResource(const std::type_info& type, const void* value,
                                            std::function<Res()> loader)
    : type_(&type), value_(value), loader_(std::move(loader)) {}

ResourceManager::BaseResource::~BaseResource() = default;

Res ResourceManager::BaseResource::EnsureLoaded() {
  // Held while the loader runs, so a second caller waits for the result instead of loading again.
  MutexLock lock(&mutex_);
  if (!loaded_) {
    CHECK(loader_ != nullptr) << " resource holder without loader";
    status_ = loader_();
    // Set after a failure too, so a failed load is not retried.
    loaded_ = true;
  }
  return status_;
}

Res ResourceManager::PrefetcherWrapper::Run() {
  // Passes itself as the callback through which the prefetcher can ask whether it was interrupted.
  prefetcher_->Prefetch(this);
  return Res(0);
}

ResourceManager::ResourceManager() : resources_(10) {}

ResourceManager::~ResourceManager() {
  // The order matters: pool tasks use the prefetchers, and prefetchers may point at stored values,
  // so the values go last.
  prefetch_pool_.reset();
  for (const ResourcePrefetcher* prefetcher : prefetchers_) delete prefetcher;
  for (auto& entry : resources_) delete entry.second;
}

Res ResourceManager::CheckNewEntry(const std::string& name, const void* value) const {
  if (name.empty()) return Res(INITIALIZATION_ERROR, "resource name is empty or missing");
  if (value == nullptr) {
    return Res(INITIALIZATION_ERROR, "resource '" + name + "' has no value");
  }
  // Looks only at this manager's table, so a name held by the parent can be reused here and then
  // hides the parent's.
  if (resources_.count(name) != 0) {
    return Res(DUPLICATE_RESOURCE, "Duplicate definition for resource '" + name + "'");
  }
  return Res(0);
}

void ResourceManager::Store(const std::string& name, BaseResource* resource,
                            const char* type_name) {
  // CheckNewEntry must have passed, or this would overwrite an existing holder and leak it.
  resources_[name] = resource;
  VLOG(1) << "storing " << name << " of type " << type_name;
}

Res ResourceManager::Lookup(const std::string& name, const std::type_info& type,
                            const void** out) const {
  auto it = resources_.find(name);
  if (it == resources_.end()) {
    return Res(RESOURCE_NOT_DEFINED, "Resource '" + name + "' not defined");
  }
  BaseResource* resource = it->second;
  // Compared before loading, so a request for the wrong type never runs the loader.
  if (resource->type() != type) {
    return Res(RESOURCE_TYPE_MISMATCH, std::string("Resource type mismatch for resource ") +
                                           name + " of type " + TypeName(type) + "(expected " +
                                           TypeName(resource->type()) + ")");
  }
  Res loaded = resource->EnsureLoaded();
  if (!loaded.ok()) return loaded;
  *out = resource->value();
  return Res(0);
}

void ResourceManager::CollectPrefetchers(
    std::vector<const ResourcePrefetcher*>* prefetchers) const {
  prefetchers->insert(prefetchers->end(), prefetchers_.begin(), prefetchers_.end());
  if (parent_ != nullptr) parent_->CollectPrefetchers(prefetchers);
}

void ResourceManager::AddAlias(const std::string& name, const ResourceManager* manager,
                               const std::string& target_name) {
  // Replaces an earlier alias of the same name. The target isn't looked up until Get follows the
  // alias.
  aliases_[name] = Alias{manager, target_name};
}

void ResourceManager::AddPrefetcher(const ResourcePrefetcher* prefetcher) {
  prefetchers_.push_back(prefetcher);
}

Res ResourceManager::StartPrefetching() {
  std::vector<const ResourcePrefetcher*> prefetchers;
  CollectPrefetchers(&prefetchers);
  if (prefetchers.empty()) return Res(0);
  // Covers creating the pool, so concurrent calls share one.
  MutexLock lock(&mutex_);
  if (prefetch_pool_ == nullptr) {
    prefetch_pool_.reset(new ThreadPool(1));
    Res started = prefetch_pool_->Start();
    if (!started.ok()) return started;
  }
  for (size_t i = 0; i < prefetchers.size(); ++i) {
    Res scheduled = prefetch_pool_->Schedule(new PrefetcherWrapper(prefetchers[i]));
    if (!scheduled.ok()) {
      LOG(ERROR) << "Error on scheduling prefetcher " << i << ": " << scheduled;
    }
  }
  return Res(0);
}

}  // namespace mirel
