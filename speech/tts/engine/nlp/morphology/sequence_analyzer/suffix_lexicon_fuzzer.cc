// Fuzzes the suffix-lexicon reader and its lookups: the input holds the
// lexicon's int32 digit_copy_offset, then its int32 set_count and the
// attribute-set storage (and anything after it, which is dropped); the
// harness puts them between a valid language code, case flag and tries in
// front and a valid names-and-values dictionary behind, loads the result
// and analyses words that reach every set id of the tries (some beyond the
// sets).
//
// Before all that, the input's first bytes may damage the front block and
// the dictionary (see fuzzing::TakeDamage): a damaged trie image, without a
// digest, must be refused by its structure check or walked within bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace {

const char* const kWords[] = {"дома", "рыбами", "рыба", "соль", "большой", "кот", "Дома"};

struct Blocks {
  std::string front;  // language code, case flag and the two tries
  std::string back;   // names and values
};

const Blocks& ValidBlocks() {
  static const Blocks* blocks = [] {
    auto* b = new Blocks;
    speech::sonel::MarisaKeyValueTrie<unsigned short> forms, endings;
    // Reversed keys.
    forms.Add("амод", 0);
    forms.Add("ьлос", 3);
    endings.Add("а", 1);
    endings.Add("има", 2);
    endings.Add("йо", 4);
    speech::sonel::MarisaDictionary names;
    for (const char* key : {"POS\x1f", "case\x1f", "edit\x1f", "BASE_FORM\x1f", "NOUN", "nom",
                            "+++", "1__0_0__0_", "2_а_0_0__0_", "x_y", "1_#_0_9__0_"}) {
      names.Add(key);
    }
    speech::tts::StringFileResource front(&b->front), back(&b->back);
    const uint8_t flag = 1;
    if (!speech::tts::WriteString("ru", &front) || !front.write("\0\0\0\0", 1, 4) ||
        !front.write(&flag, 1, 1) || !forms.Build(speech::sonel::MarisaDictionary::MAXIMUM) ||
        !endings.Build(speech::sonel::MarisaDictionary::MAXIMUM) || !forms.Save(&front) ||
        !endings.Save(&front) || !names.Build(speech::sonel::MarisaDictionary::MAXIMUM) ||
        !names.Save(&back)) {
      b->front.clear();
      b->back.clear();
    }
    return b;
  }();
  return *blocks;
}

// language code, digit_copy_offset (from the input), digit_param2, flag,
// tries, then the input's set count and storage, then the dictionary.
std::string Lexicon(const uint8_t* data, size_t size) {
  Blocks blocks = ValidBlocks();
  fuzzing::TakeDamage(&data, &size, &blocks.front);
  fuzzing::TakeDamage(&data, &size, &blocks.back);
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (size < 4) return input;
  // The front block holds: int32 length, "ru", int32 param2 (0), flag,
  // tries; the offset goes right after the language code.
  std::string out = blocks.front.substr(0, 6) + input.substr(0, 4) + blocks.front.substr(6);
  // int32 set_count, uint64 d0, uint64 d1, uint32 n, n words.
  size_t end = size;
  if (size >= 4 + 4 + 20) {
    uint32_t words = 0;
    memcpy(&words, data + 4 + 4 + 16, 4);
    const uint64_t storage_end = 4 + 4 + 20 + 8 * static_cast<uint64_t>(words);
    if (storage_end < size) end = static_cast<size_t>(storage_end);
  }
  out += input.substr(4, end - 4);
  out += blocks.back;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  speech::tts::InstallIcuNormalizers();
  ValidBlocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = Lexicon(data, size);
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           [](speech::tts::FileResource* file) {
    speech::tts::nlp::morphology::SuffixLexicon lexicon;
    if (!lexicon.Load(file)) return;
    std::vector<nlp::morphology::AttributeMap> analyses;
    for (const char* word : kWords) {
      lexicon.Analyses(word, {}, &analyses);
      lexicon.Analyses(word, {{"case", "nom"}}, &analyses);
    }
  });
  return 0;
}
