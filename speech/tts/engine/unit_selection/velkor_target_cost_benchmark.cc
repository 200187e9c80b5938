// The Velkor target cost of the twenty-word sentence on the English DI unit
// voice (slt's trees, the build's Velkor data), beside the Manhattan target
// cost of the same specifications on the set-D voice, in the same run: per
// sentence (items per second gives the time per item), and target cost
// plus search per sentence. The sentence is filled and labelled by
// Sonel1FillSpecificationStream once per voice.
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_target_cost.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/resources/velkor/sonel1_velkor_voice_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

// Both Fill calls build their pipeline from this one text.
const std::string kResources =
    std::string(testing::kEnglishUnitResources) + testing::kVelkorResources +
    testing::kVelkorFillChain;

// The labelled sentence twice (with each voice's target features), both
// voices and their configurations; null voices when the build has no
// English unit voice.
struct Sentence {
  // Held here because the raw pointers below are taken from resources of this object's global
  // manager.
  testing::EnglishUnitPipelines pipelines;
  // Each utterance is prepared by its own voice's FastifyUtterance with that voice's linguistic
  // attributes, so the two voices do not share one.
  std::shared_ptr<sonel::LinguisticUtterance> d_utterance, di_utterance;
  // Also the mark of a complete load: Load sets it only after its checks have passed, and Skip
  // tests it.
  const sonel::DUnitSelectionVoice* d = nullptr;
  const sonel::DIUnitSelectionVoice* di = nullptr;
  const sonel::VelkorVoice* velkor = nullptr;
  const sonel::TreeMap* d_config = nullptr;
  const sonel::TreeMap* di_config = nullptr;
  int items = 0;
};

// The filled, labelled utterance of the sentence; null on failure.
std::shared_ptr<sonel::LinguisticUtterance> Fill(Sentence* s, const TtsControllerEvent& event) {
  // The pipeline, stream and message are local; the returned shared pointer keeps the utterance
  // alive after they are gone.
  std::unique_ptr<mirel::Pipeline> pipeline;
  const std::string dir = std::string(ENGINE_DATA_DIR) + "/en-US/unit";
  std::shared_ptr<mirel::InputStream> stream;
  std::shared_ptr<const mirel::Object> out;
  // The order matters: Build supplies the pipeline, the input is connected before the "fill"
  // stream is fetched, and Read then gets the message. The first failing step stops the chain, so
  // no later step uses an unset pointer.
  if (!s->pipelines.Build(dir, kResources, &pipeline).ok() ||
      !pipeline
           ->ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event),
                          "input")
           .ok() ||
      !pipeline->GetInputStream("fill", &stream).ok() || !stream->Read(&out).ok()) {
    return nullptr;
  }
  // The cast gives null for a message of another type, and also for a null object, so both end in
  // a null result.
  const auto* filled = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
  return filled == nullptr ? nullptr : filled->message().utterance();
}

// The function-local static runs the lambda once, on the first call, and the benchmarks share its
// result. They call Load before their timed loops, so loading is not measured. The object is never
// deleted, which keeps its pointers usable until the process ends.
Sentence* Load() {
  static Sentence* sentence = [] {
    auto* s = new Sentence;
    TtsControllerEvent event;
    std::string error;
    // This and the other early returns hand back a Sentence whose d is still null, so callers skip
    // instead of running on partial data.
    if (!testing::TwentyWordEvent(ENGINE_DATA_DIR, &event, &error)) return s;
    s->d_utterance = Fill(s, event);
    s->di_utterance = Fill(s, event);
    const Sonel1UnitSelectionVoiceResource* d = nullptr;
    const Sonel1UnitSelectionVoiceResource* di = nullptr;
    const Sonel1VelkorVoiceResource* velkor = nullptr;
    const TreeMapConfigResource* d_config = nullptr;
    const TreeMapConfigResource* di_config = nullptr;
    mirel::ResourceManager* global = s->pipelines.global();
    // The resource pointers are dereferenced only after every Get has succeeded; the first failure
    // ends the chain.
    if (s->d_utterance == nullptr || s->di_utterance == nullptr ||
        !global->Get<Sonel1UnitSelectionVoiceResource>("usel", &d).ok() ||
        !global->Get<Sonel1UnitSelectionVoiceResource>("usel_di", &di).ok() ||
        !global->Get<Sonel1VelkorVoiceResource>("velkor", &velkor).ok() ||
        !global->Get<TreeMapConfigResource>("config", &d_config).ok() ||
        !global->Get<TreeMapConfigResource>("di_config", &di_config).ok()) {
      return s;
    }
    const auto* d_voice = dynamic_cast<const sonel::DUnitSelectionVoice*>(d->voice());
    const auto* di_voice = dynamic_cast<const sonel::DIUnitSelectionVoice*>(di->voice());
    // The null tests come first because the calls after them go through the cast pointers. Each
    // utterance is paired with the configuration of its own voice: "config" for D, "di_config" for
    // DI.
    if (d_voice == nullptr || di_voice == nullptr ||
        !d_voice->FastifyUtterance(s->d_utterance.get(), &d_config->linguistic_attributes()) ||
        !di_voice->FastifyUtterance(s->di_utterance.get(), &di_config->linguistic_attributes())) {
      return s;
    }
    // The fields are filled in only now, so a non-null d tells that all the checks above have
    // passed.
    s->d = d_voice;
    s->di = di_voice;
    s->velkor = velkor->voice();
    s->d_config = &d_config->tree_map();
    s->di_config = &di_config->tree_map();
    // Counted on the D utterance but reported for both voices; the two utterances are filled from
    // the same event.
    s->items = s->d_utterance->specifications()->size();
    return s;
  }();
  return sentence;
}

