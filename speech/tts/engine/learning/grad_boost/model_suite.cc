/*
 * Reads a suite in one forward pass over the resource and serves its models by name. The feature
 * dictionary comes first because its key count bounds the row map of each model that follows.
 * Lookups then return pointers owned by the suite.
 */
#include "speech/tts/engine/learning/grad_boost/model_suite.h"

#include <cstdint>

#include "learning/grad_boost/model_suite.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace tts {
namespace grad_boost {

bool ModelSuite::Load(FileResource* resource) {
  if (!feature_ids_.Load(resource)) {
    LOG(ERROR) << "Failed to load feature IDs!";
    return false;
  }
  int32_t count = 0;
  if (!sonel::stored_io::ReadValue(resource, &count) || count < 0) {
    LOG(ERROR) << "Failed to read number of models from file!";
    return false;
  }
  VLOG(1) << "Found " << count << " models in a suite.";
  int64_t total = 0;
  ::grad_boost::ModelSuitePB reading;
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadString(resource, reading.mutable_name())) {
      LOG(ERROR) << "Failed to read model name!";
      return false;
    }
    const std::string& name = reading.name();
    // Checked before the model body is read, so a repeated name ends the load and the earlier
    // model stays.
    if (models_.count(name) > 0) {
      LOG(ERROR) << "Duplicate model detected!";
      return false;
    }
    std::unique_ptr<Model> model(new Model);
    if (!model->Load(resource, feature_ids_.NumKeys())) {
      LOG(ERROR) << "Failed to read model \"" << name << "\" (id: " << i << ")!";
      return false;
    }
    // A binary model has two labels but one weight per row; with three labels, 10 rows count as 30
    // weights.
    total += model->classes_num() < 3
                 ? model->features_num()
                 : static_cast<int64_t>(model->classes_num()) * model->features_num();
    // Stored only after a successful load, so GetModel cannot return a half-read model.
    models_[name] = std::move(model);
  }
  VLOG(1) << "Model suite has " << total << " weights.";
  return true;
}

const Model* ModelSuite::GetModel(const std::string& name) const {
  const auto it = models_.find(name);
  return it == models_.end() ? nullptr : it->second.get();
}

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech
