// The LSTM road per 5 ms frame at 16 kHz, on a random acoustic model of 330
// inputs, 128 cells and 47 outputs over 200 frames (20 specifications of 50
// ms): prediction alone and prediction with vocoding, for the CPU chain and
// the layer graph, beside Vocoding::Run on the same frames (the baseline);
// and the CPU chain step by step, as the streaming stage runs it.
// Counters: RTF (seconds of work per second of audio) and the time per
// frame.
//
// Then LstmSynthesizerStream on a 20-word sentence: the time from the
// request (the pipeline built for it) to the first buffered audio event,
// beside the whole utterance synthesised in one non-buffered event.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/dsp/vocoding/vocoding.h"
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_data.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

constexpr int kInputs = 330;
constexpr int kCells = 128;
constexpr int kSpecs = 20;
constexpr float kSpecDuration = 0.05f;
// Must stay equal to kSpecs * kSpecDuration over the 5 ms frame period: 20 * 0.05 / 0.005 = 200.
// GetRoad checks the laid-out frame count against it, because SetCounters multiplies by this
// constant instead of counting frames.
constexpr int kFrames = 200;

// --- Prediction per frame.

struct Road {
  AcousticFrameConfig config;
  testing::LstmChainModel chain;
  // The CPU chain is constructed with the address of this model and the layer graph with a raw
  // pointer to the next one, so both models are declared before their users and are destroyed
  // after them.
  lstm::SerializedModel cpu_model;
  std::unique_ptr<lstm_portable::Model> graph_model;
  std::unique_ptr<PortableLstmPredictSpeechParams> cpu;
  std::unique_ptr<LstmPredictSpeechParams> graph;
  VocodingData vocoding_data;
  Utterance framed;     // specifications with features and durations, frames
  Utterance predicted;  // the same with the frames' parameters
  bool ok = false;
};

// Builds the shared fixture on the first call and keeps it until the process exits, so no
// benchmark times the set-up. It is handed out as const: a benchmark that needs to write to an
// utterance takes its own copy. Callers test ok before they use anything else.
const Road& GetRoad() {
  static const Road* road = [] {
    auto* r = new Road;
    google::protobuf::TextFormat::ParseFromString(testing::kLstmFrameConfig, &r->config);
    r->chain = testing::AcousticChain(kCells, 0.1f, 5, kInputs);
    // Both models are converted from the one chain, so the two roads are timed on the same
    // weights.
    r->cpu_model = testing::ToLstmModel(r->chain);
    r->graph_model = lstm_portable::BuildModelFromSerialized(testing::ToPortableModel(r->chain));
    lstm_portable::NeuralNetwork::CreateChecked(r->graph_model->architecture_spec(),
                                                r->graph_model.get(), true);
    r->cpu = std::make_unique<PortableLstmPredictSpeechParams>(&r->cpu_model, r->config, false,
                                                               testing::kCode);
    r->graph = std::make_unique<LstmPredictSpeechParams>(r->graph_model.get(), r->config, false,
                                                         testing::kCode);
    sonel::CorvaneParams corvane;
    corvane.set_use_noise_modulation(false);
    // The specification supplies only the inputs left once kCode and one more are taken away, so
    // that features + kCode + 1 comes back to the 330 inputs of the chain.
    const int features = kInputs - testing::kCode - 1;
    SpecificationHelper helper(&r->framed, Specification::PARAMETRIC_SYNTHESIS);
    for (int s = 0; s < kSpecs; ++s) {
      Specification* spec = helper.AppendWithoutLinks();
      spec->add_durations(kSpecDuration);
      for (int f = 0; f < features; ++f) {
        // A fixed pattern between 0 and 0.49, so that every run does the same work: s = 1, f = 2
        // gives 13 and so 0.13, while s = 10, f = 0 gives 70 % 50 = 20 and so 0.20.
        spec->mutable_feature_data()->add_float_features(0.01f * ((s * 7 + f * 3) % 50));
      }
    }
    // The order matters: AddFrame lays the frames out in framed, and only then can they be
    // counted. The first step to fail ends the chain and leaves ok false, which makes the
    // benchmarks skip with an error.
    r->ok = r->cpu->Init() && r->graph->Init() &&
            r->vocoding_data.Init(r->config, corvane, sonel::SpeechMorphingTransformPalette()) &&
            ParametricSynthesisUtils(0.005f).AddFrame(&r->framed) &&
            r->framed.parametric_synthesis_data().output(0).frame_size() == kFrames;
    // Copied after AddFrame, so that the copy already has its frames for the CPU chain to fill.
    // framed itself keeps empty frames, the input that BM_Predict needs.
    r->predicted = r->framed;
    r->ok = r->ok && r->cpu->Run(&r->predicted);
    return r;
  }();
  return *road;
}