bool Skip(benchmark::State& state, const Sentence* s) {
  if (s->d != nullptr) return false;
  // SkipWithError only marks the run as failed and does not leave the function, so the caller has
  // to return when this gives true.
  state.SkipWithError("the build has no English unit voice");
  return true;
}

void Report(benchmark::State& state, const Sentence* s) {
  // The total covers all iterations: 10 iterations over 40 specifications count as 400 items, from
  // which the library derives items per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s->items);
  // A plain counter is shown as it is, so this one gives the sentence's size, not a rate.
  state.counters["items"] = s->items;
}

void BM_VelkorTargetCost(benchmark::State& state) {
  Sentence* s = Load();
  if (Skip(state, s)) return;
  for (auto _ : state) {
    // The cost object is built inside the loop, so its construction is part of the measured time.
    // The same utterance is used again in each iteration.
    sonel::VelkorTargetCost cost(s->velkor, s->di_config);
    if (!cost.TargetCost(s->di_utterance.get())) state.SkipWithError("the target cost failed");
  }
  Report(state, s);
}
BENCHMARK(BM_VelkorTargetCost)->Unit(benchmark::kMillisecond);

void BM_ManhattanTargetCost(benchmark::State& state) {
  Sentence* s = Load();
  if (Skip(state, s)) return;
  for (auto _ : state) {
    // The D voice, its configuration and its utterance belong together here, as the DI ones do in
    // the Velkor benchmark.
    sonel::ManhattanTargetCost<sonel::DVoiceTraits> cost(s->d, s->d_config, false);
    if (!cost.TargetCost(s->d_utterance.get())) state.SkipWithError("the target cost failed");
  }
  Report(state, s);
}
BENCHMARK(BM_ManhattanTargetCost)->Unit(benchmark::kMillisecond);

// Target cost and search of the sentence, as the two stages run them.
void BM_VelkorSentenceSearch(benchmark::State& state) {
  Sentence* s = Load();
  if (Skip(state, s)) return;
  for (auto _ : state) {
    sonel::VelkorTargetCost cost(s->velkor, s->di_config);
    sonel::JoinCostDI search(s->di, s->di_config, false);
    // The target cost runs before the search on the same utterance, and a failed target cost skips
    // the search.
    if (!cost.TargetCost(s->di_utterance.get()) || !search.SearchLattice(s->di_utterance.get(), -1)) {
      state.SkipWithError("no path");
    }
  }
  Report(state, s);
}
BENCHMARK(BM_VelkorSentenceSearch)->Unit(benchmark::kMillisecond);

void BM_ManhattanSentenceSearch(benchmark::State& state) {
  Sentence* s = Load();
  if (Skip(state, s)) return;
  for (auto _ : state) {
    // Both objects are built per iteration, as in the Velkor search benchmark, so setup time
    // counts in both figures alike.
    sonel::ManhattanTargetCost<sonel::DVoiceTraits> cost(s->d, s->d_config, false);
    sonel::JoinCostD search(s->d, s->d_config, false);
    if (!cost.TargetCost(s->d_utterance.get()) || !search.SearchLattice(s->d_utterance.get(), -1)) {
      state.SkipWithError("no path");
    }
  }
  Report(state, s);
}
BENCHMARK(BM_ManhattanSentenceSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
