/*
 * Builds small linked structures, damages one link or list at a time, and checks both the verdict
 * of CheckIntegrity and the exact text it logs. A table drives the first test: each row gives a
 * shape, an optional change, the expected verdict and the findings. The structure is serialised
 * before and after the check to show that checking alters nothing. The second test pins the
 * complete dump that follows a fatal finding. Because log text is compared literally, rewording a
 * message in the helper means changing the expectations here too.
 */
#include <android/host_log_sink.h>

#include <algorithm>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing::BuildStructure;
using testing::Shape;

// `shape` lists tokens, then words, then the phoneme count of each syllable, so {{{1}, {1, 1}}} is
// one token with a word of one syllable and a word of two, each syllable holding one phoneme.
struct IntegrityCase {
  const char* name;
  Shape shape;
  std::function<void(LinguisticStructure*)> change;  // May be empty.
  bool intact;
  // The findings: the whole log for an intact structure; for a broken one
  // the log up to "Broken utterance".
  std::string findings;
};

TEST(CheckIntegrityTest, FindingsAndVerdicts) {
  // Intact does not mean silent: a childless word only gives a warning, and a lone first or last
  // child link is logged as an error, yet both rows expect the check to pass.
  const IntegrityCase cases[] = {
      {"empty structure", {}, nullptr, true, ""},
      {"tokens without words", {{}, {}}, nullptr, true, ""},
      {"a token without words among others", {{{1}}, {}, {{1}}}, nullptr, true, ""},
      {"words without any tokens", {{{1}, {2}}},
       [](LinguisticStructure* s) { s->clear_tokens(); }, true, ""},
      {"a word without syllables between words with syllables",
       {{{1}, {}, {1}}}, nullptr, true,
       "WARNING: Incomplete utterance: word 1 has no children."},
      {"a first child without last child is ignored for contiguity",
       {{{1}, {}, {1}}},
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_first_child(1); },
       true, "ERROR: Corrupt utterance: word 1 has first_child but not last_child."},
      {"a last child without first child",
       {{{1}, {}, {1}}},
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_last_child(0); },
       true, "ERROR: Corrupt utterance: word 1 has last_child but not first_child."},
      {"missing own index", {{{1}}},
       [](LinguisticStructure* s) { s->mutable_tokens(0)->mutable_links()->clear_own_index(); },
       false, "ERROR: Corrupt utterance: token 0 own index is missing."},
      {"wrong own index", {{{1}, {1}}},
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_own_index(5); },
       false, "ERROR: Corrupt utterance: word 1 own index is 5."},
      {"child outside the child list", {{{1}}},
       [](LinguisticStructure* s) { s->mutable_syllables(0)->mutable_links()->set_last_child(3); },
       false, "ERROR: Corrupt utterance: syllable 0 has child outside range of phoneme"},
      {"child without parent", {{{1}}},
       [](LinguisticStructure* s) { s->mutable_phonemes(0)->mutable_links()->clear_parent(); },
       false, "ERROR: Corrupt utterance: phoneme 0 is a child but its parent is not set"},
      {"phonemes pointing at the wrong syllable", {{{1, 1}}},
       [](LinguisticStructure* s) { s->mutable_phonemes(1)->mutable_links()->set_parent(0); },
       false, "ERROR: Corrupt utterance: phoneme 1 is not the child of its parent (syllable 1)"},
      {"a gap between two words' syllables", {{{1}, {1, 1}}},
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_first_child(2); },
       false,
       "ERROR: Corrupt utterance: word 1 has first_child that is not adjacent "
       "to its predecessor's last_child."},
      {"initial first child not 0", {{{}, {1}}},
       [](LinguisticStructure* s) { s->mutable_words(0)->mutable_links()->set_first_child(5); },
       false,
       "ERROR: Corrupt utterance: word 0 has first_child but not last_child.\n"
       "ERROR: Corrupt utterance: Initial word has first child of 5 should have 0."},
      {"final last child one short", {{{1}, {1, 1}}},
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_last_child(1); },
       false, "ERROR: Corrupt utterance: Final word has last child of 1; should have 2."},
      // Structures that would let later stages read outside the lists.
      {"trailing syllables that belong to no word", {{{1}, {}}},
       [](LinguisticStructure* s) {
         // The appended syllable names word 1 as its parent, but word 1 has no child range that
         // includes it. The ranges therefore end at syllable 0 while the list ends at 1, which is
         // what the final check reports.
         LinguisticStructureHelper(s).AppendSyllableWithoutLinks()->mutable_links()->set_parent(1);
       },
       false,
       "WARNING: Incomplete utterance: word 1 has no children.\n"
       "ERROR: Corrupt utterance: Final word has last child of 0; should have 1."},
      {"words that belong to no token", {{{1}}},
       [](LinguisticStructure* s) { s->mutable_tokens(0)->clear_links(); s->mutable_tokens(0)->mutable_links()->set_own_index(0); },
       false, "ERROR: Corrupt utterance: Final token has last child of -1; should have 0."},
      {"syllables whose phonemes are gone", {{{1}}},
       [](LinguisticStructure* s) { s->clear_phonemes(); },
       false, "ERROR: Corrupt utterance: syllable 0 has child outside range of phoneme"},
      {"phonemes without any syllable", {{{1}}},
       [](LinguisticStructure* s) {
         // The word's child links go as well; otherwise word 0 would point at a syllable that no
         // longer exists, and the check would stop one level earlier with a different finding.
         s->clear_syllables();
         s->mutable_words(0)->mutable_links()->clear_first_child();
         s->mutable_words(0)->mutable_links()->clear_last_child();
       },
       false, "ERROR: Corrupt utterance: phoneme 0 has no parent: there is no syllable."},
      {"an inverted child range", {{{2}}},
       [](LinguisticStructure* s) {
         // The two phonemes gave the range 0 to 1, and swapping the ends gives 1 to 0. A loop over
         // such a range visits no child, so it needs a finding of its own.
         s->mutable_syllables(0)->mutable_links()->set_first_child(1);
         s->mutable_syllables(0)->mutable_links()->set_last_child(0);
       },
       false, "ERROR: Corrupt utterance: syllable 0 has last_child before first_child."},
  };
  for (const IntegrityCase& c : cases) {
    SCOPED_TRACE(c.name);
    LinguisticStructure structure = BuildStructure(c.shape);
    if (c.change) c.change(&structure);
    const std::string before = structure.SerializeAsString();
    // Capture starts after the structure is built and changed, so that only lines from the check
    // itself are compared.
    ScopedLogCapture capture;
    EXPECT_EQ(LinguisticStructureHelper(structure).CheckIntegrity(), c.intact);
    EXPECT_EQ(structure.SerializeAsString(), before);
    const std::string log = capture.Text();
    if (c.intact) {
      EXPECT_EQ(log, c.findings);
      continue;
    }
    // The leading newline requires at least one finding before this line, and the trailing one
    // requires the dump after it.
    const size_t broken = log.find("\nERROR: Broken utterance\n");
    ASSERT_NE(broken, std::string::npos) << log;
    EXPECT_EQ(log.substr(0, broken), c.findings);
    // Findings with n newlines are n + 1 lines; "Broken utterance" and the four list dumps add
    // five, giving n + 6. A single finding therefore means 6 captured lines, two findings mean 7.
    EXPECT_EQ(capture.lines().size(),
              static_cast<size_t>(std::count(c.findings.begin(), c.findings.end(), '\n') + 6));
  }
}

