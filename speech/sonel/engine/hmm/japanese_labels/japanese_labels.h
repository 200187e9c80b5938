// Japanese full-context labels for HTS-style voices whose header names the
// context layout "HTS_TTS_JPN" (the converted voice m001):
//
//   p1^p2-p3+p4=p5/A:a1+a2+a3/B:b1-b2_b3/C:c1_c2+c3/D:d1+d2_d3/
//   E:e1_e2!e3_e4-e5/F:f1_f2#f3_f4@f5_f6|f7_f8/G:g1_g2%g3_g4-g5/H:h1_h2/
//   I:i1-i2@i3+i4&i5-i6|i7+i8/J:j1_j2/K:k1+k2-k3
//
// (one line, no spaces). The layout is the one the voice's questions test
// (htsvoice_to_hmm_voice --describe=VOICE --questions prints them):
//   p1..p5  the phonemes two before to two after (the voice's phoneme set:
//           devoiced vowels A I U E O, cl, N, palatalised consonants as one
//           phoneme; "sil" at both ends, "pau" at a pause; "xx" beyond).
//   a1      the mora's position in its accent phrase minus the phrase's
//           accent type (negative before the nucleus, 0 on it); an
//           unaccented phrase counts as accented on its last mora.
//   a2, a3  the mora's position in the phrase from its start and its end.
//   b, c, d the previous, current and next spoken word: part of speech (two
//           digits), conjugation type and conjugation form (one digit), from
//           the dictionary's POS string (table in the source); "xx" where a
//           word does not conjugate or does not exist.
//   e, f, g the previous, current and next accent phrase: moras and accent
//           type; e3, f3, g3 (a question flag) are always 0 and e4, f4, g4
//           "xx" (no question of the voice reads them); e5 (g5) is 1 when a
//           pause lies between the previous (next) phrase and this one,
//           else 0. f5/f6: the phrase's position among the breath group's
//           phrases from its start and end; f7/f8: the position of the
//           phrase's first mora among the breath group's moras from its
//           start and end.
//   h, i, j the previous, current and next breath group: accent phrases and
//           moras; i3/i4 the group's position among the utterance's groups,
//           i5/i6 (i7/i8) the position of its first phrase (first mora)
//           among the utterance's phrases (moras), from the start and end.
//   k       the utterance: breath groups, accent phrases, moras.
// A field of a unit that does not exist (no previous phrase, the current
// word of a pause) reads "xx"; on a pause or silence the neighbours are the
// units before and after it.
//
// Input is a pronounced module-system utterance (Japanese pronunciation):
// words with one syllable per mora and the mora's phonemes, the word's
// accent type (`pitch_accent`, else the number after the last "_" of its
// id) and accent-phrase start (`pitch_accent_phrase_start`), and its token's
// `user_features` (the dictionary's POS string). Structure:
//   - A word whose id is "sil" or that has no syllables, and a token without
//     words that is a phrase break (punctuation), is a pause. Pauses split
//     the utterance into breath groups; a run of pauses between spoken words
//     is one "pau" segment; pauses at either end vanish into the "sil"
//     segments.
//   - An accent phrase starts at a word with pitch_accent_phrase_start and
//     at the first word of every breath group.
//   - A breath group of more than kMaxJapanesePhrasesPerBreathGroup accent
//     phrases is split at phrase starts, with a pause, into the fewest
//     groups of near-equal phrase counts that keep to it: the voice has
//     not met a phrase later than the seventh of its breath group and
//     clusters such phrases with its pauses (half a second a phoneme).
//   - A phrase's accent type is the mora offset, within the phrase, of its
//     first word with a non-zero accent plus that accent; 0 when no word of
//     the phrase is accented. (No compound-accent rules: the words' accents
//     come from the accent stage.)
//   - Devoicing: the vowel i or u of a mora whose consonant is voiceless
//     becomes I or U when the next phoneme is a voiceless consonant, or when
//     the mora is "s u" at the end of a breath group (です, ます); never
//     on the phrase's accent nucleus, nor right after a devoiced vowel.
//     Voiceless consonants: k ky s sh t ty ch ts h hy f p py.
#ifndef SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABELS_H_
#define SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABELS_H_

#include <string>
#include <vector>

#include "speech/sonel2/arch/item.pb.h"

namespace speech {
namespace sonel {
namespace hmm {

// The names of the silence at both ends and of a pause.
extern const char kJapaneseSilenceName[];
extern const char kJapanesePauseName[];

// The label codes of a dictionary POS string ("動詞,自立,*,*,一段,連用形,*"):
// part of speech (two digits; "02", a common noun, for a string the table
// does not know), conjugation type and form (one digit each, "xx" when the
// string names none).
struct JapaneseWordCodes {
  std::string pos = "xx";
  std::string conjugation_type = "xx";
  std::string conjugation_form = "xx";
};
JapaneseWordCodes JapaneseWordCodesFromPos(const std::string& pos);

// The most accent phrases of one breath group.
constexpr int kMaxJapanesePhrasesPerBreathGroup = 7;

// The most moras an utterance may have: beyond it (some eight minutes of
// speech, far beyond what the voice's utterance questions know) the
// labels are refused rather than synthesised in one piece.
constexpr int kMaxJapaneseLabelMoras = 4000;

// One label per segment, in order: "sil", the phonemes of the spoken words
// with a "pau" for each run of pauses between them, "sil"; an utterance
// without a spoken word (punctuation or symbols only) has one "sil".
// *phoneme_of_label (optional) receives, per label, the index of its
// phoneme in utt.phonemes(), or -1 for a silence or pause. False, with
// *error set, when the utterance has more than
// kMaxJapaneseLabelMoras moras, a word's syllables or
// a syllable's phonemes lie outside the utterance, a syllable has no
// phoneme, or a word has a negative accent type.
bool MakeJapaneseFullContextLabels(const UtteranceP& utt, std::vector<std::string>* labels,
                                   std::vector<int>* phoneme_of_label, std::string* error);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABELS_H_
