/*
 * Tests link checking by Validate, the two ways of setting phoneme end times, printing, and what
 * Clear keeps. The table-driven tests build a fresh utterance for each row, let the row's function
 * damage or prepare it, make the call and compare the result, the captured log and, for times, the
 * phonemes' ends. Rows of the Validate table share a stray item and a pair of pointers to a cut
 * link, so the loop has to repair the links before each utterance is destroyed.
 */
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Two phrases: "ab cd" and "e", one specification per phoneme.
void Build(LinguisticUtterance* u) {
  // The positions used by the cases follow from this: words 0 to 2 are ab, cd and e, phonemes 0 to
  // 4 are a to e, and the first syllable holds phonemes a and b.
  UtteranceBuilder b(u);
  b.Simple("p1", {"ab", "cd"}, true);
  b.Simple("p2", {"e"}, true);
}

struct ValidateCase {
  const char* what;
  // Runs on a newly built utterance just before Validate is called, so a row cannot see the damage
  // of an earlier one.
  std::function<void(LinguisticUtterance*)> damage;
  bool valid;
  std::vector<std::string> lines;  // each must be logged
};

TEST(LinguisticUtteranceTest, Validate) {
  // Declared outside the loop so that it outlives the utterances whose lists are made to point at
  // it.
  LinguisticItem stray;
  stray.set("name", "stray");
  // A link cut by a case, restored afterwards: (item, its old next).
  LinguisticItem* cut_item = nullptr;
  LinguisticItem* cut_next = nullptr;
  const ValidateCase kCases[] = {
      {"well formed", [](LinguisticUtterance*) {}, true, {}},
      {"head with a prev",
       [&stray](LinguisticUtterance* u) { u->phrases()->head()->set_prev(&stray); }, false,
       {"] Previous from head is not empty", "] Failed to validate phrase stream"}},
      {"tail with a next",
       [&stray](LinguisticUtterance* u) { u->syllables()->tail()->set_next(&stray); }, false,
       {"] Next from tail is not empty", "] Failed to validate syllable stream"}},
      {"head's parent starts elsewhere",
       [](LinguisticUtterance* u) {
         // The first syllable now claims to start at phoneme b, while a, the head of the phoneme
         // stream, still names that syllable as its parent.
         u->syllables()->head()->first_daughter(u->phonemes()->GetNth(1));
       },
       false, {"] stream->head()->parent()->first_daughter() != stream->head()"}},
      {"a word's next points back elsewhere",
       [](LinguisticUtterance* u) { u->words()->GetNth(2)->set_prev(u->words()->head()); },
       false, {"] (id: 1) next()->prev() is wrong (name: cd)", "Failed to validate word stream"}},
      {"the last daughter's next is absent",
       [&](LinguisticUtterance* u) {
         // The first syllable's last phoneme becomes the end of its list.
         cut_item = u->syllables()->head()->last_daughter();
         // Saved before the cut, since phoneme b would otherwise lose the way to c, and the
         // phonemes after it could not be reached again.
         cut_next = cut_item->next();
         cut_item->set_next(nullptr);
       },
       false,
       {"] (id: 0, ) last_daughter()->next() is wrong. Got '', expected 'name \"c\" ; '",
        "Failed to validate syllable stream"}},
      {"a daughter with another parent",
       [](LinguisticUtterance* u) {
         // Phoneme b now names the second syllable as parent but is still the last daughter of the
         // first. The error is therefore reported for syllable 0.
         u->phonemes()->GetNth(1)->set_parent(u->syllables()->GetNth(1));
       },
       false, {"] (id: 0) last_daughter()->parent() is wrong "}},
      {"a per-cent sign in a name is plain text",
       [](LinguisticUtterance* u) {
         LinguisticItem* w = u->words()->head();
         // The name contains a printf conversion. It appears unchanged in the log only if it is
         // passed as an argument and is not used as the format.
         w->set("name", "100%s");
         u->words()->GetNth(1)->set_prev(u->words()->tail());
       },
       false, {"] (id: 0) next()->prev() is wrong (name: 100%s)"}},
      {"a broken token stream is not checked",
       [&stray](LinguisticUtterance* u) { u->tokens()->head()->set_prev(&stray); }, true, {}},
  };
  for (const ValidateCase& c : kCases) {
    LinguisticUtterance u;
    Build(&u);
    ScopedSonelLog log;
    c.damage(&u);
    EXPECT_EQ(u.Validate(), c.valid) << c.what << "\n" << log.Text();
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Has(line)) << c.what << "\n" << log.Text();
    // Undo the damage to the links that the destructor follows.
    u.phrases()->head()->set_prev(nullptr);
    u.tokens()->head()->set_prev(nullptr);
    u.syllables()->tail()->set_next(nullptr);
    if (cut_item != nullptr) cut_item->set_next(cut_next);
    // The pointer refers to an item of the utterance that ends with this pass, so it is dropped
    // before the next row could write through it.
    cut_item = nullptr;
  }
}

