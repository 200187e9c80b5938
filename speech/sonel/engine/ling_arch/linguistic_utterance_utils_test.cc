/*
 * Builds small utterances with UtteranceBuilder, applies one edit, and compares the names per
 * level, the links, the logged errors and the ownership of the inserted phoneme. Simple() is given
 * a phrase name and its words; each word becomes a token and a word, and each of its letters a
 * phoneme. The case tables count phonemes by position over the whole utterance: in "ab", "cd",
 * "e", position 3 is "d". Edited utterances are also put through Validate() in several tests, to
 * catch links that the name lists would not show.
 */
#include "speech/sonel/engine/ling_arch/linguistic_utterance_utils.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::Names;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

using Utils = LinguisticUtteranceUtils;

// `ok` is the expected result and `specs` the expected length of the specification list; a refused
// call must leave that list empty.
struct CreateCase {
  const char* what;
  std::vector<std::string> words;
  bool skip_first;
  bool ok;
  int specs;
};

TEST(LinguisticUtteranceUtilsTest, CreateSpecification) {
  // The words "ab" and "c" have three phonemes, so skipping the first leaves two. Skipping the
  // only phoneme is a success with none, unlike an utterance that has no phonemes at all.
  const CreateCase kCases[] = {
      {"one per phoneme", {"ab", "c"}, false, true, 3},
      {"the first skipped", {"ab", "c"}, true, true, 2},
      {"one phoneme, skipped", {"a"}, true, true, 0},
      {"no phonemes", {}, false, false, 0},
  };
  for (const CreateCase& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder(&u).Simple("p", c.words, false);
    ScopedSonelLog log;
    EXPECT_EQ(Utils::CreateSpecification(&u, c.skip_first), c.ok) << c.what;
    EXPECT_EQ(u.specifications()->size(), c.specs) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(log.Has("] There are no phonemes in the utterance")) << c.what;
    }
    // The skipped phoneme must have no daughter. Each later one must have exactly one, whose
    // parent link leads back to it.
    LinguisticItem* phoneme = u.phonemes()->head();
    if (c.skip_first && phoneme != nullptr) {
      EXPECT_EQ(phoneme->first_daughter(), nullptr) << c.what;
      phoneme = phoneme->next();
    }
    for (; phoneme != nullptr; phoneme = phoneme->next()) {
      ASSERT_NE(phoneme->first_daughter(), nullptr) << c.what;
      EXPECT_EQ(phoneme->first_daughter(), phoneme->last_daughter()) << c.what;
      EXPECT_EQ(phoneme->first_daughter()->parent(), phoneme) << c.what;
    }
    EXPECT_TRUE(u.Validate()) << c.what;
  }
}

TEST(LinguisticUtteranceUtilsTest, PropagateFeaturesFromWordToSpecification) {
  LinguisticUtterance u;
  UtteranceBuilder b(&u);
  // The specifications are numbered 0 and 1 for "ab", 2 and 3 for "cd", and 4 for "e".
  b.Simple("p", {"ab", "cd", "e"}, true);
  // The first word holds a listed key as well, so the empty texts of specifications 0 and 1 show
  // that this word is left out.
  u.words()->GetNth(0)->set("unit_exclude", true);
  u.words()->GetNth(1)->set("unit_exclude", true);
  // "other" is not among kUnitControlKeys and must not appear below.
  u.words()->GetNth(1)->set("other", 1);
  u.words()->GetNth(2)->set("unit_include", "x");
  // Specification 4 starts with a value of its own, which the one from the word "e" has to
  // replace.
  u.specifications()->GetNth(4)->set("unit_include", "old");
  EXPECT_TRUE(
      Utils::PropagateFeaturesFromWordToSpecification(Utils::kUnitControlKeys, &u));
  std::vector<std::string> texts;
  for (LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next()) {
    texts.push_back(s->ToString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", "unit_exclude true ; ",
                                             "unit_exclude true ; ",
                                             "unit_include \"x\" ; "}));
  // A word without specifications below it is left alone.
  LinguisticUtterance bare;
  UtteranceBuilder(&bare).Simple("p", {"a", "b"}, false);
  bare.words()->tail()->set("unit_exclude", true);
  EXPECT_TRUE(Utils::PropagateFeaturesFromWordToSpecification(Utils::kUnitControlKeys, &bare));
}

// Phrases "p1" (words ab, cd) and "p2" (word e), one specification each.
void TwoPhrases(LinguisticUtterance* u) {
  UtteranceBuilder b(u);
  b.Simple("p1", {"ab", "cd"}, true);
  b.Simple("p2", {"e"}, true);
}

// The same without specifications, which a silence gets only later.
void TwoPhrasesWithoutSpecs(LinguisticUtterance* u) {
  UtteranceBuilder b(u);
  b.Simple("p1", {"ab", "cd"}, false);
  b.Simple("p2", {"e"}, false);
}

