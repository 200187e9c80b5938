// Test helpers: a small voice configuration (phone sets, word types, value
// tables, a phone and a diphone "specification" tree) written as parameter
// text, and the parser that turns such text into a TreeMap. Test-only.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_VOICE_CONFIG_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_VOICE_CONFIG_TEST_UTIL_H_

#include <string>

#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {
namespace testing_util {

// Phones: vowels i e a o ai (ai a diphthong), consonants s t r N k n l j p,
// and sil; "u" is a vowel of no height, position or quantity. "the" and
// "a" are function words.
inline const char* VoicePhones() {
  return R"(phone_defs.all { "sil" "s" "t" "r" "i" "N" "k" "a" "e" "n" "o" "ai" "l" "j" "p" "u" } ;
phone_defs.vowel { "i" "e" "a" "o" "ai" "u" } ;
phone_defs.consonant { "s" "t" "r" "N" "k" "n" "l" "j" "p" } ;
phone_defs.voiced { "r" "N" "n" "l" "j" "i" "e" "a" "o" "ai" } ;
phone_defs.unvoiced { "s" "t" "k" "p" } ;
phone_defs.stop { "t" "k" "p" } ;
phone_defs.fricative { "s" } ;
phone_defs.approximant { "r" "j" } ;
phone_defs.lateral { "l" } ;
phone_defs.nasal { "N" "n" } ;
phone_defs.affricate { "x" } ;
phone_defs.close { "i" } ;
phone_defs.openmid { "e" "o" } ;
phone_defs.open { "a" "ai" "i" } ;
phone_defs.front { "i" "e" "ai" } ;
phone_defs.back { "a" "o" } ;
phone_defs.diphthong { "ai" } ;
phone_defs.target_close { "ai" } ;
phone_defs.target_front { "ai" } ;
phone_defs.rounded { "o" } ;
phone_defs.unrounded { "i" "e" "a" "ai" } ;
phone_defs.target_unrounded { "ai" } ;
phone_defs.long { "a" "o" "ai" } ;
phone_defs.short { "i" "e" } ;
phone_defs.obstruent { "s" "t" "k" "p" } ;
phone_defs.sonorant { "r" "N" "n" "l" "j" "i" "e" "a" "o" "ai" } ;
phone_defs.labial { "p" } ;
phone_defs.alveolar { "s" "t" "n" "l" "r" } ;
phone_defs.palatal { "j" } ;
phone_defs.velar { "k" "N" } ;
phone_defs.strident { "s" } ;
phone_defs.liquid { "l" "r" } ;
phone_defs.word_type { "the" "a" } ;
phone_defs.comment "not a set" ;
word_type.function { "the" "a" } ;
features.stress { "0" "1" "2" } ;
features.word_type { "the" "a" } ;
features.height { "sil" "none" "close" "openmid" "open" } ;
features.vowel { "x" } ;
features.description { "sil" "vowel" "consonant" } ;
features.retroflex_ { "retroflex" "none" } ;
features.coronal { "coronal" "none" } ;
)";
}

// Phone units with a few features of each kind.
inline std::string PhoneVoiceText() {
  return std::string(VoicePhones()) + R"(unit_type "phone" ;
specification.segment.this { "name" "height" "manner" "phon_pos" "stress" } ;
specification.segment.prev { "name" } ;
specification.segment.next { "name" "voicing" } ;
specification.syllable.this { "num_phonemes_in_syllable" } ;
specification.word.this { "word_type" "num_syllables_in_word" } ;
specification.phrase.next { "num_words_in_phrase" } ;
specification.utterance.this { "num_phrases_in_utterance" } ;
)";
}

// Diphone units: left, joint and right groups.
inline std::string DiphoneVoiceText() {
  return std::string(VoicePhones()) + R"(unit_type "diphone" ;
specification.left.segment.this { "name" "vpos" } ;
specification.left.segment.prev { "name" } ;
specification.joint.segment.this { "phon_pos" "voicing" } ;
specification.right.segment.this { "name" "sonorant_pollution" } ;
specification.right.syllable.this { "stress" } ;
specification.right.word.next { "forward_position_of_word_in_utterance" } ;
)";
}

// Parses parameter text, one or more definitions per line, into `map`.
inline bool ParseParams(const std::string& text, TreeMap* map) {
  for (const std::string& line : string_utils::SplitString(text, '\n')) {
    if (!TreeMap::StringToTreeMap(line, map, nullptr)) return false;
  }
  return true;
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_VOICE_CONFIG_TEST_UTIL_H_
