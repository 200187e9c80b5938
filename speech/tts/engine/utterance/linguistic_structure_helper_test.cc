/*
 * Runs LinguisticStructureHelper on small trees of tokens, words, syllables and phonemes and
 * checks the links it leaves behind. The table tests build a structure from a nested shape, apply
 * one edit through a helper that changes it in place, and compare the result as text; an accepted
 * edit must give the listed links, a refused one must leave the structure as it was. Further tests
 * take in removals of zero items, ranges, words without tokens, renderings, read-only helpers and
 * the static renumbering functions. The last one applies random edits to structures with damaged
 * links, where a refusal is as good as a success.
 */
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

#include <android/host_log_sink.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing::BuildStructure;
using testing::LinksOf;
using testing::Shape;

// Token 0: w0 (s0: p0 p1), w1 (s1: p2; s2: p3); token 1: w2 (s3: p4);
// token 2: no words; token 3: w3 (s4: p5 p6; s5: p7).
const Shape kShape = {{{2}, {1, 1}}, {{1}}, {}, {{2, 1}}};

// One string per level in the form LinksOf prints: own index, parent, then first and last child,
// with -1 for a missing link. "1:0:1,2 " is the item at position 1 under parent 0 with children 1
// to 2. The space after each item is part of the text. Since an empty string switches the
// comparison off, a case cannot state here that a level ends up with no items.
struct Expected {
  std::string tokens, words, syllables, phonemes;  // Empty: not compared.
};

// The comparisons are EXPECTs, so a mismatch in one level does not hide those in the others; a
// wrong renumbering often shows in two levels at once.
void ExpectLinks(const LinguisticStructure& s, const Expected& e) {
  if (!e.tokens.empty()) {
    EXPECT_EQ(LinksOf(s.tokens()), e.tokens);
  }
  if (!e.words.empty()) {
    EXPECT_EQ(LinksOf(s.words()), e.words);
  }
  if (!e.syllables.empty()) {
    EXPECT_EQ(LinksOf(s.syllables()), e.syllables);
  }
  if (!e.phonemes.empty()) {
    EXPECT_EQ(LinksOf(s.phonemes()), e.phonemes);
  }
}

struct EditCase {
  const char* name;
  // One entry per token, inside it one per word, inside that the phoneme count of each syllable.
  // {{{1, 2}}} is one token with one word whose two syllables have 1 and 2 phonemes.
  Shape shape;
  // Inserts return a pointer and removals a bool; the lambdas turn both into a bool so that one
  // loop can run them.
  std::function<bool(LinguisticStructureHelper*)> edit;  // True on success.
  Expected expected;
};

