/*
 * Reduces question patterns to plain texts and tests whether they occur in a model name.
 * FastSpecQueryData is filled first, because a matcher sizes its cache or takes the trie from it
 * when constructed. The matcher is then given the name and asked by text or by index. One matcher
 * looks for the text around its rarest character and falls back to a linear search, while the
 * other finds every pattern in a single pass.
 */
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/decision_trees/question_text_index.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Whether `pattern` occurs in `text` at or after `start`.
bool Occurs(std::string_view text, int start, const std::string& pattern) {
  const size_t first = start < 0 ? 0 : static_cast<size_t>(start);
  // An empty pattern still occurs at first == text.size(), but not beyond it.
  if (first > text.size()) return false;
  return text.find(pattern, first) != std::string_view::npos;
}

// Inner stars go too: "*a*b*" becomes "ab".
std::string WithoutStars(const std::string& pattern) {
  std::string text;
  for (char c : pattern) {
    if (c != '*') text.push_back(c);
  }
  return text;
}

}  // namespace

// Defined here, where question_text_index.h is included, because the header only declares
// QuestionTextAnswers and unique_ptr needs the full type to delete it.
FastSpecQueryBase::QuestionAnswers::QuestionAnswers() = default;
FastSpecQueryBase::QuestionAnswers::~QuestionAnswers() = default;
FastSpecQueryBase::FastSpecQueryBase() = default;
FastSpecQueryBase::~FastSpecQueryBase() = default;

bool FastSpecQueryData::Initialize(const std::vector<std::string>& patterns) {
  Clear();
  for (const std::string& pattern : patterns) patterns_.push_back(WithoutStars(pattern));
  Finish(true);
  return true;
}

bool FastSpecQueryData::Initialize(const char* const* strings, const unsigned char* sizes,
                                   int count) {
  Clear();
  for (int i = 0; i < count; ++i) {
    std::string text(strings[i], sizes[i]);
    // Only the outer stars go: "*-aa+*" becomes "-aa+". A lone "*" is used up here and leaves an
    // empty text, hence the second empty() test.
    if (!text.empty() && text.front() == '*') text.erase(0, 1);
    if (!text.empty() && text.back() == '*') text.pop_back();
    patterns_.push_back(text);
  }
  Finish(true);
  return true;
}

bool FastSpecQueryData::Initialize(const std::unordered_set<std::string>& patterns) {
  Clear();
  for (const std::string& pattern : patterns) patterns_.push_back(WithoutStars(pattern));
  // trie() stays null after this form, and a pattern's index is its place in the set's iteration
  // order.
  Finish(false);
  return true;
}

void FastSpecQueryData::Clear() {
  // Must be reset, since Finish only ever raises it.
  longest_pattern_length_ = 0;
  patterns_.clear();
  trie_.reset();
}

void FastSpecQueryData::Finish(bool build_trie) {
  for (const std::string& text : patterns_) {
    longest_pattern_length_ = std::max(longest_pattern_length_, static_cast<int>(text.size()));
  }
  if (build_trie) trie_.reset(SubstringTrie::BuildFromPatterns(patterns_));
}

FastSpecQuery_by_Ulbrim::FastSpecQuery_by_Ulbrim(const FastSpecQueryData& data)
    : data_(&data), cache_(data.patterns().size(), 0) {}

bool FastSpecQuery_by_Ulbrim::Initialize(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    CharEntry& entry = index_[static_cast<unsigned char>(name[i])];
    if (entry.count < kStoredPositions) entry.positions[entry.count] = static_cast<uint16_t>(i);
    // Counting goes on past the stored positions, so Query can tell whether it has seen them all.
    if (entry.count < 0xffff) ++entry.count;
  }
  name_length_ = name.size();
  name_ = name;
  name_.append(data_->longest_pattern_length(), '\0');
  return true;
}