TEST(LinguisticUtteranceTest, FreshUtteranceValidates) {
  ScopedSonelLog log;
  // The level belongs to Logger and not to this test, so it is saved here and put back once
  // Validate has run.
  const LogLevel level = Logger::GetLevel();
  Logger::SetLevel(LOG_LEVEL_DEBUG);
  LinguisticUtterance u;
  EXPECT_TRUE(u.Validate());
  Logger::SetLevel(level);
  size_t count = 0;
  for (size_t at = log.Text().find("Empty stream"); at != std::string::npos;
       at = log.Text().find("Empty stream", at + 1)) {
    ++count;
  }
  // Five and not six, because Validate does not look at the token stream, as the last row of the
  // table above also shows.
  EXPECT_EQ(count, 5u);
  EXPECT_TRUE(log.Has("Validating specification stream"));
  EXPECT_TRUE(u.no_label_lines());
  EXPECT_EQ(u.runtime_id(), 0);
}

std::vector<std::string> Ends(const LinguisticUtterance& u) {
  std::vector<std::string> ends;
  for (const LinguisticItem* p = u.phonemes()->head(); p != nullptr; p = p->next()) {
    // A dash marks an unset end, which keeps it apart from an end of zero. ToString prints floats
    // with six decimals and integers without, so the expected texts also check the type.
    ends.push_back(p->contains("end") ? p->GetVal("end")->ToString() : "-");
  }
  return ends;
}

struct TimesCase {
  const char* what;
  std::function<void(LinguisticUtterance*)> setup;
  // Chooses the call: AddPhoneTimesFromDiphones if true, AddPhoneTimesFromPhoneSpec if false.
  bool diphones;
  bool ok;
  std::vector<std::string> ends;
};

TEST(LinguisticUtteranceTest, PhoneTimes) {
  // Three phonemes a, b, c in one word; specifications made per case.
  auto spec = [](LinguisticUtterance* u, int phoneme) {
    // Appends a specification and makes it both first and last daughter of the given phoneme. The
    // rows call this in phoneme order, so both streams run in the same order.
    LinguisticItem* s = u->specifications()->Append();
    u->phonemes()->GetNth(phoneme)->first_daughter(s);
    u->phonemes()->GetNth(phoneme)->last_daughter(s);
    return s;
  };
  const TimesCase kCases[] = {
      {"compiled units", [&](LinguisticUtterance* u) { spec(u, 1)->set("compiled", true); }, true,
       true, {"0.100000", "0.200000", "0.300000"}},
      {"diphones on phonemes 2 and 3",
       [&](LinguisticUtterance* u) {
         // A phoneme ends at the mid of its successor's specification, and the last one at its own
         // specification's end: a gets 0.15 from b, b gets 0.35 from c, and c gets 0.5.
         spec(u, 1)->set("mid", 0.15f);
         LinguisticItem* d = spec(u, 2);
         d->set("mid", 0.35f);
         d->set("end", 0.5f);
       },
       true, true, {"0.150000", "0.350000", "0.500000"}},
      {"integer times are converted",
       [&](LinguisticUtterance* u) {
         // Set as integers on purpose; the expected 1.000000 shows that the ends are stored as
         // floats.
         spec(u, 1)->set("mid", 1);
         LinguisticItem* d = spec(u, 2);
         d->set("mid", 2);
         d->set("end", 3);
       },
       true, true, {"1.000000", "2.000000", "3.000000"}},
      {"a successor without a specification keeps the old end",
       [&](LinguisticUtterance* u) {
         // Phoneme b has no specification, so a keeps its old 9. The end of 0.1 on a's own
         // specification is not used, because a is not the last phoneme.
         u->phonemes()->GetNth(0)->set("end", 9.0f);
         LinguisticItem* d = spec(u, 0);
         d->set("end", 0.1f);
         d = spec(u, 2);
         d->set("mid", 0.35f);
         d->set("end", 0.5f);
       },
       true, true, {"9.000000", "0.350000", "0.500000"}},
      {"no specifications: nothing changes", [](LinguisticUtterance*) {}, true, true,
       {"-", "-", "-"}},
      {"last phoneme without a specification keeps its end unset",
       [&](LinguisticUtterance* u) { spec(u, 1)->set("mid", 0.15f); }, true, true,
       {"0.150000", "-", "-"}},
      {"a missing mid fails and changes nothing",
       [&](LinguisticUtterance* u) {
         // This mid alone would give a an end of 0.15, but the next specification has none. The
         // expected dashes show that nothing is stored when one time is missing.
         spec(u, 1)->set("mid", 0.15f);
         spec(u, 2)->set("end", 0.5f);
       },
       true, false, {"-", "-", "-"}},
      {"phone specifications", [&](LinguisticUtterance* u) {
         // Here each phoneme takes the end of its own specification. Phoneme b has none and stays
         // unset without failing the call, and the integer 4 becomes 4.000000.
         spec(u, 0)->set("end", 0.1f);
         spec(u, 2)->set("end", 4);
       },
       false, true, {"0.100000", "-", "4.000000"}},
      {"a phone specification without an end fails",
       [&](LinguisticUtterance* u) {
         // The end for a is there, but b has a specification without one, so the call fails and a
         // must stay unset too.
         spec(u, 0)->set("end", 0.1f);
         spec(u, 1);
       },
       false, false, {"-", "-", "-"}},
  };
  for (const TimesCase& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder(&u).Simple("p", {"abc"}, false);
    c.setup(&u);
    ScopedSonelLog log;
    const bool ok = c.diphones ? u.AddPhoneTimesFromDiphones() : u.AddPhoneTimesFromPhoneSpec();
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(log.Has("' not defined!")) << c.what;
    }
    EXPECT_EQ(Ends(u), c.ends) << c.what;
  }
}

