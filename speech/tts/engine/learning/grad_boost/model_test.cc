/*
 * Tests the model reader, the scoring paths and the writer against each other and against
 * independent expectations. Most tests turn ModelSpecs into suite bytes with the writer, load
 * them, and compare scores with hand-worked numbers or with a double-precision dot product. One
 * test lays the file out field by field instead, so that an error shared by reader and writer
 * would still show. Scores come back in label key-id order, which need not be the order of the
 * labels in a ModelSpec.
 */
#include "speech/tts/engine/learning/grad_boost/model.h"

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/laid_out_blocks.h"
#include "speech/tts/engine/learning/grad_boost/model_suite.h"
#include "speech/tts/engine/learning/grad_boost/model_writer.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace grad_boost {
namespace {

using crfpp_tts::testing_util::BytesResource;
using speech::tts::StringFileResource;

// Writes with a tighter error limit (1e-5) than the score tolerances of 1e-4 and 1e-3 used below.
// A write failure is recorded but does not stop the test; callers then see it as a failed load.
std::string SuiteBytes(const std::map<std::string, ModelSpec>& models,
                       const std::vector<std::string>& extra = {}) {
  std::string bytes;
  StringFileResource writer(&bytes);
  EXPECT_TRUE(WriteModelSuite(models, 1e-5, &writer, extra));
  return bytes;
}

// A loaded suite with the bytes it reads from.
struct LoadedSuite {
  // Members are initialised in declaration order, so bytes must stay declared before resource,
  // which is constructed from it.
  explicit LoadedSuite(const std::map<std::string, ModelSpec>& models,
                       const std::vector<std::string>& extra = {})
      : bytes(SuiteBytes(models, extra)), resource(bytes) {
    // The result is kept in ok because a constructor cannot use the fatal ASSERT macros; each test
    // asserts it before touching the suite.
    ok = suite.Load(&resource);
  }
  // Turns feature strings into events of value 1, keeping order and repeats. The strings must be
  // in the suite's dictionary, either through a model's weights or through the extra list.
  std::vector<Event> Events(const std::vector<std::string>& features) const {
    std::vector<Event> events;
    for (const std::string& f : features) {
      unsigned int id = 0;
      EXPECT_TRUE(suite.feature_ids().Lookup(f, &id)) << f;
      events.push_back(Event{static_cast<int32_t>(id), 1.0f});
    }
    return events;
  }
  std::string bytes;
  BytesResource resource;
  ModelSuite suite;
  bool ok = false;
};

// A two-label spec has one bias term and one weight per feature, and a positive sum speaks for
// labels[1], here "yes" unless the caller names other labels.
ModelSpec Binary(std::vector<double> bias, std::map<std::string, std::vector<double>> weights,
                 std::vector<std::string> labels = {"no", "yes"}) {
  ModelSpec spec;
  spec.labels = std::move(labels);
  spec.bias = std::move(bias);
  spec.weights = std::move(weights);
  return spec;
}

// Covers empty models, missing rows, missing bias and ties. A binary sum of 0 gives probability
// 0.5 to both labels and chooses label 1, whereas a multi-class tie goes to the lowest index. In
// "tie", bias 1.0 plus weight 0.5 gives 1.5 for both x and y, z stays at 0.5, and index 0 wins.
TEST(ModelTest, EdgeCasesOfTheScoringPaths) {
  // "extra" is a suite feature the models have no row for.
  LoadedSuite fixture({{"empty", Binary({}, {})},
                       {"flat", Binary({}, {{"a", {0.0}}})},
                       {"tie", {{"x", "y", "z"}, {1.0, 1.0, 0.5}, {{"a", {0.5, 0.5, 0.0}}}}},
                       {"nobias", {{"x", "y", "z"}, {}, {{"a", {0.25, -1.0, 0.5}}}}}},
                      {"extra"});
  ASSERT_TRUE(fixture.ok);
  const struct {
    const char* name;
    const char* model;
    std::vector<std::string> features;
    bool normalize;
    std::vector<double> scores;
    int label;
  } cases[] = {
      {"empty binary model, normalised", "empty", {}, true, {0.5, 0.5}, 1},
      {"empty binary model, raw", "empty", {}, false, {0.0, 0.0}, 1},
      {"feature without a row changes nothing", "empty", {"extra"}, false, {0.0, 0.0}, 1},
      {"zero weight", "flat", {"a", "extra"}, true, {0.5, 0.5}, 1},
      {"equal scores give the lower class", "tie", {"a"}, false, {1.5, 1.5, 0.5}, 0},
      {"no bias starts at zero", "nobias", {}, false, {0.0, 0.0, 0.0}, 0},
      {"no bias, one feature", "nobias", {"a", "extra"}, false, {0.25, -1.0, 0.5}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Model* model = fixture.suite.GetModel(c.model);
    ASSERT_NE(model, nullptr);
    std::vector<double> scores;
    // Starts at a value no prediction returns, so a call that leaves the label unset fails the
    // comparison.
    int label = -1;
    const auto events = fixture.Events(c.features);
    // The label count picks the path: two labels mean a single stored column, which PredictBinary
    // turns into two scores, while PredictMultiClass reads one column per label.
    const bool ok = model->classes_num() == 2
                        ? model->PredictBinary(events, &scores, c.normalize, &label)
                        : model->PredictMultiClass(events, &scores, c.normalize, &label);
    ASSERT_TRUE(ok);
    ASSERT_EQ(scores.size(), c.scores.size());
    // The tolerance allows for weights that went through fixed-point coding.
    for (size_t i = 0; i < scores.size(); ++i) EXPECT_NEAR(scores[i], c.scores[i], 1e-4) << i;
    EXPECT_EQ(label, c.label);
  }
}

// The suite has a single feature, so 0 is the only valid event id, and 1, the first id past the
// end, must be refused just like 7 and -1.
TEST(ModelTest, LabelsAndBadEventsFailSoftly) {
  LoadedSuite fixture({{"m", Binary({0.5}, {{"a", {1.0}}})}});
  ASSERT_TRUE(fixture.ok);
  const Model& model = *fixture.suite.GetModel("m");
  EXPECT_EQ(model.LabelStr(0), "no");
  EXPECT_EQ(model.LabelStr(1), "yes");
  {
    // The inner scope ends this capture before the next one starts, so the two log checks stay
    // separate.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(model.LabelStr(2), "");
    EXPECT_EQ(model.LabelStr(-1), "");
    EXPECT_NE(log.Text().find("Failed to restore key for 2"), std::string::npos) << log.Text();
  }
  // An id outside the row map fails the prediction and leaves the map.
  std::map<std::string, double> probabilities = {{"kept", 1.0}};
  android_host::ScopedLogCapture log;
  for (int32_t id : {1, 7, -1}) {
    EXPECT_EQ(model.Predict({Event{id, 1.0f}}, &probabilities), "") << id;
  }
  // The entry put in beforehand is still the only one, which shows that a failed prediction
  // neither clears nor fills the caller's map.
  EXPECT_EQ(probabilities.size(), 1u);
  EXPECT_NE(log.Text().find("Predictor failed. Possibly corrupt data!"), std::string::npos);
}

// Scores from the definitions in double precision: the dot product of the
// event values with the weights of their features, plus the bias.
std::vector<double> Oracle(const ModelSpec& spec, const std::vector<std::string>& features) {
  // Mirrors the stored layout: two labels share one column, three or more have one each. An empty
  // bias leaves the sums at zero.
  const size_t columns = spec.labels.size() == 2 ? 1 : spec.labels.size();
  std::vector<double> sums(columns, 0.0);
  for (size_t c = 0; c < columns && !spec.bias.empty(); ++c) sums[c] = spec.bias[c];
  for (const std::string& f : features) {
    const auto it = spec.weights.find(f);
    // A feature the spec gives no weights adds nothing, as a feature without a row must in the
    // model. A feature listed twice is added twice.
    if (it == spec.weights.end()) continue;
    for (size_t c = 0; c < columns; ++c) sums[c] += it->second[c];
  }
  return sums;
}

// Compares predictions with the oracle for two binary models and one five-class model over 50
// random event sets. The two binary specs put the positive label at opposite ends of the
// dictionary order, so both the negated and the unchanged weight signs of the writer are
// exercised.
TEST(ModelTest, ScoresMatchADirectDotProduct) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> weight(-3.0, 3.0);
  const std::vector<std::string> labels = {"NOUN", "VERB", "ADJ", "ADV", "PREP"};
  // A binary model whose positive label comes first in the trie ("a" < "b")
  // and one whose does not, and a multi-class one.
  ModelSpec positive_first = Binary({weight(random)}, {}, {"b", "a"});
  ModelSpec positive_last = Binary({weight(random)}, {}, {"a", "b"});
  ModelSpec multi{labels, {}, {}};
  // The temporary vector only makes the loop run five times, drawing one bias per label.
  for (double& b : std::vector<double>(5)) multi.bias.push_back(b = weight(random));
  std::vector<std::string> features;
  for (int i = 0; i < 60; ++i) {
    const std::string f = "f" + std::to_string(i);
    features.push_back(f);
    // The three moduli leave different features without weights in each model: 20 of 60 here, then
    // 15 and 12. Only f0 is missing from all three, so it reaches the dictionary just through the
    // extra list passed to the fixture.
    if (i % 3 != 0) positive_first.weights[f] = {weight(random)};
    if (i % 4 != 0) positive_last.weights[f] = {weight(random)};
    if (i % 5 != 0) {
      std::vector<double> w;
      for (size_t c = 0; c < labels.size(); ++c) w.push_back(weight(random));
      multi.weights[f] = w;
    }
  }
  const std::map<std::string, ModelSpec> specs = {
      {"b1", positive_first}, {"b2", positive_last}, {"pos", multi}};
  LoadedSuite fixture(specs, features);
  ASSERT_TRUE(fixture.ok);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<std::string> chosen;
    // Eight draws with replacement, so repeated features and features without a row both occur.
    for (int e = 0; e < 8; ++e) chosen.push_back(features[random() % features.size()]);
    const auto events = fixture.Events(chosen);
    for (const auto& item : specs) {
      SCOPED_TRACE(item.first + " trial " + std::to_string(trial));
      const Model& model = *fixture.suite.GetModel(item.first);
      const std::vector<double> sums = Oracle(item.second, chosen);
      std::map<std::string, double> probabilities;
      const std::string best = model.Predict(events, &probabilities);
      std::map<std::string, double> expected;
      // A single sum marks a binary model, whose probability is the logistic function of the sum:
      // a sum of 0 gives 0.5 for each label.
      if (sums.size() == 1) {
        // Label 1 of the ModelSpec is the positive one.
        const double p = 1.0 / (1.0 + std::exp(-sums[0]));
        expected[item.second.labels[1]] = p;
        expected[item.second.labels[0]] = 1.0 - p;
      } else {
        // The plain softmax needs no rescaling here: a bias and eight weights, each at most 3 in
        // size, keep every sum within 27 of zero, where the exponential stays finite.
        double total = 0.0;
        for (double s : sums) total += std::exp(s);
        for (size_t c = 0; c < sums.size(); ++c) {
          expected[item.second.labels[c]] = std::exp(sums[c]) / total;
        }
      }
      ASSERT_EQ(probabilities.size(), expected.size());
      double best_p = -1.0;
      for (const auto& e : expected) {
        // Matching by label string makes the check independent of the key ids the dictionary
        // assigned.
        EXPECT_NEAR(probabilities[e.first], e.second, 1e-4) << e.first;
        best_p = std::max(best_p, e.second);
      }
      // Compares the probability of the chosen label, not its name, so two labels closer together
      // than the coding error may swap without failing the test.
      EXPECT_NEAR(expected[best], best_p, 1e-4);
      // Raw multi-class scores are the sums themselves.
      if (sums.size() > 1) {
        std::vector<double> raw;
        int label = -1;
        ASSERT_TRUE(model.PredictMultiClass(events, &raw, false, &label));
        ASSERT_EQ(raw.size(), sums.size());
        for (size_t c = 0; c < sums.size(); ++c) {
          const std::string name = item.second.labels[c];
          // Raw scores are indexed by key id and the oracle's sums by spec column, so the index is
          // found by searching for the label's string.
          int index = 0;
          while (index < model.classes_num() && model.LabelStr(index) != name) ++index;
          EXPECT_NEAR(raw[index], sums[c], 1e-3) << name;
        }
      }
    }
  }
}

