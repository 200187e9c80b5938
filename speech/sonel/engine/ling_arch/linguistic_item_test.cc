/*
 * Exercises the list and daughter-run operations in two ways: small tables and hand-built streams
 * with known results, and long random edit sequences compared with plain vectors. The random tests
 * change the stream and the model together, then validate the utterance and compare names after
 * each step. Items made by Named() or taken out by a removal belong to the test until a stream
 * takes them, so removed items are deleted explicitly while the rest are freed with their streams.
 */
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::Names;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Returns an item that no stream owns yet. Each caller passes it to a stream, which then frees it.
LinguisticItem* Named(const std::string& name) {
  auto* item = new LinguisticItem;
  item->set("name", name);
  return item;
}

// A stream of items named "a", "b", ... (`n` of them).
void Fill(LinguisticStream* stream, int n) {
  // Names are single letters counted up from 'a', so `n` should stay within 26 to remain in the
  // alphabet.
  for (int i = 0; i < n; ++i) stream->Append()->set("name", std::string(1, 'a' + i));
}

// One edit on a stream of `initial_size` items named a, b and so on. `names` is the expected order
// afterwards, separated by spaces, and `what` labels a failure.
struct StreamCase {
  const char* what;
  int initial_size;
  std::function<void(LinguisticStream*)> op;
  const char* names;  // head to tail
};

TEST(LinguisticStreamTest, InsertsAtTheStatedPlaces) {
  const StreamCase kCases[] = {
      {"Insert(0) on an empty stream", 0, [](LinguisticStream* s) { s->Insert(0, Named("x")); },
       "x"},
      {"InsertAfter(none) on an empty stream", 0,
       [](LinguisticStream* s) { s->InsertAfter(nullptr, Named("x")); }, "x"},
      {"InsertBefore(none) on an empty stream", 0,
       [](LinguisticStream* s) { s->InsertBefore(nullptr, Named("x")); }, "x"},
      {"Insert past the end goes to the head", 2,
       [](LinguisticStream* s) { s->Insert(5, Named("x")); }, "x a b"},
      {"Insert(size) appends", 2, [](LinguisticStream* s) { s->Insert(2, Named("x")); },
       "a b x"},
      {"Insert(1) after the first", 2, [](LinguisticStream* s) { s->Insert(1, Named("x")); },
       "a x b"},
      {"Insert(-3) at the head", 2, [](LinguisticStream* s) { s->Insert(-3, Named("x")); },
       "x a b"},
      {"InsertAfter(tail) moves the tail", 2,
       [](LinguisticStream* s) { s->InsertAfter(s->tail(), Named("x")); }, "a b x"},
      {"InsertBefore(none) makes the head", 2,
       [](LinguisticStream* s) { s->InsertBefore(nullptr, Named("x")); }, "x a b"},
      {"InsertBefore(tail)", 2,
       [](LinguisticStream* s) { s->InsertBefore(s->tail(), Named("x")); }, "a x b"},
      {"Append(x)", 2, [](LinguisticStream* s) { s->Append(Named("x")); }, "a b x"},
  };
  for (const StreamCase& c : kCases) {
    // A fresh utterance for each case keeps edits from carrying over, and lets ValidateStream()
    // check the links as well as the names.
    LinguisticUtterance u;
    LinguisticStream* s = u.words();
    Fill(s, c.initial_size);
    c.op(s);
    EXPECT_EQ(Names(*s), c.names) << c.what;
    // Both ends and every link agree with the order.
    EXPECT_TRUE(u.ValidateStream(s)) << c.what;
    // Reading head() and tail() without a null check works because every case in the table puts in
    // one item.
    EXPECT_EQ(s->head()->prev(), nullptr) << c.what;
    EXPECT_EQ(s->tail()->next(), nullptr) << c.what;
    for (LinguisticItem* item = s->head(); item != nullptr; item = item->next()) {
      EXPECT_EQ(item->stream(), s) << c.what << ": an item without its stream";
    }
  }
}

