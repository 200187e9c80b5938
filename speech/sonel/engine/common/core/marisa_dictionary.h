// speech::sonel::MarisaDictionary: a static string-to-id dictionary over a
// marisa trie, saved inside data files and memory-mapped when it can be.
//
// Keys are collected with Add and turned into a trie by Build; a key's id is
// the one the trie assigns (not the order of Add), so callers look keys up
// after building. Keys added after Build change nothing until the next Build.
//
// Stored form (little-endian): uint32 trie_size; the trie image of that many
// bytes (the linked marisa-trie 0.2 library's layout); zero bytes up to a
// multiple of 4. Blocks of an earlier writer with a uint64 checksum between
// the size and the image are read too (the checksum verified). Load checks
// the image's structure before using it (MarisaTrie). A mapped trie points
// into the resource's memory, which must outlive the dictionary.
//
// Failures log through the engine-core logger at error level and return
// false; no library exception escapes.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_DICTIONARY_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_DICTIONARY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/packed/marisa_trie.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class MarisaDictionary {
 public:
  // Build flags handed to the trie library unchanged.
  enum CompressionType { MAXIMUM = 5 };

  MarisaDictionary();
  ~MarisaDictionary();
  MarisaDictionary(const MarisaDictionary&) = delete;
  MarisaDictionary& operator=(const MarisaDictionary&) = delete;

  void Add(const std::string& key);
  void Reserve(size_t n);
  // Builds the trie from the added keys (replacing any previous trie); true
  // and nothing changed when no key was added.
  bool Build(CompressionType compression);

  // False without a trie; else *id receives the trie's answer (NotFound()
  // for an absent key) and the result tells whether the key is present.
  bool Lookup(const std::string& key, unsigned int* id) const;
  bool HasKey(const std::string& key) const;
  // True when `id` restores to a non-empty key.
  bool RestoreKey(unsigned int id, std::string* key) const;
  // Clears both vectors, then every key starting with `prefix` with its id;
  // returns their number (0 without a trie).
  int PrefixSearch(const std::string& prefix, std::vector<std::string>* keys,
                   std::vector<unsigned int>* ids) const;
  // The longest key that is a prefix of `text`; false without a trie or
  // when there is none.
  bool LongestMatch(const std::string& text, std::string* match) const;
  // The trie's key count, or the number of added keys without a trie.
  unsigned int NumKeys() const;
  // The stored size: 4 + trie_size + padding.
  uint64_t SizeInBytes() const;

  // Drops the trie and the added keys.
  void Clear();

  bool Save(tts::FileResource* resource) const;
  // Replaces the trie by the stored one (none when the stored size is 0).
  // False on a short read, a size beyond the end of the file, a bad image
  // or an earlier block whose checksum does not match; the dictionary then
  // has no trie.
  bool Load(tts::FileResource* resource);

 private:
  uint32_t trie_size_ = 0;
  std::unique_ptr<MarisaTrie> trie_;
  std::vector<std::string> keys_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_MARISA_DICTIONARY_H_
