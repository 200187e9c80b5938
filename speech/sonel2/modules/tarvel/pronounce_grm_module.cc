#include "speech/sonel2/modules/tarvel/pronounce_grm_module.h"

#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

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
  const FileResourceFactoryBase* factory = system()->file_factory();
  std::unique_ptr<tts::FileResource> file(factory == nullptr ? nullptr : factory->Create());
  if (file == nullptr || !project->Open(file.get(), key, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Couldn't open \"%s\" from \"%s\"", key.c_str(),
                file == nullptr ? "" : file->filename().c_str());
    return false;
  }
  std::unique_ptr<tts::GrmManager> loaded(new tts::GrmManager);
  if (!loaded->LoadArchive(file.get())) {
    SONEL_ERROR("Error loading \"%s\" from \"%s\"", key.c_str(), file->filename().c_str());
    return false;
  }
  *manager = std::move(loaded);
  return true;
}

bool PronounceGrmModule::Setup(const ProjectFile* project) {
  const char* key = nullptr;
  bool lexical_precedence = false;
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
  grm_ = std::move(grm);
  return pronounce_grm_.InitPronounce(&system()->phonology(), system()->lexicon(), g2p(),
                                      grm_.get(), lexical_precedence);
}

static TTSModuleFactory register_pronounce_grm(PronounceGrmModule::kModuleName,
                                               &CreateTTSModule<PronounceGrmModule>);

}  // namespace sonel
}  // namespace speech
