// The module "tokenize_and_classify_tarvel": TokenizeAndClassifyGrm in its
// engine-core form, run on the pipeline form of the module-system utterance
// (the runner converts once for a run of such modules). Project keys:
// "tokenize_and_classify" (the grammar archive, required), then
// "engine_config" or "textnorm_params". The case converter follows the
// language of the system's phonology; the lexicon is the system's, and
// marked-up word ids may also come from the module-system utterance's user
// lexicon (none when run on a pipeline utterance alone).
#ifndef SPEECH_SONEL2_MODULES_TARVEL_TOKENIZE_AND_CLASSIFY_GRM_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_TOKENIZE_AND_CLASSIFY_GRM_MODULE_H_

#include <memory>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

namespace speech {
namespace sonel {

class TokenizeAndClassifyGrmModule : public FstModule {
 public:
  explicit TokenizeAndClassifyGrmModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunOnPipelineForm(const Utterance& module_form, tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  // Declared before the algorithm, which refers to both.
  std::unique_ptr<GrmManager> manager_;
  std::unique_ptr<tts::Utf8CaseConverter> converter_;
  tts::TokenizeAndClassifyGrm tokenizer_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_TOKENIZE_AND_CLASSIFY_GRM_MODULE_H_
