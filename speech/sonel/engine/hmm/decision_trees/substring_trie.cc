/*
 * Enters the patterns into a mutable tree of TrieBuildNode, which Build then copies into the
 * SubstringTrie that searches read; the building tree dies with BuildFromPatterns, and the caller
 * owns the result. SubstringSearcher starts a state at the root for each character of the text and
 * moves the live states one level down, so overlapping occurrences are followed side by side.
 * States are slots in pool_, whose indices move between free_ and active_.
 */
#include "speech/sonel/engine/hmm/decision_trees/substring_trie.h"

#include <algorithm>

namespace speech {
namespace sonel {
namespace hmm {

SubstringTrie::~SubstringTrie() {
  for (auto& child : children_) delete child.second;
}

const SubstringTrie* SubstringTrie::Child(unsigned char c) const {
  const auto it = children_.find(c);
  return it == children_.end() ? nullptr : it->second;
}

SubstringTrie* SubstringTrie::BuildFromPatterns(const std::vector<std::string>& patterns) {
  TrieBuildNode root(0);
  for (size_t i = 0; i < patterns.size(); ++i) {
    root.AddPattern(patterns[i], static_cast<uint16_t>(i));
  }
  return root.Build(static_cast<uint16_t>(patterns.size()));
}

SubstringTrie* SubstringTrie::BuildFromPatterns(
    const std::vector<std::pair<std::string, uint16_t>>& patterns) {
  TrieBuildNode root(0);
  int count = 0;
  for (const auto& pattern : patterns) {
    root.AddPattern(pattern.first, pattern.second);
    count = std::max(count, pattern.second + 1);
  }
  return root.Build(static_cast<uint16_t>(count));
}

TrieBuildNode::~TrieBuildNode() {
  for (auto& child : children_) delete child.second;
}

TrieBuildNode* TrieBuildNode::GetOrAddChild(char c) {
  // A reference to the map slot itself, so the node created below is stored without a second
  // lookup.
  TrieBuildNode*& child = children_[static_cast<unsigned char>(c)];
  if (child == nullptr) child = new TrieBuildNode(depth_ + 1);
  return child;
}

void TrieBuildNode::AddPattern(const std::string& pattern, uint16_t index) {
  TrieBuildNode* node = this;
  for (char c : pattern) node = node->GetOrAddChild(c);
  node->is_end_ = true;
  node->pattern_index_ = index;
}

SubstringTrie* TrieBuildNode::Build(uint16_t pattern_count) const {
  SubstringTrie* built;
  if (children_.empty()) {
    built = BuildLeaf();
  } else {
    std::map<unsigned char, SubstringTrie*> children;
    // Children are built first because a SubstringTrie takes them in its constructor. Their count
    // stays 0, as Search reads it from the root alone.
    for (const auto& child : children_) children[child.first] = child.second->Build(0);
    built = BuildBranch(children);
  }
  built->set_pattern_count(pattern_count);
  return built;
}

SubstringTrie* TrieBuildNode::BuildLeaf() const {
  return new SubstringTrie(depth_, pattern_index_, {});
}

SubstringTrie* TrieBuildNode::BuildBranch(
    const std::map<unsigned char, SubstringTrie*>& children) const {
  return new SubstringTrie(depth_, pattern_index_, children);
}

SubstringSearcher::SubstringSearcher(const SubstringTrie* root)
    : root_(root), template_state_{root, kNoPattern}, pool_(10, template_state_) {
  // Pushed in falling order, so free_.back() hands out slot 0 first.
  for (int i = 9; i >= 0; --i) free_.push_back(i);
}

void SubstringSearcher::ActivateRoot() {
  // Growing pool_ can move its elements, so no TrieState reference may be held across this call;
  // Search takes its references afterwards.
  if (free_.empty()) {
    const int old_size = static_cast<int>(pool_.size());
    pool_.resize(2 * old_size, template_state_);
    for (int i = 2 * old_size - 1; i >= old_size; --i) free_.push_back(i);
  }
  const int index = free_.back();
  free_.pop_back();
  active_.insert(active_.begin(), index);
  pool_[index] = template_state_;
}

void SubstringSearcher::Search(const std::string& text, std::vector<bool>* found) {
  // States still alive at the end of the previous text must not carry over into this one.
  for (int index : active_) free_.push_back(index);
  active_.clear();
  if (root_ == nullptr) return;
  found->resize(root_->pattern_count(), false);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    ActivateRoot();
    size_t kept = 0;
    // With "ab" as pattern 0 and "b" as pattern 1, the 'a' of text "ab" leaves one live state; on
    // 'b' the new state reaches pattern 1 and the older one pattern 0.
    for (size_t a = 0; a < active_.size(); ++a) {
      TrieState& state = pool_[active_[a]];
      const SubstringTrie* child = state.node->Child(c);
      if (child != nullptr) {
        state.node = child;
        state.pattern_index = child->pattern_index();
      }
      if (state.pattern_index != kNoPattern && state.pattern_index < found->size()) {
        (*found)[state.pattern_index] = true;
      }
      if (child != nullptr) {
        // kept never exceeds a, so survivors are packed in place without overwriting an unread
        // index.
        active_[kept++] = active_[a];
      } else {
        free_.push_back(active_[a]);
      }
    }
    active_.resize(kept);
  }
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