// Two loads of the same specs must compare equal, and models with other labels or one changed
// weight must not.
TEST(ModelTest, SuiteLoadsBackAndComparesEqual) {
  const std::map<std::string, ModelSpec> specs = {
      {"POS", {{"NOUN", "VERB", "ADJ"}, {0.1, -0.2, 0.3}, {{"w=dom", {1.5, -0.5, 0.0}}}}},
      {"CASE", Binary({0.25}, {{"w=dom", {-2.0}}, {"s=om", {0.75}}})}};
  LoadedSuite first(specs), second(specs);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(first.suite.models().size(), 2u);
  EXPECT_EQ(first.suite.GetModel("missing"), nullptr);
  const Model& pos = *first.suite.GetModel("POS");
  EXPECT_EQ(pos.classes_num(), 3);
  // The count is of rows with weights in this model: the suite also knows "s=om", but POS has
  // weights for "w=dom" alone.
  EXPECT_EQ(pos.features_num(), 1);
  EXPECT_TRUE(pos.IsApproximatelyEqual(*second.suite.GetModel("POS")));
  EXPECT_FALSE(pos.IsApproximatelyEqual(*second.suite.GetModel("CASE")));

  ::grad_boost::ModelHeaderPB header;
  ASSERT_TRUE(pos.SerializeHeader(&header));
  EXPECT_EQ(header.max_feature_id(), 1);
  ASSERT_EQ(header.label_size(), 3);
  ::grad_boost::FeaturePB row;
  EXPECT_TRUE(pos.SerializeFeature(0, &row));
  // The zero weight of ADJ is stored like the others, so the row has three weights.
  EXPECT_EQ(row.weight_size(), 3);
  // The model has only row 0, so row 1 is past the end and must be refused.
  EXPECT_FALSE(pos.SerializeFeature(1, &row));

  // A different weight breaks the equality.
  auto changed = specs;
  // Moves one weight from -0.5 to -0.4, a change of 0.1 against the comparison tolerance of 1e-5.
  changed["POS"].weights["w=dom"][1] = -0.4;
  LoadedSuite third(changed);
  ASSERT_TRUE(third.ok);
  EXPECT_FALSE(pos.IsApproximatelyEqual(*third.suite.GetModel("POS")));
}

