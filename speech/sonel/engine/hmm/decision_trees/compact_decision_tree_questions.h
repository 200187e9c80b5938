// The questions of compact decision trees: every question is a list of
// indices into one table of pattern strings; a string is answered by
// whether its text (the pattern without its two stars) occurs in the model
// name.
//
// CompactQuestionCompilerData numbers the questions and strings of a
// regular registry; CompactQuestionRegistry holds the compiled (or mapped)
// strings and questions, and reads and writes their stored form:
//
//   uint16 S; S size bytes; the strings back to back;
//   uint16 Q; Q string-count bytes; per question its uint16 string indices.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_QUESTIONS_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_QUESTIONS_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/bidirectional_map.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_string_storage.h"
#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class RegularDecisionTreeRegistry;

// One compact question: its string count and its string indices (read in
// place whatever their alignment).
struct CompactQuestion {
  uint8_t size = 0;
  const unsigned char* indices = nullptr;
  uint16_t index(int k) const {
    uint16_t value;
    memcpy(&value, indices + 2 * k, 2);
    return value;
  }
};

// Question and string numbers of one compilation.
//
// Questions are numbered per distinct (name, patterns), so a name that two
// streams define with different patterns gets one number per definition.
// Every pattern must have the form "*text*" (or be "*"): compact trees test
// contained text only, so any other pattern would answer differently from
// the regular trees.
class CompactQuestionCompilerData {
 public:
  CompactQuestionCompilerData() : strings_("question strings") {}

  // Numbers the questions of every stream (increasing model type; each
  // set's questions from the most recently added) and their strings. False
  // after logging the first pattern not of the form "*text*", or a count
  // that the stored form cannot hold.
  bool AssembleStrings(const RegularDecisionTreeRegistry& registry);

  // The number of a question name (its first definition); false when none.
  bool LookupQuestionCompactNameId(const std::string& name, unsigned short& id) const;
  // The same as decimal text.
  bool LookupQuestionCompactName(const std::string& name, std::string& compact_name) const;
  // The number of this very definition (name and patterns).
  bool LookupQuestionCompactNameId(const PattMatchQuestion& question, unsigned short& id) const;
  bool LookupQuestionCompactName(const PattMatchQuestion& question,
                                 std::string& compact_name) const;

  const BidirectionalMap<unsigned short>& strings() const { return strings_; }
  const std::vector<std::vector<uint16_t>>& questions() const { return questions_; }

 private:
  std::unordered_map<std::string, unsigned short> numbers_;        // by definition
  std::unordered_map<std::string, unsigned short> first_numbers_;  // by name
  BidirectionalMap<unsigned short> strings_;
  std::vector<std::vector<uint16_t>> questions_;
};

class CompactQuestionRegistry {
 public:
  // Longest pattern string; most strings per question; most strings and
  // questions of a registry.
  static constexpr size_t kMaxStringLength = 254;
  static constexpr size_t kMaxQuestionStrings = 255;
  static constexpr size_t kMaxStrings = 65535;
  static constexpr size_t kMaxQuestions = 65534;

  CompactQuestionRegistry() = default;
  CompactQuestionRegistry(const CompactQuestionRegistry&) = delete;
  CompactQuestionRegistry& operator=(const CompactQuestionRegistry&) = delete;

  // Copies the strings of `data`; the questions refer to its index lists,
  // so `data` must outlive the registry (or the next Compile or Clear).
  bool Compile(const CompactQuestionCompilerData* data);
  // New compiler data for `registry` (owned by the caller) with this
  // registry compiled from it; null on failure.
  CompactQuestionCompilerData* Compile(const RegularDecisionTreeRegistry& registry);

  // Writes the stored form; false on a short write.
  bool Save(tts::FileResource* file) const;
  // Bytes that Save writes.
  uint32_t EstimateBufferSize() const;
  // Points into a memory-backed file at the stored form; false when the
  // file is not memory-backed or ends early.
  bool LoadMemoryMapped(tts::FileResource* file);
  // Forgets everything.
  void Clear();

  uint16_t num_questions() const { return static_cast<uint16_t>(question_sizes_.size()); }
  CompactQuestion question(uint16_t i) const {
    CompactQuestion q;
    q.size = question_sizes_[i];
    q.indices = question_indices_[i];
    return q;
  }
  const char* const* buffers() const { return storage_.strings(); }
  const unsigned char* sizes() const { return storage_.sizes(); }
  int num_strings() const { return static_cast<int>(storage_.size()); }
  const CompactStringStorage& storage() const { return storage_; }

 private:
  CompactStringStorage storage_;
  std::vector<uint8_t> question_sizes_;
  std::vector<const unsigned char*> question_indices_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_DECISION_TREE_QUESTIONS_H_
