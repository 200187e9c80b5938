/*
 * Checks the edits of an utterance by comparing whole messages, so that a wrong link on an item
 * far from the edit shows up too. The random test applies each edit both to the wrapper and to a
 * nested tree that stores no indexes, then flattens the tree, which computes every link afresh,
 * and demands an equal message. The table tests write the messages before and after an edit as
 * protobuf text, for states that the random walk may not reach. The remaining tests cover log
 * lines, object identity, printed text, wave ownership and the user lexicon.
 */
#include "speech/sonel2/arch/utterance.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;
using testing_util::ScopedSonelLog;

// A parse error marks the test as failed but does not stop it, so the caller goes on with whatever
// was read; the text in the failure output tells which table row is malformed.
UtteranceP Parse(const std::string& text) {
  UtteranceP proto;
  EXPECT_TRUE(TextFormat::ParseFromString(text, &proto)) << text;
  return proto;
}

// A plain tree of the utterance: tokens hold words hold syllables hold
// phoneme names. Flatten() gives the message the wrapper should hold.
struct Model {
  using Syllable = std::vector<std::string>;
  using Word = std::vector<Syllable>;
  using Token = std::vector<Word>;
  // A token may hold no words and a syllable no phonemes, but each word keeps at least one
  // syllable, because the edits refuse to remove the last one. Flatten() relies on this. A phoneme
  // with an empty name stands for one just inserted.
  std::vector<Token> tokens;

  // Each number is a position inside the parent, not an index into the flat arrays; levels below
  // the listed kind hold -1. In a tree of one word with syllables a | b c, phoneme 2 has the path
  // 0, 0, 1, 1.
  struct Path {
    int token, word, syllable, phoneme;
  };

  // Every word, syllable or phoneme in utterance order, by its path.
  std::vector<Path> Words() const {
    // The walk follows the same order as Flatten(), so the position of a path in the result equals
    // the item's index in the message. The random test depends on this to turn a flat index into a
    // place in the tree. Tokens without words add nothing.
    std::vector<Path> paths;
    for (int t = 0; t < static_cast<int>(tokens.size()); ++t) {
      for (int w = 0; w < static_cast<int>(tokens[t].size()); ++w) paths.push_back({t, w, -1, -1});
    }
    return paths;
  }
  std::vector<Path> Syllables() const {
    std::vector<Path> paths;
    for (const Path& p : Words()) {
      for (int s = 0; s < static_cast<int>(tokens[p.token][p.word].size()); ++s) {
        paths.push_back({p.token, p.word, s, -1});
      }
    }
    return paths;
  }
  // An emptied syllable yields no path, so it can't be reached through a phoneme index; it still
  // counts in Syllables().
  std::vector<Path> Phonemes() const {
    std::vector<Path> paths;
    for (const Path& p : Syllables()) {
      for (int f = 0; f < static_cast<int>(Of(p).size()); ++f) {
        paths.push_back({p.token, p.word, p.syllable, f});
      }
    }
    return paths;
  }
  // The reference points into nested vectors, so take it right before an edit and don't keep it
  // across an insert or erase in a vector that encloses it.
  Word& Of(int t, int w) { return tokens[t][w]; }
  const Syllable& Of(const Path& p) const { return tokens[p.token][p.word][p.syllable]; }
  Syllable& Of(const Path& p) { return tokens[p.token][p.word][p.syllable]; }

