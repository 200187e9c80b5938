// GrmManager: one loaded grammar archive over the standard arc, the type
// under which grammar resources are stored and looked up (see
// GrmManagerSpec for what it does).
#ifndef GRAMMAR_MANAGER_GRM_MANAGER_H_
#define GRAMMAR_MANAGER_GRM_MANAGER_H_

#include "grammar/manager/grm_manager_spec.h"
#include "speech/portable/compat/openfst.h"

namespace speech {
namespace tts {

class GrmManager : public GrmManagerSpec<nlp_fst::StdArc> {};

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_GRM_MANAGER_H_
