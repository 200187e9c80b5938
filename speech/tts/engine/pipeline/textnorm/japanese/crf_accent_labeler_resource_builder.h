// The builder registered as "CRFAccentLabelerResourceBuilder" (class word
// "CRFAccentLabeler" in a definition): reads the CRF accent model named by
// the entry's DataSourceParams and stores a CRFAccentLabeler over it with the
// ruzen features. The labeller keeps its own copy of a memory-mapped model's
// bytes, so the file is closed when Init returns whatever its type.
// Failures: TTS_INITIALIZATION_ERROR "Cannot open \"<path>\" for reading" and
// "Failed to setup Japanese accent modifier!" (a file that is no model, or
// whose template is not the features').
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"

namespace speech {
namespace tts {

class CRFAccentLabelerResourceBuilder
    : public CompoundResource<CRFAccentLabelerResourceBuilder, DataSourceParams,
                              japanese::CRFAccentLabeler> {
 public:
  Res Init(const mirel::Params& params, const DataSourceParams& source,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<japanese::CRFAccentLabeler>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_RESOURCE_BUILDER_H_