  // Goes depth first and adds each parent before its children. The parent's index is therefore the
  // current size less one, and its first daughter is the size of the child array before any child
  // is added. For syllables a | b c, the second one sees one phoneme already stored and gets the
  // range 1 to 2.
  UtteranceP Flatten() const {
    UtteranceP proto;
    for (const Token& token : tokens) {
      sonel::Token* t = proto.add_tokens();
      // A token without words leaves both daughter fields unset, unlike an emptied syllable, which
      // keeps a range. The message comparison tells an unset field from one set to 0, so this
      // difference matters.
      if (!token.empty()) {
        t->set_first_daughter(proto.words_size());
        t->set_last_daughter(proto.words_size() + token.size() - 1);
      }
      for (const Word& word : token) {
        sonel::Word* w = proto.add_words();
        w->set_parent(proto.tokens_size() - 1);
        w->set_first_daughter(proto.syllables_size());
        // Needs no guard for an empty word, since a word has at least one syllable.
        w->set_last_daughter(proto.syllables_size() + word.size() - 1);
        for (const Syllable& syllable : word) {
          sonel::Syllable* s = proto.add_syllables();
          s->set_parent(proto.words_size() - 1);
          // An emptied syllable keeps the range first = last + 1.
          s->set_first_daughter(proto.phonemes_size());
          // With three phonemes stored before it, an empty syllable gets first 3 and last 2. With
          // none before it, 0 + 0 - 1 wraps around and the cast leaves 4294967295, the value the
          // wrapper uses for a range before index 0.
          s->set_last_daughter(static_cast<uint32_t>(proto.phonemes_size() + syllable.size() - 1));
          for (const std::string& name : syllable) {
            sonel::Phoneme* f = proto.add_phonemes();
            f->set_parent(proto.syllables_size() - 1);
            // An inserted phoneme has no name set at all; setting an empty one here would make the
            // messages differ.
            if (!name.empty()) f->set_name(name);
          }
        }
      }
    }
    return proto;
  }
};

// Builds five tokens with one to three children at each level below, so nothing is empty at the
// start. The names p0, p1 and so on are unique, which makes a removal of the wrong phoneme visible
// even when all the links are right.
Model RandomModel(std::mt19937* random) {
  std::uniform_int_distribution<int> small(1, 3);
  Model model;
  int names = 0;
  for (int t = 0; t < 5; ++t) {
    model.tokens.emplace_back();
    for (int w = small(*random); w > 0; --w) {
      model.tokens.back().emplace_back();
      for (int s = small(*random); s > 0; --s) {
        model.tokens.back().back().emplace_back();
        for (int f = small(*random); f > 0; --f) {
          model.tokens.back().back().back().push_back("p" + std::to_string(names++));
        }
      }
    }
  }
  return model;
}

