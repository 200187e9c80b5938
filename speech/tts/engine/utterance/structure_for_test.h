// Test and benchmark helper: builds a consistent linguistic structure of a
// given shape the way the writing stages do (append, then link), and renders
// every link of a list for comparisons.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_STRUCTURE_FOR_TEST_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_STRUCTURE_FOR_TEST_H_

#include <sstream>
#include <string>
#include <vector>

#include "google/protobuf/repeated_field.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure.pb.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {
namespace testing {

// shape[t][w][s] is the phoneme count of syllable s of word w of token t.
// Items are named by level and position: "t0", "w0", "s0", "p0".
using Shape = std::vector<std::vector<std::vector<int>>>;

inline LinguisticStructure BuildStructure(const Shape& shape) {
  LinguisticStructure structure;
  LinguisticStructureHelper helper(&structure);
  for (const auto& token_shape : shape) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_name("t" + std::to_string(GetOwnIndex(*token)));
    for (const auto& word_shape : token_shape) {
      if (!token->links().has_first_child()) {
        token->mutable_links()->set_first_child(structure.words_size());
      }
      Word* word = helper.AppendWordWithoutLinks();
      word->set_id("w" + std::to_string(GetOwnIndex(*word)));
      SetParent(word, GetOwnIndex(*token));
      token->mutable_links()->set_last_child(structure.words_size() - 1);
      for (int phonemes : word_shape) {
        if (!word->links().has_first_child()) {
          word->mutable_links()->set_first_child(structure.syllables_size());
        }
        Syllable* syllable = helper.AppendSyllableWithoutLinks();
        syllable->set_name("s" + std::to_string(GetOwnIndex(*syllable)));
        SetParent(syllable, GetOwnIndex(*word));
        word->mutable_links()->set_last_child(structure.syllables_size() - 1);
        for (int p = 0; p < phonemes; ++p) {
          if (!syllable->links().has_first_child()) {
            syllable->mutable_links()->set_first_child(
                structure.phonemes_size());
          }
          Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
          phoneme->set_name("p" + std::to_string(GetOwnIndex(*phoneme)));
          SetParent(phoneme, GetOwnIndex(*syllable));
          syllable->mutable_links()->set_last_child(
              structure.phonemes_size() - 1);
        }
      }
    }
  }
  return structure;
}

// "own:parent:first,last " per item, -1 for an absent link.
template <typename T>
std::string LinksOf(const google::protobuf::RepeatedPtrField<T>& items) {
  std::ostringstream out;
  for (const T& item : items) {
    out << GetOwnIndex(item) << ":" << GetParent(item) << ":"
        << GetFirstChild(item) << "," << GetLastChild(item) << " ";
  }
  return out.str();
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_STRUCTURE_FOR_TEST_H_
