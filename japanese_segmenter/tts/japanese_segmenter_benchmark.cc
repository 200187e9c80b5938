// Characters per second of JapaneseSegmenter::Parse over the dictionary the
// build compiled from mecab-ipadic (data/ja-JP/japanese.dict of
// $ENGINE_BINARY_DIR, else ./build): a few kB of mixed text (kana, kanji,
// digits, Latin) and the worst cases (a 2,000-character unknown run, many
// kanji numbers, a long reading span). Baselines over the same texts in the
// same run: the greedy longest match of ChunkSplitter and a marisa
// common-prefix search at every character, both over the same surfaces.
#include <marisa.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "japanese_segmenter/dictionary/dictionary_file.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tts/japanese_segmenter.h"
#include "speech/tts/engine/textnorm/japanese/chunk_splitter.h"

namespace ruzen {
namespace tts {
namespace {

using tokenizer::Node;
using tokenizer::SegmentationConstraint;

std::string Dir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  return v != nullptr ? v : fallback;
}

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

enum TextKind { kMixed = 0, kUnknownRun = 1, kKanjiNumbers = 2, kReadingSpan = 3 };

struct Fixture {
  Fixture() {
    bytes = file::ReadFile(Dir("ENGINE_BINARY_DIR", "build") + "/data/ja-JP/japanese.dict");
    if (bytes.empty() || !segmenter.Init(bytes.data(), bytes.size())) {
      std::fprintf(stderr, "no data/ja-JP/japanese.dict: build data_ja_jp_dictionary first\n");
      std::exit(1);
    }
    // The dictionary's surfaces, for the baselines.
    tokenizer::AllocatedDataSet allocated;
    tokenizer::EmbeddedDataSet set;
    tokenizer::DeserializeEmbeddedDataSet(bytes, &allocated, &set);
    dictionary::DictionaryFile file;
    file.OpenFromImage(set.dictionary_image, static_cast<int>(set.dictionary_image_size));
    tokenizer::ReverseDictionaryCodec codec;
    int key_size = 0;
    const char* key_image = file.GetSection(codec.GetSectionNameForKey(), &key_size);
    storage::louds::LoudsTrie keys;
    keys.Open(reinterpret_cast<const uint8_t*>(key_image), key_size);
    char buffer[storage::louds::LoudsTrie::kMaxDepth + 1];
    std::set<std::string> surfaces;
    marisa::Keyset keyset;
    for (int id = 0; id < keys.num_keys(); ++id) {
      StringPiece encoded;
      std::string surface;
      keys.RestoreKeyStringById(id, buffer, &encoded);
      codec.DecodeKey(encoded, &surface);
      keyset.push_back(surface.data(), surface.size());
      surfaces.insert(surface);
    }
    trie.build(keyset);
    splitter.reset(new speech::tts::japanese::ChunkSplitter(surfaces));

    // About 4 kB of the test sentences with digits and Latin words between.
    const std::string sentences = file::ReadFile(Dir("ENGINE_SOURCE_DIR", ".") +
                                                 "/japanese_segmenter/testdata/sentences.txt");
    std::string& mixed = texts[kMixed];
    for (size_t i = 0, line = 0; mixed.size() < 4000 && i < sentences.size(); ++line) {
      const size_t end = sentences.find('\n', i);
      mixed += sentences.substr(i, end - i);
      mixed += line % 3 == 0 ? "2027年1月1日に" : line % 3 == 1 ? "WiFiで" : "";
      i = end == std::string::npos ? sentences.size() : end + 1;
    }
    for (int i = 0; i < 2000; ++i) texts[kUnknownRun] += "가";  // Hangul: no dictionary word
    while (texts[kKanjiNumbers].size() < 4000) {
      texts[kKanjiNumbers] += "二千五百万円と三百四十五個、六千七百八十九億円。";
    }
    // A span of the whole text, read as the best path reads it.
    for (int i = 0; i < 20; ++i) texts[kReadingSpan] += "今日は良い天気です";
    std::vector<Node> nodes;
    segmenter.Parse(texts[kReadingSpan].data(), texts[kReadingSpan].size(), {}, &nodes);
    SegmentationConstraint span;
    span.type = SegmentationConstraint::kReading;
    span.length = texts[kReadingSpan].size();
    for (const Node& n : nodes) span.reading += n.reading.substr(0, n.reading.rfind('_'));
    constraints[kReadingSpan].push_back(span);
  }
  std::string bytes;
  JapaneseSegmenter segmenter;
  marisa::Trie trie;
  std::unique_ptr<speech::tts::japanese::ChunkSplitter> splitter;
  std::string texts[4];
  std::vector<SegmentationConstraint> constraints[4];
};

Fixture& Get() {
  static Fixture* f = new Fixture;
  return *f;
}

void BM_Parse(benchmark::State& state) {
  Fixture& f = Get();
  const std::string& text = f.texts[state.range(0)];
  std::vector<Node> nodes;
  for (auto _ : state) {
    f.segmenter.Parse(text.data(), text.size(), f.constraints[state.range(0)], &nodes);
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(Characters(text)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Parse)
    ->ArgName("text")
    ->DenseRange(kMixed, kReadingSpan)
    ->Unit(benchmark::kMicrosecond);

// Baseline: greedy longest match over the same surfaces.
void BM_ChunkSplitter(benchmark::State& state) {
  Fixture& f = Get();
  const std::string& text = f.texts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(f.splitter->Split(text).size());
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(Characters(text)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChunkSplitter)
    ->ArgName("text")
    ->DenseRange(kMixed, kReadingSpan)
    ->Unit(benchmark::kMicrosecond);

// Baseline: the dictionary lookups alone, as a marisa common-prefix search
// at every character.
void BM_MarisaCommonPrefix(benchmark::State& state) {
  Fixture& f = Get();
  const std::string& text = f.texts[state.range(0)];
  marisa::Agent agent;
  for (auto _ : state) {
    int found = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      agent.set_query(text.data() + i, text.size() - i);
      while (f.trie.common_prefix_search(agent)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(Characters(text)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MarisaCommonPrefix)
    ->ArgName("text")
    ->DenseRange(kMixed, kReadingSpan)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tts
}  // namespace ruzen
