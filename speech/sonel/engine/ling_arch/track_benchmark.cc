// Saving and loading a 10,000-frame, 60-channel track as an EST track file
// (plain and mapped files), against a raw fwrite / fread of the same floats
// in one block; and the nearest-frame search Index against the linear
// IndexBelow / IndexAbove.
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kFrames = 10000;
constexpr int kChannels = 60;
constexpr float kShift = 0.005f;

// Built on the first call and kept for the life of the process. Callers fetch it before their
// timing loop, so building it is not measured.
const Track& BigTrack() {
  static Track* track = [] {
    auto* t = new Track;
    t->resize(kFrames, kChannels);
    t->FillTime(kShift, 0);
    t->set_voicing_enabled(true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // One generator feeds both voicing and values, so the fixed seed and the order of these draws
    // together decide the data. About three frames in four come out voiced.
    for (int f = 0; f < kFrames; ++f) {
      t->set_voiced(f, rng() % 4 != 0);
      for (int c = 0; c < kChannels; ++c) t->set_value(f, c, value(rng));
    }
    return t;
  }();
  return *track;
}

file::ScratchDir& Dir() {
  static file::ScratchDir* dir = new file::ScratchDir;
  return *dir;
}

// The body of the track file: times, voicing bytes and values, as raw
// floats and bytes in one block.
std::vector<char> RawBody(const Track& t) {
  std::vector<char> body;
  const size_t frames = t.num_frames();
  // For the big track this is 40,000 bytes of times, 10,000 of voicing and 2,400,000 of values,
  // 2,450,000 in all. The buffer gets its full size here because out points into it and must not
  // be moved by a later growth.
  body.resize(frames * 4 + frames + frames * t.num_channels() * 4);
  char* out = body.data();
  for (size_t f = 0; f < frames; ++f, out += 4) {
    const float time = t.time(f);
    memcpy(out, &time, 4);
  }
  for (size_t f = 0; f < frames; ++f) *out++ = t.voiced(f) ? 1 : 0;
  for (size_t f = 0; f < frames; ++f, out += t.num_channels() * 4) {
    // Channel values start at column 1 of a row, so column 0 is stepped over; the times were
    // already written in the first loop.
    memcpy(out, t.data().row(f) + 1, t.num_channels() * 4);
  }
  return body;
}

// Must stay equal to the size RawBody computes. The track benchmarks report the same count,
// without their text header, so that all the rates can be compared.
constexpr int64_t BodyBytes() {
  return int64_t{kFrames} * 4 + kFrames + int64_t{kFrames} * kChannels * 4;
}

void BM_RawFwrite(benchmark::State& state) {
  const std::vector<char> body = RawBody(BigTrack());
  const std::string path = Dir().Path("raw.bin");
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(body.data(), 1, body.size(), f) != body.size()) {
      state.SkipWithError("write failed");
    }
    // Closing inside the loop puts the flush of what stdio still buffers into the measured time.
    if (f != nullptr) fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * BodyBytes());
}
BENCHMARK(BM_RawFwrite);

void BM_TrackSave(benchmark::State& state) {
  const Track& track = BigTrack();
  const std::string path = Dir().Path("track.est");
  for (auto _ : state) {
    std::unique_ptr<tts::FileResource> f(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    if (f == nullptr || !track.Save(f.get())) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * BodyBytes());
}
BENCHMARK(BM_TrackSave);

void BM_RawFread(benchmark::State& state) {
  const std::vector<char> body = RawBody(BigTrack());
  const std::string path = Dir().Write("raw_in.bin", std::string(body.begin(), body.end()));
  // The buffers are allocated once, outside the loop, so the raw read is timed without allocation.
  std::vector<float> times(kFrames);
  std::vector<char> voicing(kFrames);
  std::vector<float> values(static_cast<size_t>(kFrames) * kChannels);
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    // The three reads follow the order of RawBody: times, voicing, values.
    if (f == nullptr || fread(times.data(), 4, kFrames, f) != kFrames ||
        fread(voicing.data(), 1, kFrames, f) != kFrames ||
        fread(values.data(), 4, values.size(), f) != values.size()) {
      state.SkipWithError("read failed");
    }
    if (f != nullptr) fclose(f);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(state.iterations() * BodyBytes());
}
BENCHMARK(BM_RawFread);

const std::string& SavedTrack() {
  // Saved once, on first use, so both instantiations of BM_TrackLoad read the same file whichever
  // runs first.
  static const std::string path = [] {
    const std::string p = Dir().Path("saved.est");
    std::unique_ptr<tts::FileResource> f(
        tts::SimpleFileResource::Open(p, tts::FileResource::WRITE));
    BigTrack().Save(f.get());
    return p;
  }();
  return path;
}

template <typename Resource>
void BM_TrackLoad(benchmark::State& state) {
  const std::string& path = SavedTrack();
  for (auto _ : state) {
    std::unique_ptr<tts::FileResource> f(Resource::Open(path, tts::FileResource::READ));
    // A new track in each iteration makes every load start from empty, so allocating and freeing
    // its storage is part of the time.
    Track track;
    if (f == nullptr || !track.Load(f.get())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(track.data().data());
  }
  state.SetBytesProcessed(state.iterations() * BodyBytes());
}
BENCHMARK_TEMPLATE(BM_TrackLoad, tts::SimpleFileResource);
BENCHMARK_TEMPLATE(BM_TrackLoad, tts::MmapFileResource);

// Probe times spread over the track.
std::vector<float> Probes() {
  std::mt19937 rng(11);
  // The range is 0 to 50 seconds and the last frame is at 9999 * 0.005 = 49.995, so a rare probe
  // can lie past the last frame.
  std::uniform_real_distribution<float> t(0.0f, kFrames * kShift);
  // The count is a power of two because the searches wrap their counter with & 1023; change both
  // together.
  std::vector<float> probes(1024);
  for (float& p : probes) p = t(rng);
  return probes;
}

void BM_Index(benchmark::State& state) {
  const Track& track = BigTrack();
  const std::vector<float> probes = Probes();
  size_t k = 0;
  // Probe 1024 wraps to probe 0. The probes are unsorted, so successive searches land far apart in
  // the track.
  for (auto _ : state) benchmark::DoNotOptimize(track.Index(probes[k++ & 1023]));
}
BENCHMARK(BM_Index);

void BM_IndexBelow(benchmark::State& state) {
  const Track& track = BigTrack();
  const std::vector<float> probes = Probes();
  size_t k = 0;
  // A linear search costs more or less depending on where the probe lies, so the figure is an
  // average over the spread of probes.
  for (auto _ : state) benchmark::DoNotOptimize(track.IndexBelow(probes[k++ & 1023]));
}
BENCHMARK(BM_IndexBelow);

void BM_IndexAbove(benchmark::State& state) {
  const Track& track = BigTrack();
  const std::vector<float> probes = Probes();
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(track.IndexAbove(probes[k++ & 1023]));
}
BENCHMARK(BM_IndexAbove);

}  // namespace
}  // namespace sonel
}  // namespace speech
