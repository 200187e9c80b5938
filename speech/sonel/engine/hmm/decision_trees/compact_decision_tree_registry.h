// CompactDecisionTreeRegistry: all decision trees of a compressed HMM voice
// with the questions they ask, as one binary encoding (little-endian, no
// alignment between fields) that is read in place from a mapped voice file:
//
//   uint32 E   the bytes that follow, without the final padding
//   questions  (CompactQuestionRegistry)
//   uint8 T    streams; per stream, in increasing model type:
//              uint8 model type, uint16 K trees, K stored trees
//   padding    zero bytes up to a multiple of 4
//
// A registry is either compiled from a regular one (and then saved), or
// loaded from an encoding; lookups run on a loaded registry:
//
//   FastSpecQuery_by_Ulbrim query(registry.query_data());
//   query.Initialize(model_name);
//   unsigned short pdf;
//   registry.Find(kModelMcp)->FindPdfId(registry, model_name, state, pdf, &query);
//
// Loading checks every count against the file and every node value and
// string index against the encoding, so a corrupt file fails the load.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_REGISTRY_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_questions.h"
#include "speech/sonel/engine/hmm/decision_trees/decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"

namespace speech {
namespace sonel {
namespace hmm {

class CompactDecisionTreeRegistry : public DecisionTreeRegistry<CompactDecisionTreeSet> {
 public:
  CompactDecisionTreeRegistry() = default;

  // Compiles every stream of `regular` and validates every compiled tree
  // against its source. False after logging why.
  bool Compile(const RegularDecisionTreeRegistry& regular);

  // Writes the encoding with every stream held (the types are not used).
  bool Save(tts::FileResource* file, const std::vector<ModelType>& types) const override;
  // Reads an encoding: in place from a memory-backed file (which must
  // outlive the registry), else into an owned copy. The types are not used.
  bool Load(tts::FileResource* file, const std::vector<ModelType>& types) override;
  // The same from the plain file at `path`.
  bool Load(const std::string& path);
  // Parses the encoding after its size word in place.
  bool LoadMemoryMapped(tts::FileResource* file, const std::vector<ModelType>& types);

  // E: the encoding's size without its size word and padding.
  uint32_t EstimateBufferSize() const;
  // True when both loaded encodings hold the same bytes.
  bool Equal(const CompactDecisionTreeRegistry& other) const;

  const CompactQuestionRegistry& questions() const { return questions_; }

 private:
  // Deletes the sets and forgets the questions and the encoding.
  void Clear();

  bool owns_encoding_ = true;
  std::unique_ptr<CompactQuestionCompilerData> compiler_data_;
  CompactQuestionRegistry questions_;
  uint32_t encoding_size_ = 0;
  const char* encoding_ = nullptr;
  std::vector<char> owned_encoding_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_REGISTRY_H_
