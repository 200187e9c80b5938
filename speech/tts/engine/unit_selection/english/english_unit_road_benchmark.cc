// The shipped English unit-selection definitions beside the HMM road, in
// one run:
//   BM_Paragraph/road:N     whole synthesis of the 100-word paragraph
//                           (tools/tts_cli/testdata/paragraph.txt) from
//                           text through the controller: real-time factor;
//   BM_Search/set           the Manhattan target cost and the join-cost
//                           search of the twenty-word sentence (sets D and
//                           DI), beside BM_HmmSentence, the HMM road's whole
//                           synthesis of the same text;
//   BM_FirstChunk/road:N    the first audio chunk of the buffered twenty-
//                           word sentence;
//   BM_ResidentAfterInit/road  the resident memory that Init adds (the unit
//                           voice is mapped).
// road 0 is the unit definition (unit/slt_unit_pipeline.pbtxt), road 1 the
// default HMM definition of tts_cli, roads 2 and 3 (paragraph and first
// chunk only) the hybrids Vantok and Pimlo (unit/slt_vantok_pipeline.pbtxt,
// unit/slt_pimlo_pipeline.pbtxt).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english/english_unit_road.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

typedef std::chrono::steady_clock Clock;

const testing::Road kDefaultHmmRoad = {"HMM", "default", ""};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

const testing::Road& RoadOf(int index) {
  static const testing::Road* const kRoads[] = {&testing::kUnitRoad, &kDefaultHmmRoad,
                                                &testing::kVantokRoad, &testing::kPimloRoad};
  return *kRoads[index];
}

// The controller of `road` (the default definition from the source tree).
TtsController* Controller(const testing::Road& road) {
  if (std::string(road.definition) != "default") return testing::ControllerOf(road);
  static TtsController* controller = [] {
    auto* c = new TtsController;
    if (!c->Init(std::string(ENGINE_DEFAULT_PIPELINE), testing::EnglishDataDir())) return c;
    return c;
  }();
  return controller->GetResourceManager() == nullptr ? nullptr : controller;
}

