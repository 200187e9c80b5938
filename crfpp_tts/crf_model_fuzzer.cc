// Fuzzes the CRF model reader: a model loaded from the input tags a short
// sentence with weights decoded at each lookup, then with decompressed
// weights, reading the marginals and two best sequences.
//
// The feature trie inside a model is the trie library's image, which that
// library checks only for its sizes (a damaged image can crash a lookup or
// a key restoration; see marisa_key_value_trie_fuzzer, which covers it).
// When the input's fields before the trie parse, its trie block is
// therefore replaced by a valid one made here, and everything else of the
// input (header, tags, templates, weights) reaches the reader as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "crfpp_tts/crfpp.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace {

// A trie block of features that the seed templates (crfpp_tts/testdata)
// expand to over the rows below, with ids spread over small weight tables.
std::string* ValidTrie() {
  static std::string* block = [] {
    speech::sonel::MarisaKeyValueTrie<unsigned int> trie;
    const char* keys[] = {"U0:a", "U0:b", "U0:c", "U1:_B-1/a", "U1:b/a", "U1:c/b",
                          "B",    "B1:b", "B1:c", "B1:_B+1"};
    unsigned int id = 0;
    for (const char* key : keys) {
      trie.Add(key, id);
      id += 3;
    }
    auto* out = new std::string;
    speech::tts::StringFileResource writer(out);
    if (!trie.Build(speech::sonel::MarisaDictionary::MAXIMUM) || !trie.Save(&writer)) out->clear();
    return out;
  }();
  return block;
}

// The input with its trie block replaced, when the fields before it parse
// (the reader fails before the trie otherwise, and gets the input as is).
std::string WithValidTrie(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 4 + 4 + 8 + 4 + 4;
  auto u32 = [&](size_t offset, uint32_t* value) {
    if (offset > input.size() || input.size() - offset < 4) return false;
    memcpy(value, input.data() + offset, 4);
    return true;
  };
  for (int list = 0; list < 3; ++list) {
    uint32_t count = 0;
    if (!u32(at, &count)) return input;
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t length = 0;
      if (!u32(at, &length) || length > input.size()) return input;
      at += 4 + length;
    }
  }
  uint32_t total = 0;
  if (!u32(at, &total)) return input;
  const size_t end = total > input.size() - at ? input.size() : at + total;
  return input.substr(0, at) + *ValidTrie() + input.substr(end);
}

void TagOnce(crfpp_tts::Model* model, size_t xsize) {
  std::unique_ptr<crfpp_tts::Tagger> tagger(model->createTagger());
  if (tagger == nullptr) return;
  tagger->set_nbest(2);
  std::string row;
  for (size_t c = 0; c < xsize; ++c) row += (c % 3 == 0 ? "a\t" : c % 3 == 1 ? "b\t" : "c\t");
  for (int i = 0; i < 3; ++i) {
    if (!tagger->add(row.c_str())) return;
  }
  if (!tagger->parse()) return;
  for (size_t i = 0; i < tagger->size() && tagger->ysize() > 0; ++i) tagger->marginal(i);
  tagger->toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  ValidTrie();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string model_bytes = WithValidTrie(data, size);
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(model_bytes.data()),
                           model_bytes.size(), [](speech::tts::FileResource* file) {
    std::unique_ptr<crfpp_tts::Model> model(crfpp_tts::CreateModelFromFileResource(file));
    if (model == nullptr) return;
    model->getTemplate();
    // Rows of the model's width, when it is a reasonable one; tags are
    // bounded so that a lattice stays small.
    std::unique_ptr<crfpp_tts::Tagger> probe(model->createTagger());
    const size_t xsize = probe->xsize();
    if (xsize > 64 || probe->ysize() > 64) return;
    TagOnce(model.get(), xsize);
    if (model->DecompressWeights()) TagOnce(model.get(), xsize);
  });
  return 0;
}