// Inserting or removing an item shifts the own indices behind it, the child ranges one level up
// and the parent numbers one level down. A new syllable also brings a phoneme, so two lists grow:
// InsertSyllableAfter(0) puts the syllable at 1 and its phoneme at 2, just past the range 0,1 of
// syllable 0, and the old syllable 1 moves from range 2,2 to 3,3.
TEST(LinguisticStructureHelperTest, EditsRenumberTheNeighbouringLevels) {
  // Traced for InsertWordAfter(1): the new word lands at 2 with no syllables, hence -1,-1. Token 0
  // grows from 0,1 to 0,2, token 1 moves from 2,2 to 3,3, token 3 from 3,3 to 4,4, and the
  // syllable under the old word 2 now names parent 3. InsertFirstWord(2) has no sibling to go by:
  // the word goes to 3, one past the last word of token 1. Removing word 2, the only one of token
  // 1, must turn that token's range into -1,-1 and not into a reversed range.
  const EditCase cases[] = {
      {"word after the last word of a token extends its range",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertWordAfter(1) != nullptr; },
       {"0:-1:0,2 1:-1:3,3 2:-1:-1,-1 3:-1:4,4 ",
        "0:0:0,0 1:0:1,2 2:0:-1,-1 3:1:3,3 4:3:4,5 ",
        "0:0:0,1 1:1:2,2 2:1:3,3 3:3:4,4 4:4:5,6 5:4:7,7 ", ""}},
      {"word after a middle word keeps the range start",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertWordAfter(0) != nullptr; },
       {"0:-1:0,2 1:-1:3,3 2:-1:-1,-1 3:-1:4,4 ",
        "0:0:0,0 1:0:-1,-1 2:0:1,2 3:1:3,3 4:3:4,5 ",
        "0:0:0,1 1:2:2,2 2:2:3,3 3:3:4,4 4:4:5,6 5:4:7,7 ", ""}},
      {"word before the first word becomes the token's first word",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertWordBefore(0) != nullptr; },
       {"0:-1:0,2 1:-1:3,3 2:-1:-1,-1 3:-1:4,4 ",
        "0:0:-1,-1 1:0:0,0 2:0:1,2 3:1:3,3 4:3:4,5 ",
        "0:1:0,1 1:2:2,2 2:2:3,3 3:3:4,4 4:4:5,6 5:4:7,7 ", ""}},
      {"syllable after brings one phoneme and moves later ranges",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertSyllableAfter(0) != nullptr; },
       {"", "0:0:0,1 1:0:2,3 2:1:4,4 3:3:5,6 ",
        "0:0:0,1 1:0:2,2 2:1:3,3 3:1:4,4 4:2:5,5 5:3:6,7 6:3:8,8 ",
        "0:0:-1,-1 1:0:-1,-1 2:1:-1,-1 3:2:-1,-1 4:3:-1,-1 5:4:-1,-1 "
        "6:5:-1,-1 7:5:-1,-1 8:6:-1,-1 "}},
      {"syllable before the first syllable of a word",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertSyllableBefore(1) != nullptr; },
       {"", "0:0:0,0 1:0:1,3 2:1:4,4 3:3:5,6 ",
        "0:0:0,1 1:1:2,2 2:1:3,3 3:1:4,4 4:2:5,5 5:3:6,7 6:3:8,8 ",
        "0:0:-1,-1 1:0:-1,-1 2:1:-1,-1 3:2:-1,-1 4:3:-1,-1 5:4:-1,-1 "
        "6:5:-1,-1 7:5:-1,-1 8:6:-1,-1 "}},
      {"phoneme before the first phoneme of a syllable",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertPhonemeBefore(0) != nullptr; },
       {"", "", "0:0:0,2 1:1:3,3 2:1:4,4 3:2:5,5 4:3:6,7 5:3:8,8 ",
        "0:0:-1,-1 1:0:-1,-1 2:0:-1,-1 3:1:-1,-1 4:2:-1,-1 5:3:-1,-1 "
        "6:4:-1,-1 7:4:-1,-1 8:5:-1,-1 "}},
      {"phoneme after the last phoneme of a syllable",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertPhonemeAfter(6) != nullptr; },
       {"", "", "0:0:0,1 1:1:2,2 2:1:3,3 3:2:4,4 4:3:5,7 5:3:8,8 ", ""}},
      {"first word of a later token searches back over tokens without words",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertFirstWord(2) != nullptr; },
       {"0:-1:0,1 1:-1:2,2 2:-1:3,3 3:-1:4,4 ",
        "0:0:0,0 1:0:1,2 2:1:3,3 3:2:-1,-1 4:3:4,5 ",
        "0:0:0,1 1:1:2,2 2:1:3,3 3:2:4,4 4:4:5,6 5:4:7,7 ", ""}},
      {"first word of token 0 goes to position 0",
       {{}, {{1}}}, [](LinguisticStructureHelper* h) { return h->InsertFirstWord(0) != nullptr; },
       {"0:-1:0,0 1:-1:1,1 ", "0:0:-1,-1 1:1:0,0 ", "0:1:0,0 ", ""}},
      {"first syllable after the previous word's syllables",
       {{{1}, {}}}, [](LinguisticStructureHelper* h) { return h->InsertFirstSyllable(1) != nullptr; },
       {"", "0:0:0,0 1:0:1,1 ", "0:0:0,0 1:1:1,1 ", "0:0:-1,-1 1:1:-1,-1 "}},
      {"token after -1 is inserted at 0",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertTokenAfter(-1) != nullptr; },
       {"0:-1:-1,-1 1:-1:0,1 2:-1:2,2 3:-1:-1,-1 4:-1:3,3 ",
        "0:1:0,0 1:1:1,2 2:2:3,3 3:4:4,5 ", "", ""}},
      {"token after the last token is appended",
       kShape, [](LinguisticStructureHelper* h) { return h->InsertTokenAfter(3) != nullptr; },
       {"0:-1:0,1 1:-1:2,2 2:-1:-1,-1 3:-1:3,3 4:-1:-1,-1 ",
        "0:0:0,0 1:0:1,2 2:1:3,3 3:3:4,5 ", "", ""}},
      {"token with three words goes with its whole subtree",
       {{{1}, {2}, {1}}, {{1}}, {{1, 1}}},
       [](LinguisticStructureHelper* h) { return h->RemoveToken(0); },
       {"0:-1:0,0 1:-1:1,1 ", "0:0:0,0 1:1:1,2 ", "0:0:0,0 1:1:1,1 2:1:2,2 ",
        "0:0:-1,-1 1:1:-1,-1 2:2:-1,-1 "}},
      {"word with its syllables and phonemes",
       kShape, [](LinguisticStructureHelper* h) { return h->RemoveWord(1); },
       {"0:-1:0,0 1:-1:1,1 2:-1:-1,-1 3:-1:2,2 ",
        "0:0:0,0 1:1:1,1 2:3:2,3 ", "0:0:0,1 1:1:2,2 2:2:3,4 3:2:5,5 ",
        "0:0:-1,-1 1:0:-1,-1 2:1:-1,-1 3:2:-1,-1 4:2:-1,-1 5:3:-1,-1 "}},
      {"only word of a token: the token loses its child links",
       kShape, [](LinguisticStructureHelper* h) { return h->RemoveWord(2); },
       {"0:-1:0,1 1:-1:-1,-1 2:-1:-1,-1 3:-1:2,2 ", "", "", ""}},
      {"syllable of a word with two",
       kShape, [](LinguisticStructureHelper* h) { return h->RemoveSyllable(1); },
       {"", "0:0:0,0 1:0:1,1 2:1:2,2 3:3:3,4 ",
        "0:0:0,1 1:1:2,2 2:2:3,3 3:3:4,5 4:3:6,6 ", ""}},
      {"only phoneme of a syllable: the syllable loses its child links",
       {{{1, 2}}}, [](LinguisticStructureHelper* h) { return h->RemovePhoneme(0); },
       {"", "", "0:0:-1,-1 1:0:0,1 ", "0:1:-1,-1 1:1:-1,-1 "}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    LinguisticStructure structure = BuildStructure(c.shape);
    LinguisticStructureHelper helper(&structure);
    // Opened before the edit so that whatever the edit and the integrity check log can be printed
    // if the check fails.
    ScopedLogCapture capture;
    // A failed ASSERT leaves the whole test, so the cases after a refused edit do not run.
    ASSERT_TRUE(c.edit(&helper));
    ExpectLinks(structure, c.expected);
    // Covers the levels a case left empty in its expectation, since the check looks at the
    // structure as a whole.
    EXPECT_TRUE(helper.CheckIntegrity()) << capture.Text();
  }
}