TEST(CheckIntegrityTest, BrokenStructureIsDumpedLinkByLink) {
  LinguisticStructure structure = BuildStructure({{{1}, {1, 1}}});
  // Word 1 owned syllables 1 to 2 and now ends at 1, so syllable 2 still names word 1 as parent
  // but lies outside its range.
  structure.mutable_words(1)->mutable_links()->set_last_child(1);
  ScopedLogCapture capture;
  EXPECT_FALSE(LinguisticStructureHelper(structure).CheckIntegrity());
  // Phonemes have no child links, and unset links print as 0, hence the "0,0" at the end of every
  // phoneme entry.
  EXPECT_EQ(capture.Text(),
            "ERROR: Corrupt utterance: Final word has last child of 1; should have 2.\n"
            "ERROR: Broken utterance\n"
            "ERROR: Tokens 0(0):[0:0,1] \n"
            "ERROR: Words 0(0):[0:0,0] 1(1):[0:1,1] \n"
            "ERROR: Syllables 0(0):[0:0,0] 1(1):[1:1,1] 2(2):[1:2,2] \n"
            "ERROR: Phonemes 0(0):[0:0,0] 1(1):[1:0,0] 2(2):[2:0,0] ");
}

}  // namespace
}  // namespace tts
}  // namespace speech
