// Pronunciations of SSML's phoneme element in the form of a lexicon entry
// ("t ax0 . m ey1 . t ow0": phonemes separated by spaces, "." between
// syllables, each vowel followed by its stress digit).
#ifndef SPEECH_TTS_ENGINE_SSML_IPA_H_
#define SPEECH_TTS_ENGINE_SSML_IPA_H_

#include <string>

namespace speech {
namespace tts {

// English IPA ("təˈmɑːtoʊ") onto the English voices' phoneme set (ARPAbet
// in lower case): ˈ and ˌ give the next syllable stress 1 and 2 (without
// any, the first vowel takes 1), "." and the stress marks divide
// syllables, and two vowels without a mark between them are divided
// before the consonant that precedes the second. Combining diacritics
// (U+0300 to U+036F: a ring below, a tie bar) refine a sound the phoneme
// set cannot show: they are dropped, each named once in *dropped when
// given. False with the reason (the symbol not known, no vowel) otherwise.
bool IpaToLexicon(const std::string& ipa, std::string* pronunciation, std::string* reason,
                  std::string* dropped = nullptr);

// The engine's own phonemes as --print=phonemes prints them ("t ax0 m ey1
// t ow0", vowels with their stress digit; "." and "|" allowed), divided
// into syllables as above. False with the reason when no phoneme carries a
// stress digit (no vowel) or a phoneme is not lower-case letters.
bool EnginePhonemesToLexicon(const std::string& phonemes, std::string* pronunciation,
                             std::string* reason);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_SSML_IPA_H_
