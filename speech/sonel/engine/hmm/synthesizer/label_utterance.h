// An utterance for HMM synthesis straight from HTS full-context labels: one
// specification item per label, in order, whose "hmm_label" is the label
// as given. No other level is made, so word markup and phone times do not
// apply; used for fixtures, tests, benchmarks and listening.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LABEL_UTTERANCE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LABEL_UTTERANCE_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {

// Clears `utterance`, then appends one specification per label.
void LabelsToUtterance(const std::vector<std::string>& labels, LinguisticUtterance* utterance);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LABEL_UTTERANCE_H_
