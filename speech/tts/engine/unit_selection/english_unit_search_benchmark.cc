// The search of one twenty-word sentence on the English unit-selection
// voice the build makes (set D, 100 units per column), beside the same
// number of plain float additions and compares over the same column sizes.
// The sentence is filled by Sonel1FillSpecificationStream and scored by the
// Manhattan target cost once.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

// The scored sentence, its voice and a configuration of 100 units per
// column; null members when the build has no English unit voice.
struct Scored {
  // Owns the resource manager that holds the voice, so it has to live as long as the voice pointer
  // below is used.
  testing::EnglishUnitPipelines pipelines;
  std::unique_ptr<mirel::Pipeline> pipeline;
  std::shared_ptr<sonel::LinguisticUtterance> utterance;
  // Set last in Load(), so a non-null value means every earlier step succeeded; both benchmarks
  // test only this.
  const sonel::DUnitSelectionVoice* voice = nullptr;
  sonel::TreeMap config;
  std::vector<int> column_sizes;
};

// The static initializer runs the whole preparation once, at the first call, outside the timed
// loops. Both benchmarks then share the same object, and a step that fails returns it early with
// voice still null.
Scored* Load() {
  static Scored* scored = [] {
    auto* s = new Scored;
    const std::string data = ENGINE_DATA_DIR;
    TtsControllerEvent event;
    std::string error;
    if (!testing::TwentyWordEvent(data, &event, &error)) return s;
    const std::string definition =
        std::string(testing::kEnglishUnitResources) +
        "stream { name: 'input' classname: 'CopyStream' }\n"
        "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' " +
        testing::kEnglishUnitReferences + "connect { from: 'input' to: 'fill' }\n";
    if (!s->pipelines.Build(data + "/en-US/unit", definition, &s->pipeline).ok() ||
        !s->pipeline
             ->ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event),
                            "input")
             .ok()) {
      return s;
    }
    std::shared_ptr<mirel::InputStream> stream;
    std::shared_ptr<const mirel::Object> out;
    // Reading the last stream pulls the connected event through "input" and "fill".
    if (!s->pipeline->GetInputStream("fill", &stream).ok() || !stream->Read(&out).ok()) return s;
    const auto* filled =
        dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
    const Sonel1UnitSelectionVoiceResource* resource = nullptr;
    const TreeMapConfigResource* config = nullptr;
    if (filled == nullptr ||
        !s->pipelines.global()->Get<Sonel1UnitSelectionVoiceResource>("usel", &resource).ok() ||
        !s->pipelines.global()->Get<TreeMapConfigResource>("config", &config).ok()) {
      return s;
    }
    // The voice resource names the loaded configuration too, so the column limit is changed in a
    // deep copy and the shared one stays as it was.
    s->config.DeepCopy(config->tree_map());
    sonel::Val* units = new sonel::Val();
    units->SetInt(100);
    s->config.set_val("num_search_units", units);
    const auto* voice = dynamic_cast<const sonel::DUnitSelectionVoice*>(resource->voice());
    sonel::LinguisticUtterance* utterance = filled->message().utterance().get();
    // The order matters: the target features are attached before the target cost scores the items.
    // Nothing removes this working data afterwards, because every timed search reads the same
    // scores again.
    if (voice == nullptr || !voice->FastifyUtterance(utterance, &config->linguistic_attributes()) ||
        !sonel::ManhattanTargetCost<sonel::DVoiceTraits>(voice, &s->config, false)
             .TargetCost(utterance)) {
      return s;
    }
    // This lattice is built only to record how many candidates each column holds; the timed
    // searches build their own.
    sonel::JoinCostD lattice(voice, &s->config, false);
    if (!lattice.BuildLattice(utterance, 1)) return s;
    for (const auto& column : lattice.lattice()) {
      s->column_sizes.push_back(static_cast<int>(column.unit_slots.size()));
    }
    // Sharing ownership keeps the scored utterance alive after the event read from the stream goes
    // out of scope.
    s->utterance = filled->message().utterance();
    s->voice = voice;
    return s;
  }();
  return scored;
}

void BM_EnglishSentenceSearch(benchmark::State& state) {
  Scored* s = Load();
  if (s->voice == nullptr) {
    state.SkipWithError("the build has no English unit-selection voice");
    return;
  }
  for (auto _ : state) {
    // A new search object per iteration, so its construction is part of the measured time.
    sonel::JoinCostD search(s->voice, &s->config, false);
    if (!search.SearchLattice(s->utterance.get(), -1)) state.SkipWithError("no path");
  }
  double candidates = 0;
  for (int n : s->column_sizes) candidates += n;
  state.counters["columns"] = static_cast<double>(s->column_sizes.size());
  // The mean column size: columns of 100, 60 and 80 candidates give 240 / 3 = 80.
  state.counters["per_column"] = candidates / s->column_sizes.size();
}
BENCHMARK(BM_EnglishSentenceSearch)->Unit(benchmark::kMillisecond);

// Baseline: a plain minimum over each previous column, for the same
// column sizes.
void BM_EnglishSentenceFloatAddCompare(benchmark::State& state) {
  Scored* s = Load();
  if (s->voice == nullptr) {
    state.SkipWithError("the build has no English unit-selection voice");
    return;
  }
  // The sizes are powers of two so that the masks below (& 127, & 255) keep each index in range.
  // previous stays at 1.0 throughout, so the column sizes alone decide the amount of work.
  std::vector<float> previous(128, 1.0f), current(128), joins(256);
  for (size_t i = 0; i < joins.size(); ++i) joins[i] = static_cast<float>(i % 17);
  for (auto _ : state) {
    // Starts at 1 because the first column has no predecessor. Two neighbouring columns of 100
    // cost 100 * 100 = 10,000 additions and compares.
    for (size_t c = 1; c < s->column_sizes.size(); ++c) {
      const int n = s->column_sizes[c], p = s->column_sizes[c - 1];
      for (int k = 0; k < n; ++k) {
        // Close to the largest float, so the first sum replaces it.
        float best = 3.4e38f;
        for (int q = 0; q < p; ++q) {
          // The index wraps at the table's end: q + k = 300 reads joins[44].
          const float e = previous[q & 127] + joins[(q + k) & 255];
          if (e < best) best = e;
        }
        current[k & 127] = best;
      }
      // Marks the results as used; otherwise the compiler could drop the loops above.
      benchmark::DoNotOptimize(current.data());
    }
  }
}
BENCHMARK(BM_EnglishSentenceFloatAddCompare)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
