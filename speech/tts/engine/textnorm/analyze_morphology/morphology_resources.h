// The builders that load a voice's morphology data into the resource
// manager:
//   "AttributeMapResourceBuilder" (class "AttributeMap", DataSourceParams):
//     an AttributeMap from an AttributeMapProto file, binary or text;
//   "MorphologyPackResourceBuilder" (class "MorphologyPack",
//     DataSourceParams): a MorphologyPack; a memory-mapped file stays open
//     with the pack, whose parts point into it;
//   "PortableSequenceAnalyzerResourceResourceBuilder" (class
//     "PortableSequenceAnalyzerResource", ResourceReferenceParams): the
//     analyzer of the language of phonology_ref over the pack of
//     morph_pack_ref, with the attribute map of morph_attribute_map_ref; all
//     three must be defined before it.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_MORPHOLOGY_RESOURCES_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_MORPHOLOGY_RESOURCES_H_

#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.h"

namespace speech {
namespace tts {

class AttributeMapResource : public ProtoResource<AttributeMapProto> {
 public:
  typedef AttributeMap Value;
  Res InitImpl() override;
  std::unique_ptr<AttributeMap> TakeValue() { return std::move(map_); }

 private:
  std::unique_ptr<AttributeMap> map_;
};

class AttributeMapResourceBuilder : public ProtoResourceBuilder<AttributeMapResource> {
 public:
  AttributeMapResourceBuilder() : ProtoResourceBuilder("AttributeMap") {}
};

class MorphologyPackResource {
 public:
  // TTS_INITIALIZATION_ERROR "Failed to open morphology pack!" or "Failed
  // to load morphology pack!".
  Res Init(const std::string& search_path, const DataSourceParams& data_source);
  std::unique_ptr<nlp::morphology::MorphologyPack> TakeValue() { return std::move(pack_); }

 private:
  std::unique_ptr<nlp::morphology::MorphologyPack> pack_;
};

class MorphologyPackResourceBuilder : public mirel::ResourceBuilder {
 public:
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) override;
};

class PortableSequenceAnalyzerResource
    : public CompoundResource<PortableSequenceAnalyzerResource, ResourceReferenceParams,
                              PortableSequenceAnalyzerResource> {
 public:
  // TTS_INITIALIZATION_ERROR "Failed to initialize analyzer!" when the
  // analyzer refuses the language or the pack.
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<PortableSequenceAnalyzerResource>* out) const override;

  const AttributeMap* attribute_map() const { return attribute_map_; }
  const nlp::morphology::PortableSequenceAnalyzer* analyzer() const { return analyzer_.get(); }

 private:
  const AttributeMap* attribute_map_ = nullptr;
  std::unique_ptr<nlp::morphology::PortableSequenceAnalyzer> analyzer_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_MORPHOLOGY_RESOURCES_H_