// A refusal has to be decided before the first change. The case with the syllable range ending at
// 12 shows why: RemoveWords(2, 2) meets the bad link two levels down, at syllable 5, and by then
// no word or syllable may have gone.
TEST(LinguisticStructureHelperTest, RefusedEditsChangeNothing) {
  struct Case {
    const char* name;
    Shape shape;
    // Applied to the built structure before the edit, to break one item's links in a way that the
    // edit has to notice.
    std::function<void(LinguisticStructure*)> damage;  // May be empty.
    std::function<bool(LinguisticStructureHelper*)> edit;
    // Compared with the whole captured text, not searched for in it, so an extra log line fails
    // the case as well. Positions outside a list are refused silently; edits that fail because of
    // the links or children they find explain themselves.
    const char* log;  // Expected log text ("" for none).
  };
  using H = LinguisticStructureHelper;
  // kShape has 4 tokens, 4 words, 6 syllables and 8 phonemes, and the positions sit just outside
  // those sizes. Tokens have one more valid place than the others: inserting before 4 appends, so
  // 5 is the first refused value, while "after 4" would mean position 5. RemoveWords(3, 2) starts
  // inside the list but would need word 4. In the last case word 1 gets the range 0,2 and overlaps
  // the range 0,0 of word 0, so the syllables of the token's words no longer form one range
  // without overlap.
  const Case cases[] = {
      {"token before -1", kShape, nullptr, [](H* h) { return h->InsertTokenBefore(-1) != nullptr; }, ""},
      {"token before 5", kShape, nullptr, [](H* h) { return h->InsertTokenBefore(5) != nullptr; }, ""},
      {"token after 4", kShape, nullptr, [](H* h) { return h->InsertTokenAfter(4) != nullptr; }, ""},
      {"word before -1", kShape, nullptr, [](H* h) { return h->InsertWordBefore(-1) != nullptr; }, ""},
      {"word after 4", kShape, nullptr, [](H* h) { return h->InsertWordAfter(4) != nullptr; }, ""},
      {"syllable after 6", kShape, nullptr, [](H* h) { return h->InsertSyllableAfter(6) != nullptr; }, ""},
      {"phoneme before 8", kShape, nullptr, [](H* h) { return h->InsertPhonemeBefore(8) != nullptr; }, ""},
      {"word at 5", kShape, nullptr, [](H* h) { return h->InsertWord(5, 0) != nullptr; }, ""},
      {"phoneme at -1", kShape, nullptr, [](H* h) { return h->InsertPhoneme(-1, 0) != nullptr; }, ""},
      {"syllable whose phoneme position is outside the phonemes", kShape, nullptr,
       [](H* h) { return h->InsertSyllable(0, 9, 0) != nullptr; }, ""},
      {"remove token 4", kShape, nullptr, [](H* h) { return h->RemoveToken(4); }, ""},
      {"remove word -1", kShape, nullptr, [](H* h) { return h->RemoveWord(-1); }, ""},
      {"remove syllable 6", kShape, nullptr, [](H* h) { return h->RemoveSyllable(6); }, ""},
      {"remove phoneme 8", kShape, nullptr, [](H* h) { return h->RemovePhoneme(8); }, ""},
      {"remove words 3..4", kShape, nullptr, [](H* h) { return h->RemoveWords(3, 2); }, ""},
      {"remove words from -1", kShape, nullptr, [](H* h) { return h->RemoveWords(-1, 1); }, ""},
      {"remove syllables 5..6", kShape, nullptr, [](H* h) { return h->RemoveSyllables(5, 2); }, ""},
      {"remove phonemes 7..8", kShape, nullptr, [](H* h) { return h->RemovePhonemes(7, 2); }, ""},
      {"the only syllable of a word", {{{1}}}, nullptr, [](H* h) { return h->RemoveSyllable(0); }, ""},
      {"first word of a token that has words", kShape, nullptr,
       [](H* h) { return h->InsertFirstWord(0) != nullptr; },
       "ERROR: Parent token at 0 in token stream has children. Use "
       "InsertWordAfter or InsertWordBefore instead of InsertFirstWord to add "
       "a new word to the word stream."},
      {"first syllable of a word that has syllables", kShape, nullptr,
       [](H* h) { return h->InsertFirstSyllable(1) != nullptr; },
       "ERROR: Parent word at 1 in word stream has children. Use "
       "InsertSyllableAfter or InsertSyllableBefore instead of "
       "InsertFirstSyllable to add a new syllable to the syllable stream."},
      {"first syllable when only an earlier word has syllables",
       {{{1}, {}, {}}}, nullptr,
       [](H* h) { return h->InsertFirstSyllable(2) != nullptr; },
       "ERROR: Previous word at index 1 has no last syllable set."},
      {"word next to a word without parent", kShape,
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->clear_parent(); },
       [](H* h) { return h->InsertWordBefore(1) != nullptr; },
       "ERROR: Word at index 1 is not a child of a valid token; the structure "
       "is left unchanged."},
      {"syllable next to a syllable without phonemes", kShape,
       [](LinguisticStructure* s) {
         // Both ends are cleared, which makes the syllable look empty; clearing just one would
         // leave a half range, a different kind of damage. An empty neighbour gives no place for
         // the phoneme that a new syllable brings along.
         s->mutable_syllables(1)->mutable_links()->clear_first_child();
         s->mutable_syllables(1)->mutable_links()->clear_last_child();
       },
       [](H* h) { return h->InsertSyllableAfter(1) != nullptr; },
       "ERROR: Syllable at index 1 has no phonemes; the structure is left "
       "unchanged."},
      {"word whose syllables run past the end", kShape,
       [](LinguisticStructure* s) { s->mutable_words(3)->mutable_links()->set_last_child(9); },
       [](H* h) { return h->RemoveWord(3); },
       "ERROR: Cannot remove words 3 to 3: their syllables are not one range "
       "inside the list below; the structure is left unchanged."},
      {"words whose phonemes run past the end", kShape,
       [](LinguisticStructure* s) { s->mutable_syllables(5)->mutable_links()->set_last_child(12); },
       [](H* h) { return h->RemoveWords(2, 2); },
       "ERROR: Cannot remove syllables 3 to 5: their phonemes are not one range "
       "inside the list below; the structure is left unchanged."},
      {"token whose word is claimed twice", kShape,
       [](LinguisticStructure* s) { s->mutable_words(1)->mutable_links()->set_first_child(0); },
       [](H* h) { return h->RemoveToken(0); },
       "ERROR: Cannot remove words 0 to 1: their syllables are not one range "
       "inside the list below; the structure is left unchanged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinguisticStructure structure = BuildStructure(c.shape);
    // Calling an empty std::function throws, so the cases with nullptr have to skip this.
    if (c.damage) c.damage(&structure);
    // Taken after the damage: the refused edit has to keep the damaged links too, not repair them.
    const std::string before = structure.DebugString();
    LinguisticStructureHelper helper(&structure);
    ScopedLogCapture capture;
    EXPECT_FALSE(c.edit(&helper));
    // The printed message includes names and any other set field, so this is stricter than
    // comparing links.
    EXPECT_EQ(structure.DebugString(), before);
    EXPECT_EQ(capture.Text(), c.log);
  }
}

// The positions 4, 6 and 8 equal the list sizes, one past the last item. With a count of 0 that is
// a valid empty range and must succeed, though there is no item there to look at.
TEST(LinguisticStructureHelperTest, RemovalOfNoItemsReadsNothingPastTheEnd) {
  LinguisticStructure structure = BuildStructure(kShape);
  const std::string before = structure.DebugString();
  LinguisticStructureHelper helper(&structure);
  EXPECT_TRUE(helper.RemoveWords(4, 0));
  EXPECT_TRUE(helper.RemoveSyllables(6, 0));
  EXPECT_TRUE(helper.RemovePhonemes(8, 0));
  // An empty range in the middle of the list is a no-op too.
  EXPECT_TRUE(helper.RemoveWords(1, 0));
  EXPECT_EQ(structure.DebugString(), before);
}

// RemoveSyllables, unlike RemoveSyllable, may take away a word's last syllables, and it leaves the
// word ranges as they were. The caller has to set them right afterwards, or the structure stays
// inconsistent.
TEST(LinguisticStructureHelperTest, PluralRemovalLeavesTheParentRangeToTheCaller) {
  LinguisticStructure structure = BuildStructure(kShape);
  LinguisticStructureHelper helper(&structure);
  ASSERT_TRUE(helper.RemoveSyllables(1, 2));  // Both syllables of w1.
  // The words are unchanged: word 1 still claims 1,2, although those positions now hold the
  // syllables of words 2 and 3.
  EXPECT_EQ(LinksOf(structure.words()), "0:0:0,0 1:0:1,2 2:1:3,3 3:3:4,5 ");
  // The levels from the removed items downwards are brought up to date. Syllables 1 and 2 owned
  // phonemes 2 and 3, so the old syllable 3 moves to position 1 and its range from 4,4 to 2,2; the
  // parents stay 0, 2, 3, 3 because no word was removed.
  EXPECT_EQ(LinksOf(structure.syllables()), "0:0:0,1 1:2:2,2 2:3:3,4 3:3:5,5 ");
  EXPECT_EQ(LinksOf(structure.phonemes()),
            "0:0:-1,-1 1:0:-1,-1 2:1:-1,-1 3:2:-1,-1 4:2:-1,-1 5:3:-1,-1 ");
}

// A missing parent is accepted here because the token list is empty. With tokens present, the same
// missing parent makes an insert next to the word fail, as the refused cases show.
TEST(LinguisticStructureHelperTest, WordsWithoutTokensCanBeEdited) {
  LinguisticStructure structure = BuildStructure({{{1}, {1}}});
  structure.clear_tokens();
  // Without this the words would still name token 0, which has just been deleted.
  for (Word& word : *structure.mutable_words()) word.mutable_links()->clear_parent();
  LinguisticStructureHelper helper(&structure);
  ASSERT_NE(helper.InsertWordAfter(0), nullptr);
  // The new word gets no parent, like its neighbours. The old word 1 is now at 2 and keeps its
  // syllable, whose parent number follows from 1 to 2.
  EXPECT_EQ(LinksOf(structure.words()), "0:-1:0,0 1:-1:-1,-1 2:-1:1,1 ");
  EXPECT_EQ(LinksOf(structure.syllables()), "0:0:0,0 1:2:1,1 ");
  ASSERT_TRUE(helper.RemoveWord(2));
  EXPECT_EQ(LinksOf(structure.words()), "0:-1:0,0 1:-1:-1,-1 ");
  EXPECT_EQ(LinksOf(structure.syllables()), "0:0:0,0 ");
}

