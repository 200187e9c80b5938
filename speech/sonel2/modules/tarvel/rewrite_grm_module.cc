/*
 * Reads the normalization parameters and the grammar archive from the project, and leaves the
 * rewriting to rewrite_.
 */
#include "speech/sonel2/modules/tarvel/rewrite_grm_module.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool RewriteGrmModule::Setup(const ProjectFile* project) {
  tts::TextnormParams params;
  if (!LoadTextnormParams(project, &params)) return false;
  if (!project->contains("rewrite")) {
    SONEL_ERROR("Project file must contain a definition for 'rewrite'");
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, "rewrite", &manager)) return false;
  // Passing false for shared makes rewrite_ the owner of the manager, so nothing here deletes it.
  return rewrite_.InitGrm(params, manager, false);
}

bool RewriteGrmModule::Run(Utterance* utterance) const { return rewrite_.Run(utterance); }

static TTSModuleFactory register_rewrite_simple("rewrite_simple",
                                                &CreateTTSModule<RewriteGrmModule>);

}  // namespace sonel
}  // namespace speech
