// speech::sonel::FstModule: the base of the engine-core modules that load a
// grammar archive named in a project file. It offers the archive loader, the
// shared reader of the normalization parameters ("engine_config", else
// "textnorm_params", else the defaults) and the grammar operations of
// GrmAlgorithm over the module's own manager.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_FST_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_FST_MODULE_H_

#include <memory>
#include <string>

#include "speech/sonel2/controller/tts_module.h"
#include "speech/sonel2/modules/tarvel/grm_algorithm.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"

namespace speech {
namespace sonel {

// Loads the archive that the project names under `key` (which it must
// define) into a new manager through the system's file factory. False after
// "Couldn't open "<key>" from "<file>"" or "Error loading "<key>" from
// "<file>"", *manager unchanged.
bool LoadGrammarArchive(const TTSSystem& system, const ProjectFile& project,
                        const std::string& key, std::unique_ptr<GrmManager>* manager);

class FstModule : public TTSModule {
 public:
  explicit FstModule(const TTSSystem* system);
  ~FstModule() override;

  // Loads the archive the project names under `key` into a new manager
  // handed to the caller (*manager, owned by the caller). False after
  // "Project must contain a definition for "<key>"", "Couldn't open "<key>"
  // from "<file>"" or "Error loading "<key>" from "<file>"".
  bool LoadFstArchive(const ProjectFile* project, const std::string& key,
                      GrmManager** manager) const;
  // The same into the module's own manager (replacing an earlier one), which
  // must then hold `required_rule` ("Grammar must contain FST [<rule>]").
  bool LoadFstArchive(const ProjectFile* project, const std::string& key,
                      const std::string& required_rule);

  // The normalization parameters: the `textnorm` of the project's
  // "engine_config" file, else the project's "textnorm_params" file, else
  // the defaults. False when the named file cannot be read.
  bool LoadTextnormParams(const ProjectFile* project, tts::TextnormParams* params) const;

  bool HasRule(const std::string& rule) const;
  bool CheckRule(const std::string& rule) const;
  bool CheckOptionalRule(const std::string& rule) const;
  bool RewriteBytes(const std::string& rule, const std::string& input,
                    const std::string& parens_rule, std::string* output) const;
  bool RewriteBytes(const std::string& rule, const std::string& input, std::string* output) const;
  bool Rewrite(const std::string& rule, const nlp_fst::StdFst& input, nlp_fst::StdVectorFst* output,
               const std::string& parens_rule) const;
  bool FstToString(const nlp_fst::StdFst& fst, std::string* text) const;
  std::string ToString(const Token& token) const;
  std::string WordToString(const Word& word) const;

 protected:
  const GrmManager* grm() const { return grm_.get(); }

 private:
  std::unique_ptr<GrmManager> grm_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_FST_MODULE_H_
