// A trie of pattern texts and a searcher that finds, in one pass over a
// model name, every pattern text that occurs in it.
//
//   std::unique_ptr<SubstringTrie> trie(SubstringTrie::BuildFromPatterns(texts));
//   SubstringSearcher searcher(trie.get());
//   std::vector<bool> found;
//   searcher.Search(name, &found);   // found[i]: texts[i] occurs in name
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_SUBSTRING_TRIE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_SUBSTRING_TRIE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {

constexpr uint16_t kNoPattern = 0xffff;

// One node: its depth (characters from the root), the index of the pattern
// that ends here (kNoPattern for none) and its children (owned). Only the
// root carries the pattern count (largest index + 1).
class SubstringTrie {
 public:
  SubstringTrie(int depth, uint16_t pattern_index,
                const std::map<unsigned char, SubstringTrie*>& children)
      : depth_(depth), pattern_index_(pattern_index), children_(children) {}
  ~SubstringTrie();
  SubstringTrie(const SubstringTrie&) = delete;
  SubstringTrie& operator=(const SubstringTrie&) = delete;

  // Pattern i gets index i; the root's count is the number of patterns.
  static SubstringTrie* BuildFromPatterns(const std::vector<std::string>& patterns);
  // The given indices; the root's count is the largest index + 1. A later
  // equal pattern overwrites the index of an earlier one.
  static SubstringTrie* BuildFromPatterns(
      const std::vector<std::pair<std::string, uint16_t>>& patterns);

  int depth() const { return depth_; }
  uint16_t pattern_index() const { return pattern_index_; }
  uint16_t pattern_count() const { return pattern_count_; }
  void set_pattern_count(uint16_t count) { pattern_count_ = count; }
  // The child for `c`, or null.
  const SubstringTrie* Child(unsigned char c) const;

 private:
  int depth_;
  uint16_t pattern_index_;
  uint16_t pattern_count_ = 0;
  std::map<unsigned char, SubstringTrie*> children_;
};

// The building form of the trie.
class TrieBuildNode {
 public:
  explicit TrieBuildNode(int depth) : depth_(depth) {}
  ~TrieBuildNode();
  TrieBuildNode(const TrieBuildNode&) = delete;
  TrieBuildNode& operator=(const TrieBuildNode&) = delete;

  TrieBuildNode* GetOrAddChild(char c);
  // Walks `pattern` from this node, creating children, and marks its end.
  void AddPattern(const std::string& pattern, uint16_t index);
  // The SubstringTrie of this subtree, with `pattern_count` on its root.
  SubstringTrie* Build(uint16_t pattern_count) const;
  SubstringTrie* BuildLeaf() const;
  SubstringTrie* BuildBranch(const std::map<unsigned char, SubstringTrie*>& children) const;

 private:
  std::map<unsigned char, TrieBuildNode*> children_;
  int depth_;
  bool is_end_ = false;
  uint16_t pattern_index_ = kNoPattern;
};

// One active search position.
struct TrieState {
  const SubstringTrie* node = nullptr;
  uint16_t pattern_index = kNoPattern;
};

// Searches texts against one trie (not owned); reuses its pool of states
// between searches. Belongs to one thread.
class SubstringSearcher {
 public:
  explicit SubstringSearcher(const SubstringTrie* root);

  // Starts a new state at the root (doubling the pool when it is used up).
  void ActivateRoot();
  // Sets (*found)[i] for every pattern i that occurs in `text`; the vector
  // is resized to the root's pattern count first (entries it keeps keep
  // their values).
  void Search(const std::string& text, std::vector<bool>* found);

 private:
  const SubstringTrie* root_;
  TrieState template_state_;
  std::vector<TrieState> pool_;
  std::vector<int> free_;
  std::vector<int> active_;  // Most recently activated first.
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_SUBSTRING_TRIE_H_