// Cuts a valid suite at every length short of the whole, then builds one that repeats a model
// name. Both must fail to load.
TEST(ModelSuiteTest, DamagedSuitesFailToLoad) {
  const std::map<std::string, ModelSpec> specs = {
      {"m", Binary({0.5}, {{"a", {1.0}}, {"b", {-1.0}}})}};
  const std::string good = SuiteBytes(specs);
  // Every truncation fails.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string cut = good.substr(0, n);
    BytesResource resource(cut);
    ModelSuite suite;
    android_host::ScopedLogCapture log;
    speech::sonel::testing_util::ScopedSonelLog core_log;
    EXPECT_FALSE(suite.Load(&resource)) << n;
  }
  // A second model of the same name.
  std::string twice = good;
  // Loading just the dictionary from a probe leaves the read position at its end, which is the
  // offset of the model count.
  const size_t header = [&] {
    BytesResource probe(good);
    ModelSuite suite;
    speech::sonel::MarisaDictionary dict;
    EXPECT_TRUE(dict.Load(&probe));
    return static_cast<size_t>(probe.Tell());
  }();
  // Skips the 4-byte count, leaving the name and body of the one model.
  const std::string model_bytes = good.substr(header + 4);
  // The count becomes 2 in little-endian bytes. The explicit length is needed because the literal
  // contains zero bytes, at which a plain C string would end.
  twice.replace(header, 4, std::string("\x02\0\0\0", 4));
  twice += model_bytes;
  BytesResource resource(twice);
  ModelSuite suite;
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(suite.Load(&resource));
  EXPECT_NE(log.Text().find("Duplicate model detected!"), std::string::npos) << log.Text();
}

// A suite file laid out field by field: the feature dictionary, the model
// count, then per model its counted name, classes, features, label
// dictionary, bias, row map (a row per suite feature id, all ones for none)
// and weights.
TEST(ModelSuiteTest, SuitesLaidOutByHandLoad) {
  namespace blocks = speech::sonel::testing_util;
  // The tries assign the key ids, so the rows below are placed by looking each feature up instead
  // of assuming that f0 has id 0.
  auto features = blocks::TrieOf({"f0", "f1"});
  auto labels = blocks::TrieOf({"no", "yes"});
  std::vector<uint32_t> rows(2);
  rows[features->Lookup("f0")] = 0;
  rows[features->Lookup("f1")] = 0xFFFFFFFF;
  // One class column, one weight row (f0's).
  const std::string model = blocks::Int32(1) + blocks::Int32(1) +
                            blocks::DictionaryBlock(labels.get()) +
                            blocks::FixedPointArray({0.25}) + blocks::PackedArray(rows) +
                            blocks::FixedPointArray({0.5});
  const std::string head = blocks::DictionaryBlock(features.get()) + blocks::Int32(1);
  // The size cases replace the first 8 bytes of the model, its two int32 sizes, and keep the rest.
  // 1 << 25 rows exceed the limit of 1 << 24 and 1 << 17 classes the limit of 1 << 16, while 3
  // rows are within the limit but more than the suite's 2 feature ids.
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
    const char* error;  // a part of the refusal's message, or ""
  } cases[] = {{"as laid out", head + blocks::CountedString("m") + model, true, ""},
               {"cut in the weights", head + blocks::CountedString("m") + model.substr(0, model.size() - 1),
                false, ""},
               {"more rows than any model holds",
                head + blocks::CountedString("m") + blocks::Int32(1) + blocks::Int32(1 << 25) +
                    model.substr(8),
                false, "Bad model sizes: 1 classes, 33554432 features (at most"},
               {"more rows than the suite has feature ids",
                head + blocks::CountedString("m") + blocks::Int32(1) + blocks::Int32(3) +
                    model.substr(8),
                false, "Bad model sizes: 3 rows of weights for 2 feature ids"},
               {"more classes than any model holds",
                head + blocks::CountedString("m") + blocks::Int32(1 << 17) + blocks::Int32(1) +
                    model.substr(8),
                false, "Bad model sizes: 131072 classes, 1 features (at most"},
               {"two models of one name",
                blocks::DictionaryBlock(features.get()) + blocks::Int32(2) +
                    blocks::CountedString("m") + model + blocks::CountedString("m") + model,
                false, ""}};
  for (const auto& c : cases) {
    BytesResource resource(c.bytes);
    ModelSuite suite;
    android_host::ScopedLogCapture log;
    speech::sonel::testing_util::ScopedSonelLog core_log;
    ASSERT_EQ(suite.Load(&resource), c.loads) << c.what << log.Text();
    EXPECT_NE(log.Text().find(c.error), std::string::npos) << c.what << ": " << log.Text();
    // The scoring checks below apply only to the layout that loads.
    if (!c.loads) continue;
    const Model* m = suite.GetModel("m");
    ASSERT_NE(m, nullptr);
    // The stored class count is 1, but classes_num counts labels, of which a binary model has two.
    EXPECT_EQ(m->classes_num(), 2);
    const int f0 = static_cast<int>(features->Lookup("f0"));
    const int f1 = static_cast<int>(features->Lookup("f1"));
    std::vector<double> scores;
    int label = -1;
    // Bias 0.25 and the weight 0.5 of f0's row; f1 has no row.
    ASSERT_TRUE(m->PredictBinary({{f0, 1.0f}}, &scores, false, &label));
    // Exact comparison works because 0.25, 0.5 and their sum are all representable in binary
    // floating point.
    EXPECT_DOUBLE_EQ(scores[1], 0.75);
    EXPECT_EQ(label, 1);
    ASSERT_TRUE(m->PredictBinary({{f1, 1.0f}}, &scores, false, &label));
    // f1 is mapped to no row, so the bias alone remains.
    EXPECT_DOUBLE_EQ(scores[1], 0.25);
    EXPECT_EQ(m->LabelStr(1), labels->Restore(1));
  }
}

// One spec for each refusal: a single label, repeated labels, two bias terms for a binary model,
// and two weights for a feature of a binary model.
TEST(ModelWriterTest, RefusesBadSpecs) {
  const ModelSpec bad[] = {
      Binary({}, {}, {"only"}),
      Binary({}, {}, {"same", "same"}),
      Binary({1.0, 2.0}, {}),
      Binary({}, {{"a", {1.0, 2.0}}}),
  };
  for (const ModelSpec& spec : bad) {
    std::string bytes;
    StringFileResource writer(&bytes);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(WriteModelSuite({{"m", spec}}, 1e-5, &writer));
  }
}

}  // namespace
}  // namespace grad_boost
}  // namespace tts
}  // namespace speech
