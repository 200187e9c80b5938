/*
 * Runs the grammar manager on small hand-built rules and compares rewritten strings, captured log
 * lines and table contents with expected values. Loop, CopyLetters, BalancedRule and PairList
 * allocate rules, and AddFst hands them to the manager, so the tests free nothing themselves.
 * Rewritten is the usual path: it turns a string into a chain, calls RewriteBytes and folds
 * success and failure into one string. The pushdown test also calls Rewrite directly, as
 * RewriteBytes has no parameter for an assignments rule.
 */
#include "grammar/abstract/abstract_grm_manager.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace nlp_grm_language {
namespace {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;
using Weight = nlp_fst::TropicalWeight;

// A manager filled only through AddFst.
class TestGrmManager : public AbstractGrmManager<StdArc> {
 public:
  // The base declares this pure virtual, so a manager that can be created needs some body.
  void ExportFar(const std::string&) const override {}
  using AbstractGrmManager<StdArc>::GetFstMap;
};

// A one-state loop: each (input, output, weight) arc returns to the final
// start state.
struct LoopArc {
  // Label 0 on either side is the empty label: as input the arc reads nothing, as output it writes
  // nothing.
  int ilabel;
  int olabel;
  float weight;
};
StdVectorFst* Loop(const std::vector<LoopArc>& arcs) {
  auto* fst = new StdVectorFst;
  fst->SetStart(fst->AddState());
  fst->SetFinal(0, Weight::One());
  for (const LoopArc& a : arcs) fst->AddArc(0, StdArc(a.ilabel, a.olabel, a.weight, 0));
  // Composition looks rules up by input label, so the arcs are sorted whatever order the caller
  // lists them in; this also stores the property SortRuleInputLabels checks.
  nlp_fst::ArcSort(fst, nlp_fst::ILabelCompare<StdArc>());
  return fst;
}

// A loop that copies the lower-case letters and maps 'x' to `x_out`.
StdVectorFst* CopyLetters(int x_out) {
  std::vector<LoopArc> arcs;
  // With x_out 0 the letter is deleted, and with 300 it turns into a label that no byte can hold.
  for (int c = 'a'; c <= 'z'; ++c) arcs.push_back({c, c == 'x' ? x_out : c, 0});
  return Loop(arcs);
}

std::string Rewritten(const TestGrmManager& manager, const std::string& rule,
                      const std::string& input, const std::string& parens = "") {
  StdVectorFst chain;
  CompileBytes(input, &chain);
  // The marker shows up in the returned text when RewriteBytes fails, which proves that the output
  // was left alone.
  std::string output = "<untouched>";
  if (!manager.RewriteBytes(rule, chain, &output, parens)) return "<failed> " + output;
  return output;
}

TEST(AbstractGrmManagerTest, CompileBytesMakesAByteChain) {
  StdVectorFst chain;
  // The explicit length keeps the zero byte, which would otherwise end the literal: 3 bytes, 4
  // states.
  CompileBytes(std::string("a\xff\0", 3), &chain);
  ASSERT_EQ(chain.NumStates(), 4);
  EXPECT_EQ(chain.Start(), 0);
  EXPECT_EQ(chain.Final(3), Weight::One());
  const std::vector<int> labels = {'a', 255, 0};
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(chain.NumArcs(s), 1u);
    nlp_fst::ArcIterator<StdVectorFst> it(chain, s);
    EXPECT_EQ(it.Value().ilabel, labels[s]);
    EXPECT_EQ(it.Value().olabel, labels[s]);
    EXPECT_EQ(it.Value().nextstate, s + 1);
  }
  // Compiling again into a used chain also shows that the old states are dropped.
  CompileBytes("", &chain);
  EXPECT_EQ(chain.NumStates(), 1);
  EXPECT_EQ(chain.Final(chain.Start()), Weight::One());
}

