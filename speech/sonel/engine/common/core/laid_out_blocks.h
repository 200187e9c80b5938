// Test helper: the stored blocks of the engine's data files laid out byte
// by byte, without their writers, so that a test can check that a file made
// to the documented layout (by any tool) loads. Little-endian throughout.
//
//   dictionary block: uint32 image size S, the trie library's image of the
//     keys, zero bytes up to a multiple of 4 (nothing else when S is 0);
//   packed array: descriptor (2 x uint64), uint32 word count N, N uint64
//     words (the values packed by ShrunkArray::Write);
//   key-value trie block: uint32 total size, the dictionary block, the
//     packed values in key-id order;
//   fixed-point array: int32 m, int32 n, int32 count, the packed codes.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_LAID_OUT_BLOCKS_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_LAID_OUT_BLOCKS_H_

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/packed/marisa_trie.h"
#include "base/packed/shrunk_array.h"

namespace speech {
namespace sonel {
namespace testing_util {

template <typename T>
std::string LittleEndian(T value) {
  std::string bytes(sizeof(T), '\0');
  std::memcpy(&bytes[0], &value, sizeof(T));
  return bytes;
}
inline std::string Int32(int32_t value) { return LittleEndian(value); }
inline std::string Uint32(uint32_t value) { return LittleEndian(value); }
// A string as its int32 byte count and its bytes.
inline std::string CountedString(const std::string& text) {
  return Int32(static_cast<int32_t>(text.size())) + text;
}

// The trie of `keys` as the library builds it (the engine's flags, 5).
inline std::unique_ptr<MarisaTrie> TrieOf(const std::vector<std::string>& keys) {
  return std::unique_ptr<MarisaTrie>(MarisaTrie::BuildFromSymbols(keys, 5));
}

inline std::string DictionaryBlock(const MarisaTrie* trie) {
  if (trie == nullptr) return Uint32(0);
  std::string image;
  trie->WriteToString(&image);
  return Uint32(static_cast<uint32_t>(image.size())) + image +
         std::string((4 - image.size() % 4) % 4, '\0');
}

inline std::string PackedArray(const std::vector<uint32_t>& values) {
  uint64_t descriptor[2] = {0, 0};
  std::vector<uint64_t> words;
  if (!values.empty()) {
    ShrunkArray::Write(values.data(), static_cast<unsigned int>(values.size()), 3, descriptor,
                       &words);
  }
  std::string bytes = LittleEndian(descriptor[0]) + LittleEndian(descriptor[1]) +
                      Uint32(static_cast<uint32_t>(words.size()));
  for (uint64_t word : words) bytes += LittleEndian(word);
  return bytes;
}

// The key-value trie block of `values`, each value stored at its key's id.
inline std::string KeyValueTrieBlock(const std::map<std::string, uint32_t>& values) {
  std::vector<std::string> keys;
  for (const auto& entry : values) keys.push_back(entry.first);
  std::unique_ptr<MarisaTrie> trie = keys.empty() ? nullptr : TrieOf(keys);
  std::vector<uint32_t> by_id(keys.size(), 0);
  for (const auto& entry : values) by_id[trie->Lookup(entry.first)] = entry.second;
  const std::string body = DictionaryBlock(trie.get()) + PackedArray(by_id);
  return Uint32(static_cast<uint32_t>(4 + body.size())) + body;
}

// Values as 8-bit fixed-point codes with 7 fraction bits (value * 128, in
// two's complement), the codes' own byte order.
inline std::string FixedPointArray(const std::vector<double>& values) {
  std::vector<uint32_t> codes;
  for (double v : values) {
    codes.push_back(static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(v * 128))));
  }
  return Int32(0) + Int32(7) + Int32(static_cast<int32_t>(values.size())) + PackedArray(codes);
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_LAID_OUT_BLOCKS_H_
