// CompoundResource: the builder of a resource that is made from its own
// parameter message (XParams, an extension of mirel::Params): it loads the
// files the message names and fetches the other resources it needs from the
// manager by the names in the message's *_ref fields.
//
// Most compound resources are their own builder (X and T the same class):
// the registered builder is an empty instance that runs Init, which makes a
// second, filled instance and hands it out:
//
//   class LexiconResource
//       : public CompoundResource<LexiconResource, LexiconResourceParams, LexiconResource> {
//    public:
//     Res Init(const mirel::Params& params, const LexiconResourceParams& lexicon_params,
//              const mirel::ResourceManager& manager, const std::string& search_path,
//              std::unique_ptr<LexiconResource>* out) const override;
//     ...
//   };
//   REGISTER_COMPOUND_RESOURCE(LexiconResource);  // as "LexiconResourceResourceBuilder"
//
// Fetched resources are borrowed: they stay the manager's, which outlives
// the value, and a referenced resource must stand earlier in the definition.
// skip_file_not_found and prefetch do not apply to compound resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_COMPOUND_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_COMPOUND_RESOURCE_H_

#include <list>
#include <memory>
#include <string>
#include <type_traits>

#include "base/res.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/built_resource.h"

namespace speech {
namespace tts {

template <typename X, typename XParams, typename T>
class CompoundResource : public mirel::ResourceBuilder {
 public:
  // TTS_INITIALIZATION_ERROR "Invalid resource params!" without the XParams
  // extension; otherwise Init's failure, or Set's (the value destroyed).
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) final {
    static_assert(std::is_base_of<CompoundResource, X>::value, "X is the builder class");
    if (!params.HasExtension(XParams::id)) {
      return Res(speech::TTS_INITIALIZATION_ERROR, "Invalid resource params!");
    }
    std::unique_ptr<T> value;
    Res res = Init(params, params.GetExtension(XParams::id), *manager, SearchPath(search_paths),
                   &value);
    if (!res.ok()) return res;
    res = manager->Set<T>(name, value.get(), AlreadyLoaded);
    if (!res.ok()) return res;
    value.release();  // the manager owns it now
    return Res(0);
  }

  // Loads and fetches what the value needs and stores the new value in
  // *out; the first failure is returned (whatever was made is destroyed).
  virtual Res Init(const mirel::Params& params, const XParams& x_params,
                   const mirel::ResourceManager& manager, const std::string& search_path,
                   std::unique_ptr<T>* out) const = 0;
};

}  // namespace tts
}  // namespace speech

// Registers the compound resource class X as its own builder, under the name
// "X" + "ResourceBuilder" that a definition's class word "X" selects. Used at
// namespace scope in X's namespace, like REGISTER_CLASS.
#define REGISTER_COMPOUND_RESOURCE(X) \
  typedef X X##ResourceBuilder;       \
  REGISTER_CLASS(X##ResourceBuilder)

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_COMPOUND_RESOURCE_H_