TEST(LinguisticUtteranceTest, PrettyPrint) {
  LinguisticUtterance u;
  UtteranceBuilder(&u).Simple("p", {"a"}, true);
  // Items are numbered from 0 within their stream. The syllable has a stress and no name, and the
  // specification has no features, so its line ends after the number.
  EXPECT_EQ(u.PrettyPrintToString(),
            "Phrase stream (1 items):\n0: name \"p\" ; \n"
            "Token stream (1 items):\n0: name \"a\" ; \n"
            "Word stream (1 items):\n0: name \"a\" ; \n"
            "Syllable stream (1 items):\n0: stress \"1\" ; \n"
            "Phoneme stream (1 items):\n0: name \"a\" ; \n"
            "Specification stream (1 items):\n0: \n");
}

TEST(LinguisticUtteranceTest, ClearKeepsIdAndControls) {
  LinguisticUtterance u;
  Build(&u);
  u.set_name("n");
  u.set_runtime_id(42);
  TreeMap controls;
  // The dotted key makes a nested map, and the number's form decides its type: 1.5 is printed back
  // as 1.500000, while 2 stays an integer.
  ASSERT_TRUE(TreeMap::StringToTreeMap("rate 1.5 ; voice.pitch 2 ;", &controls, nullptr));
  u.set_sentence_controls(controls);
  // Gives the utterance label lines, so that Clear has some to remove.
  ASSERT_TRUE(u.LoadFromString("x\n", "n"));
  EXPECT_FALSE(u.no_label_lines());
  u.Clear();
  EXPECT_EQ(u.name(), "");
  EXPECT_EQ(u.runtime_id(), 42);
  EXPECT_TRUE(u.no_label_lines());
  EXPECT_TRUE(u.phonemes()->empty());
  EXPECT_TRUE(u.label_lines()->empty());
  // The controls are a copy of their own.
  controls.Clear();
  EXPECT_EQ(u.sentence_controls().ToString(), "rate 1.500000 ; voice.pitch 2 ; ");
  TreeMap other;
  ASSERT_TRUE(TreeMap::StringToTreeMap("a 1 ;", &other, nullptr));
  u.set_sentence_controls(other);
  // Setting controls again replaces the earlier ones; no rate or voice entry is left over.
  EXPECT_EQ(u.sentence_controls().ToString(), "a 1 ; ");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
