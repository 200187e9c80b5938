// RegularDecisionTreeRegistry: the decision trees of a standard HMM voice,
// read from and written to the TREES section of the voice file:
//
//   <TREES>
//   <mcp>
//   ...the stream's HTS text (questions and trees)...
//   </mcp>
//   ...
//   </TREES>
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_REGISTRY_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_REGISTRY_H_

#include <memory>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/question_text_index.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"

namespace speech {
namespace sonel {
namespace hmm {

class RegularDecisionTreeRegistry : public DecisionTreeRegistry<RegularDecisionTreeSet> {
 public:
  RegularDecisionTreeRegistry() = default;

  // Reads the section with one stream per type of `types`, in that order,
  // and indexes the questions of all its sets in one QuestionTextIndex.
  // Sets stored before a failure stay in the registry, not indexed.
  bool Load(tts::FileResource* file, const std::vector<ModelType>& types) override;
  // Writes the section with the streams of `types`, in that order; false
  // for a type the registry does not hold or a failing write.
  bool Save(tts::FileResource* file, const std::vector<ModelType>& types) const override;

  // The index of the sets' questions; null until a Load succeeds.
  const QuestionTextIndex* question_index() const { return question_index_.get(); }

 private:
  std::unique_ptr<QuestionTextIndex> question_index_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_REGISTRY_H_