// Random edits at every level, each applied to the wrapper and to the
// model; indexes one past either end must be refused without a change.
TEST(UtteranceTest, RandomEditsKeepTheLinksOfAPlainModel) {
  ScopedSonelLog log;
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may give other values under another one. The engine is shared by all rounds, so each round
  // continues the sequence with a new model.
  std::mt19937 random(33);
  for (int round = 0; round < 20; ++round) {
    Model model = RandomModel(&random);
    Utterance utterance(model.Flatten());
    // Makes sure that the checker accepts the flattened tree before any edit, so that a later
    // failure points to the edit.
    ASSERT_TRUE(utterance.CheckIntegrity());
    for (int step = 0; step < 150; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 7)(random);
      // Gives -1 to size, both included. For InsertToken, size is the valid append position and
      // only -1 is refused; for the other operations both ends are refused. With an empty list the
      // choice is -1 or 0, which are both invalid there. This does occur, since no operation adds
      // words and their number can only fall during a round.
      const auto pick = [&random](int size) {
        return std::uniform_int_distribution<int>(-1, size)(random);
      };
      // Must be a copy: a reference would follow the edit, and the comparison for refused edits
      // would compare the message with itself.
      const UtteranceP before = utterance.utterance_proto();
      bool changed = false;
      std::string what;
      switch (op) {
        case 0: {
          const int i = pick(model.tokens.size());
          what = "InsertToken " + std::to_string(i);
          const bool valid = i >= 0 && i <= static_cast<int>(model.tokens.size());
          // The edit itself runs inside the assertion, here and in the other cases, so dropping
          // the assertion would also drop the edit and leave wrapper and model out of step.
          ASSERT_EQ(utterance.InsertToken(i) != nullptr, valid) << what;
          if (valid) model.tokens.insert(model.tokens.begin() + i, Model::Token());
          changed = valid;
          break;
        }
        case 1:
        case 2: {
          const auto syllables = model.Syllables();
          const int i = pick(syllables.size());
          const bool after = op == 2;
          what = (after ? "InsertSyllableAfter " : "InsertSyllableBefore ") + std::to_string(i);
          // An emptied syllable counts as valid here, so inserting before or after one must
          // succeed although it has no phoneme to mark the place.
          const bool valid = i >= 0 && i < static_cast<int>(syllables.size());
          ASSERT_EQ((after ? utterance.InsertSyllableAfter(i) : utterance.InsertSyllableBefore(i)) !=
                        nullptr,
                    valid)
              << what;
          if (valid) {
            const Model::Path p = syllables[i];
            Model::Word& word = model.Of(p.token, p.word);
            // The new syllable holds one unnamed phoneme, matching the empty phoneme that the
            // wrapper adds along with it.
            word.insert(word.begin() + p.syllable + (after ? 1 : 0), Model::Syllable{""});
          }
          changed = valid;
          break;
        }
        case 3: {
          const auto phonemes = model.Phonemes();
          const int i = pick(phonemes.size());
          what = "InsertPhonemeAfter " + std::to_string(i);
          const bool valid = i >= 0 && i < static_cast<int>(phonemes.size());
          ASSERT_EQ(utterance.InsertPhonemeAfter(i) != nullptr, valid) << what;
          if (valid) {
            // The new phoneme joins the syllable of phoneme i even when i is the last one in it,
            // rather than the start of the next syllable.
            Model::Syllable& syllable = model.Of(phonemes[i]);
            syllable.insert(syllable.begin() + phonemes[i].phoneme + 1, "");
          }
          changed = valid;
          break;
        }
        case 4: {
          const int i = pick(model.tokens.size());
          what = "RemoveToken " + std::to_string(i);
          // A token without words must be refused. As nothing here gives a token new words, such
          // tokens stay until the end of the round.
          const bool valid = i >= 0 && i < static_cast<int>(model.tokens.size()) &&
                             !model.tokens[i].empty();
          ASSERT_EQ(utterance.RemoveToken(i), valid) << what;
          if (valid) model.tokens.erase(model.tokens.begin() + i);
          changed = valid;
          break;
        }
        case 5: {
          const auto words = model.Words();
          const int i = pick(words.size());
          what = "RemoveWord " + std::to_string(i);
          const bool valid = i >= 0 && i < static_cast<int>(words.size());
          ASSERT_EQ(utterance.RemoveWord(i), valid) << what;
          if (valid) {
            Model::Token& token = model.tokens[words[i].token];
            // This may take the token's last word. The token itself stays, and Flatten() then
            // expects its daughter fields to be unset.
            token.erase(token.begin() + words[i].word);
          }
          changed = valid;
          break;
        }
        case 6: {
          const auto syllables = model.Syllables();
          const int i = pick(syllables.size());
          what = "RemoveSyllable " + std::to_string(i);
          bool valid = i >= 0 && i < static_cast<int>(syllables.size());
          // The size is looked up only after the range check, because syllables[i] would otherwise
          // be read out of bounds.
          if (valid) valid = model.Of(syllables[i].token, syllables[i].word).size() > 1;
          ASSERT_EQ(utterance.RemoveSyllable(i), valid) << what;
          if (valid) {
            Model::Word& word = model.Of(syllables[i].token, syllables[i].word);
            word.erase(word.begin() + syllables[i].syllable);
          }
          changed = valid;
          break;
        }
        case 7: {
          const auto phonemes = model.Phonemes();
          const int i = pick(phonemes.size());
          what = "RemovePhoneme " + std::to_string(i);
          const bool valid = i >= 0 && i < static_cast<int>(phonemes.size());
          ASSERT_EQ(utterance.RemovePhoneme(i), valid) << what;
          if (valid) {
            Model::Syllable& syllable = model.Of(phonemes[i]);
            // Taking the last phoneme leaves an empty syllable in its word; the wrapper must keep
            // the syllable too and give it an empty range.
            syllable.erase(syllable.begin() + phonemes[i].phoneme);
          }
          changed = valid;
          break;
        }
      }
      // The comparison with the model below would fail as well, but this one shows that a refused
      // call changed something, as opposed to an accepted edit with a wrong result.
      if (!changed) {
        ASSERT_TRUE(MessageDifferencer::Equals(before, utterance.utterance_proto())) << what;
      }
      ASSERT_TRUE(MessageDifferencer::Equals(model.Flatten(), utterance.utterance_proto()))
          << what << "\nexpected " << model.Flatten().ShortDebugString() << "\nactual   "
          << utterance.utterance_proto().ShortDebugString();
      ASSERT_TRUE(utterance.CheckIntegrity()) << what;
    }
  }
}

