/*
 * Builds phonologies from a small made-up language and checks what setup accepts, what it logs
 * when it refuses, and what the queries answer afterwards. One text definition serves all the
 * tests; where a test needs a difference, an extra fragment is merged into it, so a case spells
 * out only what it changes. Setup returns just false on failure, so the failure table tells one
 * rejection from another by the logged message. Each test sets up its own objects and passes no
 * state to the next.
 */
#include "speech/tts/engine/phonology/base/phonology.h"

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "speech/tts/engine/phonology/base/lexical_word.h"

namespace speech {
namespace tts {
namespace {

// Five consonants, two vowels (a with levels 0 and 1, e with level 1 only).
const char kDefinitions[] = R"(
  language: "xx" region: "YY"
  wordid_definition: "[a-z_0-9]+" spelling_definition: "[a-z]+"
  legalizing_vowel: "a"
  phoneme_def { name: "t" manner: STOP poa: ALVEOLAR }
  phoneme_def { name: "d" manner: STOP poa: ALVEOLAR voiced: true }
  phoneme_def { name: "n" manner: NASAL voiced: true }
  phoneme_def { name: "l" manner: LATERAL voiced: true }
  phoneme_def { name: "r" manner: APPROXIMANT voiced: true }
  phoneme_def { name: "a" vowel: true }
  phoneme_def { name: "e" vowel: true syllabic_consonant: true }
  stress_def { stress: 1 vowels: "e  a" }
  stress_def { stress: 0 vowels: "a" }
  onset { group: "t  d" }
  onset { group: "t" group: "r" }
  coda { group: "n" }
  permitted_rhyme { vowel: "a" coda: "n" }
  banned_rhyme { vowel: "e" coda: "t" ignore_syllabification: false }
)";

PhonologyDefinitions Definitions(const std::string& extra = "") {
  PhonologyDefinitions definitions;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
  // Merging appends repeated fields and overwrites singular ones. An extra phoneme_def or
  // stress_def therefore joins the base entries and can clash with them, while an extra
  // wordid_definition replaces the base pattern.
  EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(extra, &definitions));
  return definitions;
}

TEST(PhonologyTest, SetupBuildsInventoryStressAndIds) {
  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(Definitions()));
  EXPECT_EQ(phonology.language_region(), "xx-YY");
  // Level 1 comes first because it is written first, and its "e  a" is sorted, giving a1, e1;
  // level 0 then adds a0.
  EXPECT_EQ(phonology.legal_vowels(), (std::vector<std::string>{"a1", "e1", "a0"}));
  EXPECT_EQ(phonology.stresses(), (std::vector<int>{1, 0}));
  // Sorted: a d e l n r sil t.
  EXPECT_EQ(phonology.PhoneId("a"), 0);
  EXPECT_EQ(phonology.PhoneId("sil"), 6);
  EXPECT_EQ(phonology.PhoneId("t"), 7);
  EXPECT_EQ(phonology.PhoneId("x"), -1);
  EXPECT_EQ(phonology.consonants(), (std::set<std::string>{"d", "l", "n", "r", "t"}));
  EXPECT_EQ(phonology.vowels_no_stress(), (std::set<std::string>{"a", "e"}));
  EXPECT_TRUE(phonology.voiced("a"));
  EXPECT_FALSE(phonology.voiced("e"));  // a syllabic consonant without "voiced"
  EXPECT_FALSE(phonology.voiced("t"));
  EXPECT_TRUE(phonology.obstruent("d"));
  // An unknown phoneme has manner 0, which must not count as an obstruent.
  EXPECT_FALSE(phonology.obstruent("x"));
  EXPECT_TRUE(phonology.stress_vowel(0, "a"));
  EXPECT_FALSE(phonology.stress_vowel(0, "e"));
  EXPECT_TRUE(phonology.wordid_definition().CheckFullMatch("read_1"));
  EXPECT_TRUE(phonology.spelling_definition().CheckFullMatch("read"));
  std::string match;
  // t and d are both alveolar stops and differ, apart from the name, only in the voiced mark.
  EXPECT_TRUE(phonology.FindVoicingMatch("t", &match));
  EXPECT_EQ(match, "d");
}

// Setup stops at its first failing step, so each fragment has to pass the earlier steps to reach
// the message it expects. The merge rule case, for instance, uses only known phonemes and fails
// because a is a vowel.
TEST(PhonologyTest, SetupFailures) {
  struct Case {
    const char* what;
    const char* extra;
    const char* message;
  } cases[] = {
      {"sil defined", "phoneme_def { name: \"sil\" }",
       "'sil' may not be an existing phoneme in the phonology."},
      {"duplicate phoneme", "phoneme_def { name: \"t\" }", "Duplicate phoneme encountered: "},
      {"vowel without stress", "phoneme_def { name: \"o\" vowel: true }",
       "Vowel not found in stress definition: o"},
      {"stress vowel not in inventory", "stress_def { stress: 2 vowels: \"u\" }",
       "Vowel in stress defs not found in phoneme definitions: u"},
      {"duplicate level", "stress_def { stress: 1 vowels: \"a\" }",
       "Duplicate stress value found in stress definitions: 1"},
      {"illegal onset", "onset { group: \"t x\" }", "Checking native onset clusters failed."},
      {"mixed foreign group",
       "foreign_phoneme_def { name: \"x\" } foreign_onset { group: \"t x\" }",
       "Cluster definition contains illegal foreign phonemes: t x"},
      {"bad regex", "wordid_definition: \"(\"", "Failed to compile wordid_definition regex: ("},
      {"merge rule vowel", "compound_merge_rules { original: \"t . a\" replacement: \"d . t\" }",
       "Consonant in compound rule does not exist"},
      {"two fallback groups",
       "phoneme_fallback_map { phoneme: \"t\" group: \"d\" } "
       "phoneme_fallback_map { phoneme: \"t\" group: \"n\" }",
       "Two groups of phoneme alternatives found for t"},
  };
  for (const Case& c : cases) {
    // A fresh capture and phonology per case keep an earlier case's log or leftover phonemes from
    // deciding this one.
    android_host::ScopedLogCapture capture;
    Phonology phonology;
    EXPECT_FALSE(phonology.Setup(Definitions(c.extra))) << c.what;
    // A substring match, so a table entry may stop before the variable part, as the duplicate
    // phoneme message does.
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": "
                                                                  << capture.Text();
  }
  // The foreign cluster is fine when all its phonemes are foreign.
  Phonology phonology;
  EXPECT_TRUE(phonology.Setup(
      Definitions("foreign_phoneme_def { name: \"x\" } foreign_onset { group: \"x\" }")));
  EXPECT_TRUE(phonology.LegalOnset({"x"}, true));
  EXPECT_FALSE(phonology.LegalOnset({"x"}, false));
  // A second Setup from definitions fails; from text it clears first.
  EXPECT_FALSE(phonology.Setup(Definitions()));
  EXPECT_TRUE(phonology.Setup(std::string(kDefinitions)));
}

