// Exact and common-prefix lookups per second in a LOUDS trie of 100,000
// random Japanese keys, beside marisa::Trie over the same keys.
#include <marisa.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"

namespace ruzen {
namespace storage {
namespace louds {
namespace {

constexpr int kKeys = 100000;

// Keys of 1 to 6 characters: hiragana, katakana and common kanji, with
// their UTF-8 bytes as labels.
std::vector<std::string> MakeKeys() {
  // The fixed seed yields the same keys on every run, so timings can be compared.
  std::mt19937 random(1);
  std::vector<std::string> keys;
  // Encodes three-byte UTF-8 only, which holds for the ranges drawn below: 0x3042 becomes E3 81
  // 82.
  auto append = [](uint32_t c, std::string* s) {
    s->push_back(static_cast<char>(0xE0 | (c >> 12)));
    s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  };
  while (static_cast<int>(keys.size()) < kKeys) {
    std::string key;
    const int length = 1 + random() % 6;
    for (int i = 0; i < length; ++i) {
      const int kind = random() % 3;
      const uint32_t c = kind == 0 ? 0x3041 + random() % 83
                                   : kind == 1 ? 0x30A1 + random() % 86 : 0x4E00 + random() % 2000;
      append(c, &key);
    }
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  // Short keys repeat often, so fewer than kKeys remain; the loops below must wrap at the vector's
  // own size.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Queries: the keys in a shuffled order, each with a random tail so that
// prefix search walks past the key.
struct Fixture {
  Fixture() : keys(MakeKeys()) {
    LoudsTrieBuilder builder;
    for (const std::string& key : keys) builder.Add(key);
    builder.Build();
    image = builder.image();
    // The trie reads these bytes in place, so image must stay unchanged while trie is in use; it
    // is declared before trie and thus destroyed after it.
    trie.Open(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    marisa::Keyset keyset;
    for (const std::string& key : keys) keyset.push_back(key.data(), key.size());
    marisa_trie.build(keyset);
    queries = keys;
    std::shuffle(queries.begin(), queries.end(), std::mt19937(2));
    // The tail is a whole key picked by stride: query 0 gets keys[0], query 1 gets keys[7919].
    // Only queries was shuffled, so keys is still sorted here.
    for (size_t i = 0; i < queries.size(); ++i) queries[i] += keys[(i * 7919) % keys.size()];
  }
  std::vector<std::string> keys;
  std::string image;
  LoudsTrie trie;
  marisa::Trie marisa_trie;
  std::vector<std::string> queries;
};

// Built on the first call and never deleted. Each benchmark calls this before its timed loop,
// which keeps construction out of the measurement.
Fixture& GetFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

// Looks keys up in sorted order, so each one is found and neighbours often share a prefix.
void BM_LoudsExact(benchmark::State& state) {
  Fixture& f = GetFixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.trie.ExactSearch(f.keys[i]));
    if (++i == f.keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoudsExact);

void BM_MarisaExact(benchmark::State& state) {
  Fixture& f = GetFixture();
  // One agent serves all iterations, so its construction is not timed.
  marisa::Agent agent;
  size_t i = 0;
  for (auto _ : state) {
    agent.set_query(f.keys[i].data(), f.keys[i].size());
    benchmark::DoNotOptimize(f.marisa_trie.lookup(agent));
    if (++i == f.keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarisaExact);

// A single descent finds each key that is a prefix of the query, since such a key ends at a
// terminal node on the path. An item here is one query, however many keys match.
void BM_LoudsPrefix(benchmark::State& state) {
  Fixture& f = GetFixture();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& query = f.queries[i];
    // A fresh node starts at the root; after a miss it lies past the children and cannot be walked
    // further.
    LoudsTrie::Node node;
    int found = 0;
    for (char c : query) {
      if (!f.trie.MoveToChildByLabel(static_cast<uint8_t>(c), &node)) break;
      // Summing ids rather than counting matches makes the id computation part of the measured
      // work.
      if (f.trie.IsTerminalNode(node)) found += f.trie.GetKeyIdOfTerminalNode(node);
    }
    benchmark::DoNotOptimize(found);
    if (++i == f.queries.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoudsPrefix);

void BM_MarisaPrefix(benchmark::State& state) {
  Fixture& f = GetFixture();
  marisa::Agent agent;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& query = f.queries[i];
    agent.set_query(query.data(), query.size());
    // Each call yields one more match, with the agent keeping the position until set_query starts
    // over. The two libraries number keys differently, so this sum need not equal the LOUDS one.
    int found = 0;
    while (f.marisa_trie.common_prefix_search(agent)) found += agent.key().id();
    benchmark::DoNotOptimize(found);
    if (++i == f.queries.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarisaPrefix);

}  // namespace
}  // namespace louds
}  // namespace storage
}  // namespace ruzen
