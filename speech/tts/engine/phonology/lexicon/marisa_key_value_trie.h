// speech::sonel::MarisaKeyValueTrie<unsigned int>: a static map from strings
// to 32-bit values: a MarisaDictionary of the keys and one bit-packed value
// per key id.
//
// Stored block (little-endian): uint32 total (the whole block, these four
// bytes included); the dictionary block; the ShrunkArrayStorage block of the
// values (value i belongs to key id i). Loaded from a memory-mapped file the
// trie image and the values are used in place, so the file must outlive the
// trie. Loading checks the total and that the values cover every key, so a
// corrupt block fails to load instead of being read out of bounds.
// Failures log through the engine-core logger and return false.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_MARISA_KEY_VALUE_TRIE_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_MARISA_KEY_VALUE_TRIE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {

template <typename T>
class MarisaKeyValueTrie {
  static_assert(std::is_same<T, unsigned int>::value, "values are 32-bit unsigned");

 public:
  MarisaKeyValueTrie() : reader_(ShrunkArray::Reader::New()) {}
  MarisaKeyValueTrie(const MarisaKeyValueTrie&) = delete;
  MarisaKeyValueTrie& operator=(const MarisaKeyValueTrie&) = delete;

  // Replaces the content by `map` (keys and values).
  bool BuildFromMap(const std::map<std::string, T>& map,
                    MarisaDictionary::CompressionType compression) {
    dictionary_.Clear();
    values_.Clear();
    bound_ = false;
    for (const auto& item : map) dictionary_.Add(item.first);
    if (!dictionary_.Build(compression)) return false;
    const unsigned int n = map.empty() ? 0 : dictionary_.NumKeys();
    std::vector<uint32_t> values(n, 0);
    for (const auto& item : map) {
      unsigned int id = 0;
      if (!dictionary_.Lookup(item.first, &id) || id >= n) {
        SONEL_ERROR("Failed to find key \"%s\"", item.first.c_str());
        return false;
      }
      values[id] = item.second;
    }
    if (n > 0) {
      uint64_t descriptor[2];
      std::vector<uint64_t> words;
      ShrunkArray::Write(values.data(), n, 3, descriptor, &words);
      values_.Assign(descriptor, words);
    }
    total_ = static_cast<uint32_t>(4 + dictionary_.SizeInBytes() + values_.SizeInBytes());
    return Bind();
  }

  // True and *value set when the key is present.
  bool Lookup(const std::string& key, T* value) const {
    unsigned int id = 0;
    if (!bound_ || !dictionary_.Lookup(key, &id)) return false;
    *value = static_cast<T>(reader_->SharedGet(id));
    return true;
  }

  const MarisaDictionary& dictionary() const { return dictionary_; }
  // The stored size of the block.
  uint32_t SizeInBytes() const { return total_; }

  bool Save(tts::FileResource* file) const {
    if (!stored_io::WriteItems(file, &total_, 1)) {
      SONEL_ERROR("Failed to write total structure size");
      return false;
    }
    if (!dictionary_.Save(file)) {
      SONEL_ERROR("Failed to save trie!");
      return false;
    }
    if (!values_.Save(file)) {
      SONEL_ERROR("Failed to write trie values");
      return false;
    }
    return true;
  }

  bool Load(tts::FileResource* file) {
    bound_ = false;
    const int64_t start = file->Tell();
    if (!stored_io::ReadValue(file, &total_)) {
      SONEL_ERROR("Failed to read total container size");
      return false;
    }
    if (!dictionary_.Load(file)) {
      SONEL_ERROR("Failed to load trie!");
      return false;
    }
    if (!values_.Load(file)) {
      SONEL_ERROR("Failed to read values");
      return false;
    }
    const int64_t consumed = file->Tell() - start;
    if (start < 0 || consumed != static_cast<int64_t>(total_)) {
      SONEL_ERROR("Corrupt trie structure: Expected %d bytes, got %d!", static_cast<int>(total_),
                  static_cast<int>(consumed));
      return false;
    }
    return Bind();
  }

 private:
  // Binds the reader when there are keys, checking that the values cover
  // every key id of the dictionary (an array of zeros may have no words).
  bool Bind() {
    if (dictionary_.NumKeys() == 0) return true;
    if (!values_.BindChecked(reader_.get(), dictionary_.NumKeys())) return false;
    bound_ = true;
    return true;
  }

  MarisaDictionary dictionary_;
  ShrunkArrayStorage values_;
  uint32_t total_ = 0;
  std::unique_ptr<ShrunkArray::Reader> reader_;
  bool bound_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_MARISA_KEY_VALUE_TRIE_H_
