// Fuzzes the compiled lexicons (formats 05 and 06) with the English
// phonology: load, the inspection lists, and lookups by spelling and by
// word id of everything listed and of a few made-up ids.
//
// An input that starts like a compiled lexicon is the file as it stands,
// without a digest: its trie images must pass their structure check or be
// refused. Any other input damages the packed arrays of a small English
// lexicon of the seed build (its first byte picks the format; the rest is
// XORed over the arrays' descriptors and words): every value a lookup takes
// from the arrays must be bounded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "file/file.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

namespace {

speech::tts::Phonology* phonology = nullptr;
// The small lexicons of formats 05 and 06, and the byte ranges of their
// packed arrays.
std::string lexicons[2];
std::vector<std::pair<size_t, size_t>> arrays[2];

constexpr size_t kHeader = 32;  // the two header lines

uint32_t Word32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, &bytes[at], 4);
  return value;
}

// Format 05: three key-value tries after the header, each its total size,
// a dictionary (its size, the image padded to 4 bytes) and the values'
// packed array (descriptor, word count, words).
std::vector<std::pair<size_t, size_t>> ArraysOf05(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> ranges;
  size_t at = kHeader;
  for (int trie = 0; trie < 3 && at + 8 <= bytes.size(); ++trie) {
    const uint32_t total = Word32(bytes, at);
    const uint32_t image = Word32(bytes, at + 4);
    const size_t values = at + 8 + image + (4 - image % 4) % 4;
    const uint32_t words = Word32(bytes, values + 16);
    if (values + 20 + 8ull * words <= bytes.size()) {
      ranges.emplace_back(values, 20 + 8ull * words);
    }
    at += total;
  }
  return ranges;
}

// Format 06: the mapping array is the last section.
std::vector<std::pair<size_t, size_t>> ArraysOf06(const std::string& bytes) {
  const size_t end = bytes.size();
  for (size_t at = end - 4; at > kHeader + 16; --at) {
    const uint32_t words = Word32(bytes, at);
    if (words > 0 && at + 4 + 8ull * words == end) return {{at - 16, 20 + 8ull * words}};
  }
  return {};
}

void LookUp(const speech::tts::Lexicon& lexicon, const std::vector<std::string>& spellings,
            const std::vector<std::string>& ids) {
  std::vector<speech::tts::LexicalWord> words;
  speech::tts::LexicalWord word;
  for (const std::string& spelling : spellings) {
    lexicon.GetWordsFromSpelling(spelling, &words);
    lexicon.ContainsSpelling(spelling);
  }
  for (const std::string& id : ids) {
    lexicon.GetWord(id, &word);
    lexicon.ContainsWordId(id);
  }
}

void LoadAndLookUp(const std::string& bytes) {
  fuzzing::InputFile input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::unique_ptr<speech::tts::FileResource> file(
      speech::tts::MmapFileResource::Open(input.path(), speech::tts::FileResource::READ));
  if (file == nullptr) return;
  std::unique_ptr<speech::tts::Lexicon> lexicon(speech::tts::Lexicon::Create(*phonology, file.get()));
  if (lexicon == nullptr) return;
  std::vector<std::string> spellings = {"", "a", "the", "0"};
  std::vector<std::string> ids = {"", "sil", "0", "1", "4294967295", "99999999999"};
  if (auto* compressed = dynamic_cast<speech::tts::CompressedLexicon*>(lexicon.get())) {
    for (const std::string& s : compressed->AllSpellings()) {
      spellings.push_back(s);
      for (const std::string& id : compressed->WordIdsFromSpelling(s)) ids.push_back(id);
    }
    for (const std::string& id : compressed->FixedWordIds()) ids.push_back(id);
  } else if (auto* binary = dynamic_cast<speech::tts::BinaryLexicon*>(lexicon.get())) {
    for (const std::string& s : binary->AllSpellings()) spellings.push_back(s);
    for (const std::string& id : binary->AllWordIds()) ids.push_back(id);
  }
  LookUp(*lexicon, spellings, ids);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  std::string text;
  phonology = new speech::tts::Phonology;
  if (!file::ReadFileToString(fuzzing::DataPath("phonology.textproto"), &text) ||
      !phonology->Setup(text)) {
    std::abort();
  }
  // Without the small lexicons only whole files are fuzzed.
  if (file::ReadFileToString(fuzzing::DataPath("small.lex05"), &lexicons[0])) {
    arrays[0] = ArraysOf05(lexicons[0]);
  }
  if (file::ReadFileToString(fuzzing::DataPath("small.lex06"), &lexicons[1]) &&
      lexicons[1].size() > kHeader + 20) {
    arrays[1] = ArraysOf06(lexicons[1]);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kMagic[] = "VELARTO_WORKS";
  if (size >= sizeof(kMagic) - 1 && std::memcmp(data, kMagic, sizeof(kMagic) - 1) == 0) {
    LoadAndLookUp(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  if (size == 0) return 0;
  const int format = data[0] % 2;
  if (arrays[format].empty()) return 0;
  std::string damaged = lexicons[format];
  size_t next = 1;
  for (const auto& range : arrays[format]) {
    for (size_t i = 0; i < range.second && next < size; ++i) damaged[range.first + i] ^= data[next++];
  }
  LoadAndLookUp(damaged);
  return 0;
}