TEST(LinguisticStreamTest, PositionsAndLookups) {
  LinguisticStream s;
  Fill(&s, 3);
  EXPECT_EQ(s.GetNth(-1), nullptr);
  // Positions count from 0, so 3 is already one past the end of three items.
  EXPECT_EQ(s.GetNth(3), nullptr);
  EXPECT_EQ(s.GetNth(2), s.tail());
  EXPECT_EQ(s.head()->Index(), 0);
  EXPECT_EQ(s.tail()->Index(), 2);
  EXPECT_EQ(LinguisticItem::IndexOf(nullptr), -1);
  EXPECT_EQ(s.size(), 3);
  EXPECT_FALSE(s.contains(nullptr));
  // Lives on the stack and never joins the stream, which would otherwise delete it in clear().
  LinguisticItem stranger;
  EXPECT_FALSE(s.contains(&stranger));
  EXPECT_FALSE(s.Remove(&stranger));
  EXPECT_EQ(Names(s), "a b c");
  // Each feature ends in "; ", so a space stands before every newline.
  EXPECT_EQ(s.ToString(), "name \"a\" ; \nname \"b\" ; \nname \"c\" ; \n");
}

TEST(LinguisticStreamTest, InsertedItemsCanBeRemovedAtTheEnds) {
  // An inserted item knows its stream, so removing it at either end moves
  // that end instead of leaving it dangling.
  LinguisticStream s;
  Fill(&s, 1);
  LinguisticItem* tail = Named("t");
  s.InsertAfter(s.tail(), tail);
  LinguisticItem* head = Named("h");
  s.InsertBefore(s.head(), head);
  // Remove() is called on the item, not the stream, so the ends can only be mended through the
  // item's own stream link.
  tail->Remove();
  head->Remove();
  EXPECT_EQ(Names(s), "a");
  EXPECT_EQ(s.head(), s.tail());
  // The removals handed both items back, so the stream's destructor frees only a.
  delete tail;
  delete head;
}

TEST(LinguisticItemTest, DaughterLinks) {
  ScopedSonelLog log;
  LinguisticStream parents, children;
  LinguisticItem* p = parents.Append();
  Fill(&children, 3);
  LinguisticItem* a = children.GetNth(0);
  LinguisticItem* b = children.GetNth(1);
  LinguisticItem* c = children.GetNth(2);

  EXPECT_FALSE(p->first_daughter(p));
  EXPECT_FALSE(p->last_daughter(p));
  EXPECT_TRUE(log.Has("Cannot be your own daughter"));
  // The refused calls must leave the links as they were, here still absent.
  EXPECT_EQ(p->first_daughter(), nullptr);
  EXPECT_EQ(p->last_daughter(), nullptr);

  // Without a first daughter, last_daughter() makes a both ends of the run and sets its parent,
  // with no walk.
  EXPECT_TRUE(p->last_daughter(a));
  EXPECT_EQ(p->first_daughter(), a);
  EXPECT_EQ(p->last_daughter(), a);
  EXPECT_EQ(a->parent(), p);
  // Jumps from a to c, so b gets its parent only from the walk between them.
  EXPECT_TRUE(p->last_daughter(c));
  EXPECT_EQ(b->parent(), p);
  EXPECT_EQ(c->parent(), p);

  // A last daughter before the first one is refused instead of walking off
  // the end of the list.
  LinguisticItem* q = parents.Append();
  // Gives b to q as parent although b still lies inside p's run a to c. This sets up a run that
  // starts after a.
  EXPECT_TRUE(q->first_daughter(b));
  log.Reset();
  // The walk from b passes c and reaches the end without meeting a.
  EXPECT_FALSE(q->last_daughter(a));
  EXPECT_TRUE(log.Has("Last daughter does not follow the first daughter"));
  // b became the last daughter when it was set as the first, and the refused call has not moved
  // it.
  EXPECT_EQ(q->last_daughter(), b);
  EXPECT_EQ(a->parent(), p);

  p->orphan_daughters();
  EXPECT_EQ(p->first_daughter(), nullptr);
  EXPECT_EQ(a->parent(), nullptr);
  // Checks only a and c, the two ends whose parent orphan_daughters() clears. The parent of b is q
  // by now.
  EXPECT_EQ(c->parent(), nullptr);

  log.Reset();
  // A refused link is cleared, not kept: a pointed at b before this call and at nothing after it.
  a->set_next(a);
  EXPECT_EQ(a->next(), nullptr);
  a->set_prev(a);
  EXPECT_EQ(a->prev(), nullptr);
  EXPECT_TRUE(log.Has("An item's next cannot be itself"));
  EXPECT_TRUE(log.Has("An item's prev cannot be itself"));
  EXPECT_FALSE(a->Append(a));
  EXPECT_TRUE(log.Has("Cannot be your own sibling"));
  a->set_next(b);  // so that the stream frees b and c
}

