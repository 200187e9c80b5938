/*
 * Builds small ranker models for tests by hashing feature names to weight positions, with one
 * shared hash for building and lookup.
 */
#include "speech/tts/engine/nlp/maxent_ranker/testing/ranker_model_testing.h"

#include "speech/portable/compat/farmhash.h"

namespace speech {
namespace tts {
namespace ranker_testing {

uint32_t FeatureIndex(const std::string& feature, int size) {
  // The size must be above zero, since it is the divisor.
  return farmhash::Fingerprint32(feature.data(), feature.size()) % static_cast<uint32_t>(size);
}

CompactRankerModel RankerModel(int size,
                               const std::vector<std::pair<std::string, float>>& weights) {
  CompactRankerModel model;
  model.set_hash_function("FarmHash32");
  for (int i = 0; i < size; ++i) model.add_weight(0.0f);
  for (const auto& feature : weights) {
    const uint32_t index = FeatureIndex(feature.first, size);
    // Adds instead of assigning: 0.5 and 0.25 on one index give 0.75.
    model.set_weight(index, model.weight(index) + feature.second);
  }
  return model;
}

}  // namespace ranker_testing
}  // namespace tts
}  // namespace speech
