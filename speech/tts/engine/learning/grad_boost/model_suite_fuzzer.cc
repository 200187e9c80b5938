// Fuzzes the model reader and the scoring paths: the input is a model's
// stored form after its label dictionary (int32 classes, int32 features,
// then bias terms, row map and weights), placed in a suite with a feature
// dictionary and a label dictionary made here; a loaded model then scores
// event sets over every feature id and some outside them.
//
// The input's first bytes may damage each dictionary block (see
// fuzzing::TakeDamage): a damaged trie image, without a digest, must be
// refused by its structure check or walked within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/tts/engine/learning/grad_boost/model_suite.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace {

constexpr int kFeatures = 8;

std::string DictionaryBlock(int keys, const char* prefix) {
  speech::sonel::MarisaDictionary dictionary;
  for (int i = 0; i < keys; ++i) dictionary.Add(prefix + std::to_string(i));
  std::string out;
  speech::tts::StringFileResource writer(&out);
  if (!dictionary.Build(speech::sonel::MarisaDictionary::MAXIMUM) || !dictionary.Save(&writer)) {
    out.clear();
  }
  return out;
}

// The suite around the input: the feature dictionary, one model "m" whose
// label dictionary fits the input's class count (two labels for a binary
// model, at most 16).
std::string Suite(const uint8_t* data, size_t size) {
  static const std::string* valid_features = new std::string(DictionaryBlock(kFeatures, "f"));
  std::string features = *valid_features;
  fuzzing::TakeDamage(&data, &size, &features);
  int32_t classes = 1;
  if (size >= 4) memcpy(&classes, data, 4);
  const int labels = classes == 1 ? 2 : classes < 2 ? 2 : classes > 16 ? 16 : classes;
  const int32_t count = 1, name_length = 1;
  std::string out = features;
  out.append(reinterpret_cast<const char*>(&count), 4);
  out.append(reinterpret_cast<const char*>(&name_length), 4);
  out += "m";
  const size_t head = size < 8 ? size : 8;
  out.append(reinterpret_cast<const char*>(data), head);
  if (size >= 8) {
    std::string label_block = DictionaryBlock(labels, "L");
    data += 8;
    size -= 8;
    fuzzing::TakeDamage(&data, &size, &label_block);
    out += label_block;
    out.append(reinterpret_cast<const char*>(data), size);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = Suite(data, size);
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           [](speech::tts::FileResource* file) {
    speech::tts::grad_boost::ModelSuite suite;
    if (!suite.Load(file)) return;
    const speech::tts::grad_boost::Model* model = suite.GetModel("m");
    if (model == nullptr) return;
    std::vector<speech::tts::grad_boost::Event> events;
    for (int32_t id = -1; id <= kFeatures; ++id) {
      events.push_back({id, 1.0f});
      std::map<std::string, double> probabilities;
      model->Predict(events, &probabilities);
      model->Predict({{id, 0.5f}}, nullptr);
    }
    model->IsApproximatelyEqual(*model);
    model->LabelStr(model->classes_num());
  });
  return 0;
}
