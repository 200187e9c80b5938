// LookupPrefix over the dictionary the build compiled from mecab-ipadic
// (data/ja-JP/japanese.dict of $ENGINE_BINARY_DIR, else ./build) at every
// character of a 10 kB Japanese text, beside a marisa::Trie common-prefix
// search over the same surfaces; the data set's load time, in place and
// from a copy; and the opening of the key trie beside the rank indexes it
// builds.
#include <marisa.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/dictionary_file.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"

namespace ruzen {
namespace tokenizer {
namespace {

std::string Dir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  return v != nullptr ? v : fallback;
}

struct Fixture {
  Fixture() {
    const std::string bytes =
        file::ReadFile(Dir("ENGINE_BINARY_DIR", "build") + "/data/ja-JP/japanese.dict");
    if (bytes.empty()) {
      std::fprintf(stderr, "no data/ja-JP/japanese.dict: build data_ja_jp_dictionary first\n");
      std::exit(1);
    }
    size = bytes.size();
    words.resize(size / 4 + 1);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(words.data()));
    if (!DeserializeEmbeddedDataSet(view(), &allocated, &set) ||
        !dictionary.Init(&codec, set.dictionary_image, static_cast<int>(set.dictionary_image_size))) {
      std::exit(1);
    }
    // The same surfaces for marisa: every key of the key trie, decoded.
    dictionary::DictionaryFile file;
    file.OpenFromImage(set.dictionary_image, static_cast<int>(set.dictionary_image_size));
    int key_size = 0;
    const char* key_image = file.GetSection(codec.GetSectionNameForKey(), &key_size);
    storage::louds::LoudsTrie keys;
    keys.Open(reinterpret_cast<const uint8_t*>(key_image), key_size);
    key_trie = StringPiece(key_image, key_size);
    marisa::Keyset keyset;
    char buffer[storage::louds::LoudsTrie::kMaxDepth + 1];
    for (int id = 0; id < keys.num_keys(); ++id) {
      StringPiece encoded;
      std::string surface;
      keys.RestoreKeyStringById(id, buffer, &encoded);
      codec.DecodeKey(encoded, &surface);
      keyset.push_back(surface.data(), surface.size());
    }
    marisa_trie.build(keyset);
    // About 10 kB of the test sentences.
    const std::string sentences = file::ReadFile(
        Dir("ENGINE_SOURCE_DIR", ".") + "/japanese_segmenter/testdata/sentences.txt");
    while (text.size() < 10000) text += sentences.substr(0, 10000 - text.size());
    while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    for (size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
  }
  StringPiece view() const { return StringPiece(reinterpret_cast<const char*>(words.data()), size); }

  std::vector<uint32_t> words;
  size_t size = 0;
  StringPiece key_trie;  // the key trie's image inside the data set
  AllocatedDataSet allocated;
  EmbeddedDataSet set;
  ReverseDictionaryCodec codec;
  Dictionary dictionary;
  marisa::Trie marisa_trie;
  std::string text;
  std::vector<size_t> starts;
};

Fixture& Get() {
  static Fixture* f = new Fixture;
  return *f;
}

class Counter : public Dictionary::Callback {
 public:
  ResultType OnToken(StringPiece, const Dictionary::Token& token) override {
    count += token.cost & 1;
    return TRAVERSE_CONTINUE;
  }
  int count = 0;
};

void BM_LookupPrefix(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    Counter counter;
    for (size_t start : f.starts) f.dictionary.LookupPrefix(StringPiece(f.text).substr(start), &counter);
    benchmark::DoNotOptimize(counter.count);
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_LookupPrefix);

// Baseline: marisa's common-prefix search of the same surfaces (keys only,
// no tokens).
void BM_MarisaCommonPrefix(benchmark::State& state) {
  Fixture& f = Get();
  marisa::Agent agent;
  for (auto _ : state) {
    int found = 0;
    for (size_t start : f.starts) {
      agent.set_query(f.text.data() + start, f.text.size() - start);
      while (f.marisa_trie.common_prefix_search(agent)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_MarisaCommonPrefix);

// Opening the data set, the matrix and the dictionary over the bytes in
// place, and after copying them first (as a loader that owns its bytes).
void BM_LoadInPlace(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    AllocatedDataSet allocated;
    EmbeddedDataSet set;
    DeserializeEmbeddedDataSet(f.view(), &allocated, &set);
    auto connector = Connector::Create(set.matrix, set.matrix_size);
    Dictionary dictionary;
    benchmark::DoNotOptimize(dictionary.Init(&f.codec, set.dictionary_image,
                                             static_cast<int>(set.dictionary_image_size)));
  }
}
BENCHMARK(BM_LoadInPlace)->Unit(benchmark::kMillisecond);

void BM_LoadFromCopy(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    std::vector<uint32_t> copy(f.words);
    AllocatedDataSet allocated;
    EmbeddedDataSet set;
    DeserializeEmbeddedDataSet(StringPiece(reinterpret_cast<const char*>(copy.data()), f.size),
                               &allocated, &set);
    auto connector = Connector::Create(set.matrix, set.matrix_size);
    Dictionary dictionary;
    benchmark::DoNotOptimize(dictionary.Init(&f.codec, set.dictionary_image,
                                             static_cast<int>(set.dictionary_image_size)));
  }
}
BENCHMARK(BM_LoadFromCopy)->Unit(benchmark::kMillisecond);

// The same with every token list checked against the matrix size.
void BM_LoadCheckingTokens(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    auto connector = Connector::Create(f.set.matrix, f.set.matrix_size);
    Dictionary dictionary;
    benchmark::DoNotOptimize(dictionary.Init(&f.codec, f.set.dictionary_image,
                                             static_cast<int>(f.set.dictionary_image_size),
                                             connector->size()));
  }
}
BENCHMARK(BM_LoadCheckingTokens)->Unit(benchmark::kMillisecond);

// Opening the key trie: its rank indexes and the checks of its bits (a
// breadth-first tree, no terminal bit beyond the last node) ...
void BM_OpenKeyTrie(benchmark::State& state) {
  const StringPiece image = Get().key_trie;
  for (auto _ : state) {
    storage::louds::LoudsTrie trie;
    benchmark::DoNotOptimize(
        trie.Open(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
  }
}
BENCHMARK(BM_OpenKeyTrie)->Unit(benchmark::kMicrosecond);

// ... beside its baseline, the rank indexes of its louds and terminal bits
// alone.
void BM_IndexKeyTrieBits(benchmark::State& state) {
  const uint8_t* image = reinterpret_cast<const uint8_t*>(Get().key_trie.data());
  const int louds_size = static_cast<int>(LoadUint32LE(image));
  const int terminal_size = static_cast<int>(LoadUint32LE(image + 4));
  for (auto _ : state) {
    storage::louds::SimpleSuccinctBitVectorIndex louds, terminal;
    louds.Init(image + 16, louds_size);
    terminal.Init(image + 16 + louds_size, terminal_size);
    benchmark::DoNotOptimize(louds.GetNum1Bits() + terminal.GetNum1Bits());
  }
}
BENCHMARK(BM_IndexKeyTrieBits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
