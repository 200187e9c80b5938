/*
 * Connects the transliteration grammar to the module runner: Setup stops at the first missing or
 * unreadable input, then prepares the transliterator that Run applies to a pipeline utterance.
 */
#include "speech/sonel2/modules/tarvel/transliterate_grm_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

namespace speech {
namespace sonel {

bool TransliterateGrmModule::Setup(const ProjectFile* project) {
  const char kKey[] = "transliterate";
  if (!project->contains(kKey)) {
    SONEL_ERROR("Project file must contain a definition for '%s'", kKey);
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, kKey, &manager)) {
    SONEL_ERROR("Failed to load FST archive!");
    return false;
  }
  // Takes ownership before the parameters are read, so an early return there frees the archive
  // with the module.
  manager_.reset(manager);
  tts::TextnormParams params;
  if (!LoadTextnormParams(project, &params)) return false;
  transliterator_.set_form(tts::AlgorithmForm::kEngineCore);
  return transliterator_.InitGrm(params, *system()->lexicon(), *manager_);
}

bool TransliterateGrmModule::Run(tts::Utterance* utterance) const {
  return transliterator_.Run(utterance, false);
}

// Constructed at program start, which makes the name usable in a project's "modules" line.
static TTSModuleFactory register_transliterate("transliterate",
                                               &CreateTTSModule<TransliterateGrmModule>);

}  // namespace sonel
}  // namespace speech
