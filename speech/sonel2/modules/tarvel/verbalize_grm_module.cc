/*
 * Connects the verbalizing grammar to the module runner: Setup loads archive and parameters in
 * that order and prepares the verbalizer with the system's phonology and lexicon, and Run then
 * applies it.
 */
#include "speech/sonel2/modules/tarvel/verbalize_grm_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

namespace speech {
namespace sonel {

bool VerbalizeGrmModule::Setup(const ProjectFile* project) {
  if (!project->contains("verbalize")) {
    SONEL_ERROR("Project file must contain a definition for 'verbalize'");
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, "verbalize", &manager)) return false;
  // The module owns the archive from this point, also when the parameters fail to load.
  manager_.reset(manager);
  tts::TextnormParams params;
  if (!LoadTextnormParams(project, &params)) return false;
  // Chosen before InitGrm, so initialization already runs in the engine-core form.
  verbalizer_.set_form(tts::AlgorithmForm::kEngineCore);
  return verbalizer_.InitGrm(*manager_, params, system()->phonology(), *system()->lexicon());
}

bool VerbalizeGrmModule::Run(tts::Utterance* utterance) const {
  return verbalizer_.Run(utterance, false);
}

static TTSModuleFactory register_verbalize_tarvel("verbalize_tarvel",
                                                  &CreateTTSModule<VerbalizeGrmModule>);

}  // namespace sonel
}  // namespace speech
