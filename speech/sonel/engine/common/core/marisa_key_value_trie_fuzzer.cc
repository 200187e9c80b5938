// Fuzzes the stored tries: a string dictionary and the key-value tries of
// 16-bit and 32-bit values, each loaded from the input, every key restored
// and looked up again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"

namespace {

template <typename T>
void KeyValueTrie(speech::tts::FileResource* file) {
  file->Seek(speech::tts::FileResource::FROM_START, 0);
  speech::sonel::MarisaKeyValueTrie<T> trie;
  if (!trie.Load(file)) return;
  for (unsigned int id = 0; id < trie.NumKeys() && id < 4096; ++id) {
    std::string key;
    T value;
    if (trie.RestoreKey(id, &key)) trie.Lookup(key, &value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::sonel::MarisaDictionary dictionary;
    if (dictionary.Load(file)) {
      std::vector<std::string> keys;
      std::vector<unsigned int> ids;
      dictionary.PrefixSearch("", &keys, &ids);
      for (const std::string& key : keys) dictionary.HasKey(key);
      std::string restored;
      dictionary.RestoreKey(dictionary.NumKeys(), &restored);
    }
    KeyValueTrie<unsigned short>(file);
    KeyValueTrie<unsigned int>(file);
  });
  return 0;
}