// Appending daughters one by one keeps the run right, after removals of
// daughters and parents too; one that does not follow the run is refused as
// last_daughter refuses it.
TEST(LinguisticItemTest, AppendDaughterGrowsTheRunAndKeepsItRight) {
  ScopedSonelLog log;
  LinguisticStream parents, children;
  LinguisticItem* p = parents.Append();
  Fill(&children, 3);
  LinguisticItem* a = children.GetNth(0);
  LinguisticItem* b = children.GetNth(1);
  LinguisticItem* c = children.GetNth(2);
  // p has no daughters yet, so the refusal comes from first_daughter().
  EXPECT_FALSE(p->AppendDaughter(p));
  EXPECT_TRUE(log.Has("Cannot be your own daughter"));
  // a goes through first_daughter() because the run is empty. b and c each directly follow the
  // current last daughter and take the constant-time path.
  for (LinguisticItem* d : {a, b, c}) {
    ASSERT_TRUE(p->AppendDaughter(d));
    EXPECT_EQ(p->first_daughter(), a);
    EXPECT_EQ(p->last_daughter(), d);
    EXPECT_EQ(d->parent(), p);
  }
  // c removed: b is the last daughter, and a new child after it joins.
  ASSERT_TRUE(children.Remove(c));
  delete c;
  EXPECT_EQ(p->last_daughter(), b);
  // With c gone, b is the tail, so the new item lands directly after it and extends p's run from
  // a, b to a, b, e.
  LinguisticItem* e = children.Append();
  ASSERT_TRUE(p->AppendDaughter(e));
  EXPECT_EQ(p->last_daughter(), e);
  EXPECT_EQ(e->parent(), p);
  // A run of b only cannot take a.
  LinguisticItem* q = parents.Append();
  ASSERT_TRUE(q->first_daughter(b));
  log.Reset();
  // The last daughter of q is b, whose next is e and not a. The call falls back to
  // last_daughter(), whose walk over b and e never meets a.
  EXPECT_FALSE(q->AppendDaughter(a));
  EXPECT_TRUE(log.Has("Last daughter does not follow the first daughter"));
  EXPECT_EQ(q->last_daughter(), b);
}

// Random appends (of parents and of daughters to the last parent) and
// removals (of daughters and of parents with their daughters) against a
// plain model, validating the utterance after every step. Only the last
// parent is ever without daughters (a well-formed utterance has no gap
// between neighbouring runs).
TEST(LinguisticItemTest, RandomAppendsAndRemovalsKeepTheDaughterRuns) {
  // The fixed seed repeats the same sequence on every run, so the step number in a failure message
  // is enough to find it again.
  std::mt19937 random(20270102);
  LinguisticUtterance u;
  LinguisticStream* syllables = u.syllables();
  LinguisticStream* phonemes = u.phonemes();
  std::vector<std::vector<std::string>> model;  // phoneme names per syllable
  int next_name = 0;
  for (int step = 0; step < 2000; ++step) {
    const int op = static_cast<int>(random() % 6);
    // A new syllable is added only when there is none yet or the last one has phonemes, so an
    // empty syllable never ends up in the middle.
    if (model.empty() || (op == 0 && !model.back().empty())) {
      syllables->Append();
      model.emplace_back();
    } else if (op <= 3 || model.back().empty()) {
      const std::string name = std::to_string(next_name++);
      LinguisticItem* phoneme = phonemes->Append();
      phoneme->set("name", name);
      ASSERT_TRUE(syllables->tail()->AppendDaughter(phoneme)) << "step " << step;
      model.back().push_back(name);
    } else if (op == 4) {
      // A phoneme whose syllable keeps another one.
      const int at = static_cast<int>(random() % phonemes->size());
      // Position in the phoneme stream of the current syllable's first phoneme. With syllables of
      // 2 and 3 phonemes, at = 3 passes the first, raises `before` to 2, and erases index 1 of the
      // second.
      int before = 0;
      for (auto& names : model) {
        if (at < before + static_cast<int>(names.size())) {
          // A syllable's only phoneme stays, since removing it would leave a gap between runs. The
          // step then changes nothing.
          if (names.size() > 1) {
            LinguisticItem* phoneme = phonemes->GetNth(at);
            ASSERT_TRUE(phonemes->Remove(phoneme));
            delete phoneme;
            names.erase(names.begin() + (at - before));
          }
          break;
        }
        before += static_cast<int>(names.size());
      }
    } else if (op == 5) {
      const int at = static_cast<int>(random() % syllables->size());
      LinguisticItem* syllable = syllables->GetNth(at);
      // Collected before the removal, which clears the links that lead to the daughters and frees
      // none of them.
      std::vector<LinguisticItem*> daughters;
      for (LinguisticItem* d = syllable->first_daughter(); d != nullptr; d = d->next()) {
        daughters.push_back(d);
        // next() runs on into the following syllable's phonemes, so the walk has to stop at the
        // last daughter.
        if (d == syllable->last_daughter()) break;
      }
      ASSERT_TRUE(syllables->Remove(syllable));
      delete syllable;
      for (LinguisticItem* d : daughters) delete d;
      model.erase(model.begin() + at);
    }
    ASSERT_TRUE(u.Validate()) << "step " << step;
    LinguisticItem* syllable = syllables->head();
    // Walks the syllables in step with the model, comparing both ends of each run by name.
    for (size_t s = 0; s < model.size(); ++s, syllable = syllable->next()) {
      ASSERT_NE(syllable, nullptr);
      if (model[s].empty()) {
        EXPECT_EQ(syllable->first_daughter(), nullptr) << "step " << step;
        EXPECT_EQ(syllable->last_daughter(), nullptr) << "step " << step;
        continue;
      }
      ASSERT_NE(syllable->first_daughter(), nullptr) << "step " << step;
      ASSERT_NE(syllable->last_daughter(), nullptr) << "step " << step;
      EXPECT_TRUE(syllable->first_daughter()->HasString("name", model[s].front()))
          << "step " << step;
      EXPECT_TRUE(syllable->last_daughter()->HasString("name", model[s].back()))
          << "step " << step;
    }
  }
}

