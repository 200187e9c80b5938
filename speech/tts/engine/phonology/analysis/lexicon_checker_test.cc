/*
 * Runs LexiconChecker over a small made-up phonology and compares the report text it yields. The
 * fixture sets up one checker from kPhonology, and its helpers turn a string such as "t a1 . n a0"
 * into a pronunciation and the reports into one line. Dots part the syllables, and the digit after
 * a vowel is its stress. Since many expectations hold whole strings or lists, a reworded,
 * reordered or extra report can fail a test.
 */
#include "speech/tts/engine/phonology/analysis/lexicon_checker.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace speech {
namespace tts {
namespace {

// Consonants t n s, the foreign consonant x; vowels a, e (closed
// syllable); onsets [t] [n] [s t]; codas [n] [t]; foreign onset [x].
const char kPhonology[] = R"(
  language: "xx" region: "YY" legalizing_vowel: "a"
  wordid_definition: "[a-z]+" spelling_definition: "[a-z]+"
  phoneme_def { name: "t" } phoneme_def { name: "n" } phoneme_def { name: "s" }
  phoneme_def { name: "a" vowel: true }
  phoneme_def { name: "e" vowel: true closed_syllable: true }
  foreign_phoneme_def { name: "x" }
  stress_def { stress: 0 vowels: "a e" } stress_def { stress: 1 vowels: "a e" }
  onset { group: "t" } onset { group: "n" } onset { group: "s" group: "t" }
  coda { group: "n" } coda { group: "t" } coda { group: "s" }
  foreign_onset { group: "x" }
)";

class LexiconCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(checker_.Setup(std::string(kPhonology)));
    // These two checks look across syllable boundaries. With them off, Check sees only inventory
    // and syllable-structure reports; a test that wants them must switch them on again.
    checker_.set_check_max_onset(false);
    checker_.set_check_geminates(false);
  }

  // Needs SetUp to have run, as the vowel set comes from the checker's phonology. Parsing does not
  // test the inventory: "x a1 q" parses, and q is left for CheckPhonotactics to report.
  LexicalPronunciation Pron(const std::string& text) {
    LexicalPronunciation pronunciation(&checker_.phonology().legal_vowels());
    EXPECT_TRUE(pronunciation.FromString(text)) << text;
    return pronunciation;
  }

  // The reports as "description [part]" joined by "; ".
  std::string Check(const std::string& text, bool foreign) {
    std::string result;
    for (const LexiconReport& report : checker_.CheckPhonotactics(Pron(text), nullptr, foreign)) {
      EXPECT_FALSE(report.has_full());
      if (!result.empty()) result += "; ";
      result += checker_.ReportToString(report);
    }
    return result;
  }

  LexiconChecker checker_;
};

TEST_F(LexiconCheckerTest, Phonotactics) {
  // An illegal phoneme hides the structure reports: x is no native onset either, yet "x a1 q . t
  // a0" expects nothing about onsets. Clusters are judged whole, so [n,t] fails as a coda though n
  // and t each pass alone. The closed vowel e needs a consonant after it, which the next onset can
  // supply: "e1 . t a0" passes, "e1 . a0" does not.
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"t a1 . n a0", false, ""},
      {"s t a1 n", false, ""},
      {"x a1 q . t a0", false, "illegal phoneme [x]; illegal phoneme [q]"},
      {"x a1", true, ""},
      {"x a1", false, "illegal phoneme [x]"},
      {"n t a1", false, "illegal onset [n,t]"},
      {"t a1 n t", false, "illegal coda [n,t]"},
      {"t e1", false, "Closed syllable vowel at end of syllable [e]"},
      {"e1 . t a0", false, ""},
      {"e1 . a0", false, "Closed syllable vowel at end of syllable [e]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(std::get<0>(c), std::get<1>(c)), std::get<2>(c)) << std::get<0>(c);
  }
  // A first syllable without a vowel: one report, nothing about later ones.
  LexicalPronunciation missing = Pron("t a1 . n a0 t");
  missing.syllable(0)->set_vowel("");
  const LexiconChecker::Reports reports = checker_.CheckPhonotactics(missing, nullptr, false);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].description(), "Syllable is missing its vowel");
}

