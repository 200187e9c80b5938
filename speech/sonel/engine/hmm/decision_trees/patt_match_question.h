// The questions of HMM decision trees: a question is a name and a list of
// wildcard patterns (StringPatternMatcher) over a model name, answered yes
// when one of its patterns matches the whole name.
//
//   PattMatchQuestion* q = new PattMatchQuestion("C-a", {"*-a+*"});
//   PattMatchQuestions questions;       // owns what it holds
//   questions.push_back(q);             // false (q not taken) for a name held
//   q->Satisfies(PattMatchPredictee(label));
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_PATT_MATCH_QUESTION_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_PATT_MATCH_QUESTION_H_

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/decision_tree_base.h"

namespace speech {
namespace sonel {
namespace hmm {

// What a tree classifies: a model name, referred to (not copied); the name
// must outlive the predictee.
class PattMatchPredictee : public Predictee {
 public:
  explicit PattMatchPredictee(const std::string& name) : name_(name) {}
  const std::string& name() const { return name_; }

 private:
  const std::string& name_;
};

class PattMatchQuestion : public QuestionBase {
 public:
  PattMatchQuestion() = default;
  PattMatchQuestion(const std::string& name, const std::vector<std::string>& patterns)
      : name_(name), patterns_(patterns) {}

  // True as soon as one pattern, tried in order, matches the whole name.
  bool Satisfies(const std::string& name) const;
  // The same on the predictee's name; false for a predictee of another kind.
  bool Satisfies(const Predictee& predictee) const override;
  std::string GetName() const override { return name_; }

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::vector<std::string>& patterns() const { return patterns_; }
  std::vector<std::string>* mutable_patterns() { return &patterns_; }

 private:
  std::string name_;
  std::vector<std::string> patterns_;
  int flag_ = 0;  // Carried; nothing reads it.
};

// The questions of one tree set, in insertion order, with an index by name.
// When owning (the default) it deletes its questions in clear() and in its
// destructor.
class PattMatchQuestions {
 public:
  PattMatchQuestions() = default;
  PattMatchQuestions(const PattMatchQuestions&) = delete;
  PattMatchQuestions& operator=(const PattMatchQuestions&) = delete;
  ~PattMatchQuestions() { clear(); }

  // Replaces the contents (after clear()) by the other's questions, index
  // and owner flag. The questions are shared: when the other owns them it
  // must give that up (Reset or force_owner(false)).
  void CopyFrom(const PattMatchQuestions& other);

  // Appends `question` and takes it; false, adding nothing and taking
  // nothing, when a question of that name is held already.
  bool push_back(PattMatchQuestion* question);

  size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // The question `i` places from the most recently added (0: the last one).
  const PattMatchQuestion* operator[](size_t i) const {
    return questions_[questions_.size() - 1 - i];
  }
  // The question `i` places from the first.
  const PattMatchQuestion* at(size_t i) const { return questions_[i]; }
  // The question of that name, or null.
  const PattMatchQuestion* Find(const std::string& name) const;
  const std::vector<PattMatchQuestion*>& questions_list() const { return questions_; }

  // Deletes the questions when owning, then forgets them.
  void clear();
  // Forgets the questions without deleting them.
  void Reset();
  void force_owner(bool owner) { owner_ = owner; }
  bool owner() const { return owner_; }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<PattMatchQuestion*> questions_;
  bool owner_ = true;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_PATT_MATCH_QUESTION_H_
