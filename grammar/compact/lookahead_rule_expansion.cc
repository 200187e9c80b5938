/*
 * Looks a grammar rule up by name and swaps it for its expanded form in the manager unless that
 * was already done.
 */
#include "grammar/compact/lookahead_rule_expansion.h"

#include "grammar/compact/lookahead_grammar_fst.h"

namespace nlp_fst {
namespace grm_utils {

const Fst<StdArc>* ExpandLookAheadRule(speech::tts::GrmManager* manager,
                                       const std::string& name) {
  const Fst<StdArc>* rule = manager->GetFst(name);
  if (rule == nullptr) {
    LOG(ERROR) << "ExpandLookAheadRule: no rule " << name;
    return nullptr;
  }
  if (IsExpandedLookAheadFst(*rule)) return rule;
  const Fst<StdArc>* expanded = ExpandKnownLookAheadFstTypes(*rule);
  if (expanded == nullptr) {
    LOG(ERROR) << "Failed to expand FST - its type is not known.";
    return nullptr;
  }
  // Stores under the same name, which replaces the old rule; `rule` must not be used after this
  // call.
  manager->AddFst(name, expanded);
  return expanded;
}

}  // namespace grm_utils
}  // namespace nlp_fst
