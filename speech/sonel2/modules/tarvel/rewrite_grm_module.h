// The module "rewrite_simple": rewrites the input sentence's texts with the
// "REWRITE" rule of the archive the project names under "rewrite", with the
// normalization parameters of "engine_config" or "textnorm_params".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_MODULE_H_

#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/sonel2/modules/tarvel/rewrite_grm.h"

namespace speech {
namespace sonel {

class RewriteGrmModule : public FstModule {
 public:
  explicit RewriteGrmModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(Utterance* utterance) const override;
  using TTSModule::Run;

 private:
  RewriteGrm rewrite_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_MODULE_H_
