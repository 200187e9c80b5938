// Encode and decode throughput of the compressed-unit container against
// mu-law WAV, on one second of a voiced sound; the byte counters give the
// size each coding takes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using tts::FileResource;
using tts::SimpleFileResource;

// Sums 24 harmonics of 150 Hz with amplitudes 1/h, the highest at 3600 Hz and so below the 8 kHz
// limit of the rate. The sum peaks near 1.85, about 11100 after scaling, which fits a short.
std::vector<short> OneSecondVoiced() {
  std::vector<short> samples(16000);
  for (int i = 0; i < 16000; ++i) {
    double value = 0;
    for (int h = 1; h < 25; ++h) value += std::sin(2 * M_PI * 150.0 * h * i / 16000.0) / h;
    samples[i] = static_cast<short>(6000 * value);
  }
  return samples;
}

std::string TempPath(const char* name) { return "/tmp/codec_benchmark_" + std::string(name); }

void Encode(benchmark::State& state, WaveCodingType coding) {
  const std::vector<short> samples = OneSecondVoiced();
  const std::string path = TempPath("encode");
  int64_t bytes = 0;
  // Building the WaveIO and opening the file are part of the timed work; making the samples is
  // not.
  for (auto _ : state) {
    WaveIO wave_io(coding);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::WRITE));
    wave_io.Save(samples, 16000, file.get());
    // The write position after saving is the size of the file. The counter reports the value of
    // the last pass.
    bytes = file->Tell();
  }
  state.SetItemsProcessed(state.iterations() * samples.size());
  state.counters["file_bytes"] = bytes;
  std::remove(path.c_str());
}

void Decode(benchmark::State& state, WaveCodingType coding) {
  const std::string path = TempPath("decode");
  {
    // The inner scope closes the written file before it is opened again for reading.
    WaveIO wave_io(coding);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::WRITE));
    wave_io.Save(OneSecondVoiced(), 16000, file.get());
  }
  tts::MemoryFileResourceImpl<SimpleFileResource> file;
  file.Get(path, FileResource::READ, FileResource::DEFAULT_HINT);
  std::vector<short> samples;
  int rate = 0;
  for (auto _ : state) {
    // A new WaveIO in each pass keeps decoder state from carrying over from the pass before, at
    // the price of timing its construction too.
    WaveIO wave_io(coding);
    file.rewind();
    wave_io.Load(&file, &samples, &rate);
    benchmark::DoNotOptimize(samples.data());
  }
  // Items are the samples the last pass decoded, while the bytes below are those of the coded
  // file, not of the PCM output.
  state.SetItemsProcessed(state.iterations() * samples.size());
  state.SetBytesProcessed(state.iterations() * file.length());
  std::remove(path.c_str());
}

// BENCHMARK registers functions that take the state alone, so these wrappers fix the coding.
void BM_EncodeContainer24k(benchmark::State& state) { Encode(state, 6); }
void BM_EncodeMulaw(benchmark::State& state) { Encode(state, kWaveCodingUlaw8); }
void BM_DecodeContainer24k(benchmark::State& state) { Decode(state, 6); }
void BM_DecodeMulaw(benchmark::State& state) { Decode(state, kWaveCodingUlaw8); }
BENCHMARK(BM_EncodeContainer24k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeMulaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeContainer24k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMulaw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sonel
}  // namespace speech
