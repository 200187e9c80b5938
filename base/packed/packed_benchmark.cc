// Random and sequential reads of packed arrays against a plain std::vector,
// trie lookups against std::unordered_map, and the start-up cost of a trie
// image (MarisaTrie::Map, which checks the image's structure, against the
// library's own map, and the digest of the same bytes), in one run.
#include <benchmark/benchmark.h>
#include <marisa.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/packed/checksum.h"
#include "base/packed/marisa_trie.h"
#include "base/packed/shrunk_array.h"

namespace {

// Being a power of two, it divides the generator's 2^32 outputs evenly, so the probes are uniform.
constexpr unsigned kSize = 1 << 20;
// Also a power of two, because the read loops wrap with a mask: 4096 & 4095 is 0.
constexpr unsigned kProbes = 1 << 12;

// Shape 0: uniform 20-bit values (simple mode); shape 1: mostly small values
// with a few wide ones (blocked, direct classes); shape 2: a few frequent
// wide values with singletons (blocked, lookup classes).
std::vector<uint32_t> Values(int shape) {
  // Seeding with the shape gives the packed and the plain benchmark of one shape identical values.
  std::mt19937 rng(shape);
  std::vector<uint32_t> frequent(16);
  for (auto& f : frequent) f = rng();
  std::vector<uint32_t> values(kSize);
  for (auto& v : values) {
    switch (shape) {
      case 0:
        v = rng() & 0xFFFFF;
        break;
      case 1:
        v = rng() % 8 == 0 ? rng() : rng() % 16;
        break;
      default:
        // About 15 of 16 values come from the 16 frequent ones, which a 4-bit index can tell
        // apart.
        v = rng() % 16 == 0 ? rng() : frequent[rng() % frequent.size()];
        break;
    }
  }
  return values;
}

std::vector<unsigned> Probes() {
  std::mt19937 rng(99);
  std::vector<unsigned> probes(kProbes);
  for (auto& p : probes) p = rng() % kSize;
  return probes;
}

// The reader keeps a raw pointer into words, so words must not be resized while the reader is in
// use. The descriptor is decoded during Bind, which therefore has to follow Write.
struct PackedFixture {
  explicit PackedFixture(int shape) : values(Values(shape)), reader(ShrunkArray::Reader::New()) {
    ShrunkArray::Write(values.data(), values.size(), 3, descriptor, &words);
    reader->Bind(words.data(), descriptor);
  }
  std::vector<uint32_t> values;
  std::vector<uint64_t> words;
  uint64_t descriptor[2];
  std::unique_ptr<ShrunkArray::Reader> reader;
};

// SharedGet keeps no cursor: in blocked mode each read works out its position again from the block
// header and the group's code word.
void BM_ShrunkArrayRandomSharedGet(benchmark::State& state) {
  PackedFixture fixture(state.range(0));
  const std::vector<unsigned> probes = Probes();
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.reader->SharedGet(probes[k++ & (kProbes - 1)]));
  }
  // Counts every word that Write produced, not just the element bits. For example, 327680 words
  // for 1048576 values give 20 bits per value.
  state.counters["bits_per_value"] = 64.0 * fixture.words.size() / kSize;
}
BENCHMARK(BM_ShrunkArrayRandomSharedGet)->Arg(0)->Arg(1)->Arg(2);

void BM_VectorRandomAccess(benchmark::State& state) {
  const std::vector<uint32_t> values = Values(state.range(0));
  const std::vector<unsigned> probes = Probes();
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(values[probes[k++ & (kProbes - 1)]]);
  state.counters["bits_per_value"] = 32;
}
BENCHMARK(BM_VectorRandomAccess)->Arg(0)->Arg(1)->Arg(2);

// Get remembers where the next element starts, so in blocked mode reads in index order skip the
// position calculation that SharedGet repeats.
void BM_ShrunkArraySequentialGet(benchmark::State& state) {
  PackedFixture fixture(state.range(0));
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.reader->Get(i));
    // Going back to 0 misses the cursor, which costs one full position calculation per 1048576
    // reads.
    if (++i == kSize) i = 0;
  }
}
BENCHMARK(BM_ShrunkArraySequentialGet)->Arg(0)->Arg(1)->Arg(2);

