/*
 * Two resource classes are built here by one template, BuildParts, which looks up the phonology,
 * reads the feature set from the data source and sets up a step of the type its caller asks for.
 * Init hands it a factory and a local SpecificationParts, and on success moves those parts into a
 * new resource. *out is assigned after that, so a failed build leaves it as it was. The
 * registrations at the end let resource entries name the two classes.
 */
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"

#include <utility>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {
namespace {

Res InitializationError(const char* text) {
  return Res(speech::TTS_INITIALIZATION_ERROR, text);
}

// What both resources keep, with the step `Step` (made by `new_step`, which
// may give null) set up from the phonology and the feature set.
template <typename Step>
struct SpecificationParts {
  HmmFeatures hmm_features;
  std::unique_ptr<Step> step;
};

// On failure `parts` may be half filled, for instance with the HMM features read but no step, so
// callers must drop it unless the result is ok.
template <typename Step>
Res BuildParts(const AddSpecificationResourceParams& params,
               const mirel::ResourceManager& manager, const std::string& search_path,
               std::unique_ptr<Step> (*new_step)(), SpecificationParts<Step>* parts) {
  const Phonology* phonology = nullptr;
  // The lookup comes before the file is opened, so an entry with an unknown phonology and no
  // usable file reports the lookup's error.
  Res res = manager.Get<Phonology>(params.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  // Closed when the build returns.
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, params.data_source()));
  if (file == nullptr) return InitializationError("Failed to open feature set source");
  FeatureSet feature_set;
  // The HmmFeatures message goes into `parts` because labelling needs it after the build, while
  // the set converted from it serves the step's set-up.
  if (params.feature_set_type() == AddSpecificationResourceParams::HMM) {
    if (!ReadProtoFromFileResource(file.get(), &parts->hmm_features)) {
      return InitializationError("Failed to load HMM features set");
    }
    if (!HmmLabelGenerator::ToFeatureSet(parts->hmm_features, &feature_set)) {
      return InitializationError("Failed to convert HMM features");
    }
  } else if (!ReadProtoFromFileResource(file.get(), &feature_set)) {
    return InitializationError("Failed to load feature set");
  }
  parts->step = new_step();
  if (parts->step == nullptr) return InitializationError("Failed to initialize specification");
  // With HMM features the unit type is that of the converted set. The mode is passed before Setup
  // so that it is known there; `feature_set` ends with this function, so a step has to copy what
  // it uses later.
  parts->step->set_diphone_mode(feature_set.unit_type() == FeatureSet::DIPHONE);
  if (!parts->step->Setup(*phonology, feature_set)) {
    return InitializationError("Failed to initialize specification");
  }
  return Res(0);
}

std::unique_ptr<AddSpecification> NewPipelineStep() {
  return std::make_unique<AddSpecification>();
}

}  // namespace

Res AddSpecificationResource::Init(const mirel::Params& /*params*/,
                                   const AddSpecificationResourceParams& resource_params,
                                   const mirel::ResourceManager& manager,
                                   const std::string& search_path,
                                   std::unique_ptr<AddSpecificationResource>* out) const {
  SpecificationParts<AddSpecification> parts;
  Res res = BuildParts(resource_params, manager, search_path, &NewPipelineStep, &parts);
  if (!res.ok()) return res;
  auto resource = std::make_unique<AddSpecificationResource>();
  resource->hmm_features_ = std::move(parts.hmm_features);
  resource->add_specification_ = std::move(parts.step);
  resource->feature_set_type_ = resource_params.feature_set_type();
  resource->specification_type_ = resource_params.specification_type();
  *out = std::move(resource);
  return Res(0);
}

Res Sonel2AddSpecificationResource::Init(
    const mirel::Params& /*params*/, const AddSpecificationResourceParams& resource_params,
    const mirel::ResourceManager& manager, const std::string& search_path,
    std::unique_ptr<Sonel2AddSpecificationResource>* out) const {
  SpecificationParts<Sonel2SpecificationAdder> parts;
  Res res =
      BuildParts(resource_params, manager, search_path, &NewSonel2SpecificationAdder, &parts);
  if (!res.ok()) return res;
  // This resource has no field for specification_type, so a value given in the parameters is
  // dropped here.
  auto resource = std::make_unique<Sonel2AddSpecificationResource>();
  resource->hmm_features_ = std::move(parts.hmm_features);
  resource->add_specification_ = std::move(parts.step);
  resource->feature_set_type_ = resource_params.feature_set_type();
  *out = std::move(resource);
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(AddSpecificationResource);
REGISTER_COMPOUND_RESOURCE(Sonel2AddSpecificationResource);

}  // namespace tts
}  // namespace speech
