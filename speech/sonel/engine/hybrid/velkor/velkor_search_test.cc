/*
 * Checks the Velkor search, heap, state costs, pdf gathering, durations and silence rewrite
 * against small tables whose results can be worked out by hand. The search tests pass lambdas for
 * the state cost and the context match, so they need no voice. The pdf and duration tests read a
 * table-driven HMM voice, and the silence tests hang two specifications under a one-word
 * utterance. Failure cases capture the log and check the message along with the return value.
 * Several tests share the same fixture builders, so a changed number there moves the expected
 * values of more than one test.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// A three-state HMM voice of tables: pdf ids per (model type, label,
// state) and duration states per duration pdf.
class TableHmm : public VelkorHmmModels {
 public:
  uint32_t num_states() const override { return 3; }
  float frame_seconds() const override { return 0.005f; }
  // Type 4 is never present and type 0 goes away with durations_loaded, so a test can make a whole
  // model type missing as well as a single label.
  bool has_model_type(int t) const override { return t != 4 && (t != 0 || durations_loaded); }
  // A missing entry gives 0, which GatherTargetPdfs must treat as a failed lookup, so usable ids
  // in these tables start at 1.
  int PdfId(int t, const std::string& label, int state) const override {
    auto it = pdfs.find(std::make_tuple(t, label, state));
    return it == pdfs.end() ? 0 : it->second;
  }
  // The state indexes the vector directly, so each entry of durations needs a (mean, variance)
  // pair for all three states. An unknown pdf returns false and leaves the outputs untouched.
  bool DurationState(int pdf, int state, float* mean, float* variance) const override {
    auto it = durations.find(pdf);
    if (it == durations.end()) return false;
    *mean = it->second[static_cast<size_t>(state)].first;
    *variance = it->second[static_cast<size_t>(state)].second;
    return true;
  }
  bool durations_loaded = true;
  std::map<std::tuple<int, std::string, int>, int> pdfs;
  std::map<int, std::vector<std::pair<float, float>>> durations;
};

// --- Search -----------------------------------------------------------

std::vector<float> Totals(const VelkorSearchResult& r) {
  // Keeps the order of r.scores, so comparing the vector checks the ranking as well as the values.
  std::vector<float> t;
  for (const ItemScore& s : r.scores) t.push_back(s.score);
  return t;
}

TEST(VelkorSearchTest, BudgetCutsAtTheModelThatPassesIt) {
  // No pruning, budget 100: 60 units, then 50 more with a positive total.
  const std::vector<VelkorSearchModel> models = {{11, 60}, {12, 50}, {13, 5}};
  // With two states each the totals are 0.2, 0.4 and 0.6, so the models finish in list order.
  // After model 12 the units are 60 + 50 = 110, which passes 100, and model 13 is left out
  // although it has only 5 units.
  const float costs[] = {0.1f, 0.2f, 0.3f};
  std::vector<VelkorCandidate> pool;
  VelkorLimits limits;
  const VelkorSearchResult r = VelkorSearch(
      models, 2, limits, [&](int m, int) { return costs[m]; }, [](int) { return true; }, &pool);
  // The model that passes the budget is itself kept, so two models are finished at the cut.
  EXPECT_EQ(r.cutoff, 2);
  ASSERT_EQ(r.scores.size(), 2u);
  EXPECT_EQ(r.scores[0].id, 11);
  EXPECT_EQ(r.scores[1].id, 12);
  EXPECT_FLOAT_EQ(r.scores[1].score, 0.4f);
  // A zero total never cuts: all three finish, none cut.
  const VelkorSearchResult free_ride = VelkorSearch(
      models, 2, limits, [](int, int) { return 0.0f; }, [](int) { return true; }, &pool);
  // The units add up to 115 here, so only the zero totals prevent a cut, and -1 reports that there
  // was none. The pool still holds candidates of the first search, whose totals must not carry
  // over.
  EXPECT_EQ(free_ride.cutoff, -1);
  EXPECT_EQ(free_ride.scores.size(), 3u);
}

TEST(VelkorSearchTest, PruningCutsAboveMaxScoreOnceMinUnitsAreIn) {
  const std::vector<VelkorSearchModel> models = {{1, 3}, {2, 3}, {3, 3}, {4, 3}};
  // With one state per model the cost is also the total, so the models finish in the order 1, 2,
  // 3, 4.
  const float costs[] = {0.1f, 0.5f, 1.0f, 2.0f};
  std::vector<VelkorCandidate> pool;
  VelkorLimits limits;
  limits.pruning = true;
  limits.max_score = 0.8f;
  limits.min_units = 4;
  // The four models have 12 units together, so this budget cannot cut and the result depends on
  // max_score and min_units alone.
  limits.max_units = 1000;
  const VelkorSearchResult r = VelkorSearch(
      models, 1, limits, [&](int m, int) { return costs[m]; }, [](int) { return true; }, &pool);
  // S = 3 (not above 4), 6 with 0.5 (not above 0.8), 9 with 1.0: cut.
  EXPECT_EQ(r.cutoff, 3);
  EXPECT_EQ(Totals(r), (std::vector<float>{0.1f, 0.5f, 1.0f}));
}

TEST(VelkorSearchTest, EqualTotalsExpandTheCandidateWithFewerFinishedStates) {
  // Model 0 costs 0 in state 0 and 1 in state 1; model 1 costs 0 in every
  // state. After model 0 finishes state 0 both have total 0: model 1 (no
  // finished state) must be expanded next, though model 0 comes first in
  // the list; then both are equal again and the list order decides.
  const std::vector<VelkorSearchModel> models = {{100, 1}, {200, 1}};
  std::vector<std::pair<int, int>> order;
  std::vector<VelkorCandidate> pool;
  const VelkorSearchResult r = VelkorSearch(
      models, 2, VelkorLimits(),
      [&](int m, int s) {
        // Recording the calls exposes the order of expansion, which the final scores alone would
        // not show.
        order.push_back({m, s});
        return m == 0 && s == 1 ? 1.0f : 0.0f;
      },
      [](int) { return true; }, &pool);
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(order, expected);
  ASSERT_EQ(r.scores.size(), 2u);
  // After the second tie model 0 rises to 1 in its last state, so model 1 finishes first with
  // total 0 even though it was expanded last.
  EXPECT_EQ(r.scores[0].id, 200);
  EXPECT_EQ(r.scores[1].id, 100);
}

TEST(VelkorSearchTest, AFailedStateCostAbandonsTheCandidate) {
  // Model 1 fails in state 1: it would have been the cheapest had -1 been
  // added; it must be left out instead.
  const std::vector<VelkorSearchModel> models = {{1, 1}, {2, 1}, {3, 1}};
  std::vector<VelkorCandidate> pool;
  const VelkorSearchResult r = VelkorSearch(
      models, 2, VelkorLimits(),
      [](int m, int s) { return m == 1 && s == 1 ? -1.0f : 0.5f * (m + 1); },
      [](int) { return true; }, &pool);
  // Model 0 costs 0.5 + 0.5 = 1 and model 2 costs 1.5 + 1.5 = 3. Model 1 stands at 1 after state
  // 0, so adding -1 would bring it to 0, ahead of both.
  EXPECT_EQ(r.abandoned, 1);
  ASSERT_EQ(r.scores.size(), 2u);
  EXPECT_EQ(r.scores[0].id, 1);
  EXPECT_EQ(r.scores[1].id, 3);
  EXPECT_FLOAT_EQ(r.scores[1].score, 3.0f);
}

TEST(VelkorSearchTest, MismatchCostIsAddedOnceAfterTheLastState) {
  const std::vector<VelkorSearchModel> models = {{1, 1}, {2, 1}};
  std::vector<VelkorCandidate> pool(1);  // grown by the search
  VelkorLimits limits;
  limits.mismatch_cost = 10.0f;
  const VelkorSearchResult r = VelkorSearch(
      models, 3, limits, [](int m, int) { return m == 0 ? 1.0f : 2.0f; },
      [](int m) { return m == 1; }, &pool);
  // Model 0 sums to 3 and pays 10 for its mismatch, giving 13; model 1 matches and stays at 2 + 2
  // + 2 = 6. Charging the mismatch in each state would give 33 instead of 13.
  EXPECT_EQ(Totals(r), (std::vector<float>{6.0f, 13.0f}));
  EXPECT_EQ(r.scores[0].id, 2);
  EXPECT_GE(pool.size(), 2u);
}

TEST(VelkorCandidateHeapTest, PopsInKeyOrderAfterUpdatesAndRemovals) {
  // Sized up front because the heap works on pointers to these elements; growing the vector later
  // would leave them dangling.
  std::vector<VelkorCandidate> c(50);
  VelkorCandidateHeap heap;
  for (int i = 0; i < 50; ++i) {
    c[i].index = i;
    // This takes at most 11 different values for 50 candidates, so many totals tie and states_done
    // and index have to decide.
    c[i].total = static_cast<float>((i * 37) % 11);
    c[i].states_done = i % 3;
    heap.Push(&c[i]);
  }
  for (int i = 0; i < 50; i += 7) {
    // The key changes while the candidate sits in the heap, so Update has to follow before any
    // other heap operation relies on the order.
    c[i].total += 3.0f;
    heap.Update(&c[i]);
  }
  heap.Remove(&c[5]);
  // A heap_index of -1 marks a candidate that is no longer in the heap.
  EXPECT_EQ(c[5].heap_index, -1);
  // Oracle: the remaining candidates sorted by the key.
  std::vector<const VelkorCandidate*> expected;
  for (int i = 0; i < 50; ++i) {
    if (i != 5) expected.push_back(&c[i]);
  }
  std::sort(expected.begin(), expected.end(), [](const VelkorCandidate* a, const VelkorCandidate* b) {
    // The index is unique, so no two keys are equal and only one order is right. That is what
    // allows the loop below to compare pointers.
    return std::make_tuple(a->total, a->states_done, a->index) <
           std::make_tuple(b->total, b->states_done, b->index);
  });
  for (const VelkorCandidate* e : expected) {
    ASSERT_FALSE(heap.empty());
    EXPECT_EQ(heap.Top(), e);
    heap.Pop();
  }
  EXPECT_TRUE(heap.empty());
}

// --- State costs --------------------------------------------------------

VelkorData OneStreamData(bool packed) {
  // One state and one model, with mcp pdf 0 and dur pdf 8. The slots give each model type its
  // place in the model's pdf list: type 1 comes first and type 0 second.
  VelkorData d;
  d.num_states = 1;
  d.slots[1] = 0;
  d.slots[0] = 1;
  d.models[1] = {0, 8};  // [mcp s0, dur s0]
  VelkorStream mfc;
  mfc.id = 0;
  VelkorDivergenceMatrix m;
  m.pdfs = {0, 1, 2};
  m.packed = packed;
  // The packed form holds one value per pair: (0, 1) is 1, (0, 2) is 2 and (1, 2) is 3. The full
  // form goes row by row and may differ by direction, as (0, 2) is 2 but (2, 0) is 2.5.
  m.values = packed ? std::vector<float>{1, 2, 3, 0}
                    : std::vector<float>{0, 1, 2, 1.5f, 0, 3, 2.5f, 3, 0};
  mfc.states = {m};
  VelkorStream dur;
  dur.id = 3;
  VelkorDivergenceMatrix dm;
  dm.pdfs = {7, 8};
  // Pdfs 7 and 8 make a single pair, whose divergence is 4.
  dm.values = {4, 0};
  dur.states = {dm};
  d.streams = {mfc, dur};
  return d;
}

TEST(VelkorStateCostTest, StreamsWeightsAndSimilarityTypes) {
  VelkorTargetPdfs target;
  target.streams = {0, 3};
  target.pdfs = {{2, 7}};  // the target: mcp pdf 2, dur pdf 7
  struct Case {
    bool packed;
    int similarity;
    bool weighted;
    float expected;
  };
  // mfc m(0, 2): packed 2, full 2 (full m(2, 0) = 2.5); dur m(8, 7) = 4.
  // Weights: mfc 0.5, dur 2; state weight 0.75 scales mfc by 4.
  const Case cases[] = {
      {true, kSymmetricKl, false, 0.5f * 2 + 2 * 4},
      {true, kKl, false, 0.5f * 4 + 2 * 8},
      {false, kBhattacharyya, false, 0.5f * 2 + 2 * 4},
      {false, kKl, false, 0.5f * 4.5f + 2 * 8},
      {false, 4, false, 0.5f * 4.5f + 2 * 8},
      {true, kSymmetricKl, true, 0.5f * 4 * 2 + 2 * 4},
  };
  // The kKl values count both directions: 2 + 2.5 = 4.5 for the full mfc matrix, 2 + 2 = 4 for the
  // packed one and 4 + 4 = 8 for dur. Type 4 expects the same as kKl, while the other two types
  // take one value. In the last case the state weight changes the mfc term only, giving 4 + 8 =
  // 12.
  for (const Case& c : cases) {
    const VelkorData d = OneStreamData(c.packed);
    VelkorWeights w;
    w.similarity = c.similarity;
    w.stream[0] = 0.5f;
    w.stream[3] = 2.0f;
    EXPECT_FLOAT_EQ(VelkorStateCost(d, d.models.at(1), target, w, 0, c.weighted, 0.75f),
                    c.expected)
        << c.packed << " " << c.similarity << " " << c.weighted;
  }
}

TEST(VelkorStateCostTest, LookupOutsideTheMatrixFails) {
  const VelkorData d = OneStreamData(true);
  VelkorTargetPdfs target;
  target.streams = {0};
  // Pdf 9 is not among the matrix's pdfs 0, 1 and 2. The answer must be -1, the value on which the
  // search abandons a candidate.
  target.pdfs = {{9}};
  ScopedSonelLog log;
  EXPECT_EQ(VelkorStateCost(d, d.models.at(1), target, VelkorWeights(), 0, false, 0), -1.0f);
  EXPECT_TRUE(log.Has("failed to lookup KL PDF score"));
  target.streams = {2};  // lf0: no slot, no stream
  target.pdfs = {{0}};
  EXPECT_EQ(VelkorStateCost(d, d.models.at(1), target, VelkorWeights(), 0, false, 0), -1.0f);
}

TEST(VelkorTargetPdfsTest, GathersPdfIndicesAndFailsOnALookup) {
  TableHmm hmm;
  for (int s = 0; s < 3; ++s) hmm.pdfs[{1, "a", s}] = 10 + s;
  hmm.pdfs[{0, "a", 0}] = 4;
  VelkorTargetPdfs target;
  ASSERT_TRUE(GatherTargetPdfs(hmm, {0, 3}, "a", "", &target));
  // Indices are the pdf ids less one, so 10 becomes 9 and 4 becomes 3. Stream 0 reads model type 1
  // and stream 3 reads type 0, whose one pdf, stored for state 0, is repeated in every state.
  EXPECT_EQ(target.pdfs, (std::vector<std::vector<uint32_t>>{{9, 3}, {10, 3}, {11, 3}}));
  ScopedSonelLog log;
  EXPECT_FALSE(GatherTargetPdfs(hmm, {0, 2}, "a", "", &target));  // no lf0 pdf
  EXPECT_TRUE(log.Has("Pdf lookup failure"));
  // Both failures log the same text, so without the reset the last check would pass on the earlier
  // message.
  log.Reset();
  EXPECT_FALSE(GatherTargetPdfs(hmm, {4}, "a", "", &target));  // no supra-segmental trees
  EXPECT_TRUE(log.Has("Pdf lookup failure"));
}

TEST(VelkorSimilarityTest, UnknownTypesCountAsFour) {
  ScopedSonelLog log;
  EXPECT_EQ(VelkorSimilarityType(3), 3);
  // Has to come before the call with 7, which does log this text.
  EXPECT_FALSE(log.Has("Incorrect"));
  EXPECT_EQ(VelkorSimilarityType(7), 4);
  EXPECT_TRUE(log.Has("Incorrect similarity type 7"));
}

// --- Durations and the silence rewrite ------------------------------------

TableHmm DurationHmm() {
  TableHmm hmm;
  // Duration pdfs are stored under state 0 only; the per-state values are in durations. Two of the
  // labels share pdf 2 and so have the same length.
  hmm.pdfs[{0, "x^a-sil__sil+b", 0}] = 1;
  hmm.pdfs[{0, "sil-b+c", 0}] = 2;
  hmm.pdfs[{0, "a-b+c", 0}] = 2;
  hmm.pdfs[{0, "bad__sil+x", 0}] = 3;
  // 10 + 1 (mean 0.2 counts as one frame) + 4 frames; variances clamp-free.
  hmm.durations[1] = {{10.0f, 1.0f}, {0.2f, 1.0f}, {3.6f, 20.0f}};
  hmm.durations[2] = {{2.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 1.0f}};
  // The negative mean in state 1 makes the whole duration invalid, although the other two states
  // are usable.
  hmm.durations[3] = {{2.0f, 1.0f}, {-1.0f, 1.0f}, {2.0f, 1.0f}};
  return hmm;
}

TEST(VelkorDurationTest, FramesTimesFrameTime) {
  const TableHmm hmm = DurationHmm();
  // Each state is turned into whole frames before adding, which gives 15 frames or 0.075 s.
  // Rounding the plain sum of the means, 13.8, would give 14.
  EXPECT_FLOAT_EQ(VelkorModelDuration(hmm, "x^a-sil__sil+b"), 15 * 0.005f);
  ScopedSonelLog log;
  EXPECT_EQ(VelkorModelDuration(hmm, "unknown"), -1.0f);
  EXPECT_TRUE(log.Has("Could not find duration for model \"unknown\""));
  EXPECT_EQ(VelkorModelDuration(hmm, "bad__sil+x"), -1.0f);
  EXPECT_TRUE(log.Has("Invalid duration PDF dur_estimate: pdf_id: 3 state: 1"));
  EXPECT_TRUE(log.Has("Encountered invalid duration data. Voice may be corrupt"));
  TableHmm no_trees = DurationHmm();
  no_trees.durations_loaded = false;
  EXPECT_EQ(VelkorModelDuration(no_trees, "x^a-sil__sil+b"), -1.0f);
  EXPECT_TRUE(log.Has("Duration trees not loaded"));
}

// word > syllable > segment > specification, two specifications.
struct Utterance {
  // Both specifications belong to the same segment, one as its first and one as its last daughter,
  // so the second label follows the first in the specs stream.
  Utterance(const std::string& word_name, const std::string& first, const std::string& second) {
    word = words.Append();
    word->set("name", word_name);
    LinguisticItem* syllable = syllables.Append();
    word->first_daughter(syllable);
    LinguisticItem* segment = segments.Append();
    syllable->first_daughter(segment);
    spec = specs.Append();
    spec->set("hmm_label", first);
    segment->first_daughter(spec);
    LinguisticItem* next = specs.Append();
    next->set("hmm_label", second);
    segment->last_daughter(next);
  }
  // Gives null when any level of voicemod.model_dur_mean is absent, so a test can tell an
  // untouched word from a rewritten one.
  const std::vector<float>* DurMean() const {
    if (!word->features().contains("voicemod")) return nullptr;
    const TreeMap* voicemod = word->GetVal("voicemod")->feats();
    if (voicemod == nullptr || !voicemod->contains("model_dur_mean")) return nullptr;
    return voicemod->GetVal("model_dur_mean")->float_list();
  }
  LinguisticStream words, syllables, segments, specs;
  // Both pointers refer to items appended to the streams above, so they are of use only while this
  // object lives.
  LinguisticItem* word;
  LinguisticItem* spec;
};

TEST(VelkorSilenceTest, RewritesFromBothDurations) {
  const TableHmm hmm = DurationHmm();
  Utterance u("sil", "x^a-sil__sil+b", "sil-b+c");
  ASSERT_TRUE(VelkorRewriteSilence(hmm, u.spec));
  ASSERT_NE(u.DurMean(), nullptr);
  ASSERT_EQ(u.DurMean()->size(), 2u);
  // The silence has 15 frames and the following label 3 * 2 = 6, so the mean is 21 frames, or 105
  // in milliseconds.
  EXPECT_FLOAT_EQ((*u.DurMean())[0], (15 + 6) * 0.005f * 1000);
  EXPECT_FLOAT_EQ((*u.DurMean())[1], 1.0f);
  // A value already there is kept.
  ScopedSonelLog log;
  ASSERT_TRUE(VelkorRewriteSilence(hmm, u.spec));
  EXPECT_TRUE(log.Has("voicemod.model_dur_mean is not overwriten"));
}

TEST(VelkorSilenceTest, ALabelWithoutSilenceIsNeverRewritten) {
  const TableHmm hmm = DurationHmm();
  // The word is named sil here too, so the label alone decides. Having nothing to rewrite counts
  // as success.
  Utterance u("sil", "a-b+c", "sil-b+c");
  EXPECT_TRUE(VelkorRewriteSilence(hmm, u.spec));
  EXPECT_EQ(u.DurMean(), nullptr);
  EXPECT_FALSE(u.word->features().contains("voicemod"));
}

TEST(VelkorSilenceTest, Failures) {
  const TableHmm hmm = DurationHmm();
  // One log serves all the blocks without a reset because each block looks for a different
  // message.
  ScopedSonelLog log;
  {
    Utterance u("hello", "x^a-sil__sil+b", "sil-b+c");
    EXPECT_FALSE(VelkorRewriteSilence(hmm, u.spec));
    EXPECT_TRUE(log.Has("sil expected in word name, found \"hello\""));
  }
  {
    // The silence itself has a valid duration, but the next label has none, and no mean may be
    // written from only half of the sum.
    Utterance u("sil", "x^a-sil__sil+b", "unknown");
    EXPECT_FALSE(VelkorRewriteSilence(hmm, u.spec));
    EXPECT_TRUE(log.Has("Invalid duration for model name \"unknown\""));
    EXPECT_EQ(u.DurMean(), nullptr);
  }
  {
    Utterance u("sil", "bad__sil+x", "sil-b+c");
    EXPECT_FALSE(VelkorRewriteSilence(hmm, u.spec));
    EXPECT_TRUE(log.Has("Invalid duration for model name \"bad__sil+x\""));
  }
  {
    LinguisticStream specs;
    // This item hangs under no segment, so there is no word to be reached from it.
    LinguisticItem* orphan = specs.Append();
    orphan->set("hmm_label", "x^a-sil__sil+b");
    EXPECT_FALSE(VelkorRewriteSilence(hmm, orphan));
    EXPECT_TRUE(log.Has("No word in specification"));
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