void BM_VectorSequentialAccess(benchmark::State& state) {
  const std::vector<uint32_t> values = Values(state.range(0));
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(values[i]);
    if (++i == kSize) i = 0;
  }
}
BENCHMARK(BM_VectorSequentialAccess)->Arg(0)->Arg(1)->Arg(2);

// Keys have 3 to 12 lowercase letters and may repeat. The fixed seed gives the same list for the
// same n, so the trie and the hash map are asked for the same keys.
std::vector<std::string> Keys(size_t n) {
  std::mt19937 rng(5);
  std::vector<std::string> keys(n);
  for (auto& key : keys) {
    const int length = 3 + rng() % 10;
    for (int c = 0; c < length; ++c) key.push_back('a' + rng() % 26);
  }
  return keys;
}

void BM_MarisaTrieLookup(benchmark::State& state) {
  const std::vector<std::string> keys = Keys(state.range(0));
  std::unique_ptr<speech::MarisaTrie> trie(
      speech::MarisaTrie::BuildFromSymbols(keys, speech::MarisaTrie::kMaximumCompression));
  std::string image;
  // The image is written only to report its size, before the timed loop starts.
  trie->WriteToString(&image);
  size_t k = 0;
  // Every query is a key of the trie, so this times successful lookups only, in the order the keys
  // were generated.
  for (auto _ : state) benchmark::DoNotOptimize(trie->Lookup(keys[k++ % keys.size()]));
  state.counters["bytes"] = image.size();
}
BENCHMARK(BM_MarisaTrieLookup)->Arg(10000)->Arg(100000);

void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::vector<std::string> keys = Keys(state.range(0));
  std::unordered_map<std::string, uint32_t> map;
  // The size is taken before the insertion, so ids count up from 0. A repeated key inserts nothing
  // and leaves no gap.
  for (const auto& key : keys) map.emplace(key, map.size());
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(keys[k++ % keys.size()]));
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(10000)->Arg(100000);

std::string ImageOf(size_t n) {
  std::unique_ptr<speech::MarisaTrie> trie(
      speech::MarisaTrie::BuildFromSymbols(Keys(n), speech::MarisaTrie::kMaximumCompression));
  std::string image;
  trie->WriteToString(&image);
  return image;
}

// Start-up of a trie: mapping an image through the wrapper, structure check
// included, beside the library's map alone and the image's digest.
void BM_MapTrieChecked(benchmark::State& state) {
  // Map does not copy, so the image is made once outside the loop and outlives each trie mapped
  // onto it.
  const std::string image = ImageOf(state.range(0));
  for (auto _ : state) {
    // The trie is destroyed at the end of each pass, so its release is timed along with the
    // mapping.
    std::unique_ptr<speech::MarisaTrie> trie(
        speech::MarisaTrie::Map(image.data(), static_cast<unsigned>(image.size())));
    benchmark::DoNotOptimize(trie.get());
  }
  state.counters["bytes"] = image.size();
}
BENCHMARK(BM_MapTrieChecked)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Beyond this work, the wrapper's time holds the structure check, the size comparison and the heap
// allocation of the wrapper and its trie.
void BM_MapTrieLibraryOnly(benchmark::State& state) {
  const std::string image = ImageOf(state.range(0));
  for (auto _ : state) {
    marisa::Trie trie;
    trie.map(image.data(), image.size());
    benchmark::DoNotOptimize(trie.num_keys());
  }
}
BENCHMARK(BM_MapTrieLibraryOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Uses the same keys and build flags as the two mapping benchmarks, so for equal arguments the
// times can be set side by side.
void BM_ChecksumOfImage(benchmark::State& state) {
  const std::string image = ImageOf(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(speech::Checksum::Of(image.data(), image.size()));
  }
}
BENCHMARK(BM_ChecksumOfImage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
