// Expanding a grammar manager's look-ahead rule in place, once.
#ifndef GRAMMAR_COMPACT_LOOKAHEAD_RULE_EXPANSION_H_
#define GRAMMAR_COMPACT_LOOKAHEAD_RULE_EXPANSION_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace grm_utils {

// Replaces the look-ahead rule `name` of `manager` by its expanded twin
// (ExpandKnownLookAheadFstTypes) and returns the rule now stored, which the
// manager owns. A rule that is already a twin is returned as it is, so that
// grammar algorithms sharing one manager may all ask for the expansion
// without freeing the twin another one holds. Null after an ERROR line when
// there is no such rule or its type is not a look-ahead type.
const Fst<StdArc>* ExpandLookAheadRule(speech::tts::GrmManager* manager, const std::string& name);

}  // namespace grm_utils
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_LOOKAHEAD_RULE_EXPANSION_H_
