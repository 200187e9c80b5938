// The builder of Sonel1HybridSynthesizerResource, registered as
// "Sonel1HybridSynthesizerResourceResourceBuilder": a HybridSynthesizer over
// the voice configuration named by `treemap_config_ref`, speaking with the
// HMM voice of the HmmVoiceResource named by `hmm_voice_ref` (taken when
// that field is present, even empty), with the unit-selection voice of the
// Sonel1UnitSelectionVoiceResource named by `usel_voice_ref` and the
// CompositeAudioResource named by `composite_audio_ref` (taken without
// `hmm_voice_ref`, or when both are present beside it: the hybrid roads).
// The synthesizer borrows the voices, the composite audio and the
// configuration map; all stay with their own resources. A resource that
// cannot be fetched fails the entry with its own error.
#include <memory>
#include <string>

#include "speech/mirel3/core/object_registry.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/resources/unit_selection/composite_audio_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_resource.h"

namespace speech {
namespace tts {

class Sonel1HybridSynthesizerResourceResourceBuilder
    : public CompoundResource<Sonel1HybridSynthesizerResourceResourceBuilder,
                              Sonel1HybridSynthesizerResourceParams,
                              Sonel1HybridSynthesizerResource> {
 public:
  Res Init(const mirel::Params& /*params*/,
           const Sonel1HybridSynthesizerResourceParams& synthesizer_params,
           const mirel::ResourceManager& manager, const std::string& /*search_path*/,
           std::unique_ptr<Sonel1HybridSynthesizerResource>* out) const override {
    LOG(INFO) << "Initializing hybrid synthesizer ...";
    const TreeMapConfigResource* config = nullptr;
    Res res = manager.Get<TreeMapConfigResource>(synthesizer_params.treemap_config_ref(), &config);
    if (!res.ok()) return res;
    auto synthesizer = std::make_unique<sonel::HybridSynthesizer>();
    synthesizer->set_lexicon(nullptr);
    synthesizer->set_params(&config->tree_map());
    if (!synthesizer->CompileLinguisticAttributes()) {
      return Res(TTS_INITIALIZATION_ERROR, "Failed to load linguistic attributes");
    }
    const bool unit_selection = !synthesizer_params.has_hmm_voice_ref() ||
                                (synthesizer_params.has_composite_audio_ref() &&
                                 synthesizer_params.has_usel_voice_ref());
    if (synthesizer_params.has_hmm_voice_ref()) {
      const HmmVoiceResource* voice = nullptr;
      res = manager.Get<HmmVoiceResource>(synthesizer_params.hmm_voice_ref(), &voice);
      if (!res.ok()) return res;
      synthesizer->set_own_hmm_voice(false);
      synthesizer->set_hmm_voice(voice->voice());
    }
    if (unit_selection) {
      const CompositeAudioResource* caf = nullptr;
      res = manager.Get<CompositeAudioResource>(synthesizer_params.composite_audio_ref(), &caf);
      if (!res.ok()) return res;
      const Sonel1UnitSelectionVoiceResource* voice = nullptr;
      res = manager.Get<Sonel1UnitSelectionVoiceResource>(synthesizer_params.usel_voice_ref(),
                                                          &voice);
      if (!res.ok()) return res;
      synthesizer->set_own_caf(false);
      synthesizer->set_caf(caf->composite_audio());
      synthesizer->set_own_usel_voice(false);
      synthesizer->set_usel_voice(voice->voice());
    }
    *out = std::make_unique<Sonel1HybridSynthesizerResource>(synthesizer_params,
                                                             std::move(synthesizer));
    return Res(0);
  }
};

REGISTER_CLASS(Sonel1HybridSynthesizerResourceResourceBuilder);

}  // namespace tts
}  // namespace speech
