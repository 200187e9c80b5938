// DecisionTreeRegistry<T>: the decision-tree sets of a voice, one owned set
// per stream, ordered by model type, with the query data that fast question
// matchers over this registry read. The regular and the compact registry
// derive from it and read and write their own stored forms.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_DECISION_TREE_REGISTRY_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_DECISION_TREE_REGISTRY_H_

#include <map>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/decision_trees/model_type.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

template <typename T>
class DecisionTreeRegistry : public std::map<ModelType, T*> {
 public:
  DecisionTreeRegistry() = default;
  DecisionTreeRegistry(const DecisionTreeRegistry&) = delete;
  DecisionTreeRegistry& operator=(const DecisionTreeRegistry&) = delete;
  // Deletes every set.
  virtual ~DecisionTreeRegistry() {
    for (auto& entry : *this) delete entry.second;
  }

  // Reads the streams of `types` (in that order) from `file`; false after
  // logging why.
  virtual bool Load(tts::FileResource* file, const std::vector<ModelType>& types) = 0;
  // Writes the streams of `types`; false after logging why.
  virtual bool Save(tts::FileResource* file, const std::vector<ModelType>& types) const = 0;

  // The set of `type`, or null.
  const T* Find(ModelType type) const {
    const auto it = this->find(type);
    return it == this->end() ? nullptr : it->second;
  }

  const FastSpecQueryData& query_data() const { return query_data_; }

 protected:
  FastSpecQueryData query_data_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_DECISION_TREE_REGISTRY_H_
