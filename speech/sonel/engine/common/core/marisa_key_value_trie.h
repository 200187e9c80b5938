// speech::sonel::MarisaKeyValueTrie<T>: a static map from strings to 16-bit
// or 32-bit unsigned values: a MarisaDictionary of the keys and one
// bit-packed value per key id.
//
//   MarisaKeyValueTrie<uint16_t> trie;
//   trie.Add("mcp_s2_untied_1", 3);
//   if (!trie.Build(MarisaDictionary::MAXIMUM)) ...
//   uint16_t value;
//   if (trie.Lookup("mcp_s2_untied_1", &value)) ...
//
// Stored block (little-endian): uint32 total (the whole block, these four
// bytes included); the dictionary block; the ShrunkArrayStorage block of the
// values (value i belongs to key id i). Loaded from a memory-mapped file the
// trie image and the values are used in place, so the file must outlive the
// trie. Loading checks the total and that the values cover every key, so a
// corrupt block fails to load instead of being read out of bounds.
// Failures log through the engine-core logger and return false.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_KEY_VALUE_TRIE_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_KEY_VALUE_TRIE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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
  static_assert(std::is_same<T, unsigned int>::value || std::is_same<T, unsigned short>::value,
                "values are 16-bit or 32-bit unsigned");

 public:
  MarisaKeyValueTrie() : reader_(ShrunkArray::Reader::New()) {}
  MarisaKeyValueTrie(const MarisaKeyValueTrie&) = delete;
  MarisaKeyValueTrie& operator=(const MarisaKeyValueTrie&) = delete;

  // Collects one key and its value for the next Build (a key added twice
  // keeps the later value).
  void Add(const std::string& key, T value) { pending_.emplace_back(key, value); }

  // Replaces the content by the added keys and values; the pending list is
  // then empty. False (after an ERROR line) when the trie cannot be built.
  bool Build(MarisaDictionary::CompressionType compression) {
    std::map<std::string, T> map;
    for (const auto& item : pending_) map[item.first] = item.second;
    pending_.clear();
    return BuildFromMap(map, compression);
  }

  // Replaces the content by `map` (keys and values).
  bool BuildFromMap(const std::map<std::string, T>& map,
                    MarisaDictionary::CompressionType compression) {
    dictionary_.Clear();
    values_.Clear();
    bound_ = false;
    for (const auto& item : map) dictionary_.Add(item.first);
    if (!dictionary_.Build(compression)) return false;
    const unsigned int n = map.empty() ? 0 : dictionary_.NumKeys();
    std::vector<T> values(n, 0);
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

  // The key of dictionary id `id` (below NumKeys()); false for another id.
  bool RestoreKey(unsigned int id, std::string* key) const {
    return bound_ && id < dictionary_.NumKeys() && dictionary_.RestoreKey(id, key);
  }

  // Keys of the built or loaded trie (pending keys do not count).
  unsigned int NumKeys() const { return bound_ ? dictionary_.NumKeys() : 0; }
  // True when the trie holds no key and none is pending.
  bool IsEmpty() const { return NumKeys() == 0 && pending_.empty(); }

  // Same keys with the same values. The first difference is logged (sizes,
  // keys and values at INFO, unreadable entries at ERROR) and gives false.
  bool Equals(const MarisaKeyValueTrie& other) const {
    if (NumKeys() != other.NumKeys()) {
      SONEL_INFO("Mismatching sizes (%d vs. %d)!", static_cast<int>(NumKeys()),
                 static_cast<int>(other.NumKeys()));
      return false;
    }
    for (unsigned int id = 0; id < NumKeys(); ++id) {
      std::string key, other_key;
      if (!RestoreKey(id, &key) || !other.RestoreKey(id, &other_key)) {
        SONEL_ERROR("Unknown key ID %d!", static_cast<int>(id));
        return false;
      }
      T value = 0, other_value = 0;
      if (!Lookup(key, &value)) {
        SONEL_ERROR("Failed to get value for key \"%s\"!", key.c_str());
        return false;
      }
      if (!other.Lookup(other_key, &other_value)) {
        SONEL_ERROR("Failed to get value for key \"%s\"!", other_key.c_str());
        return false;
      }
      if (key != other_key) {
        SONEL_INFO("Mapping keys mismatch (%s vs. %s)!", key.c_str(), other_key.c_str());
        return false;
      }
      if (value != other_value) {
        SONEL_INFO("Values mismatch for key \"%s\"!", key.c_str());
        return false;
      }
    }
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
    pending_.clear();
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
  std::vector<std::pair<std::string, T>> pending_;
  ShrunkArrayStorage values_;
  uint32_t total_ = 0;
  std::unique_ptr<ShrunkArray::Reader> reader_;
  bool bound_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_KEY_VALUE_TRIE_H_