// Each item is printed with the child positions its links give, not with the children themselves.
TEST(LinguisticStructureHelperTest, RenderingsUseTheStoredChildLinks) {
  LinguisticStructure structure = BuildStructure({{{1}, {2, 1}}, {{1}}, {}});
  structure.mutable_tokens(0)->set_name("a");
  structure.mutable_tokens(1)->set_name("b");
  structure.mutable_tokens(2)->set_name("c");
  LinguisticStructureHelper helper(&structure);
  // Token c has no words and still prints as "[0 ]", so this text cannot tell a childless token
  // from one whose single child is word 0.
  EXPECT_EQ(helper.TokensToString(), "a[0 1 ] b[2 ] c[0 ] ");
  EXPECT_EQ(helper.WordsToString(), "w0[0 ] w1[1 2 ] w2[3 ] ");
  EXPECT_EQ(helper.SyllablesToString(), "[0 ] [1 2 ] [3 ] [4 ] ");
  EXPECT_EQ(helper.PhonemesToString(), "p0 p1 p2 p3 p4 ");
  // A damaged range is cut at the size of the child list.
  structure.mutable_tokens(1)->mutable_links()->set_last_child(2147483647);
  // The link now holds the largest int, so a loop running up to it would be endless in practice,
  // and counting past it would overflow. The output stops after three numbers, as many as there
  // are words, and marks the cut with dots.
  EXPECT_EQ(helper.TokensToString(), "a[0 1 ] b[2 3 4 ... ] c[0 ] ");
}

// An empty structure counts as consistent. The append calls set the own index but no parent or
// children, so the caller has to link the new items.
TEST(LinguisticStructureHelperTest, EmptyClearAndAppend) {
  LinguisticStructure structure;
  LinguisticStructureHelper helper(&structure);
  EXPECT_TRUE(helper.Empty());
  EXPECT_TRUE(helper.CheckIntegrity());
  helper.AppendTokenWithoutLinks();
  Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
  EXPECT_FALSE(helper.Empty());
  EXPECT_EQ(LinksOf(structure.phonemes()), "0:-1:-1,-1 ");
  EXPECT_EQ(GetOwnIndex(*phoneme), 0);
  helper.Clear();
  EXPECT_TRUE(helper.Empty());
}

// A helper built from a const structure can read but not edit. Its editing calls return null or
// false instead of crashing.
TEST(LinguisticStructureHelperTest, ReadOnlyHelperRefusesEdits) {
  const LinguisticStructure structure = BuildStructure(kShape);
  LinguisticStructureHelper helper(structure);
  ScopedLogCapture capture;
  EXPECT_EQ(helper.AppendWordWithoutLinks(), nullptr);
  EXPECT_EQ(helper.InsertWordAfter(0), nullptr);
  EXPECT_FALSE(helper.RemoveToken(0));
  helper.Clear();
  // Clear is called without a result to test, so the token count is what shows that it did
  // nothing.
  EXPECT_EQ(structure.tokens_size(), 4);
  // One log line for each of the four refused calls. The count is read before CheckIntegrity,
  // which is allowed on a read-only helper.
  EXPECT_EQ(capture.lines().size(), 4u);
  EXPECT_TRUE(helper.CheckIntegrity());
}

