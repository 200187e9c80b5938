// The specifications of a labelled engine-core utterance, shared by the
// full-context label stages: one specification per label, in order, whose
// model name is the label. A phoneme's specification is named after the
// phoneme and linked to it (the phoneme's only daughter). A pause's
// specification is named by `pause_names` (one entry per label, read for
// the pauses only). Without `attach_to_neighbours` it is linked to the
// first phoneme of its pause words (the phonemes between its labelled
// neighbours) when there is one, so that readers that walk the phonemes'
// daughters keep it in place, and otherwise has no parent. With it, it
// becomes a further daughter of the labelled phoneme before it (after it,
// when none precedes): the synthesis, which reaches specifications through
// the phonemes, then speaks it for as long as the voice's model says, as it
// does the same labels given alone (a pause word's phoneme would take its
// own shorter pause instead).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_HMM_LABEL_SPECIFICATIONS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_HMM_LABEL_SPECIFICATIONS_H_

#include <string>
#include <vector>

#include "speech/sonel2/arch/item.pb.h"

namespace speech {
namespace tts {

// Replaces out's specifications (and its phonemes' daughter links).
// `phonemes` gives, per label, its phoneme's index in out->phonemes() or -1
// for a pause; every index must lie inside the utterance.
void SetLabelSpecifications(const std::vector<std::string>& labels,
                            const std::vector<int>& phonemes,
                            const std::vector<std::string>& pause_names, bool attach_to_neighbours,
                            sonel::UtteranceP* out);
// The same with the choice made per label (one entry per label, read for
// the pauses only).
void SetLabelSpecifications(const std::vector<std::string>& labels,
                            const std::vector<int>& phonemes,
                            const std::vector<std::string>& pause_names,
                            const std::vector<bool>& attach_to_neighbours, sonel::UtteranceP* out);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_HMM_LABEL_SPECIFICATIONS_H_
