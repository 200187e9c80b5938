// The module "pronounce_grm": the pipeline's PronounceGrm in the engine
// core's form, run as "pronounce" runs, over the system's phonology and
// lexicon.
//
// Project keys: the pronunciation grammar archive under "pronounce" (the
// whole utterance goes through its parser rule) or else "pronounce_exl"
// (lexical precedence: only words without an entry do), neither meaning no
// grammar; then the transducer as for "pronounce". An archive that cannot
// be opened ("Couldn't open "<key>" from "<file>"") or read ("Error loading
// "<key>" from "<file>"") fails the set-up.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_GRM_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_GRM_MODULE_H_

#include <memory>
#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/sonel2/modules/tarvel/pronounce_module.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce_grm.h"

namespace speech {
namespace sonel {

class PronounceGrmModule : public PronounceModule {
 public:
  static const char kModuleName[];                // "pronounce_grm"
  static const char kGrmName[];                   // "pronounce"
  static const char kGrmWithLexPrecedenceName[];  // "pronounce_exl"

  explicit PronounceGrmModule(const TTSSystem* system) : PronounceModule(system) {
    UseAlgorithm(&pronounce_grm_);
  }
  bool Setup(const ProjectFile* project) override;

 private:
  // The archive the project names under `key` into *manager; without a
  // definition, true and no manager; after a failure *manager is left.
  bool LoadGrm(const ProjectFile* project, std::unique_ptr<tts::GrmManager>* manager,
               const std::string& key) const;

  // Declared before the algorithm, which borrows it.
  std::unique_ptr<tts::GrmManager> grm_;
  tts::PronounceGrm pronounce_grm_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_GRM_MODULE_H_
