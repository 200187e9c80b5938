// Test helpers: small linguistic utterances built item by item, every link
// set explicitly.
//
//   LinguisticUtterance u;
//   UtteranceBuilder b(&u);
//   b.Phrase("p");  b.Token("hello");  b.Word("hello");  b.Syllable("1");
//   b.Phoneme("h");  b.Spec();  b.Phoneme("e");  b.Spec();
//
// Each call appends an item to its level and makes it the last daughter of
// the most recent item of the level above (the first daughter too when that
// one has none yet). Test-only.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_TEST_UTIL_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace testing_util {

class UtteranceBuilder {
 public:
  explicit UtteranceBuilder(LinguisticUtterance* u) : u_(u) {}

  LinguisticItem* Phrase(const std::string& name) {
    LinguisticItem* item = u_->phrases()->Append();
    item->set("name", name);
    return item;
  }
  LinguisticItem* Token(const std::string& name) {
    LinguisticItem* item = Add(u_->tokens(), u_->phrases()->tail());
    item->set("name", name);
    return item;
  }
  LinguisticItem* Word(const std::string& name) {
    LinguisticItem* item = Add(u_->words(), u_->tokens()->tail());
    item->set("name", name);
    return item;
  }
  LinguisticItem* Syllable(const std::string& stress) {
    LinguisticItem* item = Add(u_->syllables(), u_->words()->tail());
    item->set("stress", stress);
    return item;
  }
  LinguisticItem* Phoneme(const std::string& name) {
    LinguisticItem* item = Add(u_->phonemes(), u_->syllables()->tail());
    item->set("name", name);
    return item;
  }
  LinguisticItem* Spec() { return Add(u_->specifications(), u_->phonemes()->tail()); }

  // One phrase named `phrase`; per entry of `words` one token, word and
  // syllable, and per character of the entry one phoneme, each with one
  // specification when `specs` is set.
  void Simple(const std::string& phrase, const std::vector<std::string>& words, bool specs) {
    Phrase(phrase);
    for (const std::string& w : words) {
      Token(w);
      Word(w);
      Syllable("1");
      for (char c : w) {
        Phoneme(std::string(1, c));
        if (specs) Spec();
      }
    }
  }

 private:
  // Appends to `stream` under `parent` (none when absent), links set by
  // hand: the new item's parent, and the parent's daughter range.
  LinguisticItem* Add(LinguisticStream* stream, LinguisticItem* parent) {
    LinguisticItem* item = stream->Append();
    if (parent != nullptr) {
      item->set_parent(parent);
      if (parent->first_daughter() == nullptr) parent->first_daughter(item);
      parent->last_daughter(item);
    }
    return item;
  }

  LinguisticUtterance* u_;
};

// The "name" features of a stream, head first, joined with blanks; "-" for
// an item without one.
inline std::string Names(const LinguisticStream& stream) {
  std::string text;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    std::string name = "-";
    if (item->contains("name")) item->GetString("name", &name);
    if (!text.empty()) text += " ";
    text += name;
  }
  return text;
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_TEST_UTIL_H_
