/*
 * Takes a resource entry through fixed steps: validate it, make the builder named by its class
 * word, run that builder once and delete it. The first failing step ends the work and its status
 * is returned. Global and session resources differ in the name suffix, and session builders also
 * get the request's parameters and read access to the global manager.
 */
#include "speech/mirel3/resource/resource_builder.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource.pb.h"

namespace mirel {

Res ResourceBuilder::ValidateResourceDef(const ResourceDef& def) {
  if (def.name().empty()) {
    return Res(INITIALIZATION_ERROR,
               "Missing name attribute in resource definition:" + def.DebugString());
  }
  if (def.classname().empty()) {
    return Res(INITIALIZATION_ERROR,
               "Missing classname attribute in resource definition:" + def.DebugString());
  }
  return Res(0);
}

Res ResourceBuilder::BuildResource(const ResourceDef& def,
                                   const std::list<std::string>& search_paths,
                                   ResourceManager* manager) {
  Res res = ValidateResourceDef(def);
  if (!res.ok()) return res;
  ResourceBuilder* made = nullptr;
  // Class word "TestText" asks the registry for "TestTextResourceBuilder".
  res = ObjectRegistry::Create<ResourceBuilder>(def.classname() + "ResourceBuilder", &made);
  if (!res.ok()) return res;
  // Deletes the builder on every return path, so a stored value must not point into its builder.
  std::unique_ptr<ResourceBuilder> builder(made);
  // params() is the empty default instance when the entry has none.
  res = builder->Build(def.name(), def.params(), search_paths, manager);
  if (!res.ok()) return res;
  return Res(0);
}

Res SessionResourceBuilder::BuildSessionResource(const ResourceDef& def, const Params& request,
                                                 const ResourceManager& global,
                                                 ResourceManager* session) {
  Res res = ResourceBuilder::ValidateResourceDef(def);
  if (!res.ok()) return res;
  SessionResourceBuilder* made = nullptr;
  res = ObjectRegistry::Create<SessionResourceBuilder>(
      def.classname() + "SessionResourceBuilder", &made);
  if (!res.ok()) return res;
  std::unique_ptr<SessionResourceBuilder> builder(made);
  Params params;
  params.MergeFrom(def.params());
  // Must come second, as MergeFrom overwrites singular fields: entry "a" and request "b" give "b".
  // Fields the request leaves unset keep the entry's value, and repeated fields are appended.
  params.MergeFrom(request);
  res = builder->Build(def.name(), params, global, session);
  if (!res.ok()) return res;
  return Res(0);
}

}  // namespace mirel
