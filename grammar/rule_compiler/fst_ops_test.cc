/*
 * Checks the FST operations by looking at how input and output bytes are aligned, not only at
 * which string comes out. Most tests build a small rule, run one input through it with
 * BestPathArcs and compare the label pairs found along the best path, with 0 standing for an
 * epsilon. Two rules can write the same text and still differ here, which is what Cross, Delay,
 * Lead and Optimize are about.
 */
#include "grammar/rule_compiler/fst_ops.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace grammar_compiler {
namespace {

using Arcs = std::vector<std::pair<int, int>>;

// The (input, output) labels along the best path of `input` through `rule`.
Arcs BestPathArcs(const Fst& rule, const std::string& input) {
  Fst composed;
  std::string error;
  EXPECT_TRUE(Compose(StringFst(input), rule, &composed, &error));
  Fst best;
  nlp_fst::ShortestPath(composed, &best);
  Arcs arcs;
  // A rejected input leaves no path, hence no start state, and gives an empty list.
  if (best.Start() == nlp_fst::kNoStateId) return arcs;
  // ShortestPath yields a single path here, so the first arc of each state is the whole story and
  // the walk ends at the first final state.
  for (auto s = best.Start(); best.Final(s) == Weight::Zero();) {
    nlp_fst::ArcIterator<Fst> a(best, s);
    if (a.Done()) break;
    arcs.emplace_back(a.Value().ilabel, a.Value().olabel);
    s = a.Value().nextstate;
  }
  return arcs;
}

TEST(FstOpsTest, LiteralCrossPairsBytesInOrder) {
  EXPECT_EQ(BestPathArcs(CrossStrings("ab", "xyz"), "ab"),
            (Arcs{{'a', 'x'}, {'b', 'y'}, {0, 'z'}}));
  EXPECT_EQ(BestPathArcs(CrossStrings("abc", "x"), "abc"), (Arcs{{'a', 'x'}, {'b', 0}, {'c', 0}}));
}

TEST(FstOpsTest, GeneralCrossReadsBeforeWriting) {
  ByteSet digits;
  for (char c = '0'; c <= '9'; ++c) digits.set(c);
  const Fst cross = Cross(Repeat(ByteClassFst(digits), 1, -1), StringFst("n"));
  EXPECT_EQ(BestPathArcs(cross, "12"), (Arcs{{'1', 0}, {'2', 0}, {0, 'n'}}));
}

TEST(FstOpsTest, DelayReadsTheFirstByteFirst) {
  // "ab" -> "xy" aligned a:x b:y becomes a:- -:x b:y.
  EXPECT_EQ(BestPathArcs(Delay(CrossStrings("ab", "xy")), "ab"),
            (Arcs{{'a', 0}, {0, 'x'}, {'b', 'y'}}));
  // Output written before any input follows the silent first byte.
  const Fst prefixed = Concat(CrossStrings("", "<"), CrossStrings("a", "a"));
  EXPECT_EQ(BestPathArcs(Delay(prefixed), "a"), (Arcs{{'a', 0}, {0, '<'}, {0, 'a'}}));
}

TEST(FstOpsTest, LeadWritesTheFirstByteWithTheFirstInput) {
  const Fst prefixed = Concat(CrossStrings("", "<"), CrossStrings("ab", "ab"));
  EXPECT_EQ(BestPathArcs(Lead(prefixed), "ab"), (Arcs{{'a', '<'}, {0, 'a'}, {'b', 'b'}}));
  // A first arc that already writes stays as it is.
  EXPECT_EQ(BestPathArcs(Lead(CrossStrings("ab", "ab")), "ab"),
            (Arcs{{'a', 'a'}, {'b', 'b'}}));
  std::string out;
  EXPECT_TRUE(RewriteString(Lead(Union(CrossStrings("a", "x"), CrossStrings("b", "y"))), "b", &out));
  EXPECT_EQ(out, "y");
}

TEST(FstOpsTest, OptimizeKeepsAlignment) {
  // Both words start with 'a' but write different first bytes. As arcs are compared as input and
  // output together, a:x and a:y stay apart, and no output byte moves to a later arc.
  const Fst fst = Union(CrossStrings("ab", "x"), CrossStrings("ac", "yz"));
  EXPECT_EQ(BestPathArcs(Optimize(fst), "ac"), (Arcs{{'a', 'y'}, {'c', 'z'}}));
  EXPECT_EQ(BestPathArcs(Optimize(fst), "ab"), (Arcs{{'a', 'x'}, {'b', 0}}));
}

TEST(FstOpsTest, AcceptorTest) {
  EXPECT_TRUE(IsAcceptor(StringFst("abc")));
  EXPECT_FALSE(IsAcceptor(CrossStrings("a", "b")));
}

}  // namespace
}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech
