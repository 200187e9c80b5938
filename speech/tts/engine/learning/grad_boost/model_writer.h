// Writers of the classifier model and suite files (model.h, model_suite.h),
// used by the pack builder and by tests to make fixtures.
//
//   ModelSpec pos;
//   pos.labels = {"NOUN", "VERB", "ADJ"};
//   pos.bias = {0.1, -0.2, 0.0};
//   pos.weights["w=dom"] = {1.5, -0.5, 0.0};
//   std::map<std::string, ModelSpec> models = {{"POS", pos}};
//   if (!WriteModelSuite(models, 1e-4, resource)) ...
//
// Columns are given in the order of `labels`; the writer reorders them to
// the label dictionary's key ids. A binary model has labels {negative,
// positive}, one weight per feature and at most one bias term; it is written
// with one score column, negated when the dictionary puts the positive label
// first. Failures return false after an ERROR line.
#ifndef SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_WRITER_H_
#define SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_WRITER_H_

#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace grad_boost {

struct ModelSpec {
  // Two labels make a binary model, more a multi-class one.
  std::vector<std::string> labels;
  // Empty, or one term (binary) or one per label.
  std::vector<double> bias;
  // Feature string -> its weights (one for a binary model, else one per
  // label).
  std::map<std::string, std::vector<double>> weights;
};

// Writes one model; `feature_ids` gives the ids of the feature strings (the
// suite's dictionary) and `max_rmse` the allowed fixed-point error.
bool WriteModel(const ModelSpec& spec, const speech::sonel::MarisaDictionary& feature_ids,
                double max_rmse, FileResource* resource);

// Writes a suite: the dictionary of every feature string of every model
// (plus `extra_features`), then the models in name order.
bool WriteModelSuite(const std::map<std::string, ModelSpec>& models, double max_rmse,
                     FileResource* resource,
                     const std::vector<std::string>& extra_features = {});

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_WRITER_H_
