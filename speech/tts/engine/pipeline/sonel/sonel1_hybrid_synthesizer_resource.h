// speech::tts::Sonel1HybridSynthesizerResource: a configured engine-core
// synthesizer stored in the resource manager for the hybrid synthesis
// stage, with a copy of the parameters it was built from (the stage reads
// use_linguistic_builder). The synthesizer borrows its voices and its
// configuration map from other resources of the same manager; the
// resource owns only the synthesizer.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_RESOURCE_H_

#include <memory>
#include <utility>

#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/tts/engine/pipeline/resources/sonel1_hybrid_synthesizer_resource_params.pb.h"

namespace speech {
namespace tts {

class Sonel1HybridSynthesizerResource {
 public:
  Sonel1HybridSynthesizerResource(const Sonel1HybridSynthesizerResourceParams& params,
                                  std::unique_ptr<sonel::Synthesizer> synthesizer)
      : params_(params), synthesizer_(std::move(synthesizer)) {}
  Sonel1HybridSynthesizerResource(const Sonel1HybridSynthesizerResource&) = delete;
  Sonel1HybridSynthesizerResource& operator=(const Sonel1HybridSynthesizerResource&) = delete;

  const Sonel1HybridSynthesizerResourceParams& params() const { return params_; }
  // Never null for a stored resource.
  const sonel::Synthesizer* synthesizer() const { return synthesizer_.get(); }

 private:
  Sonel1HybridSynthesizerResourceParams params_;
  std::unique_ptr<sonel::Synthesizer> synthesizer_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_RESOURCE_H_
