/*
 * Picks the behaviour of a GrmAlgorithm's set-up checks by form: the pipeline form hands them to
 * the algorithm's own methods, while the engine-core form makes them here through HasGrm and
 * HasRule and logs each failure with SONEL_ERROR.
 */
#include "speech/tts/engine/textnorm/form_support.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace tts {

bool VerboseLogging(AlgorithmForm form) {
  return form == AlgorithmForm::kPipeline ? compat::FLAGS_v > 0 : sonel::Logger::DebugEnabled();
}

bool InitInForm(AlgorithmForm form, const std::string& required_rule, GrmAlgorithm* algorithm) {
  // Stored before the forms part, because GrmAlgorithm::Init reads the name back from the
  // algorithm.
  algorithm->set_required_fst_name(required_rule);
  // The qualified name bypasses virtual dispatch, so an Init override can call this function
  // without ending up in itself again.
  if (form == AlgorithmForm::kPipeline) return algorithm->GrmAlgorithm::Init();
  if (!algorithm->HasGrm()) {
    SONEL_ERROR("No grammar manager supplied!");
    return false;
  }
  if (!required_rule.empty() && !algorithm->HasRule(required_rule)) {
    SONEL_ERROR("Grammar must contain FST [%s]", required_rule.c_str());
    return false;
  }
  return true;
}

bool CheckRuleInForm(AlgorithmForm form, const GrmAlgorithm& algorithm, const std::string& rule) {
  if (form == AlgorithmForm::kPipeline) return algorithm.CheckRule(rule);
  if (algorithm.HasRule(rule)) return true;
  SONEL_ERROR("Grammar doesn't contain required rule %s", rule.c_str());
  return false;
}

bool CheckOptionalRuleInForm(AlgorithmForm form, const GrmAlgorithm& algorithm,
                             const std::string& rule) {
  return rule.empty() || CheckRuleInForm(form, algorithm, rule);
}

}  // namespace tts
}  // namespace speech
