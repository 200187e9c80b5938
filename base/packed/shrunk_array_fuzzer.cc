// Fuzzes the packed arrays as data files hold them: an element count, the
// two descriptor words and the array's words, bound with BindChecked and,
// when accepted, every element read (in order and at random) back; and a
// trie image read and walked.
//
// Input: uint32 element count; 16 bytes of descriptor; the words (the rest,
// whole words only).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "base/packed/marisa_trie.h"
#include "base/packed/shrunk_array.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The trie library reads any image: the whole input is one too.
  std::unique_ptr<speech::MarisaTrie> trie(speech::MarisaTrie::CreateFromBlob(
      std::string(reinterpret_cast<const char*>(data), size)));
  if (trie != nullptr) {
    std::vector<std::string> keys;
    trie->Predict("", nullptr, &keys);
    for (const std::string& key : keys) trie->Lookup(key);
    trie->Restore(trie->NumKeys());
  }

  if (size < 20) return 0;
  uint32_t n = 0;
  std::memcpy(&n, data, 4);
  n %= 1 << 16;
  uint64_t descriptor[2];
  std::memcpy(descriptor, data + 4, 16);
  std::vector<uint64_t> words((size - 20) / 8);
  if (!words.empty()) std::memcpy(words.data(), data + 20, 8 * words.size());
  std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
  if (!reader->BindChecked(words.data(), words.size(), descriptor, n)) return 0;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += reader->Get(i);
  for (uint32_t i = n; i-- > 0;) sum += reader->SharedGet(i);
  return sum == 1 ? 0 : 0;
}
