/*
 * Checks the distance functions against values worked out by hand, and the two faster ways to a
 * phone position cost against a plain matching loop. Weights are not set directly: Params builds a
 * parameter tree, and Populate turns it into the weight object that the functions read. Keys that
 * cannot be used are expected to be skipped with a log message, while a missing scale or table
 * default makes Populate fail.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

namespace gcf = global_cost_functions;
using testing_util::ScopedSonelLog;

// A text that does not parse is reported with its spelling, and the test goes on with what Parse
// left in p.
sonel::PhonPos P(const char* text) {
  sonel::PhonPos p;
  EXPECT_TRUE(p.Parse(text)) << text;
  return p;
}

// Builds both sides in the notation of the weight keys, so Pair("i12", "v") corresponds to "i12-v"
// in a key.
PhonPosPair Pair(const char* left, const char* right) {
  PhonPosPair pair;
  pair.left = P(left);
  pair.right = P(right);
  return pair;
}

void SetNumber(TreeMap* map, const std::string& key, float value) {
  auto* v = new Val;
  v->SetFloat(value);
  map->set_val(key, v);
}

// params { scale ; sub { key value ... } }
TreeMap* Params(float scale, const std::vector<std::pair<std::string, float>>& sub) {
  auto* params = new TreeMap;
  SetNumber(params, "scale", scale);
  TreeMap* s = params->add("sub");
  for (const auto& [key, value] : sub) SetNumber(s, key, value);
  return params;
}

// The vectors have 14 elements, one more than is used, so that a wrong loop bound would show up in
// the result.
TEST(GlobalCostFunctionsTest, MfcDistancesUseThirteenCoefficients) {
  std::vector<float> p(14), q(14), sd(14);
  for (int i = 0; i < 14; ++i) {
    p[i] = static_cast<float>(i);
    q[i] = p[i] + (i % 2 ? 1.0f : -2.0f);
    sd[i] = i % 2 ? 0.0f : 2.0f;
  }
  q[13] = 1000;  // beyond the 13 coefficients
  // Seven even differences of 2, six odd ones of 1.
  EXPECT_FLOAT_EQ(gcf::EuclideanDist_MFC(p, q), std::sqrt(7 * 4.0f + 6 * 1.0f));
  EXPECT_FLOAT_EQ(gcf::EuclideanDist_MFC(p.data(), q.data()), std::sqrt(34.0f));
  // Even differences divided by 2, odd ones (deviation 0) as they are.
  EXPECT_FLOAT_EQ(gcf::NormEuclideanDist_MFCP(p.data(), q.data(), sd.data()), std::sqrt(13.0f));
  // The distance is the root of 13 from above, about 3.606, so the result is about 5.21.
  EXPECT_FLOAT_EQ(gcf::NormEuclidean_MFC(p.data(), q.data(), sd.data(), 1.0f, 0.5f),
                  (std::sqrt(13.0f) - 1.0f) / 0.5f);
  // Gives 0 and not 2, the z-score of a zero distance with this mean and deviation.
  EXPECT_EQ(gcf::NormEuclidean_MFC(p.data(), p.data(), sd.data(), 1.0f, 0.5f), 0.0f);
}

// The z cases cover each branch: mean and deviation 0 give 0, deviation 0 with mean 2 gives |3 -
// 2| / 2 = 0.5, and a negative deviation is treated like 0, giving |1 - 3| / 3.
TEST(GlobalCostFunctionsTest, SmallFunctions) {
  const struct {
    float x, mean, sd, z;
  } z_cases[] = {
      {3, 0, 0, 0}, {3, 2, 0, 0.5f}, {3, 1, 2, 1}, {-1, 1, 4, 0.5f}, {1, 3, -1, 2.0f / 3}};
  for (const auto& c : z_cases) {
    EXPECT_FLOAT_EQ(gcf::ZScoreP(c.x, c.mean, c.sd), c.z) << c.x << " " << c.mean << " " << c.sd;
  }
  EXPECT_EQ(gcf::FlagScale(2, 3, 5, true), 6.0f);
  EXPECT_EQ(gcf::FlagScale(2, 3, 5, false), 10.0f);
  EXPECT_EQ(gcf::AbsDiff(1.5f, 4.0f), 2.5f);
  EXPECT_EQ(gcf::Or(false, false), 0.0f);
  EXPECT_EQ(gcf::Or(false, true), 1.0f);
}

TEST(GlobalCostFunctionsTest, DescriptorDistances) {
  // The distance is not symmetric: i12 against c12 costs 1, but c12 against i12 costs 20. For f12
  // against "c11#" the different type settles it at 1, and the differing position and boundary add
  // nothing. "#i12" against "*i**#" adds 1 and 1 for the two wildcards and 5 for the boundary
  // after, which makes 7.
  const struct {
    const char* p;
    const char* r;
    float d;
  } cases[] = {
      {"#i12", "#i12", 0}, {"#i12", "*i12", 1},  {"#i12", "i12", 5},   {"i12", "i**~", 1},
      {"i12", "i22", 5},   {"i12#", "i12*", 1},  {"i12#", "i12", 5},   {"i12", "c12", 1},
      {"f12", "c11#", 1},  {"v", "i12", 20},     {"c12", "i12", 20},   {"#i12", "*i**#", 7},
      {"sil", "v", 20},    {"sil", "sil", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gcf::DescriptorDistance(P(c.p), P(c.r)), c.d) << c.p << " " << c.r;
  }
}

TEST(GlobalCostFunctionsTest, PhonPosBestRecord) {
  ScopedSonelLog log;
  std::unique_ptr<TreeMap> params(Params(2.0f, {{"i12-v%i12-v", 3.0f},
                                                {"f11-v%c12-v", 4.0f},
                                                {"default", 7.0f},
                                                {"not a record", 1.0f},
                                                {"i12-v%i99-v", 1.0f}}));
  PhonPosWeights weights;
  ASSERT_TRUE(weights.Populate(*params));
  EXPECT_EQ(weights.scale(), 2.0f);
  // The "default" key sets this weight and does not become a record.
  EXPECT_EQ(weights.default_weight(), 7.0f);
  ASSERT_EQ(weights.records().size(), 2u);  // two keys skipped
  EXPECT_TRUE(log.Has("'not a record' is not L1-R1%L2-R2; skipped"));
  EXPECT_TRUE(log.Has("'i12-v%i99-v' does not parse; skipped"));
  EXPECT_EQ(weights.records()[0].weight, 4.0f);  // key order: "f11..." first
  // A record keeps its four descriptors in the order of the key, so index 2 is the first one after
  // the percent sign.
  EXPECT_EQ(weights.records()[0].descriptors[2].Generate(), "c12");

  // Target (i12, v), candidate (f11, v): sums 20 (first record key
  // f11-v%c12-v: 20 + 0 + 1 + 0 = 21) and 20 (i12-v%i12-v).
  EXPECT_EQ(gcf::PhonPos(Pair("i12", "v"), Pair("f11", "v"), weights), 2.0f * 3.0f);
  // Target (f11, v), candidate (c12, v): 0 + 0 + 0 + 0 against f11-v%c12-v.
  EXPECT_EQ(gcf::PhonPos(Pair("f11", "v"), Pair("c12", "v"), weights), 2.0f * 4.0f);
  // Equal pairs cost nothing.
  EXPECT_EQ(gcf::PhonPos(Pair("c12", "v"), Pair("c12", "v"), weights), 0.0f);

  // Equal sums: the earlier record wins.
  std::unique_ptr<TreeMap> tie(Params(1.0f, {{"v-v%i11-v", 5.0f}, {"v-v%f11-v", 6.0f}}));
  // Against c11, both i11 and f11 differ in type and cost 20, so the sums tie. The key with f11 is
  // listed second but sorts first, and its weight 6 is the one expected.
  PhonPosWeights tied;
  ASSERT_TRUE(tied.Populate(*tie));
  EXPECT_EQ(gcf::PhonPos(Pair("v", "v"), Pair("c11", "v"), tied), 6.0f);  // "v-v%f..." < "v-v%i..."

  // No records: the default weight.
  std::unique_ptr<TreeMap> empty(Params(3.0f, {{"default", 0.5f}}));
  PhonPosWeights none;
  ASSERT_TRUE(none.Populate(*empty));
  EXPECT_EQ(gcf::PhonPos(Pair("v", "v"), Pair("i11", "v"), none), 1.5f);

  // Populate needs a scale and fails on an empty tree, even for an object that was populated
  // before.
  TreeMap no_scale;
  EXPECT_FALSE(none.Populate(no_scale));
  EXPECT_TRUE(log.Has("Feature 'scale' not defined!"));
}

// PhonPos as its definition reads: every record matched, the nearest
// (the earliest on a tie) gives its weight.
float PhonPosByDefinition(const PhonPosPair& a, const PhonPosPair& b, const PhonPosWeights& w) {
  // Leaves out the shortcut for a single weight on purpose, so that it can serve as the reference
  // for code that takes it.
  if (std::memcmp(&a, &b, sizeof(a)) == 0) return 0.0f;
  if (w.records().empty()) return w.scale() * w.default_weight();
  float best = FLT_MAX, weight = 0.0f;
  for (const PhonPosWeightRecord& r : w.records()) {
    const float sum = gcf::DescriptorDistance(a.left, r.descriptors[0]) +
                      gcf::DescriptorDistance(a.right, r.descriptors[1]) +
                      gcf::DescriptorDistance(b.left, r.descriptors[2]) +
                      gcf::DescriptorDistance(b.right, r.descriptors[3]);
    if (sum < best) {
      best = sum;
      weight = r.weight;
    }
  }
  return w.scale() * weight;
}

// Lets the test tell 0 from -0, which compare equal as floats.
uint32_t Bits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  return bits;
}

// PhonPos and PhonPosOfTarget give the definition's value to the bit, for
// every pair of a set of descriptors (more distinct candidates than a
// target remembers) against several targets.
TEST(GlobalCostFunctionsTest, PhonPosShortcutsKeepTheDefinitionsValue) {
  ScopedSonelLog log;
  const char* texts[] = {"sil",  "v",    "#v",   "v#",  "#v#",  "i11",
                         "#i12", "f11#", "*f23", "c12", "#i**~"};
  std::vector<PhonPosPair> pairs;
  // Eleven texts give 121 pairs, well above the 64 that PhonPosOfTarget remembers.
  for (const char* left : texts) {
    for (const char* right : texts) pairs.push_back(Pair(left, right));
  }
  ASSERT_GT(pairs.size(), 64u);
  // The tables lead to different branches: a full match, the single-weight shortcut, and the
  // default weight without records. In the single-weight table the default of 9 differs but does
  // not count. 0 and -0 must not be taken as one weight, since the shortcut could then return the
  // wrong sign.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, float>> sub;
    bool one_weight;
  } tables[] = {
      {"weights that differ",
       {{"v-v%v-v", 0.0f},
        {"#v-f11%#v-f11", 3.0f},
        {"i11-v%c12-v", 4.0f},
        {"sil-v%#i**~-v#", 2.5f},
        {"f11#-#i12%f11#-#i12", 1.0f},
        {"default", 9.0f}},
       false},
      {"one weight", {{"v-v%v-v", 0.5f}, {"#v-f11%#v-f11", 0.5f}, {"default", 9.0f}}, true},
      {"0 and -0", {{"v-v%v-v", 0.0f}, {"#v-f11%#v-f11", -0.0f}}, false},
      {"no records", {{"default", 0.25f}}, false},
  };
  for (const auto& table : tables) {
    std::unique_ptr<TreeMap> params(Params(2.0f, table.sub));
    PhonPosWeights weights;
    ASSERT_TRUE(weights.Populate(*params)) << table.name;
    EXPECT_EQ(weights.one_weight(), table.one_weight) << table.name;
    // A step of 7 takes 18 of the 121 pairs as targets, which keeps the test short.
    for (size_t t = 0; t < pairs.size(); t += 7) {
      // Keeps references to the pair and the weights, so pairs must not grow while the object is
      // in use.
      gcf::PhonPosOfTarget of_target(pairs[t], weights);
      // Twice over, so that the second round reads what the first remembered.
      for (int round = 0; round < 2; ++round) {
        // The target itself is among the candidates, which covers the zero cost of equal pairs. In
        // the second round the candidates are partly remembered and, beyond the limit, partly
        // matched again.
        for (const PhonPosPair& candidate : pairs) {
          const float expected = PhonPosByDefinition(pairs[t], candidate, weights);
          EXPECT_EQ(Bits(gcf::PhonPos(pairs[t], candidate, weights)), Bits(expected))
              << table.name << " " << pairs[t].left.Generate() << "-"
              << pairs[t].right.Generate() << " " << candidate.left.Generate() << "-"
              << candidate.right.Generate();
          EXPECT_EQ(Bits(of_target.Cost(candidate)), Bits(expected))
              << table.name << " round " << round;
        }
      }
    }
  }
}

TEST(GlobalCostFunctionsTest, TableWeights) {
  ScopedSonelLog log;
  BidirectionalMap<short> phones("phone_mapping");
  // The position in this list is the phone's number: a is 0, b is 1 and c is 2.
  phones.Set({"a", "b", "c"});
  std::unique_ptr<TreeMap> params(
      Params(0.5f, {{"default", 9}, {"a_b", 1}, {"c_a", 2}, {"x_b", 5}, {"b", 3}, {"a_a", 4}}));
  TableWeights table;
  ASSERT_TRUE(table.Populate(*params, phones));
  EXPECT_EQ(table.size(), 3);
  EXPECT_TRUE(log.Has("key 'x_b' names no pair of known phones; skipped"));
  EXPECT_TRUE(log.Has("key 'b' names no pair of known phones; skipped"));
  // Weights have a direction: a_b sets (0, 1) to 1, while (1, 0) falls back to the default 9.
  // Equal numbers give 0, even for a_a with its own weight of 4 and for 255, which is no known
  // phone. An unknown number on one side, -1 included, gives the default.
  const struct {
    int x, y;
    float weight;
  } cases[] = {{0, 1, 1}, {1, 0, 9}, {2, 0, 2}, {0, 0, 0}, {1, 2, 9},
               {0, 255, 9}, {255, 0, 9}, {-1, 0, 9}, {255, 255, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(gcf::Table(c.x, c.y, table), c.weight) << c.x << " " << c.y;
    EXPECT_EQ(gcf::ScaledTable(c.x, c.y, table), c.weight * 0.5f) << c.x << " " << c.y;
  }
  // Unlike a bad key, which is skipped, a missing default makes Populate fail, since pairs without
  // an entry would have no weight.
  std::unique_ptr<TreeMap> no_default(Params(1.0f, {{"a_b", 1}}));
  EXPECT_FALSE(table.Populate(*no_default, phones));
  EXPECT_TRUE(log.Has("has no numeric 'default'"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