// Returned unowned and in no list: the utterance takes it over on insertion, or the caller frees
// it when the merge hands it back.
LinguisticItem* NewSilence() {
  auto* silence = new LinguisticItem;
  silence->set("name", "pau");
  return silence;
}

// The three strings are the expected names per level after the call. `silence_kept` is false where
// the merge removes the phrase just made, so that the phoneme returns to the caller.
struct InsertCase {
  const char* what;
  std::function<void(LinguisticUtterance*)> build;
  int segment;  // phoneme position
  const char* phrases;
  const char* tokens;
  const char* phonemes;
  bool silence_kept;
};

TEST(LinguisticUtteranceUtilsTest, InsertSilenceAfterSegment) {
  const InsertCase kCases[] = {
      {"after the last phoneme of a phrase", TwoPhrasesWithoutSpecs, 3, "p1 sil p2", "ab cd sil e",
       "a b c d pau e", true},
      {"after the last phoneme of the utterance", TwoPhrasesWithoutSpecs, 4, "p1 p2 sil", "ab cd e sil",
       "a b c d e pau", true},
      {"inside a phrase: it is split", TwoPhrasesWithoutSpecs, 1, "p1 sil phrase p2", "ab sil cd e",
       "a b pau c d e", true},
      {"inside the last phrase: the rest runs to the last token",
       [](LinguisticUtterance* u) { UtteranceBuilder(u).Simple("p", {"ab", "cd", "e"}, false); },
       1, "p sil phrase", "ab sil cd e", "a b pau c d e", true},
      {"before a silence phrase: the new one is merged away",
       [](LinguisticUtterance* u) {
         // Position 1 is "b", the end of p1. The new silence phrase lands directly before the
         // existing one and is thus the first of the pair, the one that is removed.
         UtteranceBuilder b(u);
         b.Simple("p1", {"ab"}, false);
         b.Simple("sil", {"s"}, false);
       },
       1, "p1 sil", "ab s", "a b s", false},
      {"an earlier pair of silence phrases is merged instead",
       [](LinguisticUtterance* u) {
         // The phonemes are s, t, a, b, u, so position 3 is "b". The pair at the start is found
         // first: "s" goes, and the new silence stays next to the last one.
         UtteranceBuilder b(u);
         b.Simple("sil", {"s"}, false);
         b.Simple("sil", {"t"}, false);
         b.Simple("p1", {"ab"}, false);
         b.Simple("sil", {"u"}, false);
       },
       3, "sil p1 sil sil", "t ab sil u", "t a b pau u", true},
      {"phrases without names are passed over",
       [](LinguisticUtterance* u) {
         UtteranceBuilder b(u);
         b.Simple("p1", {"ab"}, false);
         b.Simple("sil", {"s"}, false);
         // Without features the phrase has no name to compare, so it does not count as a silence;
         // Names shows it as "-".
         u->phrases()->head()->features().Clear();
       },
       1, "- sil", "ab s", "a b s", false},
  };
  for (const InsertCase& c : kCases) {
    LinguisticUtterance u;
    c.build(&u);
    LinguisticItem* silence = NewSilence();
    ASSERT_TRUE(Utils::InsertSilenceAfterSegment(&u, u.phonemes()->GetNth(c.segment), silence))
        << c.what;
    EXPECT_EQ(Names(*u.phrases()), c.phrases) << c.what;
    EXPECT_EQ(Names(*u.tokens()), c.tokens) << c.what;
    EXPECT_EQ(Names(*u.phonemes()), c.phonemes) << c.what;
    // The stream pointer tells who owns the phoneme now: set while it is in the utterance, null
    // once it is handed back.
    EXPECT_EQ(silence->stream() != nullptr, c.silence_kept) << c.what;
    EXPECT_TRUE(u.Validate()) << c.what << "\n" << u.PrettyPrintToString();
    if (c.silence_kept) {
      // Climbs from the phoneme to the phrase, which checks the parent links and the features of
      // each new item on the way.
      LinguisticItem* syllable = silence->parent();
      ASSERT_NE(syllable, nullptr) << c.what;
      EXPECT_TRUE(syllable->HasString("stress", "0")) << c.what;
      LinguisticItem* word = syllable->parent();
      EXPECT_TRUE(word->HasString("name", "sil") && word->HasString("variant", "1")) << c.what;
      LinguisticItem* token = word->parent();
      EXPECT_TRUE(token->features().flag("phrase_break")) << c.what;
      EXPECT_TRUE(token->parent()->HasString("name", "sil")) << c.what;
      // Every new item knows its stream.
      EXPECT_EQ(syllable->stream(), u.syllables()) << c.what;
      EXPECT_EQ(token->stream(), u.tokens()) << c.what;
      EXPECT_EQ(token->parent()->stream(), u.phrases()) << c.what;
    } else {
      EXPECT_EQ(silence->parent(), nullptr) << c.what;
      delete silence;  // handed back to the caller
    }
    // The diagnostic text reads every token's name.
    EXPECT_NE(Utils::ToDiagnosticsString(u, "text"), "") << c.what;
  }
}

