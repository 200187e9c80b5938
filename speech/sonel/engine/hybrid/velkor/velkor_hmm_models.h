// StandardVelkorHmmModels: the VelkorHmmModels of a standard HMM voice
// (HTS text trees and plain float pools): pdf ids from the trees of each
// model type, duration states from the duration pool (pdf id - 1 in every
// state), and the frame time of the voice's header.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_HMM_MODELS_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_HMM_MODELS_H_

#include <string>

#include "speech/sonel/engine/hmm/synthesizer/hmm_voice_traits.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice_base.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"

namespace speech {
namespace sonel {

class StandardVelkorHmmModels : public VelkorHmmModels {
 public:
  typedef hmm::SpecializedHmmVoiceBase<hmm::StandardHmmVoiceTraits> Voice;
  // `voice` is not owned and must outlive this object.
  explicit StandardVelkorHmmModels(const Voice* voice) : voice_(voice) {}

  uint32_t num_states() const override;
  float frame_seconds() const override;
  bool has_model_type(int model_type) const override;
  int PdfId(int model_type, const std::string& label, int state) const override;
  bool DurationState(int pdf_id, int state, float* mean, float* variance) const override;

 private:
  const Voice* voice_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_HMM_MODELS_H_