// Called after the timed loop, when iterations() is the final count. The two flags together turn
// an amount into seconds per unit: 10 iterations are 2000 frames or 10 s of audio, and if they
// took 0.5 s, RTF is 0.05 and per_frame is 0.25 ms.
void SetCounters(benchmark::State& state) {
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["RTF"] =
      benchmark::Counter(frames * 0.005, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VocodingRunBaseline(benchmark::State& state) {
  const Road& road = GetRoad();
  Vocoding vocoding;
  if (!road.ok || !vocoding.Initialize(&road.vocoding_data)) {
    state.SkipWithError("set-up failed");
    return;
  }
  // Copied once, outside the timed loop: the iterations vocode this same utterance again, so the
  // baseline does not pay for the copy that BM_Predict makes.
  Utterance utt = road.predicted;
  for (auto _ : state) {
    if (!vocoding.Run(&utt)) state.SkipWithError("Run failed");
    benchmark::DoNotOptimize(utt.audio().samples().data());
  }
  SetCounters(state);
}

// range(0): 0 the CPU chain, 1 the layer graph; range(1): 1 to vocode too.
void BM_Predict(benchmark::State& state) {
  const Road& road = GetRoad();
  const bool graph = state.range(0) == 1;
  const bool vocode = state.range(1) == 1;
  Vocoding vocoding;
  if (!road.ok || !vocoding.Initialize(&road.vocoding_data)) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    // A fresh copy for each iteration, since prediction writes into the frames and the shared
    // utterance has to keep them empty. The copy is inside the timed region and so counts in the
    // result.
    Utterance utt = road.framed;
    const bool ok = graph ? road.graph->Run(&utt) : road.cpu->Run(&utt);
    if (!ok || (vocode && !vocoding.Run(&utt))) state.SkipWithError("Run failed");
    benchmark::DoNotOptimize(utt.audio().samples().data());
  }
  SetCounters(state);
}

// The CPU chain as the streaming stage drives it: one step per frame on one
// network with reused buffers, each frame vocoded at once (range(0): 1),
// then the vocoder's flush.
void BM_PredictStepByStep(benchmark::State& state) {
  const Road& road = GetRoad();
  const bool vocode = state.range(0) == 1;
  Vocoding vocoding;
  // A failed set-up also gives a null network here, so the one null test below covers both cases.
  // The network holds the recurrent state between steps and belongs to this benchmark alone.
  std::unique_ptr<PortableLstmPredictSpeechParams::Network> network =
      road.ok ? road.cpu->NewNetwork() : nullptr;
  if (network == nullptr || !vocoding.Initialize(&road.vocoding_data)) {
    state.SkipWithError("set-up failed");
    return;
  }
  // The shared utterance is only read here, so no copy is needed: each prediction goes to the
  // local frame and the audio to samples.
  const SpecificationHelper helper(road.framed, Specification::PARAMETRIC_SYNTHESIS);
  const ParametricSynthesisUtils utils(0.005f);
  PortableLstmPredictBase::StepBuffers buffers;
  ParametricSynthesisOutput_AcousticFrame frame;
  std::vector<float> samples;
  for (auto _ : state) {
    // Counts frames over the whole utterance, while t starts again in each specification. With 10
    // frames per specification, s = 1 and t = 0 is frame 10. The network takes t and the vocoder
    // takes frame_index, so the two must not be swapped.
    int frame_index = 0;
    for (int s = 0; s < helper.Size(); ++s) {
      const int n = utils.NumFrames(helper.Get(s).durations(0));
      for (int t = 0; t < n; ++t, ++frame_index) {
        // The message is reused for every frame. Clear drops the previous values, to which
        // repeated fields would otherwise add, and keeps the memory for the next step.
        frame.Clear();
        // The prediction has to come first, as the vocoder reads the parameters it has just
        // written to frame. When vocode is false, the second half is not evaluated and samples
        // stays empty.
        if (!road.cpu->RunOneStep(helper.Get(s), t, network.get(), &frame, &buffers) ||
            (vocode && !vocoding.RunOneFrame(road.framed, frame.vocoder_param(), frame_index, s,
                                             &samples))) {
          state.SkipWithError("step failed");
          return;
        }
        benchmark::DoNotOptimize(samples.data());
      }
    }
    if (vocode) vocoding.Flush(&samples);
    // The next iteration starts the sentence again, so the recurrent state left by its last frame
    // must not reach frame 0.
    network->ClearState();
  }
  SetCounters(state);
}

BENCHMARK(BM_VocodingRunBaseline)->Unit(benchmark::kMillisecond);
// The difference between the two runs is the cost of vocoding frame by frame, to be set against
// BM_VocodingRunBaseline, which vocodes the same number of frames in one call.
BENCHMARK(BM_PredictStepByStep)->ArgName("vocode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Predict)
    ->ArgNames({"graph", "vocode"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// --- The streaming stage: the first event of a 20-word sentence.

struct Voice {
  std::string dir;
  mirel::PipelineDef def;
  // Loaded once and lent to each request's pipeline, so a request pays for building its streams
  // but not for reading the models.
  std::unique_ptr<mirel::ResourceManager> global;
  Utterance sentence;
  bool ok = false;
};

// Binary mode keeps the serialized models byte for byte. The stream closes on return, so the bytes
// have left its buffer before LoadResources opens the file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

const Voice& GetVoice() {
  static const Voice* voice = [] {
    auto* v = new Voice;
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/lstm_benchmark_XXXXXX";
    if (mkdtemp(dir) == nullptr) return v;
    v->dir = dir;
    WriteFile(v->dir + "/phonology.txt", testing::kPhonologyText);
    WriteFile(v->dir + "/frame_config.txt", testing::kLstmFrameConfig);
    WriteFile(v->dir + "/corvane.txt", "use_noise_modulation: false");
    WriteFile(v->dir + "/features.txt", testing::kLstmFeatureSet);
    WriteFile(v->dir + "/dur.bin",
              testing::ToLstmModel(testing::DurationChain(32, 0.3f, 1)).SerializeAsString());
    WriteFile(v->dir + "/speech.bin",
              testing::ToLstmModel(testing::AcousticChain(kCells, 0.1f, 2)).SerializeAsString());
    // The resources name their files without a directory, and LoadResources is given the directory
    // to look in. The names 'dur' and 'speech' must match the references in the vocoder's params,
    // while 'spec' and 'vocoding' come from the base resources.
    const std::string text =
        std::string(testing::kLstmBaseResources) +
        testing::LstmResource("dur", "PortableLstmPredictDurationsResource", "dur.bin") +
        testing::LstmResource("speech", "PortableLstmPredictSpeechParamsResource", "speech.bin") +
        "stream { name: 'input' classname: 'CopyStream' }\n"
        "stream { name: 'vocoder' classname: 'LstmSynthesizerStream' params { "
        "[speech.tts.ResourceReferenceParams.id] { add_specification_ref: 'spec' "
        "lstm_dur_model_ref: 'dur' lstm_speech_model_ref: 'speech' vocoding_ref: 'vocoding' } } }\n"
        "connect { from: 'input' to: 'vocoder' }\n";
    if (!google::protobuf::TextFormat::ParseFromString(text, &v->def)) return v;
    mirel::ResourceManager* global = nullptr;
    const bool loaded = mirel::PipelineBuilder::LoadResources(v->def, {v->dir}, &global).ok();
    // Ownership is taken before the load status is looked at, so a manager left by a failed load
    // is released too.
    v->global.reset(global);
    // Everything is read at load.
    for (const char* file :
         {"phonology.txt", "frame_config.txt", "corvane.txt", "features.txt", "dur.bin",
          "speech.bin"}) {
      unlink((v->dir + "/" + file).c_str());
    }
    // rmdir removes only an empty directory, so it has to follow the unlink calls.
    rmdir(v->dir.c_str());
    std::vector<testing::TestWord> words = {testing::Sil()};
    // Even words have two phonemes and odd words four, so the 20 words give 10 * 2 + 10 * 4 = 60
    // phonemes between the two silences.
    for (int w = 0; w < 20; ++w) {
      words.push_back(w % 2 == 0 ? testing::TestWord{"hi", {{1, {"h", "i"}}}}
                                 : testing::TestWord{"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}});
    }
    words.push_back(testing::Sil());
    v->sentence = testing::MakeUtterance(words);
    v->ok = loaded;
    return v;
  }();
  return *voice;
}

// Builds the request's pipeline; the output stage, or null.
std::shared_ptr<mirel::InputStream> Request(const Voice& voice, bool buffered,
                                            std::unique_ptr<mirel::Pipeline>* pipeline) {
  mirel::Params request;
  // The mode is a parameter of the request and not of the voice, so one loaded voice serves both
  // arguments of the benchmark.
  request.MutableExtension(SessionParams::id)->set_buffered_mode(buffered);
  *pipeline = std::make_unique<mirel::Pipeline>();
  std::shared_ptr<mirel::InputStream> stage;
  // The steps depend on each other: the streams must exist before the input is connected, and the
  // output stage is fetched last. The first failure skips the rest and returns null. The pipeline
  // stays with the caller, who keeps it for as long as it reads from the stage.
  if (!mirel::PipelineBuilder::BuildPipeline(pipeline->get(), voice.def, request,
                                             voice.global.get(),
                                             std::make_shared<mirel::Logger>())
           .ok() ||
      !(*pipeline)
           ->ConnectInput(std::make_shared<SingleMessageInputStream<Utterance>>(voice.sentence),
                          "input")
           .ok() ||
      !(*pipeline)->GetInputStream("vocoder", &stage).ok()) {
    return nullptr;
  }
  return stage;
}

// The cast is not checked at run time, so out must be a non-null object read from the synthesizer
// stage, whose outputs are controller events.
TtsControllerEventType EventType(const std::shared_ptr<const mirel::Object>& out) {
  return static_cast<const mirel::MessageObject<TtsControllerEvent>*>(out.get())
      ->message()
      .event_type();
}

// range(0): 1 the first buffered audio event, 0 the whole utterance in one
// non-buffered event (the baseline).
void BM_TimeToFirstAudio(benchmark::State& state) {
  // Fetched before the loop, so loading the voice is not part of the measured time.
  const Voice& voice = GetVoice();
  if (!voice.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const bool buffered = state.range(0) == 1;
  for (auto _ : state) {
    std::unique_ptr<mirel::Pipeline> pipeline;
    // Building the pipeline is inside the timed region on purpose: the time to first audio starts
    // at the request.
    std::shared_ptr<mirel::InputStream> stage = Request(voice, buffered, &pipeline);
    std::shared_ptr<const mirel::Object> out;
    if (stage == nullptr || !stage->Read(&out).ok()) {
      state.SkipWithError("request failed");
      return;
    }
    // A buffered request can give other events first, such as the one for pronunciations, so
    // reading goes on until audio arrives. A non-buffered request skips the loop, as its first
    // event already carries the whole audio.
    while (buffered && EventType(out) != TTS_EVENT_AUDIO_BUFFER_READY) {
      if (!stage->Read(&out).ok()) {
        state.SkipWithError("read failed");
        return;
      }
    }
    benchmark::DoNotOptimize(out.get());
    // The first audio is the end of the measurement. The clock is stopped while the pipeline,
    // which in buffered mode still has most of the sentence ahead of it, is torn down.
    state.PauseTiming();
    pipeline.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_TimeToFirstAudio)->ArgName("buffered")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