struct RemoveCase {
  const char* what;
  int removed;         // position in the phoneme stream
  int first, last;     // the syllable's daughter positions after, -1: none
};

TEST(LinguisticItemTest, RemoveMendsTheParentRange) {
  // The positions are those after the removal. Two phonemes remain in each case, so the run always
  // covers 0 to 1, though different phonemes fill it.
  const RemoveCase kCases[] = {
      {"first of three", 0, 0, 1},
      {"middle of three", 1, 0, 1},
      {"last of three", 2, 0, 1},
  };
  for (const RemoveCase& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder(&u).Simple("p", {"abc"}, false);
    LinguisticItem* removed = u.phonemes()->GetNth(c.removed);
    ASSERT_TRUE(u.phonemes()->Remove(removed)) << c.what;
    LinguisticItem* syllable = u.syllables()->head();
    EXPECT_EQ(syllable->first_daughter(), u.phonemes()->GetNth(c.first)) << c.what;
    EXPECT_EQ(syllable->last_daughter(), u.phonemes()->GetNth(c.last)) << c.what;
    EXPECT_EQ(removed->parent(), nullptr) << c.what;
    EXPECT_EQ(removed->stream(), nullptr) << c.what;
    EXPECT_TRUE(u.Validate()) << c.what;
    delete removed;
  }
  LinguisticUtterance u;
  UtteranceBuilder(&u).Simple("p", {"a"}, false);
  LinguisticItem* only = u.phonemes()->head();
  // The phoneme is both first and last daughter, so the syllable must lose both links at once.
  only->Remove();
  EXPECT_EQ(u.syllables()->head()->first_daughter(), nullptr);
  EXPECT_EQ(u.syllables()->head()->last_daughter(), nullptr);
  EXPECT_TRUE(u.phonemes()->empty());
  delete only;
}

