// The English full-context labels (english_labels.h, the "HTS_TTS_ENG"
// layout of the converted English HMM voices) on the specification items of
// an engine-core utterance, so that an English HMM voice can synthesize, or
// score, the units a linguistic builder made (phones or diphones).
//
// The labels are made from the utterance's words, syllables (their
// "stress": "1" and "2" are stressed) and phonemes; a word's class is read
// from its "spelling", else its "name". A word named "sil" is a pause.
// Every specification takes the label of the phoneme it lies under (its
// parent): a diphone a-b under phoneme b takes b's label, so the HMM voice
// gives the diphone b's duration and the diphones of an utterance add up to
// all of its phonemes but the first; the label of a's half is that of the
// specification before (none for the first diphone, whose left half is the
// leading pause). A specification under a pause phoneme
// takes the label of the "pau" segment at that place: the leading pause
// before the first spoken word, the trailing pause after the last, and
// between phrases the pause that joins them (several pause words in a row
// share one pause label, as they share one pause segment).
// Diphone specifications leave the leading pause without a specification
// of its own (the first diphone's left half is that pause): the first
// specification then also carries the leading pause's label under
// kLeadingPauseLabelName, so that a caller driving the HMM voice with the
// units' durations can give that half its own pause model.
#ifndef SPEECH_SONEL_ENGINE_HMM_LABELS_ENGLISH_HMM_LABELS_H_
#define SPEECH_SONEL_ENGINE_HMM_LABELS_ENGLISH_HMM_LABELS_H_

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {

// The value of the parameter "hmm_label_layout" that selects these labels
// in the synthesizer's label step (HmmLabelGenerator::AddLabels).
extern const char kEnglishHmmLabelLayout[];  // "HTS_TTS_ENG"

// The feature of the first specification holding the label of a leading
// pause that no specification lies under.
extern const char kLeadingPauseLabelName[];  // "hmm_leading_pause_label"

// Labels every specification item under "hmm_label" (`params` is not
// read), the first also under kLeadingPauseLabelName when the leading
// pause has no specification. False after an ERROR line for a specification without a parent
// phoneme, a phoneme outside the words' syllables, or a syllable without
// phonemes; no item is labelled then.
bool AddEnglishHmmLabels(const TreeMap& params, LinguisticUtterance* utterance);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_LABELS_ENGLISH_HMM_LABELS_H_