// These functions are static and work on a bare list, without a structure behind it. A null list
// or a negative number has to be reported and refused even when the list is empty and there would
// be nothing to renumber.
TEST(LinguisticStructureHelperTest, RenumberingRejectsInvalidParameters) {
  using H = LinguisticStructureHelper;
  google::protobuf::RepeatedPtrField<Word> words;
  struct Case {
    std::function<bool()> call;
    const char* log;
  };
  // The first call names Word explicitly because nullptr gives the compiler no item type to
  // deduce.
  const Case cases[] = {
      {[] { return H::RenumberParentsOnAdd<Word>(nullptr, 0); },
       "ERROR: Invalid parameter in RenumberParentsOnAdd"},
      {[&] { return H::RenumberParentsOnAdd(&words, -1); },
       "ERROR: Invalid parameter in RenumberParentsOnAdd"},
      {[&] { return H::RenumberChildrenOnAdd(&words, 0, -1); },
       "ERROR: Invalid parameter in RenumberChildrenOnAdd"},
      {[&] { return H::RenumberParentsOnRemove(&words, 0, -1, 1); },
       "ERROR: Invalid parameter in RenumberParentsOnRemove"},
      {[&] { return H::RenumberChildrenOnRemove(&words, 0, 0, -1); },
       "ERROR: Invalid parameter in RenumberChildrenOnRemove"},
  };
  for (const Case& c : cases) {
    // A fresh capture per case keeps the text of earlier calls out of the comparison.
    ScopedLogCapture capture;
    EXPECT_FALSE(c.call());
    EXPECT_EQ(capture.Text(), c.log);
  }
}

// A range with one end missing cannot be shifted sensibly, so both ends are cleared. The call logs
// this but still returns true.
TEST(LinguisticStructureHelperTest, RenumberingClearsAHalfRange) {
  using H = LinguisticStructureHelper;
  google::protobuf::RepeatedPtrField<Syllable> syllables;
  syllables.Add()->mutable_links()->set_first_child(3);
  syllables.Add()->mutable_links()->set_last_child(4);
  ScopedLogCapture capture;
  // The first syllable has just a first child, the second just a last child; each ends as -1,-1
  // with one log line. The own index and parent were not set and stay -1, so this call touches
  // child links alone.
  EXPECT_TRUE(H::RenumberChildrenOnAdd(&syllables, 0, 0));
  EXPECT_EQ(LinksOf(syllables), "-1:-1:-1,-1 -1:-1:-1,-1 ");
  EXPECT_EQ(capture.Text(),
            "ERROR: Missing child in RenumberChildrenOnAdd\n"
            "ERROR: Missing child in RenumberChildrenOnAdd");
  syllables.Mutable(0)->mutable_links()->set_first_child(3);
  // The removal variant clears half ranges by the same rule; the second syllable is already empty
  // and stays so.
  EXPECT_TRUE(H::RenumberChildrenOnRemove(&syllables, 0, 0, 1));
  EXPECT_EQ(LinksOf(syllables), "-1:-1:-1,-1 -1:-1:-1,-1 ");
}