TEST_F(LexiconCheckerTest, MaxOnsetGeminatesAndStress) {
  checker_.set_check_max_onset(true);
  checker_.set_check_geminates(true);
  // At the first boundary [s t] is a legal onset, so s could move right and the max-onset check
  // reports. At the second, [t t] is no legal onset, so only the geminate check reports the equal
  // consonants.
  const LexiconChecker::Reports reports =
      checker_.CheckPhonotactics(Pron("a1 s . t a0 t . t a0"), nullptr, false);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].description(), "Max-onset violation; prefer /a  . s t a/");
  EXPECT_EQ(reports[0].part(), "a s . t a");
  EXPECT_EQ(reports[0].level(), LexiconReport::WARNING);
  EXPECT_EQ(reports[1].description(), "Illegal geminate consonant");
  EXPECT_EQ(reports[1].part(), "t . t");

  EXPECT_TRUE(checker_.CheckStress(Pron("t a1 . n a0"), nullptr).empty());
  // at(0) throws on an empty list, so a missing report fails the test instead of reading past the
  // end.
  EXPECT_EQ(checker_.CheckStress(Pron("t a1 . n a1"), nullptr).at(0).description(),
            "Only one primary stress allowed in each pronunciation");
  EXPECT_EQ(checker_.CheckStress(Pron("t a0"), nullptr).at(0).description(),
            "Missing primary stress syllable");
  EXPECT_EQ(checker_.PrimaryStressCount(Pron("t a1 . n a1 . a0")), 2);
}

TEST_F(LexiconCheckerTest, WordChecksAndReportText) {
  LexicalWord word(&checker_.phonology().legal_vowels());
  word.set_wordid("ta");
  word.SetSpelling("xx.0", "ta");
  word.SetPronunciation("xx-YY.0", Pron("t a1"));
  LexiconChecker::Reports reports;
  EXPECT_TRUE(checker_.CheckWord(word, &reports));
  word.SetPronunciation("xx-YY.1", Pron("t a1"));
  // The capital falls outside [a-z]+, and the second pronunciation repeats the first. With both
  // problems in one word, the list below also fixes their order: spelling before duplicates.
  word.SetSpelling("xx.1", "T");
  EXPECT_FALSE(checker_.CheckWord(word, &reports));
  std::vector<std::string> descriptions;
  for (const LexiconReport& report : reports) descriptions.push_back(report.description());
  EXPECT_EQ(descriptions, (std::vector<std::string>{"Illegal characters in spelling definition",
                                                    "ta contains a duplicate pronunciation"}));
  EXPECT_EQ(checker_.ReportToString(LexiconChecker::AddReport("illegal phoneme", "x", "")),
            "illegal phoneme [x]");
  EXPECT_EQ(checker_.ReportToString(LexiconChecker::AddReport("d", "p", "f")), "d [p] found in f");

  std::vector<LexiconReport> parsed;
  checker_.CheckPronunciationString("t a1 . n a0", false, false, &parsed);
  EXPECT_TRUE(parsed.empty());
  checker_.CheckPronunciationString("t a1 q", false, false, &parsed);
  EXPECT_FALSE(parsed.empty());
}

TEST_F(LexiconCheckerTest, PrintReportsLabelsEveryNonWarningAsError) {
  // Writes out text still buffered, which could otherwise end up in the captured output.
  fflush(stdout);
  testing::internal::CaptureStdout();
  checker_.PrintReports({LexiconChecker::AddReport("a", "", "", LexiconReport::INFO),
                         LexiconChecker::AddReport("b", "", "", LexiconReport::WARNING)});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Lexicon error: a\nLexicon warning: b\n");
}

}  // namespace
}  // namespace tts
}  // namespace speech
