// A pronounced module-system utterance made from a list of words and a
// lexicon, without the text front end: each word takes the first word and
// the first pronunciation the lexicon holds for its spelling (tried as
// given, then in lower case); the word "," (or "sil") is a pause. Used to
// make full-context labels for fixtures, benchmarks and listening.
#ifndef SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_LEXICON_UTTERANCE_H_
#define SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_LEXICON_UTTERANCE_H_

#include <string>
#include <vector>

#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {
namespace hmm {

// Fills *utt with a leading pause word, the words, and a trailing pause
// word, linked word to syllables to phonemes (vowels flagged, syllable
// stress from the lexicon). False, with *error naming the word, when a word
// is not in the lexicon.
bool UtteranceFromWords(const tts::Lexicon& lexicon,
                        const std::vector<std::string>& words, UtteranceP* utt,
                        std::string* error);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_LEXICON_UTTERANCE_H_