// One token "ab" over one word of two syllables (phonemes a | b c).
constexpr char kSmall[] =
    "tokens { first_daughter: 0 last_daughter: 0 } "
    "words { parent: 0 first_daughter: 0 last_daughter: 1 } "
    "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
    "syllables { parent: 0 first_daughter: 1 last_daughter: 2 } "
    "phonemes { parent: 0 name: 'a' } phonemes { parent: 1 name: 'b' } "
    "phonemes { parent: 1 name: 'c' }";

// Each edit returns true when the calls went as the row expects, so a row about a refusal negates
// the result or compares it with null. The lambdas capture nothing, which lets them be stored as
// plain function pointers.
TEST(UtteranceTest, EditEdgeCases) {
  ScopedSonelLog log;
  struct Case {
    const char* what;
    const char* input;
    bool (*edit)(Utterance*);
    const char* expected;  // null: unchanged
  };
  // Two rows worth tracing: InsertSyllableAfter(1) puts syllable 2 on the new phoneme 3 and raises
  // the word's last daughter from 1 to 2. Removing phoneme 2 and then 1 goes from the higher index
  // down, so that 1 still names b; syllable 1 shrinks from 1..2 to 1..1 and then to 1..0.
  const Case cases[] = {
      {"InsertToken at the end appends", kSmall,
       [](Utterance* u) { return u->InsertToken(1) != nullptr; },
       "tokens { first_daughter: 0 last_daughter: 0 } tokens { } "
       "words { parent: 0 first_daughter: 0 last_daughter: 1 } "
       "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
       "syllables { parent: 0 first_daughter: 1 last_daughter: 2 } "
       "phonemes { parent: 0 name: 'a' } phonemes { parent: 1 name: 'b' } "
       "phonemes { parent: 1 name: 'c' }"},
      {"InsertToken one past the end is refused", kSmall,
       [](Utterance* u) { return u->InsertToken(2) == nullptr; }, nullptr},
      {"InsertToken(0) raises set parents only", "words { parent: 0 } words { }",
       [](Utterance* u) { return u->InsertToken(0) != nullptr; },
       "tokens { } words { parent: 1 } words { }"},
      {"InsertSyllableAfter on the last syllable appends a syllable and a phoneme", kSmall,
       [](Utterance* u) { return u->InsertSyllableAfter(1) != nullptr; },
       "tokens { first_daughter: 0 last_daughter: 0 } "
       "words { parent: 0 first_daughter: 0 last_daughter: 2 } "
       "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
       "syllables { parent: 0 first_daughter: 1 last_daughter: 2 } "
       "syllables { parent: 0 first_daughter: 3 last_daughter: 3 } "
       "phonemes { parent: 0 name: 'a' } phonemes { parent: 1 name: 'b' } "
       "phonemes { parent: 1 name: 'c' } phonemes { parent: 2 }"},
      {"RemoveSyllable of a word's only syllable is refused",
       "words { first_daughter: 0 last_daughter: 0 } syllables { parent: 0 }",
       [](Utterance* u) { return !u->RemoveSyllable(0); }, nullptr},
      {"RemovePhoneme of a syllable's only phoneme at p > 0 leaves p, p - 1", kSmall,
       [](Utterance* u) { return u->RemovePhoneme(2) && u->RemovePhoneme(1); },
       "tokens { first_daughter: 0 last_daughter: 0 } "
       "words { parent: 0 first_daughter: 0 last_daughter: 1 } "
       "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
       "syllables { parent: 0 first_daughter: 1 last_daughter: 0 } "
       "phonemes { parent: 0 name: 'a' }"},
      {"RemovePhoneme of the only phoneme at 0 leaves an empty range", kSmall,
       [](Utterance* u) { return u->RemovePhoneme(0); },
       "tokens { first_daughter: 0 last_daughter: 0 } "
       "words { parent: 0 first_daughter: 0 last_daughter: 1 } "
       "syllables { parent: 0 first_daughter: 0 last_daughter: 4294967295 } "
       "syllables { parent: 0 first_daughter: 0 last_daughter: 1 } "
       "phonemes { parent: 1 name: 'b' } phonemes { parent: 1 name: 'c' }"},
      {"RemoveWord of a token's only word unlinks the token", kSmall,
       [](Utterance* u) { return u->RemoveWord(0); }, "tokens { }"},
      {"RemoveWord of no words still lowers the later words' tokens",
       "words { parent: 1 } words { parent: 2 }",
       [](Utterance* u) { return u->RemoveWord(0, 0, true); },
       "words { parent: 0 } words { parent: 1 }"},
      {"RemoveToken of a token without words is refused", "tokens { } words { }",
       [](Utterance* u) { return !u->RemoveToken(0); }, nullptr},
      {"negative and too large indexes are refused", kSmall,
       [](Utterance* u) {
         // The message has 1 token, 1 word, 2 syllables and 3 phonemes. The counted removals start
         // at a valid index but run past the end, for example phonemes 2 and 3. InsertPhoneme
         // refuses 4 because 3 is its append position, while InsertSyllable already refuses 2
         // because it needs an existing syllable. The chain stops at the first call that is not
         // refused.
         return !u->RemoveToken(-1) && !u->RemoveWord(-1) && !u->RemoveSyllable(-1) &&
                !u->RemovePhoneme(-1) && !u->RemoveWord(0, 2, true) &&
                !u->RemovePhoneme(2, 2, 0) && !u->RemoveSyllable(1, 2, false) &&
                u->InsertPhoneme(4, false) == nullptr && u->InsertPhoneme(-1, false) == nullptr &&
                u->InsertSyllable(2, false) == nullptr && u->InsertSyllable(-1, true) == nullptr &&
                u->InsertPhonemeAfter(3) == nullptr && u->InsertSyllableBefore(2) == nullptr &&
                u->Token(1) == nullptr && u->Word(-1) == nullptr && u->Syllable(2) == nullptr &&
                u->Phoneme(3) == nullptr && u->Specification(0) == nullptr &&
                u->Frame(0) == nullptr;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utterance utterance(Parse(c.input));
    ASSERT_TRUE(c.edit(&utterance));
    const UtteranceP expected = Parse(c.expected == nullptr ? c.input : c.expected);
    EXPECT_TRUE(MessageDifferencer::Equals(expected, utterance.utterance_proto()))
        << utterance.utterance_proto().ShortDebugString();
    // Rows that expect no change skip the link check; equality with the input already shows that
    // nothing was touched.
    if (c.expected != nullptr) {
      EXPECT_TRUE(utterance.CheckIntegrity());
    }
  }
}

// The counted removals log first + count, not the first bad index: 0 + 2 gives 2 and 2 + 3 gives
// 5. The single phoneme removal reports in the same way, so index 3 is logged as 4, while
// RemoveToken logs the index it was given.
TEST(UtteranceTest, RangeMessagesNameTheEndOfTheRange) {
  ScopedSonelLog log;
  Utterance utterance(Parse(kSmall));
  EXPECT_FALSE(utterance.RemoveWord(0, 2, true));
  EXPECT_TRUE(log.Has("Can't remove word index 2 in stream with 1 words"));
  EXPECT_FALSE(utterance.RemovePhoneme(2, 3, 0));
  EXPECT_TRUE(log.Has("Can't remove phoneme index 5 in stream with 3 phonemes"));
  EXPECT_FALSE(utterance.RemovePhoneme(3));
  EXPECT_TRUE(log.Has("Can't remove phoneme index 4 in stream with 3 phonemes"));
  EXPECT_FALSE(utterance.RemoveToken(1));
  EXPECT_TRUE(log.Has("Can't remove token index 1 in stream with 1 tokens"));
}

// A syllable range that reaches past the phonemes: the phoneme removal
// fails, and so does the syllable removal, changing nothing.
TEST(UtteranceTest, RemoveSyllableReportsAFailedPhonemeRemoval) {
  ScopedSonelLog log;
  const UtteranceP broken = Parse(
      "words { first_daughter: 0 last_daughter: 1 } "
      "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
      "syllables { parent: 0 first_daughter: 1 last_daughter: 5 } phonemes { parent: 0 }");
  Utterance utterance(broken);
  // The word has two syllables, so the rule about a word's only syllable is not what refuses this
  // call. Syllable 1 claims phonemes 1 to 5 while only phoneme 0 exists.
  EXPECT_FALSE(utterance.RemoveSyllable(1));
  // Here the combined range starts at phoneme 0, which does exist and must survive the failed
  // call.
  EXPECT_FALSE(utterance.RemoveSyllable(0, 2, false));
  EXPECT_TRUE(MessageDifferencer::Equals(broken, utterance.utterance_proto()));
}

TEST(UtteranceTest, CheckIntegrityMessages) {
  struct Case {
    const char* input;
    // The expected return value, which is separate from logging: a token with only one of its two
    // daughter fields set is logged as corrupt, yet the check can still return true.
    bool passes;
    // Null expects no particular line, and in a row that passes it also demands an empty log.
    const char* line;
  };
  // A range of 0 to 7 over an empty word array passes silently, while 0 to 1 over a single word
  // fails. In the specification gap row, phoneme 0 ends at 0 and phoneme 1 starts at 2, so
  // specification 1 belongs to no range. In the row about the final specification, its range ends
  // at 0 although there are two frames, hence "should have 1".
  const Case cases[] = {
      {"phonemes { name: 'sil' } phonemes { name: 'sil' }", true,
       "Double sil found in phoneme stream at position 1"},
      {"tokens { first_daughter: 0 } words { }", true,
       "Corrupt utterance: token 0 has first_daughter but not last_daughter."},
      {"tokens { last_daughter: 0 } words { }", true,
       "Corrupt utterance: token 0 has last_daughter but not first_daughter."},
      {"tokens { first_daughter: 0 last_daughter: 7 }", true, nullptr},
      {"tokens { first_daughter: 0 last_daughter: 1 } words { parent: 0 }", false,
       "Corrupt utterance: token 0 has daughter outside range of word stream"},
      {"words { first_daughter: 0 last_daughter: 0 } syllables { }", false,
       "Corrupt utterance: syllable 0 is a child but its parent is not set"},
      {"syllables { } syllables { first_daughter: 0 last_daughter: 0 } phonemes { parent: 0 }",
       false, "Corrupt utterance: phoneme 0 is not the child of its parent(syllable 1)."},
      {"phonemes { first_daughter: 0 last_daughter: 0 } phonemes { first_daughter: 2 "
       "last_daughter: 2 } specifications { parent: 0 } specifications { parent: 1 } "
       "specifications { parent: 1 }",
       false,
       "Corrupt utterance: phoneme 1 has first_daughter that is not adjacent to its "
       "predecessor's last_daughter."},
      {"specifications { first_daughter: 1 last_daughter: 0 } frames { }", false,
       "Corrupt utterance: specification 0 has first_daughter that is not adjacent"},
      {"specifications { } specifications { first_daughter: 0 last_daughter: 0 } "
       "frames { parent: 1 } frames { }",
       false, "Corrupt utterance: Final specification has last daughter of 0; should have 1."},
      {"tokens { first_daughter: 1 } words { }", false,
       "Corrupt utterance: Initial token has first daughter of 1; should have 0."},
      {"input { say { text: 'broken' } } words { first_daughter: 0 last_daughter: 0 } "
       "syllables { }",
       false, "Full (broken) utterance: say { text: \"broken\" } "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Created anew for each row, so that the check for an empty log is not upset by lines from
    // earlier rows.
    ScopedSonelLog log;
    const Utterance utterance(Parse(c.input));
    EXPECT_EQ(utterance.CheckIntegrity(), c.passes);
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
    if (c.passes && c.line == nullptr) {
      EXPECT_EQ(log.Text(), "");
    }
  }
}

TEST(UtteranceTest, IndexInputAndText) {
  ScopedSonelLog log;
  Utterance utterance(Parse(kSmall));
  EXPECT_EQ(utterance.Index(utterance.Phoneme(2)), 2);
  // Equal in content but at another address, so it has no index; the same goes for the word of the
  // other utterance below, which was parsed from the same text.
  const Phoneme copy = *utterance.Phoneme(2);
  EXPECT_EQ(utterance.Index(&copy), -1);
  Utterance other(Parse(kSmall));
  EXPECT_EQ(utterance.Index(other.Word(0)), -1);

  Utterance empty;
  EXPECT_TRUE(empty.Empty());
  // An empty text still adds a say entry, and Empty() looks at the number of entries rather than
  // at their text.
  empty.AddInputText("");
  EXPECT_FALSE(empty.Empty());
  EXPECT_EQ(empty.PrintInput(), "say { text: \"\" } ");

  // These strings pin the exact single-line form, including the space after the last field, and so
  // depend on how protobuf prints text, unlike the comparisons of parsed messages.
  EXPECT_EQ(utterance.PrintWords(), "0: [parent: 0 first_daughter: 0 last_daughter: 1 ]\n");
  EXPECT_EQ(utterance.PrintPhonemes(),
            "0: parent: 0 name: \"a\" \n1: parent: 1 name: \"b\" \n2: parent: 1 name: \"c\" \n");
  EXPECT_EQ(utterance.PrintFrames(), "");
  EXPECT_FALSE(utterance.Load("u.txt"));
  EXPECT_FALSE(utterance.Save("u.txt", true));
  EXPECT_TRUE(log.Has("Utterance loading not supported on Android."));
  EXPECT_TRUE(log.Has("Utterance saving not supported on Android."));
}

TEST(UtteranceTest, WaveIsOwnedAndReplaced) {
  Utterance utterance;
  // Ownership passes to the utterance with the call, so the test must not delete the wave itself.
  utterance.set_wave(new Wave);
  // The first wave is deleted here (the sanitizer build reports a leak
  // otherwise), the second with the utterance.
  utterance.set_wave(new Wave);
  EXPECT_NE(utterance.wave(), nullptr);
  // Hands back the wave already held; the cast is needed because wave() returns a pointer to
  // const. Only a different wave may be deleted, otherwise the utterance would keep a dangling
  // pointer and Clear() would delete it a second time.
  utterance.set_wave(const_cast<Wave*>(utterance.wave()));
  EXPECT_NE(utterance.wave(), nullptr);
  utterance.Clear();
  EXPECT_EQ(utterance.wave(), nullptr);
}

TEST(UtteranceTest, PopulateUserLexiconAddsTheInputEntries) {
  ScopedSonelLog log;
  tts::Phonology phonology;
  ASSERT_TRUE(phonology.Setup(
      "language: 'en' region: 'US' wordid_definition: '.+' spelling_definition: '.+' "
      "legalizing_vowel: 'ae' phoneme_def { name: 'k' } phoneme_def { name: 'ae' vowel: true } "
      "phoneme_def { name: 't' } stress_def { stress: 1 vowels: 'ae' }"));
  // Used as the id of each pronunciation, so that the entries match the region of the phonology
  // they are added with.
  const std::string region = phonology.language_region();
  // Builds the text of one lexicon entry whose spelling equals its id, with a single pronunciation
  // for the region.
  const auto entry = [&region](const std::string& id, const std::string& pronunciation) {
    return "entry { id: '" + id + "' s { id: 'en' v: '" + id + "' } p { id: '" + region +
           "' v: '" + pronunciation + "' } c: '' } ";
  };
  // The second entry has a spelling but no pronunciation. It must be logged and left aside without
  // costing the utterance the good entry before it.
  Utterance utterance(
      Parse("input { " + entry("cat", "k ae1 t") + "entry { id: 'bad' s { id: 'en' v: 'bad' } c: '' } }"));
  utterance.PopulateUserLexicon(phonology);
  EXPECT_TRUE(utterance.user_lexicon().ContainsWordId("cat"));
  EXPECT_TRUE(utterance.user_lexicon().ContainsSpelling("cat"));
  EXPECT_TRUE(log.Has("Couldn't populate user lexicon with entry: bad"));

  // Clear() empties the message but not the lexicon, so after the second call "cat" must still be
  // there next to "tack", although the new input names only "tack".
  utterance.Clear();
  // SetInput copies the sentence, which matters because the parsed message is a temporary that is
  // gone after this statement.
  utterance.SetInput(Parse("input { " + entry("tack", "t ae1 k") + "}").input());
  utterance.PopulateUserLexicon(phonology);
  EXPECT_TRUE(utterance.user_lexicon().ContainsWordId("cat"));
  EXPECT_TRUE(utterance.user_lexicon().ContainsWordId("tack"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
