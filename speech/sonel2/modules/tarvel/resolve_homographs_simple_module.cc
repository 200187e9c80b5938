/*
 * Loads the homograph definitions named by the project, turns them into a map and hands it with a
 * case converter to the resolver, to which Run passes each utterance.
 */
#include "speech/sonel2/modules/tarvel/resolve_homographs_simple_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"

namespace speech {
namespace sonel {

bool ResolveHomographsSimpleModule::Setup(const ProjectFile* project) {
  // The project key differs from the module name registered below: a project lists
  // classify_homographs_simple but names its file under this key.
  const char kKey[] = "resolve_homographs_simple";
  if (!project->contains(kKey)) {
    SONEL_ERROR("Couldn't find definition of \"%s\" in project file.", kKey);
    return false;
  }
  tts::HomographDefinitions definitions;
  if (!LoadProtocolBuffer(project, kKey, &definitions)) {
    SONEL_ERROR("Failed to load protocol buffer!");
    return false;
  }
  tts::HomographMap map;
  if (!tts::ResolveHomographsSimple::ExtractHomographMap(definitions, &map)) {
    SONEL_ERROR("Failed to extract definitions!");
    return false;
  }
  // The resolver is given a plain pointer, so the converter has to live as long; converter_ is
  // declared before resolver_ and is therefore destroyed after it.
  converter_.reset(new tts::Utf8CaseConverter(system()->phonology().language()));
  resolver_.set_form(tts::AlgorithmForm::kEngineCore);
  return resolver_.Init(map, converter_.get());
}

bool ResolveHomographsSimpleModule::Run(tts::Utterance* utterance) const {
  return resolver_.Run(utterance);
}

static TTSModuleFactory register_classify_homographs_simple(
    "classify_homographs_simple", &CreateTTSModule<ResolveHomographsSimpleModule>);

}  // namespace sonel
}  // namespace speech