TEST(LinguisticUtteranceUtilsTest, MergeMovesTheEnd) {
  LinguisticUtterance u;
  UtteranceBuilder b(&u);
  b.Simple("sil", {"s"}, true);
  b.Simple("sil", {"t"}, true);
  b.Simple("p1", {"ab"}, true);
  b.Simple("sil", {"u"}, true);
  // An integer on the first phrase and a float on the second: the merge reads the former as a
  // float and writes it over 0.9.
  u.phrases()->GetNth(0)->set("end", 2);
  u.phrases()->GetNth(1)->set("end", 0.9f);
  LinguisticItem* silence = NewSilence();
  // Position 3 is "b", the end of p1. The merge takes the two phrases at the start, so `silence`
  // stays in the utterance and is not freed here.
  ASSERT_TRUE(Utils::InsertSilenceAfterSegment(&u, u.phonemes()->GetNth(3), silence));
  // The head is now the former second phrase, and the six decimals show that 2 was stored as a
  // float.
  EXPECT_EQ(u.phrases()->head()->GetVal("end")->ToString(), "2.000000");
}

TEST(LinguisticUtteranceUtilsTest, NewItemsAtTheEndsCanBeRemoved) {
  // The silence phrase made after the last phrase is the stream's tail;
  // removing it must move the tail back.
  LinguisticUtterance u;
  TwoPhrases(&u);
  ASSERT_TRUE(Utils::InsertSilenceAfterSegment(&u, u.phonemes()->tail(), NewSilence()));
  // Frees the inserted phoneme together with its phrase, so the test keeps no pointer to it.
  ASSERT_TRUE(Utils::RemoveSilPhrase(u.phrases()->tail()));
  EXPECT_EQ(Names(*u.phrases()), "p1 p2");
  EXPECT_EQ(Names(*u.phonemes()), "a b c d e");
  EXPECT_TRUE(u.phrases()->tail()->HasString("name", "p2"));
  // The phoneme list has to end at "e" again, with no link left to the freed silence.
  EXPECT_EQ(u.phonemes()->tail()->next(), nullptr);
  EXPECT_TRUE(u.Validate());
}

TEST(LinguisticUtteranceUtilsTest, InsertSilenceRefusals) {
  struct Case {
    const char* what;
    // Breaks one parent link before the call. The search for the phrase then stops at the word or
    // at the phoneme, and both cases end in the same error.
    std::function<void(LinguisticUtterance*)> damage;
    const char* error;
  };
  const Case kCases[] = {
      {"no tokens", [](LinguisticUtterance* u) { u->words()->head()->set_parent(nullptr); },
       "] No elements"},
      {"a phoneme without a syllable",
       [](LinguisticUtterance* u) { u->phonemes()->head()->set_parent(nullptr); },
       "] No elements"},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder(&u).Simple("p", {"ab"}, true);
    c.damage(&u);
    // The full dump taken before the call must match the one after it, which shows that a refusal
    // changes nothing.
    const std::string before = u.PrettyPrintToString();
    ScopedSonelLog log;
    // On the stack on purpose: a refused call must neither keep nor free the phoneme.
    LinguisticItem silence;
    EXPECT_FALSE(Utils::InsertSilenceAfterSegment(&u, u.phonemes()->head(), &silence)) << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what;
    EXPECT_EQ(u.PrettyPrintToString(), before) << c.what;
  }
  ScopedSonelLog log;
  // Has no token, so the call returns before it would reach the delete; an item on the stack can
  // therefore be used.
  LinguisticItem phrase;
  EXPECT_FALSE(Utils::RemoveSilPhrase(&phrase));
  EXPECT_TRUE(log.Has("] Not a silence phrase"));
}

TEST(LinguisticUtteranceUtilsTest, ToDiagnosticsString) {
  LinguisticUtterance u;
  UtteranceBuilder(&u).Simple("p", {"ab", "c"}, true);
  u.specifications()->head()->set("name", "a-b");
  // Takes the name from the token "c", which then drops out of the "text" form and leaves "ab
  // .\n".
  u.tokens()->tail()->features().Clear();
  EXPECT_EQ(Utils::ToDiagnosticsString(u, ""), u.ToString());
  // One line per phoneme of "ab" and "c". The named one shows two semicolons, one closing the
  // feature and one closing the line.
  EXPECT_EQ(Utils::ToDiagnosticsString(u, "specifications"),
            " / SPECIFICATION name \"a-b\" ;  ;\n / SPECIFICATION  ;\n / SPECIFICATION  ;\n.");
  EXPECT_EQ(Utils::ToDiagnosticsString(u, "text"), "ab .\n");
  ScopedSonelLog log;
  // A level name such as "words" is not a known kind, so the text is empty and a warning is
  // logged.
  EXPECT_EQ(Utils::ToDiagnosticsString(u, "words"), "");
  EXPECT_TRUE(log.Has("] unrecognized information type `words`"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
