// Answers the wildcard questions of a registry's regular trees with one pass
// of each model name. The text of every pattern of the form '*text*' (two
// stars, at the ends, no '?', a text not empty) goes into one SubstringTrie;
// a name's search finds which of those texts occur in it, and a question is
// then answered from those flags, its patterns of other forms going through
// StringPatternMatcher as before. The answers are those of
// PattMatchQuestion::Satisfies.
//
//   QuestionTextIndex index;
//   node->set_question_slot(index.AddQuestion(question));   // every node
//   index.Finish();                                          // builds the trie
//   QuestionTextAnswers answers(index);
//   answers.Reset(name);
//   bool yes = answers.Answer(node->question_slot());
//
// The index is read-only after Finish and may be shared by threads; an
// answers object belongs to one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_QUESTION_TEXT_INDEX_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_QUESTION_TEXT_INDEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"
#include "speech/sonel/engine/hmm/decision_trees/substring_trie.h"

namespace speech {
namespace sonel {
namespace hmm {

class QuestionTextIndex {
 public:
  QuestionTextIndex() = default;
  QuestionTextIndex(const QuestionTextIndex&) = delete;
  QuestionTextIndex& operator=(const QuestionTextIndex&) = delete;

  // The slot of `question` (not owned; it must outlive the index and keep
  // its patterns), given the next one when the question is new; -1 for
  // null or after Finish.
  int AddQuestion(const PattMatchQuestion* question);
  // Builds the trie of the texts; call once, after the last AddQuestion.
  void Finish();

  bool finished() const { return trie_ != nullptr; }
  size_t question_count() const { return questions_.size(); }
  size_t text_count() const { return text_ids_.size(); }
  // The question of `slot` (in range).
  const PattMatchQuestion* question(int slot) const { return questions_[slot].question; }
  const SubstringTrie* trie() const { return trie_.get(); }

 private:
  friend class QuestionTextAnswers;
  // Per pattern of a question, the index of its text in the trie, or
  // kPlainPattern for a pattern matched by StringPatternMatcher.
  static constexpr int32_t kPlainPattern = -1;
  struct Entry {
    const PattMatchQuestion* question;
    uint32_t first_pattern;  // Into pattern_texts_.
    uint32_t pattern_count;
  };

  std::vector<Entry> questions_;
  std::unordered_map<const PattMatchQuestion*, int> slots_;
  std::vector<int32_t> pattern_texts_;
  std::unordered_map<std::string, uint16_t> text_ids_;
  std::unique_ptr<SubstringTrie> trie_;
};

// The answers for one model name, computed when first asked; the trie is
// searched once per name, at the first question that needs it.
class QuestionTextAnswers {
 public:
  // `index` must be finished and outlive this object.
  explicit QuestionTextAnswers(const QuestionTextIndex& index);

  const QuestionTextIndex* index() const { return index_; }
  const std::string& name() const { return name_; }
  // Forgets the answers and takes `name` (copied).
  void Reset(const std::string& name);
  // The answer of the question of `slot` (in range) about the name.
  bool Answer(int slot);

 private:
  const QuestionTextIndex* index_;
  std::string name_;
  SubstringSearcher searcher_;
  bool searched_ = false;
  std::vector<bool> found_;     // By text index.
  std::vector<uint8_t> known_;  // By slot: 0 not yet asked, 1 no, 2 yes.
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_QUESTION_TEXT_INDEX_H_
