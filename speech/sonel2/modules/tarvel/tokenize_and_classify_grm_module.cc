/*
 * Connects the tokenizing grammar to the module runner: Setup loads the archive and parameters and
 * binds them to one tokenizer, and both run methods call that tokenizer, differing only in the
 * user lexicon they pass. Setup must succeed before either is called.
 */
#include "speech/sonel2/modules/tarvel/tokenize_and_classify_grm_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

namespace speech {
namespace sonel {

bool TokenizeAndClassifyGrmModule::Setup(const ProjectFile* project) {
  if (!project->contains("tokenize_and_classify")) {
    SONEL_ERROR("Project file must contain a definition for 'tokenize_and_classify'");
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, "tokenize_and_classify", &manager)) return false;
  // Owned from here on, so a failure in the parameters below doesn't leak the archive.
  manager_.reset(manager);
  tts::TextnormParams params;
  if (!LoadTextnormParams(project, &params)) return false;
  converter_.reset(new tts::Utf8CaseConverter(system()->phonology().language()));
  tokenizer_.set_form(tts::AlgorithmForm::kEngineCore);
  // The tokenizer gets plain pointers to the converter and the manager; both stay owned by this
  // module.
  return tokenizer_.InitAndUpdateGrm(params, system()->phonology().definitions(), converter_.get(),
                                     system()->lexicon(), manager_.get());
}

bool TokenizeAndClassifyGrmModule::Run(tts::Utterance* utterance) const {
  return tokenizer_.Run(utterance, false, nullptr);
}

bool TokenizeAndClassifyGrmModule::RunOnPipelineForm(const Utterance& module_form,
                                                     tts::Utterance* utterance) const {
  return tokenizer_.Run(utterance, false, &module_form.user_lexicon());
}

static TTSModuleFactory register_tokenize_and_classify_tarvel(
    "tokenize_and_classify_tarvel", &CreateTTSModule<TokenizeAndClassifyGrmModule>);

}  // namespace sonel
}  // namespace speech
