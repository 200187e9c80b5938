/*
 * Turns a voice's morphology data into values held by the resource manager: an attribute map made
 * from a parsed proto, a pack loaded from a data source, and an analyzer that joins the two with a
 * phonology's language. The first two are loaded on their own and handed over through TakeValue.
 * The analyzer instead looks its parts up in the manager, so they have to be stored there first,
 * and it keeps a bare pointer to the map, which must outlive it.
 */
#include "speech/tts/engine/textnorm/analyze_morphology/morphology_resources.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/built_resource.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res AttributeMapResource::InitImpl() {
  map_ = std::make_unique<AttributeMap>();
  map_->Init(*message());
  return Res(0);
}

Res MorphologyPackResource::Init(const std::string& search_path,
                                 const DataSourceParams& data_source) {
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, data_source));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open morphology pack!");
  }
  pack_ = std::make_unique<nlp::morphology::MorphologyPack>();
  // Load gets a borrowed pointer, so this function still owns the file afterwards and can either
  // hand it to the pack or let it close.
  if (!pack_->Load(file.get())) {
    // Dropping the pack here makes TakeValue return null after a failed load.
    pack_.reset();
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to load morphology pack!");
  }
  // The parts of a pack read from a mapped file (a MEMORY data source)
  // point into its bytes; any other file is closed on return.
  if (file->is_memory_mapped()) pack_->KeepFile(std::move(file));
  return Res(0);
}

Res MorphologyPackResourceBuilder::Build(const std::string& name, const mirel::Params& params,
                                         const std::list<std::string>& search_paths,
                                         mirel::ResourceManager* manager) {
  std::unique_ptr<nlp::morphology::MorphologyPack> pack;
  Res status(0);
  if (!params.HasExtension(DataSourceParams::id)) {
    status = Res(speech::TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams");
  } else {
    MorphologyPackResource resource;
    status = resource.Init(SearchPath(search_paths), params.GetExtension(DataSourceParams::id));
    if (status.ok()) pack = resource.TakeValue();
  }
  // Failures come through here too: status then carries the error and pack is null, since
  // TakeValue runs only after a successful Init.
  return StoreBuiltResource<nlp::morphology::MorphologyPack>(name, params, status, std::move(pack),
                                                             "MorphologyPack", manager);
}

Res PortableSequenceAnalyzerResource::Init(
    const mirel::Params& /*params*/, const ResourceReferenceParams& references,
    const mirel::ResourceManager& manager, const std::string& /*search_path*/,
    std::unique_ptr<PortableSequenceAnalyzerResource>* out) const {
  // The first lookup that fails ends the function with its own status, so of several bad
  // references only the earliest is reported.
  const Phonology* phonology = nullptr;
  Res res = manager.Get<Phonology>(references.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  const nlp::morphology::MorphologyPack* pack = nullptr;
  res = manager.Get<nlp::morphology::MorphologyPack>(references.morph_pack_ref(), &pack);
  if (!res.ok()) return res;
  const AttributeMap* attribute_map = nullptr;
  res = manager.Get<AttributeMap>(references.morph_attribute_map_ref(), &attribute_map);
  if (!res.ok()) return res;
  auto analyzer = std::make_unique<nlp::morphology::PortableSequenceAnalyzer>();
  if (!analyzer->Init(phonology->language(), pack)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize analyzer!");
  }
  auto resource = std::make_unique<PortableSequenceAnalyzerResource>();
  // The map stays borrowed while the analyzer is owned. The out pointer is assigned only after
  // this, so every earlier return leaves it untouched.
  resource->attribute_map_ = attribute_map;
  resource->analyzer_ = std::move(analyzer);
  *out = std::move(resource);
  return Res(0);
}

REGISTER_CLASS(AttributeMapResourceBuilder);
REGISTER_CLASS(MorphologyPackResourceBuilder);
REGISTER_COMPOUND_RESOURCE(PortableSequenceAnalyzerResource);

}  // namespace tts
}  // namespace speech
