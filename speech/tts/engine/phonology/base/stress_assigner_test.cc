/*
 * Checks both stress routes against small phonologies built from text. Definitions supplies the
 * shared phonemes, stress mark and reduction rule, and each caller adds its own stress levels and
 * triggers. The table test drives the string overload of AddStress through Setup, while the second
 * test calls the free functions and applies a written mark to a parsed pronunciation.
 */
#include "speech/tts/engine/phonology/base/stress_assigner.h"

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

namespace speech {
namespace tts {
namespace {

PhonologyDefinitions Definitions(const std::string& stress) {
  PhonologyDefinitions definitions;
  // A non-fatal check is needed because gtest's ASSERT macros return without a value, which a
  // function returning definitions cannot do.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
      R"(language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
         legalizing_vowel: "e"
         phoneme_def { name: "k" } phoneme_def { name: "f" } phoneme_def { name: "b" }
         phoneme_def { name: "a" vowel: true } phoneme_def { name: "A" vowel: true }
         phoneme_def { name: "e" vowel: true } phoneme_def { name: "o" vowel: true }
         spelling_stress_mark: "'" vowel_letters: "a e o"
         vowel_phoneme_reduction { vowel_letter: "o" stressed_phoneme: "o" unstressed_phoneme: "a" }
      )" + stress,
      &definitions));
  return definitions;
}

// In most cases A is listed at level 2 as well or left out of level 1, so that it is not
// primary-only and the spelling or trigger clue gets its turn. The dropped trigger is number 2 and
// asks for vowel 3 of a two-vowel word, so the first vowel takes the primary stress by default.
TEST(StressAssignerTest, AddStress) {
  struct Case {
    const char* what;
    const char* stress_defs;
    const char* phonemes;
    const char* spelling;
    const char* expected;  // null: fails
  } cases[] = {
      {"primary-only vowel marks the syllable",
       "stress_def { stress: 1 vowels: \"a A e o\" } stress_def { stress: 2 vowels: \"a e o\" }",
       "A . b A", "", "A1 . b a2"},
      {"orthographic letter", "stress_def { stress: 1 vowels: \"a e o\" } "
       "stress_def { stress: 2 vowels: \"a e o A\" } orthographic_stress_letters: \"\xC3\xA9\"",
       "k a . f e", "caf\xC3\xA9", "k a2 . f e1"},
      {"letter at the start", "stress_def { stress: 1 vowels: \"a e o\" } "
       "stress_def { stress: 2 vowels: \"a e o A\" } orthographic_stress_letters: \"c\"",
       "k a . f e", "cafe", "k a1 . f e2"},
      {"suffix trigger on the last syllable but one",
       "stress_def { stress: 1 vowels: \"a e o\" } stress_def { stress: 2 vowels: \"a e o A\" } "
       "primary_stress_triggers { } primary_stress_triggers { ends_with: \"f e\" }",
       "k a . f e", "", "k a1 . f e2"},
      {"trigger beyond the word is dropped",
       "stress_def { stress: 1 vowels: \"a e o\" } stress_def { stress: 2 vowels: \"a e o A\" } "
       "primary_stress_triggers { } primary_stress_triggers { } "
       "primary_stress_triggers { starts_with: \"k\" }",
       "k a . f e", "", "k a1 . f e2"},
      {"only unstressed vowels: legalizing vowel",
       "stress_def { stress: 1 vowels: \"e\" } stress_def { stress: 0 vowels: \"a o A\" }",
       "k a . f o", "", "k e1 . f o0"},
      {"no vowel at all",
       "stress_def { stress: 1 vowels: \"e\" } stress_def { stress: 0 vowels: \"a o A\" }",
       "k . f", "", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh assigner per case keeps the vowel sets filled by one Setup out of the next.
    DefaultStressAssigner assigner;
    ASSERT_TRUE(assigner.Setup(Definitions(c.stress_defs))) << c.what;
    // The preset text shows whether a failing call wrote to its output.
    std::string output = "untouched";
    android_host::ScopedLogCapture capture;
    const bool ok = assigner.AddStress(c.phonemes, c.spelling, &output);
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ(output, "untouched");
      // The message is compared letter for letter, so it has to change together with the log text
      // in AddStress. It shows "k f" because the dot is removed first.
      EXPECT_NE(capture.Text().find("No vowels found for pron: k f in stress asignnent!"),
                std::string::npos);
    } else {
      EXPECT_TRUE(ok) << c.what;
      EXPECT_EQ(output, c.expected) << c.what;
    }
  }
}

TEST(StressAssignerTest, WrittenStressMark) {
  const PhonologyDefinitions definitions =
      Definitions("stress_def { stress: 1 vowels: \"a e o A\" } stress_def { stress: 0 vowels: \"a\" }");
  std::string letter;
  int index = -1;
  // The mark comes before any vowel letter, so there is nothing to stress.
  EXPECT_FALSE(DetectStressedSyllable(definitions, "'kafe", &letter, &index));
  ASSERT_TRUE(DetectStressedSyllable(definitions, "kafo'te", &letter, &index));
  EXPECT_EQ(letter, "o");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(RemoveStressIfAny("a'b'c", "'"), "ab'c");
  EXPECT_EQ(RemoveStressIfAny("abc", ""), "abc");

  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(definitions));
  LexicalPronunciation pron(&phonology.legal_vowels());
  // The second syllable starts with the reduced vowel a. The marked o has index 1 and a reduction
  // rule, so that a becomes o with stress 1, and the old stress on the last syllable is cleared.
  ASSERT_TRUE(pron.FromString("k a0 . f a0 . b e1"));
  ASSERT_TRUE(AssignStressToPronunciation(definitions, "kafo'be", &pron));
  EXPECT_EQ(pron.ToString(), "k a0 . f o1 . b e0");
  // The marked o is the fourth vowel letter, index 3, but the pronunciation has only three
  // syllables.
  EXPECT_FALSE(AssignStressToPronunciation(definitions, "kafobeo'", &pron));
}

}  // namespace
}  // namespace tts
}  // namespace speech
