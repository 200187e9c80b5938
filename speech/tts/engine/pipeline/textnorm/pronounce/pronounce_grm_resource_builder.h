// PronounceAlgorithmGrmResourceBuilder<T>: builds a grammar pronunciation
// algorithm T (PronounceGrm or CompoundPronounceGrm) from the parameter
// extension PronounceGrmResourceParams. Its `ref` names, resolved in this
// order with the first failure returned unchanged: phonology_ref
// (Phonology), lexicon_ref (LexiconResource), grm_far_ref (GrmManager),
// engine_config_ref (EngineConfig, its textnorm part), and g2p_fst_ref
// (G2pFst) when set and non-empty. Without `ref`: TTS_RUNTIME_ERROR
// "Resource references not found!"; a failed initialisation:
// TTS_RUNTIME_ERROR "Failed to initialize data!".
//
// Registered: "PronounceGrmResourceBuilder" (class word "PronounceGrm")
// and "CompoundPronounceGrmResourceBuilder" ("CompoundPronounceGrm"). The
// grammar manager's look-ahead pronunciation rules are expanded in place
// while the engine loads its resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_resource_params.pb.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce_grm.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce_grm.h"

namespace speech {
namespace tts {

template <typename T>
class PronounceAlgorithmGrmResourceBuilder
    : public CompoundResource<PronounceAlgorithmGrmResourceBuilder<T>,
                              PronounceGrmResourceParams, T> {
 public:
  Res Init(const mirel::Params& /*params*/, const PronounceGrmResourceParams& grm_params,
           const mirel::ResourceManager& manager, const std::string& /*search_path*/,
           std::unique_ptr<T>* out) const override {
    if (!grm_params.has_ref()) {
      return Res(speech::TTS_RUNTIME_ERROR, "Resource references not found!");
    }
    const ResourceReferenceParams& references = grm_params.ref();
    const Phonology* phonology = nullptr;
    Res res = manager.Get<Phonology>(references.phonology_ref(), &phonology);
    if (!res.ok()) return res;
    const LexiconResource* lexicon = nullptr;
    res = manager.Get<LexiconResource>(references.lexicon_ref(), &lexicon);
    if (!res.ok()) return res;
    const GrmManager* grm = nullptr;
    res = manager.Get<GrmManager>(references.grm_far_ref(), &grm);
    if (!res.ok()) return res;
    const EngineConfig* config = nullptr;
    res = manager.Get<EngineConfig>(references.engine_config_ref(), &config);
    if (!res.ok()) return res;
    const G2pFst* g2p = nullptr;
    if (references.has_g2p_fst_ref() && !references.g2p_fst_ref().empty()) {
      res = manager.Get<G2pFst>(references.g2p_fst_ref(), &g2p);
      if (!res.ok()) return res;
    }
    auto algorithm = std::make_unique<T>();
    // The stored manager is changed only here, while resources are loaded
    // and before any pipeline reads it.
    if (!InitPronounce(phonology, lexicon->lexicon(), g2p, const_cast<GrmManager*>(grm),
                       config->textnorm(), grm_params.lexical_precedence(), algorithm.get())) {
      return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize data!");
    }
    *out = std::move(algorithm);
    return Res(0);
  }
};

typedef PronounceAlgorithmGrmResourceBuilder<PronounceGrm> PronounceGrmResourceBuilder;
typedef PronounceAlgorithmGrmResourceBuilder<CompoundPronounceGrm>
    CompoundPronounceGrmResourceBuilder;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_GRM_RESOURCE_BUILDER_H_
