// English full-context labels for HTS-style voices whose header names the
// context layout "HTS_TTS_ENG":
//
//   p1^p2-p3+p4=p5@p6_p7/A:a1_a2_a3/B:b1-b2-b3@b4-b5&b6-b7#b8-b9$b10-b11!
//   b12-b13;b14-b15|b16/C:c1+c2+c3/D:d1_d2/E:e1+e2@e3+e4&e5+e6#e7+e8/F:f1_f2/
//   G:g1_g2/H:h1=h2@h3=h4|h5/I:i1=i2/J:j1+j2-j3
//
// (one line, no spaces). The voice's trees ask questions on every field, so
// the labels carry what the front end knows of each phoneme's syllable, word,
// phrase and utterance.
//
// Input is a pronounced module-system utterance: words with their syllables
// (stress) and phonemes. A word whose id is "sil" (or that has no syllables)
// is a pause: it ends a phrase and becomes one "pau" segment; runs of pauses
// become one, and the labels always begin and end with "pau".
//
// What the front end does not supply is filled by fixed rules:
//   - Stress: a syllable is stressed (1) when its lexical stress is primary or
//     secondary (1 or 2), else 0.
//   - Accent: a stressed syllable of a content word is accented.
//   - Word class (guessed part of speech): a small table of English function
//     words gives "in", "to", "det", "md", "cc", "wp", "pps" or "aux"; every
//     other word is "content".
//   - Phrase end tone: "L-L%" for the last phrase of the utterance, "L-H%"
//     for the others.
// Counts and positions:
//   - Positions (phone in syllable, syllable in word and phrase, word in
//     phrase, phrase in utterance) count from 1 in both directions.
//   - b8/b9 (b10/b11): 1 + the number of stressed (accented) syllables before
//     (after) the current one in its phrase.
//   - b12/b13 (b14/b15): syllables from the previous (to the next) stressed
//     (accented) syllable of the phrase, 0 when there is none.
//   - e5/e6: 1 + the number of content words before, and the number of
//     content words after, the current word in its phrase; e7/e8: words from
//     the previous (to the next) content word of the phrase, 0 when none.
//   - A neighbour that does not exist (no previous syllable, word or phrase)
//     reads 0; a field of the current unit that does not apply (on a pause)
//     reads "x"; on a pause, the neighbouring syllables, words and phrases are
//     the ones before and after the pause.
#ifndef SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_ENGLISH_LABELS_H_
#define SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_ENGLISH_LABELS_H_

#include <string>
#include <vector>

#include "speech/sonel2/arch/item.pb.h"

namespace speech {
namespace sonel {
namespace hmm {

// The name of the pause segment.
extern const char kEnglishPauseName[];

// The guessed part of speech of an English word ("content" for any word the
// function-word table does not hold). Case is ignored.
std::string EnglishWordClass(const std::string& word);

// One label per segment, in order: a leading pause, one per phoneme of every
// spoken word, one pause per run of pause words between spoken words, and a
// trailing pause; pauses are named `pause_name`. *phoneme_of_label (optional) receives, per label, the index
// of its phoneme in utt.phonemes(), or -1 for an inserted pause. False, with
// *error set, when a word's syllables or a syllable's phonemes lie outside
// the utterance, or a syllable has no phoneme.
bool MakeEnglishFullContextLabels(const UtteranceP& utt,
                                  std::vector<std::string>* labels,
                                  std::vector<int>* phoneme_of_label,
                                  std::string* error,
                                  const std::string& pause_name = kEnglishPauseName);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_ENGLISH_LABELS_ENGLISH_LABELS_H_
