// The controller's road per request and per audio chunk, each beside its
// baseline:
//   BM_SetupRequest/N        SyncSetupBuffered + SyncFinalizeBuffered on a
//                            definition of N streams (a trial pipeline and
//                            the request's own);
//   BM_BuildPipeline/N       baseline: one PipelineBuilder::BuildPipeline of
//                            the same definition;
//   BM_ReadAudioChunk        one SyncReadBuffered of a 1024-sample chunk,
//                            serialized as the native hands it to Java;
//   BM_CopyAndSerializeChunk baseline: copying and serializing such an event.
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/testing/test_stages.h"
#include "speech/tts/engine/controller/tts_controller.h"

namespace speech {
namespace tts {
namespace {

// "input", N - 2 copies, then the test synthesis stage as "controller_events".
mirel::PipelineDef Definition(int streams) {
  // Needs at least 2 streams. For 4 it writes s0, s1, s2 and controller_events, joined by three
  // connections in a chain; for 2 the loop adds nothing and s0 leads straight to
  // controller_events.
  std::string text = "stream { name: 's0' classname: 'CopyStream' }\n";
  for (int i = 1; i < streams - 1; ++i) {
    text += "stream { name: 's" + std::to_string(i) + "' classname: 'CopyStream' }\n";
    text += "connect { from: 's" + std::to_string(i - 1) + "' to: 's" + std::to_string(i) + "' }\n";
  }
  text += "stream { name: 'controller_events' classname: 'TestSynthesisStream' }\n";
  text += "connect { from: 's" + std::to_string(streams - 2) + "' to: 'controller_events' }\n";
  mirel::PipelineDef def;
  google::protobuf::TextFormat::ParseFromString(text, &def);
  // The loop names streams by number, so the head is renamed afterwards. Connection 0 is the one
  // that leaves s0 for any valid count, so these two edits keep the chain whole.
  def.mutable_stream(0)->set_name("input");
  def.mutable_connect(0)->set_from("input");
  return def;
}

Sentence Chunks(int count) {
  Sentence sentence;
  // One say per expected audio chunk, each of 1024 letters. BM_CopyAndSerializeChunk makes its
  // samples from the same text, so the two chunk timings compare like with like.
  for (int i = 0; i < count; ++i) sentence.add_say()->set_text(std::string(1024, 'a'));
  return sentence;
}

void BM_SetupRequest(benchmark::State& state) {
  TtsController controller;
  // Init stays outside the loop, so its one-time cost is not part of the time per request.
  controller.Init(Definition(static_cast<int>(state.range(0))), "");
  const Sentence sentence = Chunks(1);
  for (auto _ : state) {
    // Setup and finalize are timed as a pair, and no request outlives its iteration.
    TtsController::SyncFinalizeBuffered(controller.SyncSetupBuffered(sentence, SessionParams()));
  }
}
BENCHMARK(BM_SetupRequest)->Arg(10)->Arg(40);

void BM_BuildPipeline(benchmark::State& state) {
  const mirel::PipelineDef def = Definition(static_cast<int>(state.range(0)));
  mirel::ResourceManager* global = nullptr;
  // Resources are loaded once and shared by every build, as the loop is to time the building
  // alone. `owned` frees them after the last pipeline is gone.
  mirel::PipelineBuilder::LoadResources(def, {""}, &global);
  std::unique_ptr<mirel::ResourceManager> owned(global);
  mirel::Params params;
  // The call is made for its effect: it marks the SessionParams extension as present, with its
  // fields at their defaults.
  params.MutableExtension(SessionParams::id);
  for (auto _ : state) {
    mirel::Pipeline pipeline;
    mirel::PipelineBuilder::BuildPipeline(&pipeline, def, params, global,
                                          std::make_shared<mirel::Logger>());
  }
}
BENCHMARK(BM_BuildPipeline)->Arg(10)->Arg(40);

void BM_ReadAudioChunk(benchmark::State& state) {
  constexpr int kChunks = 64;
  TtsController controller;
  controller.Init(Definition(10), "");
  SessionParams options;
  options.set_buffered_mode(true);
  const Sentence sentence = Chunks(kChunks);
  TtsController::State* request = nullptr;
  int left = 0;
  std::string bytes;
  for (auto _ : state) {
    // A request serves 64 timed reads, then is replaced with the clock stopped. The first event of
    // the new request is read here too, so that the timed reads begin with the audio.
    if (left == 0) {
      state.PauseTiming();
      TtsController::SyncFinalizeBuffered(request);
      request = controller.SyncSetupBuffered(sentence, options);
      TtsControllerEvent pronunciations;
      controller.SyncReadBuffered(request, &pronunciations);
      left = kChunks;
      state.ResumeTiming();
    }
    TtsControllerEvent event;
    controller.SyncReadBuffered(request, &event);
    event.SerializeToString(&bytes);
    --left;
  }
  TtsController::SyncFinalizeBuffered(request);
}
BENCHMARK(BM_ReadAudioChunk);

void BM_CopyAndSerializeChunk(benchmark::State& state) {
  TtsControllerEvent chunk;
  chunk.set_event_type(TTS_EVENT_AUDIO_BUFFER_READY);
  chunk.mutable_audio()->set_samples(testing::SamplesOf(std::string(1024, 'a')));
  // Declared outside the loop, as in BM_ReadAudioChunk, so both benchmarks can reuse the string's
  // memory while the event is built anew each time.
  std::string bytes;
  for (auto _ : state) {
    TtsControllerEvent event;
    event.CopyFrom(chunk);
    event.SerializeToString(&bytes);
  }
}
BENCHMARK(BM_CopyAndSerializeChunk);

}  // namespace
}  // namespace tts
}  // namespace speech