std::string Paragraph() {
  std::ifstream in(ENGINE_PARAGRAPH);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// Requests of `text` on `road`; the real-time factor and, buffered, the
// time to the first audio event.
void Run(benchmark::State& state, const testing::Road& road, const std::string& text,
         bool buffered) {
  TtsController* controller = Controller(road);
  if (!testing::UnitVoiceBuilt() || controller == nullptr || text.empty()) {
    state.SkipWithError("the English data or the unit voice is missing (build the data)");
    return;
  }
  const Sentence sentence = testing::TextSentence(text);
  SessionParams session;
  session.set_buffered_mode(buffered);
  double busy = 0, audio = 0, first = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> request(
        controller->SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
    bool first_audio = true;
    while (request != nullptr) {
      TtsControllerEvent event;
      const ReadStatus status = controller->SyncReadBuffered(request.get(), &event);
      if (status == READ_STATUS_END_OF_STREAM) break;
      if (status == READ_STATUS_ERROR) {
        state.SkipWithError("the engine failed");
        return;
      }
      if (!event.has_audio() || event.audio().samples().empty()) continue;
      if (first_audio) {
        first += Seconds(start, Clock::now());
        first_audio = false;
        if (buffered) break;  // only the first chunk is measured
      }
      audio += static_cast<double>(event.audio().samples().size() / 2) /
               event.audio().sample_rate();
    }
    busy += Seconds(start, Clock::now());
  }
  if (buffered) {
    state.counters["first_chunk_ms"] = 1000 * first / state.iterations();
  } else {
    state.counters["audio_s"] = audio / state.iterations();
    state.counters["rtf"] = busy / audio;
  }
}

void BM_Paragraph(benchmark::State& state) {
  Run(state, RoadOf(static_cast<int>(state.range(0))), Paragraph(), false);
}
BENCHMARK(BM_Paragraph)->ArgName("road")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FirstChunk(benchmark::State& state) {
  Run(state, RoadOf(static_cast<int>(state.range(0))), testing::kTwentyWords, true);
}
BENCHMARK(BM_FirstChunk)->ArgName("road")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Baseline of BM_Search: the HMM road speaks the twenty words whole.
void BM_HmmSentence(benchmark::State& state) {
  Run(state, kDefaultHmmRoad, testing::kTwentyWords, false);
}
BENCHMARK(BM_HmmSentence)->Unit(benchmark::kMillisecond);

// The twenty-word sentence filled once per iteration (not timed), then the
// target cost and the search of set D (range 0: 0) or DI (1), timed.
void BM_Search(benchmark::State& state) {
  const bool di = state.range(0) != 0;
  const std::string data = ENGINE_DATA_DIR;
  TtsControllerEvent event;
  std::string error;
  if (!testing::UnitVoiceBuilt() || !testing::TwentyWordEvent(data, &event, &error)) {
    state.SkipWithError("the English data or the unit voice is missing (build the data)");
    return;
  }
  const std::string config = di ? "config_di" : "config";
  const std::string voice_name = di ? "usel_di" : "usel";
  const std::string definition =
      std::string(testing::kEnglishUnitResources) +
      "resource { name: 'config_di' classname: 'TreeMapConfigResource' params { "
      "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'slt_unit.config' } "
      "data_sources { path: 'slt_unit_di.params' } } } }\n"
      "resource { name: 'usel_di' classname: 'Sonel1UnitSelectionVoiceResource' params { "
      "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
      "'slt_unit_di.voice' type: MEMORY } treemap_config_ref: 'config_di' } } }\n"
      "stream { name: 'input' classname: 'CopyStream' }\n"
      "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' " +
      testing::kEnglishUnitReferences + "connect { from: 'input' to: 'fill' }\n";
  testing::EnglishUnitPipelines pipelines;
  const Sonel1UnitSelectionVoiceResource* voice = nullptr;
  const TreeMapConfigResource* map = nullptr;
  std::unique_ptr<mirel::Pipeline> pipeline;
  if (!pipelines.Build(data + "/en-US/unit", definition, &pipeline).ok() ||
      !pipelines.global()->Get<Sonel1UnitSelectionVoiceResource>(voice_name, &voice).ok() ||
      !pipelines.global()->Get<TreeMapConfigResource>(config, &map).ok()) {
    state.SkipWithError("the unit voice does not load");
    return;
  }
  const std::string set = di ? "DI" : "D";
  int specifications = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<mirel::Pipeline> fill;
    std::shared_ptr<mirel::InputStream> stream;
    std::shared_ptr<const mirel::Object> out;
    if (!pipelines.Build(data + "/en-US/unit", definition, &fill).ok() ||
        !fill->ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event),
                            "input")
             .ok() ||
        !fill->GetInputStream("fill", &stream).ok() || !stream->Read(&out).ok()) {
      state.SkipWithError("the sentence does not fill");
      return;
    }
    const auto* filled =
        dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
    sonel::LinguisticUtterance* utterance = filled->message().utterance().get();
    specifications = utterance->specifications()->size();
    state.ResumeTiming();
    if (!voice->voice()->FastifyUtterance(utterance, &map->linguistic_attributes()) ||
        !sonel::RunManhattanTargetCost(set, *voice->voice(), map->tree_map(), false, utterance) ||
        !sonel::RunJoinCostSearch(set, map->tree_map(), *voice->voice(), 1, false, utterance)) {
      state.SkipWithError("the search failed");
      return;
    }
    voice->voice()->DefastifyUtterance(utterance);
  }
  state.counters["specifications"] = specifications;
}
BENCHMARK(BM_Search)->ArgName("di")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Resident kilobytes of the process (VmRSS), 0 when unknown.
double ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stod(line.substr(6));
  }
  return 0;
}

// A fresh controller's Init, once; the resident memory it added and what
// a first request then adds (the mapped voice's pages it touches).
void BM_ResidentAfterInit(benchmark::State& state) {
  const testing::Road& road = RoadOf(static_cast<int>(state.range(0)));
  if (!testing::UnitVoiceBuilt()) {
    state.SkipWithError("the English data or the unit voice is missing (build the data)");
    return;
  }
  double init_kb = 0, request_kb = 0;
  for (auto _ : state) {
    const double before = ResidentKb();
    TtsController controller;
    const std::string definition = std::string(road.definition) == "default"
                                       ? std::string(ENGINE_DEFAULT_PIPELINE)
                                       : testing::EnglishDataDir() + "/" + road.definition;
    if (!controller.Init(definition, testing::EnglishDataDir())) {
      state.SkipWithError("Init failed");
      return;
    }
    const double after = ResidentKb();
    init_kb = after - before;
    TtsControllerEvent event;
    Sentence sentence = testing::TextSentence(testing::kTwentyWords);
    controller.SyncRun(sentence, SessionParams(), &event);
    request_kb = ResidentKb() - after;
  }
  state.counters["init_MB"] = init_kb / 1024;
  state.counters["first_request_MB"] = request_kb / 1024;
}
BENCHMARK(BM_ResidentAfterInit)
    ->ArgName("hmm")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
