// The module "resolve_token_homographs": the pipeline's
// ResolveTokenHomographs run on the pipeline form of the module-system
// utterance, without diagnostics. Project keys (both required):
// "homograph_definitions_proto" (binary HomographDefinitions) and
// "homograph_mapping_grammar" (the grammar archive).
#ifndef SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_

#include <memory>

#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

namespace speech {
namespace sonel {

class ResolveTokenHomographsModule : public FstModule {
 public:
  explicit ResolveTokenHomographsModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<GrmManager> manager_;
  tts::ResolveTokenHomographs resolver_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_
