#include "speech/sonel/engine/hmm/decision_trees/question_text_index.h"

#include "speech/sonel/engine/hmm/decision_trees/string_pattern_matcher.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Whether StringPatternMatcher::Match answers `pattern` by a plain
// substring search of its middle: exactly two stars, at the two ends, and
// no '?'. An empty middle (the pattern "**") stays with the matcher: the
// trie never reports an empty text.
bool IsContainedText(const std::string& pattern) {
  if (pattern.size() < 3 || pattern.front() != '*' || pattern.back() != '*') return false;
  for (size_t i = 1; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '*' || pattern[i] == '?') return false;
  }
  return true;
}

}  // namespace

int QuestionTextIndex::AddQuestion(const PattMatchQuestion* question) {
  if (question == nullptr || finished()) return -1;
  const auto known = slots_.find(question);
  if (known != slots_.end()) return known->second;
  const int slot = static_cast<int>(questions_.size());
  const std::vector<std::string>& patterns = question->patterns();
  questions_.push_back({question, static_cast<uint32_t>(pattern_texts_.size()),
                        static_cast<uint32_t>(patterns.size())});
  slots_.emplace(question, slot);
  for (const std::string& pattern : patterns) {
    int32_t text = kPlainPattern;
    if (IsContainedText(pattern)) {
      const std::string middle = pattern.substr(1, pattern.size() - 2);
      const auto it = text_ids_.find(middle);
      if (it != text_ids_.end()) {
        text = it->second;
      } else if (text_ids_.size() < kNoPattern) {
        // Trie indices are 16-bit and kNoPattern is taken; texts past that
        // many keep the matcher.
        text = static_cast<int32_t>(text_ids_.size());
        text_ids_.emplace(middle, static_cast<uint16_t>(text));
      }
    }
    pattern_texts_.push_back(text);
  }
  return slot;
}

void QuestionTextIndex::Finish() {
  if (finished()) return;
  std::vector<std::string> texts(text_ids_.size());
  for (const auto& text : text_ids_) texts[text.second] = text.first;
  trie_.reset(SubstringTrie::BuildFromPatterns(texts));
  slots_.clear();
}

QuestionTextAnswers::QuestionTextAnswers(const QuestionTextIndex& index)
    : index_(&index), searcher_(index.trie()), known_(index.question_count(), 0) {}

void QuestionTextAnswers::Reset(const std::string& name) {
  name_ = name;
  searched_ = false;
  known_.assign(index_->question_count(), 0);
}

bool QuestionTextAnswers::Answer(int slot) {
  uint8_t& known = known_[slot];
  if (known != 0) return known == 2;
  const QuestionTextIndex::Entry& entry = index_->questions_[slot];
  const std::vector<std::string>& patterns = entry.question->patterns();
  bool answer = false;
  if (patterns.size() != entry.pattern_count) {
    // The question changed after it was indexed.
    answer = entry.question->Satisfies(name_);
  } else {
    for (uint32_t p = 0; p < entry.pattern_count && !answer; ++p) {
      const int32_t text = index_->pattern_texts_[entry.first_pattern + p];
      if (text == QuestionTextIndex::kPlainPattern) {
        answer = StringPatternMatcher::Match(name_, patterns[p]);
        continue;
      }
      if (!searched_) {
        found_.clear();
        searcher_.Search(name_, &found_);
        searched_ = true;
      }
      answer = found_[text];
    }
  }
  known = answer ? 2 : 1;
  return answer;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
