// Loading whole HMM voices: the converted US English voice (slt, standard,
// copied from a plain file and from a mapped one) and the small test voice compressed losslessly and
// used in place from a mapped file, each beside the baseline of reading the
// same bytes into a std::string. Counters: the file size and the growth of
// the resident set over the first load.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ReadKind;
using sonel::testing_util::StoredFile;

const char kSltVoice[] = ENGINE_DATA_DIR "/en-US/hmm/slt.voice";

double ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return static_cast<double>(resident) * sysconf(_SC_PAGESIZE);
}

template <typename Voice>
bool LoadVoice(tts::FileResource* file, Voice* voice) {
  file->rewind();
  return VoiceInfo().Load(file) != voiceinfo::UNKNOWN && voice->Load(file, nullptr);
}

// Loads `Voice` from `file` in every iteration. The benchmark runs each
// case several times; only its first load shows the growth (later ones
// reuse freed heap pages), kept in *growth (negative before).
template <typename Voice>
void RunLoads(benchmark::State& state, tts::FileResource* file, double size, double* growth) {
  if (*growth < 0) {
    const double before = ResidentBytes();
    std::unique_ptr<Voice> first(new Voice);
    if (!LoadVoice(file, first.get())) {
      state.SkipWithError("load failed");
      return;
    }
    *growth = ResidentBytes() - before;
  }
  state.counters["rss_growth_bytes"] = *growth;
  state.counters["file_bytes"] = size;
  for (auto _ : state) {
    Voice voice;
    if (!LoadVoice(file, &voice)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(voice.sample_rate());
  }
}

void RunReads(benchmark::State& state, const std::string& path) {
  std::string bytes;
  if (!file::ReadFileToString(path, &bytes)) {
    state.SkipWithError("the voice file is missing (build the data)");
    return;
  }
  state.counters["file_bytes"] = bytes.size();
  for (auto _ : state) {
    std::string copy;
    file::ReadFileToString(path, &copy);
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_SltReadIntoString(benchmark::State& state) { RunReads(state, kSltVoice); }

void BM_SltLoadCopied(benchmark::State& state) {
  tts::SimpleFileResource file;
  if (!file.Get(kSltVoice, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) {
    state.SkipWithError("the voice file is missing (build the data)");
    return;
  }
  std::string bytes;
  file::ReadFileToString(kSltVoice, &bytes);
  static double growth = -1;
  RunLoads<StandardHmmVoice>(state, &file, bytes.size(), &growth);
}

// The same voice copied out of a mapped file (a MEMORY data source): the
// text sections are then read without a system call per byte.
void BM_SltLoadCopiedFromMapping(benchmark::State& state) {
  std::string bytes;
  if (!file::ReadFileToString(kSltVoice, &bytes)) {
    state.SkipWithError("the voice file is missing (build the data)");
    return;
  }
  StoredFile stored;
  stored.SetBytes(bytes);
  std::unique_ptr<tts::FileResource> file = stored.Open(ReadKind::kMapped);
  static double growth = -1;
  RunLoads<StandardHmmVoice>(state, file.get(), bytes.size(), &growth);
}

// The lossless test voice, stored once per process.
StoredFile* LosslessFixture() {
  static StoredFile* stored = [] {
    file::ScratchDir dir;
    StandardHmmVoice standard;
    SpecializedHmmVoice<BinaryHmmVoiceTraits> compact;
    StoredFile* file = new StoredFile;
    if (!testing_util::BuildFixtureVoice(dir, &standard) || !compact.CompressFrom(standard) ||
        !file->Write([&](tts::FileResource* f) { return compact.Save(f); })) {
      delete file;
      return static_cast<StoredFile*>(nullptr);
    }
    return file;
  }();
  return stored;
}

void BM_LosslessFixtureReadIntoString(benchmark::State& state) {
  StoredFile* stored = LosslessFixture();
  if (stored == nullptr) return state.SkipWithError("the fixture was not made");
  state.counters["file_bytes"] = stored->Bytes().size();
  for (auto _ : state) {
    std::string copy = stored->Bytes();
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_LosslessFixtureLoadMapped(benchmark::State& state) {
  StoredFile* stored = LosslessFixture();
  if (stored == nullptr) return state.SkipWithError("the fixture was not made");
  std::unique_ptr<tts::FileResource> file = stored->Open(ReadKind::kMapped);
  static double growth = -1;
  RunLoads<SpecializedHmmVoice<BinaryHmmVoiceTraits>>(state, file.get(), stored->Bytes().size(),
                                                      &growth);
}

// The loads run first, so that their resident-set growth is not hidden by
// heap pages a baseline freed.
BENCHMARK(BM_SltLoadCopied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SltLoadCopiedFromMapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessFixtureLoadMapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SltReadIntoString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessFixtureReadIntoString)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
