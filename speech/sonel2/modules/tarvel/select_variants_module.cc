/*
 * Loads the variant model from the project and pairs it with the system's lexicon in select_,
 * which then processes each utterance.
 */
#include "speech/sonel2/modules/tarvel/select_variants_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/textnorm/select_variants/variant_model.pb.h"

namespace speech {
namespace sonel {

bool SelectVariantsModule::Setup(const ProjectFile* project) {
  select_.set_form(tts::AlgorithmForm::kEngineCore);
  const char kKey[] = "variant_selection_model";
  if (!project->contains(kKey)) {
    SONEL_ERROR("Project must contain an entry for variant_selection_model");
    return false;
  }
  tts::ClassificationModel model;
  // The system has logged why the model could not be read.
  if (!LoadProtocolBuffer(project, kKey, &model)) return false;
  // The lexicon comes from the system rather than from a project key of this module; a false from
  // Init fails the set-up.
  return select_.Init(system()->lexicon(), model);
}

bool SelectVariantsModule::Run(tts::Utterance* utterance) const { return select_.Run(utterance); }

static TTSModuleFactory register_select_variants("select_variants",
                                                 &CreateTTSModule<SelectVariantsModule>);

}  // namespace sonel
}  // namespace speech
