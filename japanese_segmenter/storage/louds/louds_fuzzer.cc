// Fuzzes the LOUDS trie and the bit-vector-based array: open, then walk;
// a trie that opens must restore each of its keys when it is too small to
// hold a key longer than the restore buffer.
//
// An input whose first byte is even is a trie image as it stands (after
// that byte), an odd one an array image. Otherwise the input damages a
// small trie (or array) made by the builders here: its bytes from the
// second on are XORed over the image, so that the fuzzer starts from
// valid structures without seed files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array_builder.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"

namespace {

using ruzen::StringPiece;
using ruzen::storage::louds::BitVectorBasedArray;
using ruzen::storage::louds::BitVectorBasedArrayBuilder;
using ruzen::storage::louds::LoudsTrie;
using ruzen::storage::louds::LoudsTrieBuilder;

std::string* small_trie = nullptr;
std::string* small_array = nullptr;

void WalkTrie(const std::string& image) {
  LoudsTrie trie;
  if (!trie.Open(reinterpret_cast<const uint8_t*>(image.data()), image.size())) return;
  char buffer[LoudsTrie::kMaxDepth + 1];
  // An open trie is a tree whose parents have lower ids: with at most
  // kMaxDepth + 1 labels (so nodes), every key must restore.
  const uint32_t labels = ruzen::LoadUint32LE(image.data() + 12);
  const bool shallow = labels <= LoudsTrie::kMaxDepth + 1;
  const int keys = trie.num_keys() < 2000 ? trie.num_keys() : 2000;
  for (int id = -1; id <= keys; ++id) {
    StringPiece key;
    if (!trie.RestoreKeyStringById(id, buffer, &key)) {
      if (shallow && id >= 0 && id < trie.num_keys()) __builtin_trap();
      continue;
    }
    trie.ExactSearch(key);
    LoudsTrie::Node node;
    for (char c : key) {
      if (!trie.MoveToChildByLabel(static_cast<uint8_t>(c), &node)) break;
      trie.IsTerminalNode(node);
      trie.GetEdgeLabelToParentNode(node);
      if (trie.RestoreKeyString(node, buffer, &key) && !key.empty()) {
        volatile char first = key[0];
        (void)first;
      }
    }
  }
  for (const char* key : {"", "a", "ab", "abc", "\xE3\x81\x82"}) trie.ExactSearch(key);
}

void WalkArray(const std::string& image) {
  BitVectorBasedArray array;
  if (!array.Open(reinterpret_cast<const uint8_t*>(image.data()), image.size())) return;
  uint32_t sum = 0;
  for (int i = -1; i < 2000; ++i) {
    int length = 0;
    const char* record = array.Get(i, &length);
    if (record == nullptr) continue;
    for (int j = 0; j < length; ++j) sum += static_cast<uint8_t>(record[j]);
  }
  volatile uint32_t sink = sum;
  (void)sink;
}

std::string Damaged(const std::string& image, const uint8_t* data, size_t size) {
  std::string damaged = image;
  for (size_t i = 1; i < size && i - 1 < damaged.size(); ++i) damaged[i - 1] ^= data[i];
  return damaged;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  LoudsTrieBuilder trie;
  for (const char* key : {"a", "ab", "abc", "b", "ba", "\xE3\x81\x82", "\xE3\x81\x84", "z"}) trie.Add(key);
  trie.Build();
  small_trie = new std::string(trie.image());
  BitVectorBasedArrayBuilder array;
  array.SetSize(2, 3);
  for (const char* record : {"", "x", "abc", "abcdefgh", "12", "longer record"}) array.Add(record);
  array.Build();
  small_array = new std::string(array.image());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: WalkTrie(rest); break;
    case 1: WalkArray(rest); break;
    case 2: WalkTrie(Damaged(*small_trie, data, size)); break;
    default: WalkArray(Damaged(*small_array, data, size)); break;
  }
  return 0;
}
