/*
 * Answers a question by trying its patterns on a model name, and keeps questions in a vector with
 * a map from name to position, which push_back, CopyFrom and Reset change together.
 */
#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"

#include "speech/sonel/engine/hmm/decision_trees/string_pattern_matcher.h"

namespace speech {
namespace sonel {
namespace hmm {

bool PattMatchQuestion::Satisfies(const std::string& name) const {
  for (const std::string& pattern : patterns_) {
    if (StringPatternMatcher::Match(name, pattern)) return true;
  }
  return false;
}

bool PattMatchQuestion::Satisfies(const Predictee& predictee) const {
  const auto* name = dynamic_cast<const PattMatchPredictee*>(&predictee);
  return name != nullptr && Satisfies(name->name());
}

bool PattMatchQuestions::push_back(PattMatchQuestion* question) {
  if (question == nullptr) return false;
  // emplace leaves the map alone when the name is held, so a refusal returns before the vector
  // changes. The size taken here is the position the question gets next.
  if (!index_.emplace(question->name(), questions_.size()).second) return false;
  questions_.push_back(question);
  return true;
}

const PattMatchQuestion* PattMatchQuestions::Find(const std::string& name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : questions_[it->second];
}

void PattMatchQuestions::CopyFrom(const PattMatchQuestions& other) {
  if (&other == this) return;
  // Must come before owner_ is overwritten: the old flag decides whether the old questions are
  // deleted.
  clear();
  index_ = other.index_;
  questions_ = other.questions_;
  owner_ = other.owner_;
}

void PattMatchQuestions::clear() {
  if (owner_) {
    for (PattMatchQuestion* question : questions_) delete question;
  }
  Reset();
}

void PattMatchQuestions::Reset() {
  index_.clear();
  questions_.clear();
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
