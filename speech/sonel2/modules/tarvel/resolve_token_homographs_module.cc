/*
 * Reads homograph definitions and a grammar archive from the project, initializes the resolver
 * with both, and then passes each utterance to it, so Setup has to succeed before Run.
 */
#include "speech/sonel2/modules/tarvel/resolve_token_homographs_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"

namespace speech {
namespace sonel {
namespace {

const char kDefinitionsKey[] = "homograph_definitions_proto";
const char kGrammarKey[] = "homograph_mapping_grammar";

}  // namespace

bool ResolveTokenHomographsModule::Setup(const ProjectFile* project) {
  // Both keys are checked before either file is read, so a missing grammar key is reported even
  // when the definitions are unreadable.
  for (const char* key : {kDefinitionsKey, kGrammarKey}) {
    if (!project->contains(key)) {
      SONEL_ERROR("Couldn't find definition of \"%s\" in project file.", key);
      return false;
    }
  }
  tts::HomographDefinitions definitions;
  if (!LoadProtocolBuffer(project, kDefinitionsKey, &definitions)) {
    SONEL_ERROR("Failed to load protocol buffer!");
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, kGrammarKey, &manager)) {
    SONEL_ERROR("Failed to load far for %s", kGrammarKey);
    return false;
  }
  // Takes ownership of the archive. The resolver gets a plain pointer to it, and manager_,
  // declared before resolver_, is destroyed after it.
  manager_.reset(manager);
  converter_.reset(new tts::Utf8CaseConverter(system()->phonology().language()));
  resolver_.set_form(tts::AlgorithmForm::kEngineCore);
  return resolver_.InitGrm(manager_.get(), definitions);
}

bool ResolveTokenHomographsModule::Run(tts::Utterance* utterance) const {
  return resolver_.Run(utterance, false);
}

static TTSModuleFactory register_resolve_token_homographs(
    "resolve_token_homographs", &CreateTTSModule<ResolveTokenHomographsModule>);

}  // namespace sonel
}  // namespace speech