TEST(LinguisticItemTest, RemovingAnItemRemovesItsDescendants) {
  LinguisticUtterance u;
  UtteranceBuilder(&u).Simple("p", {"ab", "cd"}, true);
  LinguisticItem* word = u.words()->head();
  // Gathered up front, because the removal unlinks these items from their streams and from one
  // another.
  std::vector<LinguisticItem*> removed = {word, u.syllables()->head(), u.phonemes()->GetNth(0),
                                          u.phonemes()->GetNth(1),
                                          u.specifications()->GetNth(0),
                                          u.specifications()->GetNth(1)};
  // Removing the word recurses through its syllable and phonemes down to their specifications,
  // while the branch for "cd" stays whole.
  word->Remove();
  EXPECT_EQ(Names(*u.words()), "cd");
  EXPECT_EQ(Names(*u.phonemes()), "c d");
  EXPECT_EQ(u.specifications()->size(), 2);
  // The removed word was the first token's only daughter, so that token's run is now empty.
  EXPECT_EQ(u.tokens()->head()->first_daughter(), nullptr);
  for (LinguisticItem* item : removed) {
    EXPECT_EQ(item->next(), nullptr);
    EXPECT_EQ(item->first_daughter(), nullptr);
    delete item;  // not freed by the removal
  }
}

TEST(LinguisticStreamTest, FromString) {
  ScopedSonelLog log;
  LinguisticStream s;
  // The carriage return is dropped, the blank second line still makes an item, and the text after
  // the last newline is ignored, which gives two items.
  EXPECT_TRUE(s.FromString("name \"a\" ; end 0.5 ;\r\n\nfragment 1 ;"));
  ASSERT_EQ(s.size(), 2);
  // Features print sorted by key, so end comes before name although the input had them the other
  // way round.
  EXPECT_EQ(s.head()->ToString(), "end 0.500000 ; name \"a\" ; ");
  EXPECT_EQ(s.tail()->features().size(), 0);
  LinguisticStream bad;
  // The second line lacks its closing semicolon. Parsing stops there with two items appended, and
  // the third line is never read.
  EXPECT_FALSE(bad.FromString("a 1 ;\nb 2\nc 3 ;\n"));
  EXPECT_EQ(bad.size(), 2);
}

// Appends, inserts and removals at random positions against a vector,
// checking the list and validating after every step.
TEST(LinguisticStreamTest, RandomEditsAgreeWithAPlainModel) {
  std::mt19937 random(20261231);
  LinguisticUtterance u;
  LinguisticStream* s = u.words();
  std::vector<std::string> model;
  int next_name = 0;
  for (int step = 0; step < 1000; ++step) {
    const int size = static_cast<int>(model.size());
    const std::string name = std::to_string(next_name++);
    const int op = static_cast<int>(random() % 5);
    // Ranges from 0 to size + 1, so the position may be the end of the list or one beyond it,
    // which covers the fallback to the head.
    const int pos = size == 0 ? 0 : static_cast<int>(random() % (size + 2));
    if (op == 0) {
      s->Append()->set("name", name);
      model.push_back(name);
    } else if (op == 1) {
      s->Insert(pos, Named(name));
      // A position past the end puts the item at the head.
      const int at = pos > size ? 0 : pos;
      model.insert(model.begin() + at, name);
    } else if (op == 2) {
      LinguisticItem* after = s->GetNth(pos);
      s->InsertAfter(after, Named(name));
      // GetNth() gives null for pos at size or beyond, and InsertAfter() then inserts at the head.
      // Otherwise the new name goes one place after pos.
      model.insert(after == nullptr ? model.begin() : model.begin() + pos + 1, name);
    } else if (op == 3) {
      LinguisticItem* before = s->GetNth(pos);
      s->InsertBefore(before, Named(name));
      // An absent `before` also means the head, so a position past the end does not append here.
      model.insert(before == nullptr ? model.begin() : model.begin() + pos, name);
    } else if (size > 0) {
      // Wraps a position past the end back into the list: with 3 items, pos 4 removes item 1. The
      // model erases the same index below.
      LinguisticItem* item = s->GetNth(pos % size);
      ASSERT_TRUE(s->Remove(item));
      delete item;
      model.erase(model.begin() + pos % size);
    }
    ASSERT_TRUE(u.Validate()) << "step " << step;
    ASSERT_EQ(s->size(), static_cast<int>(model.size())) << "step " << step;
    int i = 0;
    for (LinguisticItem* item = s->head(); item != nullptr; item = item->next(), ++i) {
      ASSERT_TRUE(item->HasString("name", model[i])) << "step " << step << " at " << i;
    }
    if (!model.empty()) {
      // The walk above starts at the head and never reads tail(), so a stale tail would show only
      // here.
      ASSERT_TRUE(s->tail()->HasString("name", model.back())) << "step " << step;
      // Index() counts back along prev links, which checks the list in the other direction.
      ASSERT_EQ(s->tail()->Index(), static_cast<int>(model.size()) - 1);
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
