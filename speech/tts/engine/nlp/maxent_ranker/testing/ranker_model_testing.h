// Hand-weighted ranker models for tests: a compact model of a chosen size
// whose weight vector holds the given weights at the hash positions of the
// given features (weights of features sharing a position add up).
#ifndef SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_TESTING_RANKER_MODEL_TESTING_H_
#define SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_TESTING_RANKER_MODEL_TESTING_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"

namespace speech {
namespace tts {
namespace ranker_testing {

// The weight index of `feature` in a model of `size` weights.
uint32_t FeatureIndex(const std::string& feature, int size);

// A "FarmHash32" model of `size` weights, zero but for `weights`.
CompactRankerModel RankerModel(int size,
                               const std::vector<std::pair<std::string, float>>& weights);

}  // namespace ranker_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_TESTING_RANKER_MODEL_TESTING_H_
