// The builder of "G2pFst" resources (registered "G2pFstResourceBuilder"):
// a grapheme-to-phoneme converter set up from the phonology stored under
// `phonology_ref` and loaded from the G2pFstResourceParams `data_source`
// (the file is closed once loaded). Stages fetch it through `g2p_fst_ref`.
//
// Failures: the phonology fetch's status; then TTS_INITIALIZATION_ERROR
// "Cannot open \"<path>\" for reading", "Failed to initialize G2P" or
// "Failed to load G2P from \"<path>\"".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_G2P_FST_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_G2P_FST_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/g2p_fst_resource_params.pb.h"

namespace speech {
namespace tts {

class G2pFstResourceBuilder
    : public CompoundResource<G2pFstResourceBuilder, G2pFstResourceParams, G2pFst> {
 public:
  Res Init(const mirel::Params& params, const G2pFstResourceParams& g2p_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<G2pFst>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_G2P_FST_RESOURCE_BUILDER_H_
