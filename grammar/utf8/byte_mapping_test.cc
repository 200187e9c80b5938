/*
 * Runs small hand-built mappings through ApplyByteMappingFst and checks both the result and that a
 * refusal leaves the text alone. Whether LoopMapping stores its properties decides the route:
 * stored bits allow lazy composition when the inputs are deterministic, and missing bits force the
 * eager one. StringFstToString is also tested on its own, and the lower-casing transducer is
 * checked for the properties that make it eligible for the lazy route.
 */
#include "grammar/utf8/byte_mapping.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "grammar/utf8/latin1_to_lower_fst.h"
#include "gtest/gtest.h"

namespace speech {
namespace {

using Fst = nlp_fst::VectorFst<Int8Arc>;

// A one-state mapping: every listed pair (input, output) loops on the start
// state, which is final.
Fst LoopMapping(const std::vector<std::pair<char, char>>& pairs, bool store_properties) {
  Fst fst;
  fst.AddState();
  fst.SetStart(0);
  fst.SetFinal(0, Int8Weight::One());
  for (const auto& [in, out] : pairs) fst.AddArc(0, Int8Arc(in, out, Int8Weight::One(), 0));
  // Passing true computes the property bits and keeps them in the transducer, where
  // ApplyByteMappingFst later looks them up.
  if (store_properties) fst.Properties(nlp_fst::kFstProperties, true);
  return fst;
}

TEST(ByteMappingTest, MapsThroughLazyAndEagerCompositionAlike) {
  for (bool stored : {true, false}) {
    // On "abxa", a gives b, b gives c, x gives nothing and the last a gives b.
    const Fst mapping = LoopMapping({{'a', 'b'}, {'b', 'c'}, {'x', 0}}, stored);
    std::string text = "abxa";
    EXPECT_TRUE(ApplyByteMappingFst(&text, &mapping)) << stored;
    EXPECT_EQ(text, "bcb") << "an arc with output 0 deletes its byte";
  }
}

TEST(ByteMappingTest, FailureLeavesTheTextAsItWas) {
  struct Case {
    const char* what;
    bool stored;
    std::string text;
  };
  // The lazy walk has already collected "bb" when q finds no arc, so this row shows that partial
  // output is dropped. In the eager row trimming leaves no start state.
  const std::vector<Case> cases = {
      {"lazy path stops after a mapped prefix", true, "aaq"},
      {"eager path finds no path", false, "aaq"},
  };
  for (const Case& c : cases) {
    const Fst mapping = LoopMapping({{'a', 'b'}}, c.stored);
    std::string text = c.text;
    EXPECT_FALSE(ApplyByteMappingFst(&text, &mapping)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(ByteMappingTest, EmptyTextFollowsTheStartStatesFinality) {
  const Fst final_start = LoopMapping({{'a', 'a'}}, true);
  std::string text;
  EXPECT_TRUE(ApplyByteMappingFst(&text, &final_start));
  EXPECT_EQ(text, "");

  // For an empty text the composed start state is final only if the mapping's start state is.
  Fst not_final = final_start;
  not_final.SetFinal(0, Int8Weight::Zero());
  EXPECT_FALSE(ApplyByteMappingFst(&text, &not_final));
  EXPECT_EQ(text, "");
}

TEST(ByteMappingTest, TwoCompletePathsAreNotOneString) {
  // Two arcs read a, so the mapping is not input-deterministic despite its stored properties, and
  // the composed start state branches.
  Fst mapping = LoopMapping({{'a', 'x'}, {'a', 'y'}}, true);
  std::string text = "a";
  EXPECT_FALSE(ApplyByteMappingFst(&text, &mapping));
  EXPECT_EQ(text, "a");
}

TEST(ByteMappingTest, RefusesWhatOneByteStateIdsCannotHold) {
  const Fst deterministic = LoopMapping({{'a', 'a'}, {'\x01', '\x01'}}, true);
  // 125 bytes need 126 states, exactly the limit.
  std::string longest(kMaxByteMappingTextLength, 'a');
  EXPECT_TRUE(ApplyByteMappingFst(&longest, &deterministic));

  struct Case {
    const char* what;
    std::string text;
    bool stored;
    const char* log;
  };
  // The explicit length 3 keeps the bytes after the NUL, and the split literal stops the hex
  // escape from swallowing the final a. The eager row has 64 bytes, so its bound is 2 * 65 * 1 =
  // 130, above 126.
  const std::vector<Case> cases = {
      {"one byte too many", std::string(kMaxByteMappingTextLength + 1, 'a'), true, "more than 125"},
      {"a NUL byte would be an epsilon", std::string("a\0a", 3), true, "0x00"},
      {"0xFF is the no-label value", "a\xFF" "a", true, "0xFF"},
      {"eager composition too large", std::string(64, 'a'), false, "more than 126 states"},
  };
  for (const Case& c : cases) {
    const Fst mapping = LoopMapping({{'a', 'a'}}, c.stored);
    android_host::ScopedLogCapture capture;
    std::string text = c.text;
    EXPECT_FALSE(ApplyByteMappingFst(&text, &mapping)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_NE(capture.Text().find(c.log), std::string::npos) << c.what << ": " << capture.Text();
  }
}

TEST(StringFstToStringTest, WalksOnlyLinearPaths) {
  Fst fst;
  for (int i = 0; i < 3; ++i) fst.AddState();
  // The old content shows that the output is cleared even when there is no start state.
  std::string out = "stale";
  EXPECT_FALSE(StringFstToString(fst, &out)) << "no start state";
  EXPECT_EQ(out, "");
  fst.SetStart(0);
  fst.AddArc(0, Int8Arc('h', 'h', Int8Weight::One(), 1));
  fst.AddArc(1, Int8Arc('i', 0, Int8Weight::One(), 2));
  fst.SetFinal(2, Int8Weight::One());
  EXPECT_TRUE(StringFstToString(fst, &out));
  EXPECT_EQ(out, "h");
  fst.AddArc(2, Int8Arc('!', '!', Int8Weight::One(), 2));
  EXPECT_FALSE(StringFstToString(fst, &out)) << "a final state with arcs";
}

TEST(StringFstToStringTest, AnEpsilonCycleEndsTheWalk) {
  Fst fst;
  fst.AddState();
  fst.SetStart(0);
  // This loop writes nothing and reaches no final state, so just the step limit ends the walk.
  fst.AddArc(0, Int8Arc(0, 0, Int8Weight::One(), 0));
  std::string out;
  EXPECT_FALSE(StringFstToString(fst, &out));
}

TEST(Latin1ToLowerFstTest, HasThreeStatesAndIsInputDeterministic) {
  std::unique_ptr<nlp_fst::ConstFst<Int8Arc, uint32_t>> fst(GetLatin1ToLowerFst());
  EXPECT_EQ(fst->NumStates(), 3);
  // The sum is 101 arcs from state 0, 32 from state 1 and 64 from state 2.
  int arcs = 0;
  for (int s = 0; s < 3; ++s) arcs += fst->NumArcs(s);
  EXPECT_EQ(arcs, 197);
  EXPECT_EQ(fst->Properties(nlp_fst::kIDeterministic, false), nlp_fst::kIDeterministic);
  EXPECT_EQ(fst->Properties(nlp_fst::kNoIEpsilons, false), nlp_fst::kNoIEpsilons);
}

}  // namespace
}  // namespace speech
