// Scoring one event set of 30 features with a 12-class model of 20,000
// weight rows (fixed-point weights decoded at each lookup), beside the same
// sums over a dense float matrix. Items are event sets.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "speech/tts/engine/learning/grad_boost/model_suite.h"
#include "speech/tts/engine/learning/grad_boost/model_writer.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace grad_boost {
namespace {

constexpr int kRows = 20000;
constexpr int kClasses = 12;
constexpr int kEvents = 30;

// Set-up shared by both benchmarks: a random model is written to bytes, loaded back as a suite,
// and its weights are also unpacked into a plain matrix. The generator has a fixed seed, so
// repeated runs on one standard library score the same weights and events.
struct Fixture {
  Fixture() {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> weight(-2.0, 2.0);
    ModelSpec spec;
    for (int c = 0; c < kClasses; ++c) spec.labels.push_back("L" + std::to_string(c));
    std::vector<std::string> names;
    for (int r = 0; r < kRows; ++r) {
      names.push_back("f" + std::to_string(r));
      std::vector<double>& w = spec.weights[names.back()];
      for (int c = 0; c < kClasses; ++c) w.push_back(weight(random));
    }
    speech::tts::StringFileResource writer(&bytes);
    WriteModelSuite({{"POS", spec}}, 1e-4, &writer);
    resource.reset(new crfpp_tts::testing_util::BytesResource(bytes));
    suite.Load(resource.get());
    model = suite.GetModel("POS");
    // Rows of the matrix are indexed by feature id, not by generation order, so an event's id
    // finds its weights directly: class c of id 5 is element 5 * 12 + c. Columns stay in ModelSpec
    // label order, which is enough for timing the sums.
    dense.assign(static_cast<size_t>(suite.feature_ids().NumKeys()) * kClasses, 0.0f);
    for (const auto& item : spec.weights) {
      unsigned int id = 0;
      suite.feature_ids().Lookup(item.first, &id);
      for (int c = 0; c < kClasses; ++c) dense[id * kClasses + c] = item.second[c];
    }
    // Features are drawn with replacement, so an event set may hold the same feature twice.
    for (int e = 0; e < kEvents; ++e) {
      unsigned int id = 0;
      suite.feature_ids().Lookup(names[random() % kRows], &id);
      events.push_back(Event{static_cast<int32_t>(id), 1.0f});
    }
  }
  std::string bytes;
  std::unique_ptr<FileResource> resource;
  ModelSuite suite;
  const Model* model = nullptr;
  std::vector<float> dense;
  std::vector<Event> events;
};

// Built on the first call and kept for the life of the process, so both benchmarks score the same
// events.
Fixture& Shared() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_ModelPredictMultiClass(benchmark::State& state) {
  // Fetching the fixture before the loop keeps model building and loading out of the timing.
  Fixture& f = Shared();
  std::vector<double> scores;
  int label = 0;
  for (auto _ : state) {
    f.model->PredictMultiClass(f.events, &scores, false, &label);
    benchmark::DoNotOptimize(label);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DenseDotProduct(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<double> scores(kClasses);
  for (auto _ : state) {
    // The sums accumulate in place, so they must be cleared for each event set.
    std::fill(scores.begin(), scores.end(), 0.0);
    for (const Event& e : f.events) {
      const float* row = &f.dense[static_cast<size_t>(e.id) * kClasses];
      for (int c = 0; c < kClasses; ++c) scores[c] += e.value * row[c];
    }
    benchmark::DoNotOptimize(scores.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ModelPredictMultiClass);
BENCHMARK(BM_DenseDotProduct);

}  // namespace
}  // namespace grad_boost
}  // namespace tts
}  // namespace speech
