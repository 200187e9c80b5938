#include "speech/tts/engine/phonology/base/syllabify.h"

#include <gtest/gtest.h>

#include <sstream>

namespace speech {
namespace tts {
namespace {

// Onsets [t r] and [r] only; codas [t], [s t], [k]; legalizing vowel V.
const char kPhonology[] = R"(
  language: "xx" region: "YY" legalizing_vowel: "V"
  wordid_definition: "[a-z]+" spelling_definition: "[a-z]+"
  phoneme_def { name: "t" } phoneme_def { name: "r" } phoneme_def { name: "s" }
  phoneme_def { name: "n" } phoneme_def { name: "k" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "V" vowel: true }
  stress_def { stress: 0 vowels: "a V" } stress_def { stress: 1 vowels: "a V" }
  onset { group: "t" group: "r" } onset { group: "r" }
  coda { group: "t" } coda { group: "s" group: "t" } coda { group: "k" }
)";

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> pieces;
  std::string piece;
  while (in >> piece) pieces.push_back(piece);
  return pieces;
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += (text.empty() ? "" : " ") + piece;
  return text;
}

class SyllabifyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(syllabify_.Phonology::Setup(std::string(kPhonology))); }

  // The syllables as "onset/vowel:stress/coda | ...", and the result.
  std::string Run(const std::string& phonemes, bool* ok) {
    LexicalPronunciation pronunciation(&syllabify_.legal_vowels());
    *ok = syllabify_.Run(Split(phonemes), &pronunciation);
    std::string text;
    for (int i = 0; i < pronunciation.syllable_size(); ++i) {
      const LexicalSyllable& s = *pronunciation.syllable(i);
      if (i > 0) text += " | ";
      text += Join(s.onset()) + "/" + s.vowel() + ":" + std::to_string(s.stress()) + "/" +
              Join(s.coda());
    }
    return text;
  }

  Syllabify syllabify_;
};

TEST_F(SyllabifyTest, Run) {
  struct Case {
    std::string phonemes;
    std::string syllables;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"a t r a", "/a:-1/ | t r/a:-1/", true},          // longest legal onset
      {"a s t r a", "/a:-1/s | t r/a:-1/", true},       // no s t r cluster
      {"a n a", "/a:-1/n | /a:-1/", true},              // n closes the syllable
      {"s t r a", "/:-1/ | t r/a:-1/", false},           // s fits no syllable
      {"a1 t r a0", "/a:1/ | t r/a:0/", true},          // stress digits
      {"a k s t", "/a:-1/k s t", true},                 // codas are not checked
      {"t r", "/:-1/", false},                          // no vowel
      // No legal onset at all before the first vowel: the consonants stay
      // in the first syllable's onset so that a check reports them.
      {"n s a t", "n s/a:-1/t", true},
      {"", "/:-1/", false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Run(c.phonemes, &ok), c.syllables) << c.phonemes;
    EXPECT_EQ(ok, c.ok) << c.phonemes;
  }
}

TEST_F(SyllabifyTest, Legalize) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"s t", "V s t"},              // a legal coda alone
      {"", "V"},
      {"a k s t", "a k V s t"},      // no k s t coda
      {"a t r a", "a t r a"},        // already legal
      {"n a", "V n a"},              // n is no onset: it closes a V syllable
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Join(syllabify_.Legalize(Split(c.first), false)), c.second) << c.first;
  }
  Syllabify short_codas;
  std::string text = std::string(kPhonology) + " max_coda_order: 1";
  ASSERT_TRUE(short_codas.Phonology::Setup(text));
  EXPECT_EQ(Join(short_codas.Legalize(Split("a s t"), false)), "a s V t");
}

}  // namespace
}  // namespace tts
}  // namespace speech