bool FastSpecQuery_by_Ulbrim::Query(const std::string& text, bool* answer) {
  // The search stays inside the name itself: the padding only keeps every
  // comparison within the kept text.
  const std::string_view name(name_.data(), name_length_);
  // The padding counts here: a 240-byte name with a longest pattern of 20 has size 260 and is
  // searched linearly.
  if (name_.size() > kIndexedNameLimit) {
    *answer = Occurs(name, 0, text);
    return true;
  }
  if (text.empty()) {
    *answer = true;
    return true;
  }
  // Picks the text's rarest character in the name. For "-c" in "a-b-c", '-' occurs twice and 'c'
  // once, so the pivot is 1; 'c' at position 4 gives start 3, which matches. A count of 0 leaves
  // nothing to try and ends in false.
  size_t pivot = 0;
  uint16_t pivot_count = 0xffff;
  for (size_t j = 0; j < text.size(); ++j) {
    const uint16_t count = index_[static_cast<unsigned char>(text[j])].count;
    if (count < pivot_count) {
      pivot = j;
      pivot_count = count;
      if (count <= 1) break;
    }
  }
  const CharEntry& entry = index_[static_cast<unsigned char>(text[pivot])];
  const int stored = std::min<int>(entry.count, kStoredPositions);
  for (int s = 0; s < stored; ++s) {
    const size_t q = entry.positions[s];
    // The text would begin before the name, and the unsigned subtraction would wrap.
    if (q < pivot) continue;
    const size_t start = q - pivot;
    if (start + text.size() <= name_length_ &&
        memcmp(name_.data() + start, text.data(), text.size()) == 0) {
      *answer = true;
      return true;
    }
  }
  // Every position of the pivot character was stored and tried.
  if (entry.count <= kStoredPositions) {
    *answer = false;
    return true;
  }
  // A remaining match has its pivot after the last stored position. With that position at 40 and a
  // text of 4 bytes, it starts at 38 or later, so searching from 36 misses nothing.
  const int start = static_cast<int>(entry.positions[kStoredPositions - 1]) -
                    static_cast<int>(text.size());
  *answer = Occurs(name, start, text);
  return true;
}

bool FastSpecQuery_by_Ulbrim::Query(uint16_t index, bool* answer) {
  if (index >= cache_.size()) return false;
  uint16_t& entry = cache_[index];
  if ((entry & 0xff) != 0) {
    *answer = (entry >> 8) != 0;
    return true;
  }
  const std::string& pattern = data_->patterns()[index];
  SOFT_CHECK(Query(pattern, answer), false);
  // 0 means not asked yet, 1 known and absent, 0x101 known and present.
  entry = static_cast<uint16_t>(1 | (*answer ? 0x100 : 0));
  return true;
}

TrieSpecQuery::TrieSpecQuery(const FastSpecQueryData& data)
    : data_(&data), searcher_(data.trie()) {}

bool TrieSpecQuery::Initialize(const std::string& name) {
  name_ = name;
  found_.clear();
  searcher_.Search(name, &found_);
  return true;
}

bool TrieSpecQuery::Query(const std::string& /*text*/, bool* /*answer*/) {
  SOFT_CHECK(false, false);
  return false;
}

bool TrieSpecQuery::Query(uint16_t index, bool* answer) {
  // Before Initialize, found_ is empty and every index is refused.
  if (index >= found_.size()) return false;
  *answer = found_[index];
  return true;
}

bool SlowPatternMatcher(const std::string& text, int start, const std::string& pattern) {
  const size_t first = start < 0 ? 0 : static_cast<size_t>(start);
  if (pattern.size() > text.size()) return false;
  // Adding on the left avoids an unsigned subtraction. An empty pattern matches for any start up
  // to text.size(), as in Occurs.
  for (size_t s = first; s + pattern.size() <= text.size(); ++s) {
    if (text.compare(s, pattern.size(), pattern) == 0) return true;
  }
  return false;
}

bool FallbackPatternMatcher(const std::string& text, int start, const std::string& pattern) {
  return Occurs(text, start, pattern);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