TEST(AbstractGrmManagerTest, RewriteBytesCases) {
  TestGrmManager manager;
  manager.AddFst("COPY", CopyLetters('y'));
  // Two outputs for 'a': 'p' at weight 2 and 'q' at weight 1.
  manager.AddFst("CHOICE", Loop({{'a', 'p', 2}, {'a', 'q', 1}}));
  manager.AddFst("WIDE", CopyLetters(300));
  manager.AddFst("DELETE_X", CopyLetters(0));
  // Accepts only the empty string, writing "e".
  auto* empty_only = new StdVectorFst;
  empty_only->AddState();
  empty_only->AddState();
  empty_only->SetStart(0);
  empty_only->AddArc(0, StdArc(0, 'e', Weight::One(), 1));
  empty_only->SetFinal(1, Weight::One());
  manager.AddFst("EMPTY", empty_only);
  // Copies 'a' and may insert 'n' at cost -1 (or 'p' at 1) as often as it
  // likes: the lattice of any input has that cycle, and with the negative
  // cost no lowest-cost path (the search looped for ever before).
  manager.AddFst("NEGATIVE_INSERTION", Loop({{'a', 'a', 0}, {0, 'n', -1}}));
  // The lattice has cycles here too, but none with a negative arc, so the rewrite goes through and
  // the best path takes no insertion.
  manager.AddFst("POSITIVE_INSERTION", Loop({{'a', 'a', 0}, {0, 'p', 1}}));
  // Negative costs without such a cycle are sound grammar.
  manager.AddFst("NEGATIVE_CHOICE", Loop({{'a', 'p', -2}, {'a', 'q', -1}}));

  struct Case {
    const char* what;
    const char* rule;
    std::string input;
    std::string expected;
  };
  // In "aa" under CHOICE, "qq" costs 1 + 1 = 2 against 4 for "pp"; under NEGATIVE_CHOICE "pp" wins
  // with -4 against -2. The inserting loop of NEGATIVE_INSERTION lowers the cost by 1 each time
  // round, so no path is the cheapest.
  const std::vector<Case> cases = {
      {"letters map one to one", "COPY", "taxi", "tayi"},
      {"the empty input is the one-state chain", "EMPTY", "", "e"},
      {"the lowest-weight path wins", "CHOICE", "aa", "qq"},
      {"an empty output label adds nothing", "DELETE_X", "xax", "a"},
      {"an input outside the domain fails and leaves the output", "COPY", "a1", "<failed> <untouched>"},
      {"a label that is not a byte fails", "WIDE", "axa", "<failed> <untouched>"},
      {"a missing rule fails", "NOPE", "a", "<failed> <untouched>"},
      {"a negative cycle that reads no input fails", "NEGATIVE_INSERTION", "aa",
       "<failed> <untouched>"},
      {"a positive one is left out", "POSITIVE_INSERTION", "aa", "aa"},
      {"negative costs on input arcs are sound", "NEGATIVE_CHOICE", "aa", "pp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rewritten(manager, c.rule, c.input), c.expected) << c.what;
  }
}

TEST(AbstractGrmManagerTest, ErrorLinesNameTheMissingRule) {
  TestGrmManager manager;
  manager.AddFst("COPY", CopyLetters('x'));
  manager.AddFst("WIDE", CopyLetters(300));
  StdVectorFst chain, output;
  CompileBytes("x", &chain);
  struct Case {
    const char* parens;
    const char* assignments;
    const char* line;
  };
  // A null line marks the row that must succeed. The last row fails although no parentheses rule
  // is named, as the assignments rule is looked up regardless.
  const std::vector<Case> cases = {
      {"", "", nullptr},
      {"PARENS", "", "ERROR: PDT parentheses rule PARENS not found."},
      {"", "ASSIGN", "ERROR: MPDT assignments rule ASSIGN not found."},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(manager.Rewrite("COPY", chain, &output, c.parens, c.assignments), c.line == nullptr);
    if (c.line != nullptr) {
      EXPECT_EQ(capture.Text(), c.line);
    }
  }
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(manager.Rewrite("MISSING", chain, &output, "", ""));
  EXPECT_EQ(capture.Text(), "ERROR: Rule MISSING not found.");
  std::string bytes;
  EXPECT_FALSE(manager.RewriteBytes("WIDE", chain, &bytes, ""));
  // This capture also spans the MISSING call, so the line is searched for and not compared whole.
  EXPECT_NE(capture.Text().find("ERROR: Output label 300 is not a byte."), std::string::npos);
}

TEST(AbstractGrmManagerTest, RewriteOutsideTheDomainGivesAnEmptyOutput) {
  TestGrmManager manager;
  manager.AddFst("COPY", CopyLetters('x'));
  StdVectorFst chain, output;
  CompileBytes("a1", &chain);
  // The rule has no arc for '1', so nothing reaches the end of the chain and trimming leaves no
  // states. Rewrite counts this as success; it is RewriteBytes that reports it as failure.
  EXPECT_TRUE(manager.Rewrite("COPY", chain, &output, "", ""));
  EXPECT_EQ(output.NumStates(), 0);
}

TEST(AbstractGrmManagerTest, RewriteNeverChangesTheStoredRule) {
  TestGrmManager manager;
  manager.AddFst("COPY", CopyLetters('y'));
  const auto* stored = manager.GetFst("COPY");
  // Passing false reads the stored bits without computing new ones, so the check cannot alter what
  // it measures.
  const uint64_t properties = stored->Properties(nlp_fst::kFstProperties, false);
  EXPECT_EQ(Rewritten(manager, "COPY", "xx"), "yy");
  EXPECT_EQ(manager.GetFst("COPY"), stored);
  EXPECT_EQ(stored->Properties(nlp_fst::kFstProperties, false), properties);
}

// Deletion of a rule is seen through its destructor.
class TrackedFst : public StdVectorFst {
 public:
  explicit TrackedFst(bool* deleted) : deleted_(deleted) {}
  ~TrackedFst() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST(AbstractGrmManagerTest, AddFstReplacesAndDeletes) {
  // Declared outside the block, so they are still there when the manager's destructor deletes the
  // last rule and TrackedFst writes its flag.
  bool old_deleted = false, new_deleted = false;
  {
    TestGrmManager manager;
    EXPECT_EQ(manager.GetFst("R"), nullptr);
    auto* old_fst = new TrackedFst(&old_deleted);
    manager.AddFst("R", old_fst);
    EXPECT_EQ(manager.GetFst("R"), old_fst);
    auto* new_fst = new TrackedFst(&new_deleted);
    manager.AddFst("R", new_fst);
    EXPECT_TRUE(old_deleted);
    EXPECT_EQ(manager.GetFst("R"), new_fst);
    manager.AddFst("R", new_fst);  // The same rule again is kept.
    EXPECT_FALSE(new_deleted);
    EXPECT_EQ(manager.GetFstMap().size(), 1u);
  }
  EXPECT_TRUE(new_deleted) << "the manager deletes its rules";
}

TEST(AbstractGrmManagerTest, SortRuleInputLabelsReplacesOnlyUnsortedRules) {
  TestGrmManager manager;
  auto* sorted = Loop({{'a', 'a', 0}, {'b', 'b', 0}});
  manager.AddFst("SORTED", sorted);
  // Arcs b then a, and no stored "sorted" property.
  auto* unsorted = new StdVectorFst;
  unsorted->SetStart(unsorted->AddState());
  unsorted->SetFinal(0, Weight::One());
  unsorted->AddArc(0, StdArc('b', 'c', 0, 0));
  unsorted->AddArc(0, StdArc('a', 'd', 0, 0));
  manager.AddFst("UNSORTED", unsorted);

  EXPECT_EQ(manager.SortRuleInputLabels(), 1);
  EXPECT_EQ(manager.GetFst("SORTED"), sorted);
  const auto* replaced = manager.GetFst("UNSORTED");
  // The copy is allocated before the old rule is deleted, so the two addresses cannot coincide.
  EXPECT_NE(replaced, unsorted);
  EXPECT_EQ(replaced->Type(), "vector");
  EXPECT_TRUE(replaced->Properties(nlp_fst::kILabelSorted, false));
  // Composition works on the replacement, and each output label has moved with its arc: 'a' gives
  // 'd', 'b' gives 'c'.
  EXPECT_EQ(Rewritten(manager, "UNSORTED", "ab"), "dc");
  EXPECT_EQ(manager.SortRuleInputLabels(), 0);
}

// a^n b^n (n >= 1) as a pushdown transducer writing x for a and y for b:
// 0 -a:x-> 1, 1 -b:y-> 2 (final), 1 -open-> 0 (nested call),
// 2 -close-> 3, 3 -b:y-> 2.
constexpr int kOpen = 1000, kClose = 1001;
// For "aabb" the states run 0, 1, 0, 1, 2, 3, 2: the open arc returns to 0 for the inner pair, and
// the close arc leads to the state that reads the outer b.
StdVectorFst* BalancedRule() {
  auto* fst = new StdVectorFst;
  for (int s = 0; s < 4; ++s) fst->AddState();
  fst->SetStart(0);
  fst->AddArc(0, StdArc('a', 'x', 0, 1));
  fst->AddArc(1, StdArc('b', 'y', 0, 2));
  fst->AddArc(1, StdArc(kOpen, kOpen, 0, 0));
  fst->AddArc(2, StdArc(kClose, kClose, 0, 3));
  fst->AddArc(3, StdArc('b', 'y', 0, 2));
  fst->SetFinal(2, Weight::One());
  nlp_fst::ArcSort(fst, nlp_fst::ILabelCompare<StdArc>());
  return fst;
}

// One arc from 0 to 1 per (ilabel, olabel).
StdVectorFst* PairList(const std::vector<std::pair<int, int>>& pairs) {
  auto* fst = new StdVectorFst;
  fst->AddState();
  fst->AddState();
  fst->SetStart(0);
  fst->SetFinal(1, Weight::One());
  // Arcs stay in the order of the pairs, which is the order Rewrite reads them in.
  for (const auto& [in, out] : pairs) fst->AddArc(0, StdArc(in, out, 0, 1));
  return fst;
}

TEST(AbstractGrmManagerTest, PushdownRewritesBalanceTheParentheses) {
  TestGrmManager manager;
  manager.AddFst("BALANCED", BalancedRule());
  manager.AddFst("PARENS", PairList({{kOpen, kClose}}));
  // Rewrite takes the stack from the output label alone: the single pair goes on stack 1.
  manager.AddFst("STACKS", PairList({{kOpen, 1}}));
  manager.AddFst("TOO_MANY_STACKS", PairList({{kOpen, 1}, {kClose, 1}}));

  struct Case {
    const char* what;
    std::string input;
    const char* parens;
    const char* assignments;
    bool ok;
    std::string expected;  // RewriteBytes output where ok (PDT only).
  };
  // "aab" can end in state 2 with its one call still open, so the pushdown drops it. In the row
  // without parentheses, the open arc is an ordinary label 1000 that the byte chain never offers.
  const std::vector<Case> cases = {
      {"one level", "ab", "PARENS", "", true, "xy"},
      {"nested", "aaabbb", "PARENS", "", true, "xxxyyy"},
      {"unbalanced is rejected", "aab", "PARENS", "", false, ""},
      {"without parentheses the calls are plain labels", "aabb", "", "", false, ""},
      {"multi-pushdown with one stack", "aabb", "PARENS", "STACKS", true, "xxyy"},
      {"multi-pushdown, unbalanced", "aabbb", "PARENS", "STACKS", false, ""},
  };
  for (const Case& c : cases) {
    StdVectorFst chain, output;
    CompileBytes(c.input, &chain);
    // Rejected inputs must also return true here: they show as an output without states, not as an
    // error.
    ASSERT_TRUE(manager.Rewrite("BALANCED", chain, &output, c.parens, c.assignments)) << c.what;
    std::string bytes;
    // Repeats the steps of RewriteBytes on the lattice. The lambda runs just when the lattice is
    // valid and not empty; otherwise printed is false and bytes stays empty.
    const bool printed = nlp_fst::Verify(output) && output.NumStates() > 0 && [&] {
      StdVectorFst best;
      nlp_fst::ShortestPath(output, &best);
      nlp_fst::Project(&best, nlp_fst::ProjectType::OUTPUT);
      nlp_fst::RmEpsilon(&best);
      return PrintBytes(best, &bytes);
    }();
    EXPECT_EQ(printed, c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(bytes, c.expected) << c.what;
    }
    // RewriteBytes passes no assignments rule, so only rows without one can be checked through it.
    if (c.assignments[0] == '\0') {
      EXPECT_EQ(Rewritten(manager, "BALANCED", c.input, c.parens), c.ok ? c.expected : "<failed> <untouched>")
          << c.what;
    }
  }

  StdVectorFst chain, output;
  CompileBytes("ab", &chain);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(manager.Rewrite("BALANCED", chain, &output, "PARENS", "TOO_MANY_STACKS"));
  EXPECT_EQ(capture.Text(),
            "ERROR: MPDT assignments rule TOO_MANY_STACKS gives 2 stack assignments for 1 "
            "parentheses of PARENS.");
}

TEST(AbstractGrmManagerTest, FailedCompositionIsAnError) {
  TestGrmManager manager;
  // Neither operand is sorted on the side composition matches.
  auto* unsorted = new StdVectorFst;
  unsorted->SetStart(unsorted->AddState());
  unsorted->SetFinal(0, Weight::One());
  unsorted->AddArc(0, StdArc('b', 'b', 0, 0));
  unsorted->AddArc(0, StdArc('a', 'a', 0, 0));
  manager.AddFst("UNSORTED", unsorted);
  // Built by hand, since a chain from CompileBytes has at most one arc per state and so counts as
  // sorted.
  StdVectorFst input;
  input.SetStart(input.AddState());
  input.SetFinal(0, Weight::One());
  input.AddArc(0, StdArc('b', 'b', 0, 0));
  input.AddArc(0, StdArc('a', 'a', 0, 0));
  StdVectorFst output;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(manager.Rewrite("UNSORTED", input, &output, "", ""));
  EXPECT_EQ(capture.Text(), "ERROR: Rewriting with rule UNSORTED failed.");
  EXPECT_EQ(output.NumStates(), 0);
}

}  // namespace
}  // namespace nlp_grm_language
