// The accent stage's work (AccentModifier::Run with the trained model the
// build makes, build/data/ja-JP/accent.crf) on one 20-word sentence, beside
// the CRF tagger alone on the same 20 rows in the same run: the rest is the
// seeds, the features and the writing of the labels. The sentence is
// tokenized once by the Japanese front end (ja_accent_pipeline.pbtxt up to
// the stage before the accents). Needs data_ja_jp_accent under
// $ENGINE_BINARY_DIR (else ./build).
#include <android/host_log_sink.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "crfpp_tts/crfpp.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"
#include "speech/tts/engine/textnorm/japanese/accent_modifier.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"

namespace speech {
namespace tts {
namespace {

// Twenty words between the silences.
const char kSentence[] = "私は昨日駅の近くの店で新しい本を買ってすぐ家に帰りました";

void Die(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

struct Fixture {
  Fixture() {
    const char* dir = std::getenv("ENGINE_BINARY_DIR");
    const std::string data = std::string(dir != nullptr ? dir : "build") + "/data/ja-JP";
    android_host::ScopedLogCapture quiet;
    mirel::PipelineDef def;
    if (!google::protobuf::TextFormat::ParseFromString(
            file::ReadFile(data + "/ja_accent_pipeline.pbtxt"), &def) ||
        !mirel::PipelineBuilder::LoadResources(def, {data}, &global).ok() ||
        !global->Get<japanese::CRFAccentLabeler>("accent_labeler", &labeler).ok()) {
      Die("cannot load the Japanese front end of " + data);
    }
    def.clear_resource();
    Sentence sentence;
    sentence.add_say()->set_text(kSentence);
    mirel::Params request;
    request.MutableExtension(SessionParams::id)->set_session_id(1);
    mirel::Pipeline pipeline;
    std::shared_ptr<mirel::InputStream> stage;
    std::shared_ptr<const mirel::Object> object;
    if (!mirel::PipelineBuilder::BuildPipeline(&pipeline, def, request, global,
                                               std::make_shared<mirel::Logger>())
             .ok() ||
        !pipeline
             .ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                           def.stream(0).name())
             .ok() ||
        !pipeline.GetInputStream("number_suffix", &stage).ok() || !stage->Read(&object).ok()) {
      Die("cannot tokenize the sentence");
    }
    utterance = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get())->message();
    const int n = utterance.linguistic().words_size();
    if (n != 22) Die("the sentence has " + std::to_string(n - 2) + " words, not 20");
    // The rows the labeller gives the tagger.
    japanese::ALFeaturesForRuzen features;
    std::vector<std::string> columns;
    for (int i = 1; i + 1 < n; ++i) {
      japanese::ALFeaturesSeed seed;
      japanese::ALFeaturesInterface::GetFeaturesSeed(utterance, i, &seed);
      features.ExtractFeatures(seed, &columns);
      std::string row;
      for (const std::string& c : columns) row += (row.empty() ? "" : "\t") + c;
      rows.push_back(row);
    }
    if (!file.Get(data + "/accent.crf", FileResource::READ, FileResource::DEFAULT_HINT)) {
      Die("cannot open accent.crf");
    }
    model.reset(crfpp_tts::CreateModelFromFileResource(&file));
    if (model == nullptr) Die(crfpp_tts::getLastError());
  }
  mirel::ResourceManager* global = nullptr;
  const japanese::CRFAccentLabeler* labeler = nullptr;
  Utterance utterance;
  std::vector<std::string> rows;
  SimpleFileResource file;
  std::unique_ptr<crfpp_tts::Model> model;
};

Fixture& F() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_AccentStage(benchmark::State& state) {
  AccentModifier modifier(F().labeler);
  for (auto _ : state) {
    Utterance u = F().utterance;
    if (!modifier.Run(&u)) state.SkipWithError("the accent stage failed");
    benchmark::DoNotOptimize(u);
  }
  state.counters["sentences/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccentStage);

// The same rows through a fresh tagger, as each run of the labeller makes.
void BM_TaggerAlone(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<crfpp_tts::Tagger> tagger(F().model->createTagger());
    for (const std::string& row : F().rows) tagger->add(row.c_str());
    if (!tagger->parse()) state.SkipWithError("the tagger failed");
    benchmark::DoNotOptimize(tagger->tag_label(0));
  }
  state.counters["sentences/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaggerAlone);

// The copy of the utterance inside BM_AccentStage's loop.
void BM_UtteranceCopy(benchmark::State& state) {
  for (auto _ : state) {
    Utterance u = F().utterance;
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_UtteranceCopy);

}  // namespace
}  // namespace tts
}  // namespace speech
