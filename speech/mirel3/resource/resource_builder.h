// Turning a resource entry of a pipeline definition into a stored resource.
//
// A global resource is built by the ResourceBuilder registered as its class
// word + "ResourceBuilder", once per controller; a session resource by the
// SessionResourceBuilder registered as its class word +
// "SessionResourceBuilder", once per pipeline. A builder is one class and
// one registration line:
//
//   class VoiceParamsResourceBuilder : public mirel::ResourceBuilder {
//    public:
//     Res Build(const std::string& name, const mirel::Params& params,
//               const std::list<std::string>& search_paths,
//               mirel::ResourceManager* manager) override;
//   };
//   REGISTER_CLASS(VoiceParamsResourceBuilder);
//
// Build reads its own parameter extension, loads its data relative to the
// search paths, and stores the value with manager->Set(name, value) (freeing
// the value itself when Set fails). With ResourceLoadParams.skip_file_not_found
// a FILE_NOT_FOUND load succeeds without storing anything; with
// PrefetchParams.prefetch it also adds a prefetcher made by
// RegisteredResourcePrefetcher::Create to the manager.
#ifndef SPEECH_MIREL3_RESOURCE_RESOURCE_BUILDER_H_
#define SPEECH_MIREL3_RESOURCE_RESOURCE_BUILDER_H_

#include <list>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace mirel {

class Params;
class ResourceDef;

class ResourceBuilder : public Object {
 public:
  // Builds the resource `name` from `params` and stores it in `manager`.
  virtual Res Build(const std::string& name, const Params& params,
                    const std::list<std::string>& search_paths, ResourceManager* manager) = 0;

  // INITIALIZATION_ERROR "Missing name attribute in resource definition:" or
  // "Missing classname attribute in resource definition:", each followed by
  // the entry's debug string; the name is checked first.
  static Res ValidateResourceDef(const ResourceDef& def);
  // Checks `def`, makes its builder by name (UNREGISTERED_CLASS,
  // CLASS_TYPE_MISMATCH), runs it with the entry's own parameters and deletes
  // it. The first failure is returned.
  static Res BuildResource(const ResourceDef& def, const std::list<std::string>& search_paths,
                           ResourceManager* manager);
};

class SessionResourceBuilder : public Object {
 public:
  // Builds the session resource `name`; `global` holds the global resources.
  virtual Res Build(const std::string& name, const Params& params,
                    const ResourceManager& global, ResourceManager* session) = 0;

  // As ResourceBuilder::BuildResource; the builder receives the entry's
  // parameters merged with `request`'s (the request's win).
  static Res BuildSessionResource(const ResourceDef& def, const Params& request,
                                  const ResourceManager& global, ResourceManager* session);
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_RESOURCE_RESOURCE_BUILDER_H_
