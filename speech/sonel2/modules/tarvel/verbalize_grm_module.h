// The module "verbalize_tarvel": VerbalizeGrm in its engine-core form, run
// on the pipeline form of the module-system utterance.
// Project keys: "verbalize" (the grammar archive, required), then
// "engine_config" or "textnorm_params"; the phonology and lexicon are the
// system's.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_VERBALIZE_GRM_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_VERBALIZE_GRM_MODULE_H_

#include <memory>

#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/verbalize_grm.h"

namespace speech {
namespace sonel {

class VerbalizeGrmModule : public FstModule {
 public:
  explicit VerbalizeGrmModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<GrmManager> manager_;
  tts::VerbalizeGrm verbalizer_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_VERBALIZE_GRM_MODULE_H_
