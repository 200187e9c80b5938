// The builder registered as "LseqClassifierResourceBuilder" (a definition's
// class "LseqClassifier"): builds one LseqClassifier from the resources its
// ResourceReferenceParams name, fetched in this order:
// compact_ranker_model_ref (CompactRankerModel), grm_far_ref (GrmManager),
// phonology_ref (Phonology), lexicon_ref (LexiconResource). The first failed
// fetch is returned unchanged; a failed setup is TTS_RUNTIME_ERROR "Failed
// to initialize algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/lseq/lseq_classifier.h"

namespace speech {
namespace tts {

class LseqClassifierResourceBuilder
    : public CompoundResource<LseqClassifierResourceBuilder, ResourceReferenceParams,
                              LseqClassifier> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<LseqClassifier>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_RESOURCE_BUILDER_H_
