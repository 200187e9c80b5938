// The module "transliterate": TransliterateGrm in its engine-core form, run
// on the pipeline form of the module-system utterance. Project keys:
// "transliterate" (the grammar archive, required; a failed load also logs
// "Failed to load FST archive!"), then "engine_config" or
// "textnorm_params"; the lexicon is the system's.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_TRANSLITERATE_GRM_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_TRANSLITERATE_GRM_MODULE_H_

#include <memory>

#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/transliterate_grm.h"

namespace speech {
namespace sonel {

class TransliterateGrmModule : public FstModule {
 public:
  explicit TransliterateGrmModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<GrmManager> manager_;
  tts::TransliterateGrm transliterator_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_TRANSLITERATE_GRM_MODULE_H_