TEST(PhonologyTest, ClustersAndRhymes) {
  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(Definitions()));
  EXPECT_TRUE(phonology.LegalOnset({}, false));
  EXPECT_TRUE(phonology.LegalOnset({"d"}, false));  // two spaces in the group
  // Each group is one position: t fills the first, r the second. Swapping them fails, and t t r
  // fails because no onset has three positions.
  EXPECT_TRUE(phonology.LegalOnset({"t", "r"}, false));
  EXPECT_FALSE(phonology.LegalOnset({"r", "t"}, false));
  EXPECT_FALSE(phonology.LegalOnset({"t", "t", "r"}, false));
  EXPECT_TRUE(phonology.LegalCoda({"n"}, false));
  EXPECT_FALSE(phonology.LegalCoda({"t"}, false));
  EXPECT_TRUE(phonology.LegalRhyme("a", "n"));
  // One permitted rhyme makes the list exclusive for that vowel: a accepts n and refuses the rest.
  // A vowel with only banned rhymes, such as e, accepts whatever is not banned.
  EXPECT_FALSE(phonology.LegalRhyme("a", "t"));
  EXPECT_FALSE(phonology.LegalRhyme("e", "t", false));
  EXPECT_TRUE(phonology.LegalRhyme("e", "t", true));  // not a cross-boundary rule
  EXPECT_TRUE(phonology.LegalRhyme("e", "n"));
  // These sets hold cross-boundary rhymes only. The a-n rule leaves ignore_syllabification unset
  // and still appears, while e-t sets it to false and is left out below.
  EXPECT_EQ(phonology.PermittedRhymes("a"), (std::set<std::string>{"n"}));
  EXPECT_TRUE(phonology.BannedRhymes("e").empty());
  std::vector<std::string> legal = phonology.legal_vowels();
  // Both syllables receive a pointer to the local list, which is declared first and so outlives
  // them.
  LexicalSyllable syllable(&legal), next(&legal);
  ASSERT_TRUE(syllable.FromString("t a1"));
  ASSERT_TRUE(next.FromString("t a0"));
  // The first syllable has no coda, so the consonant tested is the t that opens the next one. The
  // rule is written for plain a and must still apply to a1.
  EXPECT_FALSE(phonology.LegalRhyme(syllable, &next));  // a before t across the boundary
}

TEST(PhonologyTest, StripStressAndDiphones) {
  std::string phoneme = "aa12";
  // 7 is a marker that no call here should produce, so it shows whether stress was written.
  int stress = 7;
  Phonology::StripStress(&phoneme, &stress);
  EXPECT_EQ(phoneme, "aa");
  // Only the last digit gives the stress, though both digits are removed.
  EXPECT_EQ(stress, 2);
  phoneme = "n";
  Phonology::StripStress(&phoneme, &stress);
  EXPECT_EQ(stress, -1);
  phoneme.clear();
  stress = 7;
  Phonology::StripStress(&phoneme, &stress);
  EXPECT_EQ(stress, 7);

  Phonology plain;
  ASSERT_TRUE(plain.Setup(Definitions()));
  std::vector<std::string> units;
  EXPECT_FALSE(plain.AlternativeDiphones("a-t", &units));
  EXPECT_FALSE(plain.AlternativeDiphones("a-t-n", &units));
  Phonology fallback;
  ASSERT_TRUE(fallback.Setup(Definitions("phoneme_fallback_map { phoneme: \"a\" group: \"e\" }")));
  ASSERT_TRUE(fallback.AlternativeDiphones("a-t", &units));
  // Only a has a fallback entry; t stands for itself, so the result is two units. The vector was
  // also passed to the two failed calls above, and nothing from them may show up here.
  EXPECT_EQ(units, (std::vector<std::string>{"a-t", "e-t"}));
  // The same n gives "0" after t but its own name after a; a vowel gives "v" even when nothing
  // precedes it.
  EXPECT_EQ(fallback.SonorantPollution("t", "n"), "0");
  EXPECT_EQ(fallback.SonorantPollution("a", "n"), "n");
  EXPECT_EQ(fallback.SonorantPollution("", "a"), "v");
}

}  // namespace
}  // namespace tts
}  // namespace speech
