/*
 * Loads the optional transducer, initialises the selected algorithm with it and forwards the runs
 * to that algorithm. The algorithm is either the module's own or one that a derived class
 * selected, and it works on pointers to objects owned by the module and the system. Setup
 * therefore comes before any run.
 */
#include "speech/sonel2/modules/tarvel/pronounce_module.h"

#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

namespace speech {
namespace sonel {

PronounceModule::PronounceModule(const TTSSystem* system) : TTSModule(system) {
  // The default choice; a derived constructor runs later and can replace it with its own
  // algorithm.
  UseAlgorithm(&pronounce_);
}

void PronounceModule::UseAlgorithm(tts::Pronounce* algorithm) {
  algorithm_ = algorithm;
  algorithm_->set_form(tts::AlgorithmForm::kEngineCore);
}

bool PronounceModule::LoadG2p(const ProjectFile* project,
                              std::unique_ptr<tts::G2pFst>* g2p) const {
  // "g2p_fst" wins if the project names both.
  const char* key = project->contains("g2p_fst")      ? "g2p_fst"
                    : project->contains("G2pFstFile") ? "G2pFstFile"
                                                      : nullptr;
  if (key == nullptr) {
    g2p->reset();
    return true;
  }
  const FileResourceFactoryBase* factory = system()->file_factory();
  // Without a factory the file stays null and is reported below like one that cannot be opened.
  std::unique_ptr<tts::FileResource> file(factory == nullptr ? nullptr : factory->Create());
  if (file == nullptr || !project->Open(file.get(), key, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Couldn't open %s [%s]", key, project->get_full(key).c_str());
    return false;
  }
  std::unique_ptr<tts::G2pFst> loaded(new tts::G2pFst);
  if (!loaded->Setup(system()->phonology().definitions()) ||
      !loaded->Load(file.get(), system()->phonology())) {
    return false;
  }
  *g2p = std::move(loaded);
  return true;
}

bool PronounceModule::Setup(const ProjectFile* project) {
  if (!LoadG2p(project, &g2p_)) return false;
  // LoadG2p has just replaced the transducer, so the algorithm needs the new pointer before it
  // runs again.
  algorithm_->InitPronounce(&system()->phonology(), system()->lexicon(), g2p_.get());
  return true;
}

bool PronounceModule::Run(tts::Utterance* utterance) const {
  return algorithm_->RunWithUserLexicon(utterance, false, nullptr);
}

bool PronounceModule::RunOnPipelineForm(const Utterance& module_form,
                                        tts::Utterance* utterance) const {
  return algorithm_->RunWithUserLexicon(utterance, false, &module_form.user_lexicon());
}

static TTSModuleFactory register_pronounce("pronounce", &CreateTTSModule<PronounceModule>);

}  // namespace sonel
}  // namespace speech
