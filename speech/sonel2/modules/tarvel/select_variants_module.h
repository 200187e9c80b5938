// The module "select_variants": the pipeline's SelectVariants, in its
// engine-core form, run on the pipeline form of the module-system utterance
// over the system's lexicon. Project key: "variant_selection_model" (a
// binary ClassificationModel file, required). List it after the module that
// pronounces the words.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_SELECT_VARIANTS_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_SELECT_VARIANTS_MODULE_H_

#include "speech/sonel2/controller/tts_module.h"
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

namespace speech {
namespace sonel {

class SelectVariantsModule : public TTSModule {
 public:
  explicit SelectVariantsModule(const TTSSystem* system) : TTSModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  tts::SelectVariants select_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_SELECT_VARIANTS_MODULE_H_
