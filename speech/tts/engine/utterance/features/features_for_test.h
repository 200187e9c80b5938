// Test and benchmark helpers of the feature calculation: a small phonology
// and utterances built word by word the way the pronunciation stages leave
// them (one token per word, every link set).
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_

#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace testing {

// Vowels a e i o (e a schwa, o rounded and closed-syllable), the syllabic
// consonant m marked as vowel, consonants h k t s p (voiceless) and n l r
// (voiced nasal, lateral, approximant).
constexpr char kPhonologyText[] = R"pb(
  language: "xx"
  region: "YY"
  wordid_definition: "[a-z_0-9]+"
  spelling_definition: "[a-z]+"
  legalizing_vowel: "a"
  phoneme_def { name: "a" vowel: true height: OPEN position: CENTRAL length: SHORT }
  phoneme_def { name: "e" vowel: true schwa: true height: MID position: CENTRAL }
  phoneme_def { name: "i" vowel: true height: CLOSE position: FRONT length: LONG }
  phoneme_def { name: "o" vowel: true rounded: true closed_syllable: true height: CLOSEMID position: BACK }
  phoneme_def { name: "m" vowel: true syllabic_consonant: true manner: NASAL poa: LABIAL voiced: true }
  phoneme_def { name: "h" manner: FRICATIVE poa: GLOTTAL voiced: false }
  phoneme_def { name: "k" manner: STOP poa: VELAR voiced: false }
  phoneme_def { name: "t" manner: STOP poa: ALVEOLAR voiced: false }
  phoneme_def { name: "s" manner: FRICATIVE poa: ALVEOLAR voiced: false }
  phoneme_def { name: "p" manner: STOP poa: LABIAL voiced: false }
  phoneme_def { name: "n" manner: NASAL poa: ALVEOLAR voiced: true }
  phoneme_def { name: "l" manner: LATERAL poa: ALVEOLAR voiced: true }
  phoneme_def { name: "r" manner: APPROXIMANT poa: ALVEOLAR voiced: true }
  stress_def { stress: 0 vowels: "a e i o m" }
  stress_def { stress: 1 vowels: "a i o m" }
)pb";

inline PhonologyDefinitions TestPhonologyDefinitions() {
  PhonologyDefinitions definitions;
  google::protobuf::TextFormat::ParseFromString(kPhonologyText, &definitions);
  return definitions;
}

struct TestSyllable {
  int stress;  // -1 (UNSPECIFIED_STRESS) for a silence syllable.
  std::vector<std::string> phonemes;
};

struct TestWord {
  std::string id;
  std::vector<TestSyllable> syllables;
};

// The silence word: id "sil", one silence syllable with the phoneme "sil".
inline TestWord Sil() { return {"sil", {{-1, {"sil"}}}}; }

// One token per word, named after it; syllables named after their phonemes.
inline Utterance MakeUtterance(const std::vector<TestWord>& words) {
  Utterance utt;
  LinguisticStructure* structure = utt.mutable_linguistic();
  LinguisticStructureHelper helper(structure);
  for (const TestWord& test_word : words) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_name(test_word.id);
    Word* word = helper.AppendWordWithoutLinks();
    word->set_id(test_word.id);
    SetParent(word, GetOwnIndex(*token));
    token->mutable_links()->set_first_child(GetOwnIndex(*word));
    token->mutable_links()->set_last_child(GetOwnIndex(*word));
    for (const TestSyllable& test_syllable : test_word.syllables) {
      Syllable* syllable = helper.AppendSyllableWithoutLinks();
      syllable->set_stress(static_cast<Stress>(test_syllable.stress));
      SetParent(syllable, GetOwnIndex(*word));
      if (!word->links().has_first_child()) {
        word->mutable_links()->set_first_child(GetOwnIndex(*syllable));
      }
      word->mutable_links()->set_last_child(GetOwnIndex(*syllable));
      std::string name;
      for (const std::string& phoneme_name : test_syllable.phonemes) {
        Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
        phoneme->set_name(phoneme_name);
        SetParent(phoneme, GetOwnIndex(*syllable));
        if (!syllable->links().has_first_child()) {
          syllable->mutable_links()->set_first_child(GetOwnIndex(*phoneme));
        }
        syllable->mutable_links()->set_last_child(GetOwnIndex(*phoneme));
        name += phoneme_name;
      }
      syllable->set_name(name);
    }
  }
  return utt;
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_
