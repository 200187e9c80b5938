/*
 * Sets up pronunciation with an optional grammar archive and registers the module with the
 * factory. Setup chooses the key, loads the archive and then the transducer, and finally hands
 * bare pointers to both to the algorithm. The runs themselves are inherited from the base class.
 */
#include "speech/sonel2/modules/tarvel/pronounce_grm_module.h"

#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/sonel2/modules/tarvel/fst_module.h"

namespace speech {
namespace sonel {

const char PronounceGrmModule::kModuleName[] = "pronounce_grm";
const char PronounceGrmModule::kGrmName[] = "pronounce";
const char PronounceGrmModule::kGrmWithLexPrecedenceName[] = "pronounce_exl";

bool PronounceGrmModule::LoadGrm(const ProjectFile* project,
                                 std::unique_ptr<tts::GrmManager>* manager,
                                 const std::string& key) const {
  if (!project->contains(key)) {
    SONEL_INFO("Couldn't find definition %s in project file.", key.c_str());
    manager->reset();
    return true;
  }
  return LoadGrammarArchive(*system(), *project, key, manager);
}

bool PronounceGrmModule::Setup(const ProjectFile* project) {
  const char* key = nullptr;
  bool lexical_precedence = false;
  // A project that defines both keys gets "pronounce", without lexical precedence.
  if (project->contains(kGrmName)) {
    key = kGrmName;
  } else if (project->contains(kGrmWithLexPrecedenceName)) {
    key = kGrmWithLexPrecedenceName;
    lexical_precedence = true;
  }
  // The algorithm may still use the manager of an earlier set-up: it is
  // replaced only once everything is loaded.
  std::unique_ptr<tts::GrmManager> grm;
  if (key != nullptr && !LoadGrm(project, &grm, key)) return false;
  if (!LoadG2p(project, mutable_g2p())) return false;
  // This frees the earlier manager, to which the algorithm may still point until InitPronounce
  // gives it the new one, so no run may come in between.
  grm_ = std::move(grm);
  return pronounce_grm_.InitPronounce(&system()->phonology(), system()->lexicon(), g2p(),
                                      grm_.get(), lexical_precedence);
}

static TTSModuleFactory register_pronounce_grm(PronounceGrmModule::kModuleName,
                                               &CreateTTSModule<PronounceGrmModule>);

}  // namespace sonel
}  // namespace speech
