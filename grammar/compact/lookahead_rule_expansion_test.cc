/*
 * Builds small look-ahead transducers, writes them to an archive in a scratch directory and loads
 * that into a grammar manager, so the checks run on rules read back from a file. One test expands
 * a rule twice, compares its composition with the plain rule's, then tries two names that cannot
 * be expanded. The other checks the type right after loading.
 */
#include "grammar/compact/lookahead_rule_expansion.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/compact/compact_test_util.h"
#include "grammar/compact/lookahead_grammar_fst.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace nlp_fst {
namespace grm_utils {
namespace {

namespace fixtures = speech::tts::grammar_testing;

constexpr char kType[] = "compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead";

TEST(ExpandLookAheadRuleTest, SecondExpansionKeepsTheTwinOthersHold) {
  const VectorFst<StdArc> rule = testing::RuleFst({0, 97, 98, 300}, {0, 65, 66, 7}, 6);
  std::unique_ptr<Fst<StdArc>> lookahead(
      CreateLookAheadFst(kType, rule, {0, 97, 98, 300}, {0, 65, 66, 7}));
  ASSERT_NE(lookahead, nullptr);
  file::ScratchDir dir;
  const std::string path = dir.Write(
      "grammar.far", fixtures::STTableBytes({{"PLAIN", fixtures::FstBytes(rule)},
                                              {"RULE", fixtures::FstBytes(*lookahead)}}));
  speech::tts::SimpleFileResource resource;
  ASSERT_TRUE(resource.Get(path, speech::tts::FileResource::READ,
                           speech::tts::FileResource::DEFAULT_HINT));
  speech::tts::GrmManager manager;
  ASSERT_TRUE(manager.LoadArchive(&resource));
  ASSERT_EQ(manager.GetFst("RULE")->Type(), kType);

  // Two algorithms sharing the manager expand the same rule.
  const Fst<StdArc>* first = ExpandLookAheadRule(&manager, "RULE");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsExpandedLookAheadFst(*first));
  const Fst<StdArc>* second = ExpandLookAheadRule(&manager, "RULE");
  // Compares pointers, not contents: a second twin with equal arcs would still have replaced the
  // one `first` points to.
  EXPECT_EQ(second, first);
  EXPECT_EQ(manager.GetFst("RULE"), first);

  // The first algorithm's rule still composes like the plain one.
  VectorFst<StdArc> input = testing::StringFst({97, 300, 98});
  VectorFst<StdArc> expected, actual;
  // Must run before the relabeling below, which changes `input` in place to the labels the
  // look-ahead rule uses.
  Compose(input, rule, &expected);
  ASSERT_TRUE(RelabelKnownLookAheadFstTypes(*first, &input));
  Compose(input, *first, &actual);
  VectorFst<StdArc> expected_best, actual_best;
  ShortestPath(expected, &expected_best);
  ShortestPath(actual, &actual_best);
  std::vector<TropicalWeight> e, a;
  // With `true`, distances run from each state to the final states, so the entry at the start
  // state is the best path's whole weight.
  ShortestDistance(expected_best, &e, true);
  ShortestDistance(actual_best, &a, true);
  // An empty result has no start state, and Start() would then index the vectors with -1.
  ASSERT_FALSE(e.empty());
  ASSERT_FALSE(a.empty());
  // The 2224 type keeps weights in two bytes, so they may be rounded and the totals need a
  // tolerance.
  EXPECT_NEAR(a[actual_best.Start()].Value(), e[expected_best.Start()].Value(), 1e-4);

  android_host::ScopedLogCapture capture;
  EXPECT_EQ(ExpandLookAheadRule(&manager, "PLAIN"), nullptr);
  EXPECT_NE(capture.Text().find("Failed to expand FST - its type is not known."),
            std::string::npos);
  // A failed expansion returns before AddFst, so the stored rule stays as it was loaded.
  EXPECT_EQ(manager.GetFst("PLAIN")->Type(), "vector");
  EXPECT_EQ(ExpandLookAheadRule(&manager, "MISSING"), nullptr);
}

TEST(ExpandLookAheadRuleTest, OutputLookAheadRulesKeepTheirTypeWhenLoaded) {
  constexpr char kOutputType[] =
      "compact_low_order_label_densifying_2224_shrunk_array_olabel_lookahead";
  // Sorted on output labels, which lie in another order than the input
  // labels, so the rule is not sorted on input.
  VectorFst<StdArc> rule = testing::RuleFst({0, 97, 98, 300}, {0, 66, 65, 7}, 6);
  ArcSort(&rule, OLabelCompare<StdArc>());
  // Confirms the premise, with `true` computing the property if it is not yet known. Taken
  // pairwise, output order 0, 7, 65, 66 puts the input labels at 0, 300, 98, 97.
  ASSERT_FALSE(rule.Properties(kILabelSorted, true));
  std::unique_ptr<Fst<StdArc>> lookahead(
      CreateLookAheadFst(kOutputType, rule, {0, 97, 98, 300}, {0, 66, 65, 7}));
  ASSERT_NE(lookahead, nullptr);
  file::ScratchDir dir;
  const std::string path = dir.Write(
      "grammar.far", fixtures::STTableBytes({{"RULE", fixtures::FstBytes(*lookahead)}}));
  speech::tts::SimpleFileResource resource;
  ASSERT_TRUE(resource.Get(path, speech::tts::FileResource::READ,
                           speech::tts::FileResource::DEFAULT_HINT));
  speech::tts::GrmManager manager;
  ASSERT_TRUE(manager.LoadArchive(&resource));
  EXPECT_EQ(manager.GetFst("RULE")->Type(), kOutputType);
}

}  // namespace
}  // namespace grm_utils
}  // namespace nlp_fst
