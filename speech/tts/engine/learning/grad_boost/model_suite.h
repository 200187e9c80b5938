// speech::tts::grad_boost::ModelSuite: the named classifier models of one
// morphology pack and the feature dictionary whose key ids are the feature
// ids of their events.
//
// Stored form: the feature dictionary (MarisaDictionary); int32 model count;
// per model its name (int32 length and bytes) and the model (model.h).
// A failed load returns false after an ERROR line; the models read so far
// stay, and the owner discards the suite.
#ifndef SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_SUITE_H_
#define SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_SUITE_H_

#include <map>
#include <memory>
#include <string>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/tts/engine/learning/grad_boost/model.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace grad_boost {

class ModelSuite {
 public:
  ModelSuite() = default;
  ModelSuite(const ModelSuite&) = delete;
  ModelSuite& operator=(const ModelSuite&) = delete;

  bool Load(FileResource* resource);

  // The model of `name`, or null.
  const Model* GetModel(const std::string& name) const;
  const std::map<std::string, std::unique_ptr<Model>>& models() const { return models_; }
  // Feature strings to feature ids.
  const speech::sonel::MarisaDictionary& feature_ids() const { return feature_ids_; }

 private:
  std::map<std::string, std::unique_ptr<Model>> models_;
  speech::sonel::MarisaDictionary feature_ids_;
};

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_SUITE_H_
