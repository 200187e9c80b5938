/*
 * Loads grammar archives for the modules built on it and passes rule checks and rewrites to
 * grm_operations with the module's own manager. One LoadFstArchive overload gives the new manager
 * to the caller, the other stores it in grm_, which the rule methods use. Both go through
 * LoadGrammarArchive, and failures are reported as false.
 */
#include "speech/sonel2/modules/tarvel/fst_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/config/engine_config.pb.h"

namespace speech {
namespace sonel {

FstModule::FstModule(const TTSSystem* system) : TTSModule(system) {}

FstModule::~FstModule() = default;

bool LoadGrammarArchive(const TTSSystem& system, const ProjectFile& project,
                        const std::string& key, std::unique_ptr<GrmManager>* manager) {
  const FileResourceFactoryBase* factory = system.file_factory();
  // A system without a file factory gives a null file, which takes the same error path as a file
  // that cannot be opened, with an empty file name in the message.
  std::unique_ptr<tts::FileResource> file(factory == nullptr ? nullptr : factory->Create());
  if (file == nullptr || !project.Open(file.get(), key, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Couldn't open \"%s\" from \"%s\"", key.c_str(),
                file == nullptr ? "" : file->filename().c_str());
    return false;
  }
  std::unique_ptr<GrmManager> loaded(new GrmManager);
  if (!loaded->LoadArchive(file.get())) {
    SONEL_ERROR("Error loading \"%s\" from \"%s\"", key.c_str(), file->filename().c_str());
    return false;
  }
  *manager = std::move(loaded);
  return true;
}

bool FstModule::LoadFstArchive(const ProjectFile* project, const std::string& key,
                               GrmManager** manager) const {
  // LoadGrammarArchive expects the key to be defined, so a missing one is caught here with its own
  // message.
  if (!project->contains(key)) {
    SONEL_ERROR("Project must contain a definition for \"%s\"", key.c_str());
    return false;
  }
  std::unique_ptr<GrmManager> loaded;
  if (!LoadGrammarArchive(*system(), *project, key, &loaded)) return false;
  *manager = loaded.release();
  return true;
}

bool FstModule::LoadFstArchive(const ProjectFile* project, const std::string& key,
                               const std::string& required_rule) {
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, key, &manager)) return false;
  // Stored before the check because HasRule looks in grm_. When the rule is missing, the new
  // archive therefore stays in place although the result is false.
  grm_.reset(manager);
  if (!HasRule(required_rule)) {
    SONEL_ERROR("Grammar must contain FST [%s]", required_rule.c_str());
    return false;
  }
  return true;
}

bool FstModule::LoadTextnormParams(const ProjectFile* project,
                                   tts::TextnormParams* params) const {
  tts::EngineConfig config;
  // With both keys present only "engine_config" is read; if that file sets no textnorm part, the
  // defaults apply and "textnorm_params" is still ignored. A failed read returns before *params is
  // written.
  if (project->contains("engine_config")) {
    if (!LoadProtocolBuffer(project, "engine_config", &config)) return false;
  } else if (project->contains("textnorm_params")) {
    if (!LoadProtocolBuffer(project, "textnorm_params", config.mutable_textnorm())) return false;
  }
  *params = config.textnorm();
  return true;
}

// grm_ is null until the overload with a required rule has loaded an archive; the one that returns
// the manager to its caller does not set it.
bool FstModule::HasRule(const std::string& rule) const {
  return grm_operations::HasRule(grm_.get(), rule);
}

bool FstModule::CheckRule(const std::string& rule) const {
  return grm_operations::CheckRule(grm_.get(), rule);
}

bool FstModule::CheckOptionalRule(const std::string& rule) const {
  return grm_operations::CheckOptionalRule(grm_.get(), rule);
}

bool FstModule::RewriteBytes(const std::string& rule, const std::string& input,
                             const std::string& parens_rule, std::string* output) const {
  return grm_operations::RewriteBytes(grm_.get(), rule, input, parens_rule, output);
}

bool FstModule::RewriteBytes(const std::string& rule, const std::string& input,
                             std::string* output) const {
  return RewriteBytes(rule, input, "", output);
}

bool FstModule::Rewrite(const std::string& rule, const nlp_fst::StdFst& input,
                        nlp_fst::StdVectorFst* output, const std::string& parens_rule) const {
  return grm_operations::Rewrite(grm_.get(), rule, input, output, parens_rule);
}

// This conversion and the two below do not use grm_, so they need no loaded archive.
bool FstModule::FstToString(const nlp_fst::StdFst& fst, std::string* text) const {
  return grm_operations::FstToString(fst, text);
}

std::string FstModule::ToString(const Token& token) const {
  return grm_operations::ToString(token);
}

std::string FstModule::WordToString(const Word& word) const {
  return grm_operations::ToString(word);
}

}  // namespace sonel
}  // namespace speech
