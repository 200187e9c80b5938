/*
 * Compiles a small phonology into an acceptor and asks it which phoneme strings it takes. Each
 * test calls Compile once with extra definition text, then Accepts for each string, sharing the
 * phonology, symbol table and acceptor held by the fixture. Stress marks play no part here: the
 * strings are bare phoneme names.
 */
#include "speech/tts/engine/phonology/analysis/phonotactic_grammar_compiler.h"

#include <gtest/gtest.h>

#include <sstream>

#include "android/host_log_sink.h"

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;

// Vowels a, e (closed syllable), o (permitted rhyme n), schwa "@" (not a
// level-1 vowel); consonant t, n and the archiphoneme N.
const char kPhonology[] = R"(
  language: "xx" region: "YY" legalizing_vowel: "a"
  wordid_definition: "[a-z]+" spelling_definition: "[a-z]+"
  phoneme_def { name: "t" } phoneme_def { name: "n" } phoneme_def { name: "s" }
  phoneme_def { name: "N" archi: true }
  phoneme_def { name: "a" vowel: true }
  phoneme_def { name: "e" vowel: true closed_syllable: true }
  phoneme_def { name: "o" vowel: true }
  phoneme_def { name: "@" vowel: true schwa: true }
  stress_def { stress: 0 vowels: "a e o @" } stress_def { stress: 1 vowels: "a e o" }
  onset { group: "t" } onset { group: "n" } onset { group: "t N s" }
  coda { group: "n" } coda { group: "t" }
  permitted_rhyme { vowel: "o" coda: "n" }
)";

class PhonotacticGrammarCompilerTest : public ::testing::Test {
 protected:
  void Compile(const std::string& extra) {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology) + extra));
    // Label 0 is reserved for epsilon, the label AddEpsilon writes, so the phonemes are numbered
    // from 1.
    symbols_.AddSymbol("<eps>", 0);
    // s and N are left out on purpose to exercise the missing-symbol path.
    for (const char* p : {"t", "n", "a", "e", "o", "@"}) symbols_.AddSymbol(p);
    PhonotacticGrammarCompiler compiler(&phonology_, &symbols_, &acceptor_);
    ASSERT_TRUE(compiler.Compile());
  }

  // Turns the string into a one-path acceptor and composes it with the grammar. Connect drops
  // states that lie on no path from start to final, so any state left means acceptance. An empty
  // string gives one state that is both start and final. Names must be in symbols_, since an
  // unknown one has no valid label.
  bool Accepts(const std::string& phonemes) {
    nlp_fst::VectorFst<StdArc> input;
    int state = input.AddState();
    input.SetStart(state);
    std::istringstream in(phonemes);
    std::string p;
    while (in >> p) {
      const int next = input.AddState();
      input.AddArc(state, StdArc(symbols_.Find(p), symbols_.Find(p), 0, next));
      state = next;
    }
    input.SetFinal(state, 0);
    nlp_fst::VectorFst<StdArc> result;
    nlp_fst::Compose(input, acceptor_, &result);
    nlp_fst::Connect(&result);
    return result.NumStates() > 0;
  }

  Phonology phonology_;
  nlp_fst::SymbolTable symbols_;
  nlp_fst::VectorFst<StdArc> acceptor_;
};

TEST_F(PhonotacticGrammarCompilerTest, SyllableStructureAndRhymes) {
  // Must exist before Compile, which is when the warnings are logged.
  android_host::ScopedLogCapture capture;
  Compile("");
  // The onset group "t N s": no symbol for s (a warning) nor N (silent).
  EXPECT_NE(capture.Text().find("Missing symbol for phoneme: s"), std::string::npos);
  EXPECT_EQ(capture.Text().find("Missing symbol for phoneme: N"), std::string::npos);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},         {"a", true},       {"t a n", true},  {"a t a", true},
      {"t t a", false},   {"a n t", false},  {"e", false},     {"e t", true},
      {"e t a", true},   {"o", false},     {"o n", true},
      {"o n a", true},    {"o t a", false},  {"@", true},      {"n a t", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Accepts(c.first), c.second) << "/" << c.first << "/";
  // Passing true computes the property if it is not yet known instead of relying on stored bits.
  EXPECT_TRUE(acceptor_.Properties(nlp_fst::kNoEpsilons, true) & nlp_fst::kNoEpsilons);
  EXPECT_TRUE(acceptor_.Properties(nlp_fst::kILabelSorted, true) & nlp_fst::kILabelSorted);
}

TEST_F(PhonotacticGrammarCompilerTest, SinglePrimaryStressNeedsALevelOneVowel) {
  Compile(" single_primary_stress_required: true");
  EXPECT_FALSE(Accepts("@"));
  EXPECT_FALSE(Accepts("t @ n"));
  // The level-1 vowel may come after or before the schwa: once a has been read, the main part
  // accepts any vowel.
  EXPECT_TRUE(Accepts("t @ t a"));
  EXPECT_TRUE(Accepts("a t @"));
  EXPECT_TRUE(Accepts(""));
}

TEST_F(PhonotacticGrammarCompilerTest, AbsentOrFalseSinglePrimaryAcceptsTheSchwa) {
  // Covers the false setting; the absent one is covered by the "@" case above, compiled with no
  // extra text.
  Compile(" single_primary_stress_required: false");
  EXPECT_TRUE(Accepts("@"));
}

}  // namespace
}  // namespace tts
}  // namespace speech
