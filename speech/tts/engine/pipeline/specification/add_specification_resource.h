// The resources of the two specification-adding stages, built from
// AddSpecificationResourceParams: the phonology named by `phonology_ref`
// and the feature set read from `data_source` (a FeatureSet, or with
// feature_set_type HMM an HmmFeatures message converted to one), with a
// specification step set up from both (diphone units when the feature
// set's unit_type is DIPHONE).
//
// AddSpecificationResource ("AddSpecificationResourceResourceBuilder")
// holds the pipeline's speech::tts::AddSpecification and the type of
// specification stream to build; Sonel2AddSpecificationResource
// ("Sonel2AddSpecificationResourceResourceBuilder") holds the engine
// core's step (see sonel2_specification_hooks.h). Both share one build.
// Every failure is TTS_INITIALIZATION_ERROR ("Failed to open feature set
// source", "Failed to load HMM features set", "Failed to convert HMM
// features", "Failed to load feature set", "Failed to initialize
// specification") or the failed phonology lookup, and stores nothing.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/hmm/labels/hmm_features.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource_params.pb.h"
#include "speech/tts/engine/pipeline/specification/sonel2_specification_hooks.h"
#include "speech/tts/engine/utterance/features/add_specification.h"

namespace speech {
namespace tts {

class AddSpecificationResource
    : public CompoundResource<AddSpecificationResource, AddSpecificationResourceParams,
                              AddSpecificationResource> {
 public:
  AddSpecificationResource() = default;

  Res Init(const mirel::Params& params, const AddSpecificationResourceParams& resource_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<AddSpecificationResource>* out) const override;

  // Default-valued for a REGULAR feature set.
  const HmmFeatures& hmm_features() const { return hmm_features_; }
  // Set up; never null in a stored resource.
  const AddSpecification& add_specification() const { return *add_specification_; }
  AddSpecificationResourceParams::FeatureSetType feature_set_type() const {
    return feature_set_type_;
  }
  Specification::Type specification_type() const { return specification_type_; }

 private:
  HmmFeatures hmm_features_;
  std::unique_ptr<AddSpecification> add_specification_;  // destroyed before the features
  AddSpecificationResourceParams::FeatureSetType feature_set_type_ =
      AddSpecificationResourceParams::REGULAR;
  Specification::Type specification_type_ = Specification::NONE;
};

class Sonel2AddSpecificationResource
    : public CompoundResource<Sonel2AddSpecificationResource, AddSpecificationResourceParams,
                              Sonel2AddSpecificationResource> {
 public:
  Sonel2AddSpecificationResource() = default;

  Res Init(const mirel::Params& params, const AddSpecificationResourceParams& resource_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<Sonel2AddSpecificationResource>* out) const override;

  const HmmFeatures& hmm_features() const { return hmm_features_; }
  const Sonel2SpecificationAdder& add_specification() const { return *add_specification_; }
  AddSpecificationResourceParams::FeatureSetType feature_set_type() const {
    return feature_set_type_;
  }

 private:
  HmmFeatures hmm_features_;
  std::unique_ptr<Sonel2SpecificationAdder> add_specification_;
  AddSpecificationResourceParams::FeatureSetType feature_set_type_ =
      AddSpecificationResourceParams::REGULAR;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_RESOURCE_H_
