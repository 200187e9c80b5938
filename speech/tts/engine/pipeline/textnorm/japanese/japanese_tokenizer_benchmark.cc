// The Japanese tokenizer stage's algorithm (JapaneseTokenizerRuzen::Run, as
// the front-end definition beside the Japanese data builds it) over 100
// sentences of japanese_segmenter/testdata/sentences.txt, beside
// JapaneseSegmenter::Parse alone on the same normalised sentences over the
// same dictionary: the stage's share is the difference. Needs the data of
// data_ja_jp_front_end under $ENGINE_BINARY_DIR (else ./build).
#include <android/host_log_sink.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "japanese_segmenter/tts/japanese_segmenter.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace {

// The fallback applies only when the variable is unset; one that is set but empty is returned as
// it stands.
std::string Dir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  return v != nullptr ? v : fallback;
}

// Holds what both benchmarks share, loaded once by F(). Any failed step ends the process with
// status 1, so no benchmark runs on partial data.
struct Fixture {
  Fixture() {
    const std::string data = Dir("ENGINE_BINARY_DIR", "build") + "/data/ja-JP";
    mirel::PipelineDef def;
    // The order of the three tests matters: LoadResources has to fill global before Get is called
    // through it, and the short circuit stops at the first failure.
    if (!google::protobuf::TextFormat::ParseFromString(
            file::ReadFile(data + "/ja_front_end_pipeline.pbtxt"), &def) ||
        !mirel::PipelineBuilder::LoadResources(def, {data}, &global).ok() ||
        !global->Get<JapaneseTokenizerRuzen>("japanese_tokenizer", &tokenizer).ok()) {
      std::fprintf(stderr, "cannot load the Japanese front end of %s\n", data.c_str());
      std::exit(1);
    }
    const std::string bytes = file::ReadFile(data + "/japanese.dict");
    // The storage is made of 32-bit words so the bytes start on a 4-byte boundary. Dividing by 4
    // and adding 1 covers any remainder: 10 bytes take 3 words, or 12 bytes, and the tail stays
    // zero. Init still gets the exact byte count.
    dictionary.assign(bytes.size() / 4 + 1, 0);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(dictionary.data()));
    if (!segmenter.Init(reinterpret_cast<const char*>(dictionary.data()), bytes.size())) {
      std::exit(1);
    }
    std::ifstream in(Dir("ENGINE_SOURCE_DIR", ".") + "/japanese_segmenter/testdata/sentences.txt");
    std::string line;
    // Empty lines do not count towards the 100. Each kept line goes into both vectors, so the same
    // index names the same sentence raw and normalised.
    while (sentences.size() < 100 && std::getline(in, line)) {
      if (line.empty()) continue;
      sentences.push_back(line);
      normalised.push_back(japanese::TTSUtils::NormalizeString(line));
    }
    if (sentences.size() < 100) std::exit(1);
  }
  mirel::ResourceManager* global = nullptr;
  const JapaneseTokenizerRuzen* tokenizer = nullptr;
  // Declared before segmenter, so it is constructed earlier and destroyed later than the segmenter
  // initialised from it.
  std::vector<uint32_t> dictionary;
  ruzen::tts::JapaneseSegmenter segmenter;
  std::vector<std::string> sentences;
  std::vector<std::string> normalised;
};

const Fixture& F() {
  // Constructed ahead of the static below so that it is already in place while the first call
  // loads the fixture.
  android_host::ScopedLogCapture quiet;
  // Built on the first call only and never deleted, so the returned reference stays valid until
  // the process ends.
  static const Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_TokenizerStage(benchmark::State& state) {
  // Fetched before the timed loop, which keeps loading out of the measurement.
  const Fixture& f = F();
  android_host::ScopedLogCapture quiet;
  for (auto _ : state) {
    for (const std::string& text : f.sentences) {
      // A new message for each sentence keeps tokens from piling up across runs; building it and
      // setting its text are part of the measured time.
      Utterance utterance;
      utterance.mutable_sentence()->add_say()->set_text(text);
      if (!f.tokenizer->Run(&utterance, false)) state.SkipWithError("tokenizer failed");
      benchmark::DoNotOptimize(utterance.linguistic().tokens_size());
    }
  }
  // Counts sentences, not passes: 50 iterations over 100 sentences report 5000 items.
  state.SetItemsProcessed(state.iterations() * f.sentences.size());
}
BENCHMARK(BM_TokenizerStage);

void BM_SegmenterParseAlone(benchmark::State& state) {
  const Fixture& f = F();
  // Lives outside the loops, so one vector serves every Parse call.
  std::vector<ruzen::tokenizer::Node> nodes;
  for (auto _ : state) {
    for (const std::string& text : f.normalised) {
      if (!f.segmenter.Parse(text.data(), text.size(), {}, &nodes)) state.SkipWithError("parse");
      benchmark::DoNotOptimize(nodes.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * f.normalised.size());
}
BENCHMARK(BM_SegmenterParseAlone);

}  // namespace
}  // namespace tts
}  // namespace speech
