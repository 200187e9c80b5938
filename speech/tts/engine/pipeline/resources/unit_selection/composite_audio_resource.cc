/*
 * Opens a composite audio file, loads its index, and registers a builder that makes such resources
 * from definition entries. Build calls CreateCompositeAudioResource, which checks the parameters
 * and runs Init on a new object, and StoreBuiltResource then receives the status and the value
 * together.
 */
#include "speech/tts/engine/pipeline/resources/unit_selection/composite_audio_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/built_resource.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res CompositeAudioResource::Init(const std::string& search_path,
                                 const DataSourceParams& data_source) {
  // The old composite audio goes before its file is replaced, because it reads through that file.
  composite_audio_.reset();
  file_.reset(DataSource::Create(search_path, data_source));
  if (file_ == nullptr) return Res(TTS_INITIALIZATION_ERROR, "Failed to open CAF data source");
  composite_audio_.reset(new sonel::CompositeAudio);
  // On failure the object keeps the open file and an audio object without a loaded index. The
  // creator function discards such an object, so it never reaches *out.
  if (!composite_audio_->LoadIndex(file_.get())) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to load composite audio index");
  }
  return Res(0);
}

Res CreateCompositeAudioResource(const mirel::Params& params,
                                 const std::list<std::string>& search_paths,
                                 std::unique_ptr<CompositeAudioResource>* out) {
  // GetExtension would return a default message for an absent extension, so absence is tested
  // first and gets its own error.
  if (!params.HasExtension(DataSourceParams::id)) {
    return Res(TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams!");
  }
  std::unique_ptr<CompositeAudioResource> resource(new CompositeAudioResource);
  Res res = resource->Init(SearchPath(search_paths), params.GetExtension(DataSourceParams::id));
  if (!res.ok()) return res;
  *out = std::move(resource);
  return Res(0);
}

class CompositeAudioResourceResourceBuilder : public mirel::ResourceBuilder {
 public:
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) override {
    std::unique_ptr<CompositeAudioResource> value;
    const Res status = CreateCompositeAudioResource(params, search_paths, &value);
    // A failed status is passed on with a null value instead of returning early here.
    return StoreBuiltResource<CompositeAudioResource>(name, params, status, std::move(value),
                                                      "CompositeAudioResource", manager);
  }
};

REGISTER_CLASS(CompositeAudioResourceResourceBuilder);

}  // namespace tts
}  // namespace speech