// Damaged structures (links moved, cleared, pointed outside their lists or
// reversed) under random edits at random positions: an edit may be refused,
// but none reads outside a list, and a damaged structure stays checkable.
TEST(LinguisticStructureHelperTest, EditsOnDamagedStructuresStayInsideTheLists) {
  // The fixed seed makes a failing run repeatable with the same standard library.
  std::mt19937 random(4104);
  // Both bounds are included, and low must not exceed high.
  const auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Changes one link of one random item. The value runs from -3 to 3 above the larger of the two
  // list sizes, so it can be negative, in range but wrong, or past the end.
  const auto damage = [&](auto* items, int child_size) {
    // With no items the pick below would get the bounds 0 and -1, which the distribution does not
    // allow.
    if (items->empty()) return;
    Links* links = items->Mutable(between(0, items->size() - 1))->mutable_links();
    const int value = between(-3, std::max(child_size, items->size()) + 3);
    switch (between(0, 4)) {
      case 0: links->set_own_index(value); break;
      case 1: links->set_parent(value); break;
      case 2: links->set_first_child(value); break;
      case 3: links->set_last_child(value); break;
      // Leaves a half range if the item had children.
      default: links->clear_last_child();
    }
  };
  // Counts the edits that went through, so that the test cannot pass by having nearly everything
  // refused.
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    // Counts of 0 are drawn at each level, which gives empty structures, tokens without words and
    // syllables without phonemes.
    Shape shape(between(0, 4));
    for (auto& token : shape) {
      token.resize(between(0, 3));
      for (auto& word : token) {
        word.resize(between(0, 3));
        for (int& phonemes : word) phonemes = between(0, 3);
      }
    }
    LinguisticStructure structure = BuildStructure(shape);
    // Up to three links are damaged; with a draw of 0 the structure starts out intact.
    for (int d = between(0, 3); d > 0; --d) {
      switch (between(0, 3)) {
        case 0: damage(structure.mutable_tokens(), structure.words_size()); break;
        case 1: damage(structure.mutable_words(), structure.syllables_size()); break;
        case 2: damage(structure.mutable_syllables(), structure.phonemes_size()); break;
        default: damage(structure.mutable_phonemes(), 1);
      }
    }
    LinguisticStructureHelper helper(&structure);
    ScopedLogCapture quiet;
    // The steps share one structure, so later edits also meet whatever earlier ones made of the
    // damaged links.
    for (int step = 0; step < 20; ++step) {
      const LinguisticStructure& s = helper.structure();
      // Two above the longest list, so that i can lie past the end of whichever list the chosen
      // call works on.
      const int limit = std::max({s.tokens_size(), s.words_size(), s.syllables_size(),
                                  s.phonemes_size()}) + 2;
      const int i = between(-2, limit);
      // Serves as the count for the plural removals and as the last argument of the direct
      // inserts; -1 tests a negative value in both roles.
      const int n = between(-1, 3);
      bool done = false;
      // Draws 0 to 20; the 20 falls to the default, which runs the integrity check between edits.
      // Its result is ignored because a damaged structure may rightly fail it.
      switch (between(0, 20)) {
        case 0: done = helper.InsertTokenBefore(i) != nullptr; break;
        case 1: done = helper.InsertTokenAfter(i) != nullptr; break;
        case 2: done = helper.InsertWordBefore(i) != nullptr; break;
        case 3: done = helper.InsertWordAfter(i) != nullptr; break;
        case 4: done = helper.InsertSyllableBefore(i) != nullptr; break;
        case 5: done = helper.InsertSyllableAfter(i) != nullptr; break;
        case 6: done = helper.InsertPhonemeBefore(i) != nullptr; break;
        case 7: done = helper.InsertPhonemeAfter(i) != nullptr; break;
        case 8: done = helper.InsertFirstWord(i) != nullptr; break;
        case 9: done = helper.InsertFirstSyllable(i) != nullptr; break;
        case 10: done = helper.InsertWord(i, n) != nullptr; break;
        case 11: done = helper.InsertSyllable(i, between(-1, limit), n) != nullptr; break;
        case 12: done = helper.InsertPhoneme(i, n) != nullptr; break;
        case 13: done = helper.RemoveToken(i); break;
        case 14: done = helper.RemoveWord(i); break;
        case 15: done = helper.RemoveSyllable(i); break;
        case 16: done = helper.RemovePhoneme(i); break;
        case 17: done = helper.RemoveWords(i, n); break;
        case 18: done = helper.RemoveSyllables(i, n); break;
        case 19: done = helper.RemovePhonemes(i, n); break;
        default: helper.CheckIntegrity();
      }
      accepted += done;
      // The renderings follow the same damaged links. A list with items must produce some text; a
      // read outside a list would show as a crash or a bounds-check failure, not here.
      EXPECT_FALSE(helper.TokensToString().empty() && !s.tokens().empty());
      EXPECT_FALSE(helper.WordsToString().empty() && !s.words().empty());
      EXPECT_FALSE(helper.SyllablesToString().empty() && !s.syllables().empty());
      helper.PhonemesToString();
    }
    helper.CheckIntegrity();
  }
  // 300 rounds of 20 steps make 6000 calls, of which more than 300 must have been accepted.
  EXPECT_GT(accepted, 300);
}

}  // namespace
}  // namespace tts
}  // namespace speech
