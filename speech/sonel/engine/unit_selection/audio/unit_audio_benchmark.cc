// Reading one unit's audio (20 to 300 ms at 16 kHz) with its pitchmarks and
// voicing from a composite audio file of linear samples (coding 0) and of
// the compressed container at 24 kbit/s (coding 6), against the baseline of
// reading the same samples from a plain RIFF file with WaveIO. Units move
// through a 10 s recording so that no read repeats the one before it.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using tts::FileResource;

constexpr int kRate = 16000;
constexpr int kSamples = 10 * kRate;
constexpr int kSpacing = 80;  // a pitchmark every 5 ms

CompositeAudioRecording Recording() {
  CompositeAudioRecording r;
  r.name = "recording";
  r.samples.resize(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    double v = 0;
    for (int h = 1; h < 20; ++h) v += std::sin(2 * M_PI * 200.0 * h * i / kRate) / h;
    r.samples[i] = static_cast<int16_t>(5000 * v);
  }
  for (int p = kSpacing / 2; p < kSamples; p += kSpacing) {
    r.pitchmarks.push_back(p);
    r.voicing.push_back(1);
  }
  return r;
}

std::unique_ptr<FileResource> InMemory(const std::string& path) {
  auto file = std::make_unique<tts::MemoryFileResourceImpl<tts::SimpleFileResource>>();
  if (!file->Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) return nullptr;
  return file;
}

// The unit's start pitchmark for iteration k: a walk through the recording.
int StartPm(int64_t k, int pitchmarks, int count) {
  return 1 + static_cast<int>((k * 37) % (pitchmarks - count - 2));
}

void BM_CompositeUnit(benchmark::State& state, int coding) {
  const int unit_ms = static_cast<int>(state.range(0));
  const int count = unit_ms * kRate / 1000 / kSpacing;
  const CompositeAudioRecording recording = Recording();
  file::ScratchDir dir;
  const std::string path = dir.Path("unit.caf");
  if (!WriteCompositeAudio(path, {4, coding, 0}, {recording})) {
    state.SkipWithError("cannot write the composite audio file");
    return;
  }
  std::unique_ptr<FileResource> file = InMemory(path);
  CompositeAudio caf;
  if (file == nullptr || !caf.LoadIndex(file.get())) {
    state.SkipWithError("cannot load the composite audio file");
    return;
  }
  std::unique_ptr<AudioCollection> collection(caf.NewAudioCollection());
  WaveIO io(coding);
  int64_t k = 0, samples = 0;
  for (auto _ : state) {
    UnitAudio unit;
    const int s = StartPm(k++, static_cast<int>(recording.pitchmarks.size()), count);
    if (!collection->ReadSamplesAndPitchmarks(0, s, count / 2, count, true, &unit, &io)) {
      state.SkipWithError("unit read failed");
      return;
    }
    samples += static_cast<int64_t>(unit.samples.size());
    benchmark::DoNotOptimize(unit.samples.data());
  }
  state.SetItemsProcessed(samples);
}

// The baseline: the same span of samples from a RIFF file (header read
// once), positioned at its first sample for every read.
void BM_RiffSpan(benchmark::State& state) {
  const int unit_ms = static_cast<int>(state.range(0));
  const int count = unit_ms * kRate / 1000 / kSpacing;
  const CompositeAudioRecording recording = Recording();
  file::ScratchDir dir;
  const std::string path = dir.Path("unit.wav");
  {
    std::unique_ptr<FileResource> out(tts::SimpleFileResource::Open(path, FileResource::WRITE));
    WaveIO writer(kWaveCodingLinear16);
    if (out == nullptr || !writer.Save(recording.samples, kRate, out.get())) {
      state.SkipWithError("cannot write the RIFF file");
      return;
    }
  }
  std::unique_ptr<FileResource> file = InMemory(path);
  WaveIO io(kWaveCodingLinear16);
  int num_samples = 0, rate = 0;
  if (file == nullptr || !io.ReadHeader(file.get(), &num_samples, &rate)) {
    state.SkipWithError("cannot read the RIFF header");
    return;
  }
  const int64_t data_start = file->Tell();
  int64_t k = 0, samples = 0;
  std::vector<short> span;
  for (auto _ : state) {
    const int s = StartPm(k++, static_cast<int>(recording.pitchmarks.size()), count);
    const int first = recording.pitchmarks[s - 1];
    const int n = recording.pitchmarks[s + count] - first + 1;
    if (!file->Seek(FileResource::FROM_START, data_start) ||
        !io.ReadAudioData(first, n, &span, file.get())) {
      state.SkipWithError("RIFF read failed");
      return;
    }
    samples += n;
    benchmark::DoNotOptimize(span.data());
  }
  state.SetItemsProcessed(samples);
}

void BM_CompositeUnitLinear(benchmark::State& state) { BM_CompositeUnit(state, 0); }
void BM_CompositeUnitContainer24k(benchmark::State& state) { BM_CompositeUnit(state, 6); }

BENCHMARK(BM_RiffSpan)->Arg(20)->Arg(80)->Arg(300);
BENCHMARK(BM_CompositeUnitLinear)->Arg(20)->Arg(80)->Arg(300);
BENCHMARK(BM_CompositeUnitContainer24k)->Arg(20)->Arg(80)->Arg(300);

}  // namespace
}  // namespace sonel
}  // namespace speech
