/*
 * Rebuilds the utterance from nothing on each call, so earlier items do not survive and an empty
 * list leaves no specifications.
 */
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {

void LabelsToUtterance(const std::vector<std::string>& labels, LinguisticUtterance* utterance) {
  utterance->Clear();
  for (const std::string& label : labels) {
    utterance->specifications()->Append()->set("hmm_label", label);
  }
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
