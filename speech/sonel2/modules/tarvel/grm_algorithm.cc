/*
 * Looks up and applies named grammar rules, through free functions that take a manager and through
 * GrmAlgorithm members that pass in their own. The null tests sit in the free functions, so a
 * lookup or rewrite made before set_grm returns false instead of dereferencing null. An algorithm
 * is given its manager and required rule first, then Init checks both, then the rewrites run. An
 * FST that Rewrite produces becomes text through FstToString.
 */
#include "speech/sonel2/modules/tarvel/grm_algorithm.h"

#include "grammar/abstract/abstract_grm_manager.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace sonel {

namespace grm_operations {

bool HasRule(const GrmManager* grm, const std::string& rule) {
  return grm != nullptr && grm->GetFst(rule) != nullptr;
}

bool CheckRule(const GrmManager* grm, const std::string& rule) {
  if (HasRule(grm, rule)) return true;
  SONEL_ERROR("Grammar doesn't contain required rule %s", rule.c_str());
  return false;
}

bool CheckOptionalRule(const GrmManager* grm, const std::string& rule) {
  // The empty name is tested first, so an unset optional rule passes even without a manager and
  // logs nothing.
  return rule.empty() || CheckRule(grm, rule);
}

bool RewriteBytes(const GrmManager* grm, const std::string& rule, const std::string& input,
                  const std::string& parens_rule, std::string* output) {
  // The manager takes the output before the parentheses rule, the reverse of this function's own
  // order.
  return grm != nullptr && grm->RewriteBytes(rule, input, output, parens_rule);
}

bool Rewrite(const GrmManager* grm, const std::string& rule, const nlp_fst::StdFst& input,
             nlp_fst::StdVectorFst* output, const std::string& parens_rule) {
  return grm != nullptr && grm->Rewrite(rule, input, output, parens_rule);
}

bool FstToString(const nlp_fst::StdFst& fst, std::string* text) {
  nlp_fst::StdVectorFst path;
  // Asks for one path, with a zero weight threshold and no state limit, so nothing is pruned.
  // Without this step a lattice of alternatives could not be printed as one string.
  nlp_fst::ShortestPath(fst, &path, 1, false, false, nlp_fst::StdArc::Weight::Zero(),
                        nlp_fst::kNoStateId, nlp_fst::kDelta);
  // Must follow the path search: PrintBytes is to see what the rule wrote, not what it read.
  nlp_fst::Project(&path, nlp_fst::ProjectType::OUTPUT);
  nlp_fst::RmEpsilon(&path);
  if (!nlp_grm_language::PrintBytes(path, text)) {
    SONEL_ERROR("Failed to print FST to string.");
    return false;
  }
  return true;
}

std::string ToString(const google::protobuf::Message& message) {
  return tts::PrintToString(message, true, false);
}

}  // namespace grm_operations

GrmAlgorithm::~GrmAlgorithm() {
  if (owns_grm_) delete grm_;
}

bool GrmAlgorithm::Init() {
  if (grm_ == nullptr) {
    SONEL_ERROR("No grammar manager supplied!");
    return false;
  }
  // Uses HasRule rather than CheckRule, so a missing rule is logged once, with the text of Init.
  if (!required_fst_name_.empty() && !HasRule(required_fst_name_)) {
    SONEL_ERROR("Grammar must contain FST [%s]", required_fst_name_.c_str());
    return false;
  }
  return true;
}

void GrmAlgorithm::set_grm(const GrmManager* grm, bool shared) {
  // Setting the same pointer again must not delete it, since it is stored once more just below.
  // Passing an owned manager again with `shared` true therefore gives up ownership without
  // deleting it.
  if (owns_grm_ && grm_ != grm) delete grm_;
  grm_ = grm;
  owns_grm_ = !shared && grm != nullptr;
}

bool GrmAlgorithm::HasRule(const std::string& rule) const {
  return grm_operations::HasRule(grm_, rule);
}

bool GrmAlgorithm::CheckRule(const std::string& rule) const {
  return grm_operations::CheckRule(grm_, rule);
}

bool GrmAlgorithm::CheckOptionalRule(const std::string& rule) const {
  return grm_operations::CheckOptionalRule(grm_, rule);
}

bool GrmAlgorithm::RewriteBytes(const std::string& rule, const std::string& input,
                                const std::string& parens_rule, std::string* output) const {
  return grm_operations::RewriteBytes(grm_, rule, input, parens_rule, output);
}

bool GrmAlgorithm::RewriteBytes(const std::string& rule, const std::string& input,
                                std::string* output) const {
  return RewriteBytes(rule, input, "", output);
}

bool GrmAlgorithm::Rewrite(const std::string& rule, const nlp_fst::StdFst& input,
                           nlp_fst::StdVectorFst* output, const std::string& parens_rule) const {
  return grm_operations::Rewrite(grm_, rule, input, output, parens_rule);
}

bool GrmAlgorithm::FstToString(const nlp_fst::StdFst& fst, std::string* text) const {
  return grm_operations::FstToString(fst, text);
}

std::string GrmAlgorithm::ToString(const Token& token) const {
  return grm_operations::ToString(token);
}

std::string GrmAlgorithm::WordToString(const Word& word) const {
  return grm_operations::ToString(word);
}

}  // namespace sonel
}  // namespace speech
