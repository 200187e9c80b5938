// Fuzzes the packed arrays as data files hold them, two ways, chosen by the
// first byte of the input:
//   even: the rest is a stored array as it stands: a uint32 element count,
//         the 16 bytes of the descriptor and the words;
//   odd:  the rest holds a count c (one byte), c 16-bit values packed by
//         Write at complexity 1 to 3 (by the first byte), then bytes XORed
//         over the written descriptor and words: a damaged real array.
// An array BindChecked accepts has every element read back, in order and at
// random. The whole input is also read as a trie image and walked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "base/packed/marisa_trie.h"
#include "base/packed/shrunk_array.h"

namespace {

void ReadAll(const uint64_t* words, uint64_t num_words, const uint64_t* descriptor, uint32_t n) {
  std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
  if (!reader->BindChecked(words, num_words, descriptor, n)) return;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += reader->Get(i);
  for (uint32_t i = n; i-- > 0;) sum += reader->SharedGet(i);
  if (sum == 1) reader->Get(0);
}

void StoredArray(const uint8_t* data, size_t size) {
  if (size < 20) return;
  uint32_t n = 0;
  std::memcpy(&n, data, 4);
  n %= 1 << 16;
  uint64_t descriptor[2];
  std::memcpy(descriptor, data + 4, 16);
  std::vector<uint64_t> words((size - 20) / 8);
  if (!words.empty()) std::memcpy(words.data(), data + 20, 8 * words.size());
  ReadAll(words.data(), words.size(), descriptor, n);
}

void DamagedArray(int complexity, const uint8_t* data, size_t size) {
  if (size < 1) return;
  const unsigned int n = data[0];
  if (size < 1 + 2 * static_cast<size_t>(n)) return;
  std::vector<uint16_t> values(n);
  if (n > 0) std::memcpy(values.data(), data + 1, 2 * n);
  uint64_t descriptor[2];
  std::vector<uint64_t> words;
  ShrunkArray::Write(values.data(), n, complexity, descriptor, &words);
  std::string stored(reinterpret_cast<const char*>(descriptor), 16);
  stored.append(reinterpret_cast<const char*>(words.data()), 8 * words.size());
  const uint8_t* damage = data + 1 + 2 * n;
  const size_t damage_size = size - 1 - 2 * n;
  for (size_t i = 0; i < damage_size && i < stored.size(); ++i) stored[i] ^= damage[i];
  std::memcpy(descriptor, stored.data(), 16);
  if (!words.empty()) std::memcpy(words.data(), stored.data() + 16, 8 * words.size());
  ReadAll(words.data(), words.size(), descriptor, n);
}

}  // namespace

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
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    StoredArray(data + 1, size - 1);
  } else {
    DamagedArray(1 + data[0] / 2 % 3, data + 1, size - 1);
  }
  return 0;
}
