// Fast question matchers of the compact decision trees: every pattern is
// reduced to a text that must occur in the model name, and one matcher per
// model name answers many such tests quickly.
//
// FastSpecQueryData holds a registry's pattern texts (and their trie); a
// matcher refers to it, is initialised with one model name and then asked
// by pattern text or by pattern index (answers by index are cached):
//
//   FastSpecQuery_by_Ulbrim query(registry.query_data());
//   query.Initialize(model_name);
//   bool occurs;
//   if (!query.Query(pattern_index, &occurs)) ...   // an index not held
//
// A matcher belongs to one thread; the data are shared read-only and must
// outlive every matcher over them.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_FAST_SPEC_QUERY_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_FAST_SPEC_QUERY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "speech/sonel/engine/hmm/decision_trees/substring_trie.h"

namespace speech {
namespace sonel {
namespace hmm {

class QuestionTextAnswers;

class FastSpecQueryData {
 public:
  FastSpecQueryData() = default;
  FastSpecQueryData(const FastSpecQueryData&) = delete;
  FastSpecQueryData& operator=(const FastSpecQueryData&) = delete;

  // The texts are the patterns with every '*' removed; builds the trie.
  bool Initialize(const std::vector<std::string>& patterns);
  // `count` strings of the given byte sizes (not terminated); each text is
  // its string without one leading and one trailing '*'. Builds the trie.
  bool Initialize(const char* const* strings, const unsigned char* sizes, int count);
  // The set's members with every '*' removed, in the set's order; no trie.
  bool Initialize(const std::unordered_set<std::string>& patterns);

  // Forgets the texts and the trie.
  void Clear();

  int longest_pattern_length() const { return longest_pattern_length_; }
  const std::vector<std::string>& patterns() const { return patterns_; }
  const SubstringTrie* trie() const { return trie_.get(); }

 private:
  void Finish(bool build_trie);

  int longest_pattern_length_ = 0;
  std::vector<std::string> patterns_;
  std::unique_ptr<SubstringTrie> trie_;
};

// A matcher for one model name.
class FastSpecQueryBase {
 public:
  FastSpecQueryBase();
  virtual ~FastSpecQueryBase();
  // Prepares the matcher for `name`; call once.
  virtual bool Initialize(const std::string& name) = 0;
  // *answer: whether `text` occurs in the name. False on an unsupported
  // request.
  virtual bool Query(const std::string& text, bool* answer) = 0;
  // *answer: whether pattern text `index` of the data occurs in the name.
  // False for an index the data do not hold.
  virtual bool Query(uint16_t index, bool* answer) = 0;

  // The answers a regular tree set's questions gave one name, by question,
  // kept for the other trees asked about that name (a name's trees of all
  // streams and states share most of their questions). A set whose
  // questions are indexed answers from `text_answers` instead, made for its
  // index at the first lookup.
  struct QuestionAnswers {
    QuestionAnswers();
    ~QuestionAnswers();
    std::string name;
    std::unordered_map<const void*, bool> answers;
    std::unique_ptr<QuestionTextAnswers> text_answers;
  };
  QuestionAnswers* question_answers() { return &question_answers_; }

 protected:
  std::string name_;

 private:
  QuestionAnswers question_answers_;
};

// Indexes the name's characters (the first 15 positions of each byte) and
// tests a text only where its rarest character occurs.
class FastSpecQuery_by_Ulbrim : public FastSpecQueryBase {
 public:
  explicit FastSpecQuery_by_Ulbrim(const FastSpecQueryData& data);

  bool Initialize(const std::string& name) override;
  // Always true.
  bool Query(const std::string& text, bool* answer) override;
  bool Query(uint16_t index, bool* answer) override;

 private:
  static constexpr int kStoredPositions = 15;
  // Names kept longer than this are scanned linearly.
  static constexpr size_t kIndexedNameLimit = 254;
  struct CharEntry {
    uint16_t count = 0;
    uint16_t positions[kStoredPositions] = {};
  };

  const FastSpecQueryData* data_;
  size_t name_length_ = 0;  // The name without its padding.
  CharEntry index_[256];
  std::vector<uint16_t> cache_;  // Low byte: known; high byte: answer.
};

// Answers every pattern of the data's trie in one pass over the name.
class TrieSpecQuery : public FastSpecQueryBase {
 public:
  explicit TrieSpecQuery(const FastSpecQueryData& data);

  bool Initialize(const std::string& name) override;
  // Not supported: logs "Error: !(false)" and returns false.
  bool Query(const std::string& text, bool* answer) override;
  bool Query(uint16_t index, bool* answer) override;

 private:
  const FastSpecQueryData* data_;
  SubstringSearcher searcher_;
  std::vector<bool> found_;
};

// Whether `pattern` occurs in `text` at a position not before `start` (a
// negative start counts as 0). The slow form compares at every position;
// both give the same answer.
bool SlowPatternMatcher(const std::string& text, int start, const std::string& pattern);
bool FallbackPatternMatcher(const std::string& text, int start, const std::string& pattern);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_FAST_SPEC_QUERY_H_
