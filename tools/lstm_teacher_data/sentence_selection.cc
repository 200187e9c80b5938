/*
 * Extracts quoted examples from gloss lines, turns the acceptable ones into sentences and deals
 * them into held-out and training lists. An empty string from the sentence step means refusal, and
 * the selection drops it. Accepted sentences pass through a sorted set, so the order before the
 * shuffle depends on their text and not on where they occurred. The lists then take consecutive,
 * disjoint ranges of the shuffled pool.
 */
#include "tools/lstm_teacher_data/sentence_selection.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>

namespace lstm_teacher_data {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool Allowed(char c) { return IsLetter(c) || c == ' ' || c == '\'' || c == ',' || c == '-'; }

}  // namespace

std::vector<std::string> GlossExamples(const std::string& line) {
  std::vector<std::string> examples;
  if (line.empty() || line[0] == ' ') return examples;
  const size_t bar = line.find(" | ");
  if (bar == std::string::npos) return examples;
  size_t at = bar + 3;
  while (true) {
    const size_t open = line.find('"', at);
    if (open == std::string::npos) break;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) break;
    examples.push_back(line.substr(open + 1, close - open - 1));
    // Moving past the closing quote keeps it from opening the next example. An unpaired last quote
    // yields nothing: | "b c"; "d gives only b c.
    at = close + 1;
  }
  return examples;
}

std::string ExampleSentence(const std::string& example) {
  const size_t first = example.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = example.find_last_not_of(' ');
  std::string text = example.substr(first, last - first + 1);
  if (!IsLetter(text[0])) return "";
  int words = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!Allowed(text[i])) return "";
    if (text[i] == ' ') {
      // The first character is known to be a letter, so i is at least 1 here. Words are counted as
      // spaces plus one: four single spaces make five words, the fewest accepted.
      if (text[i - 1] == ' ') return "";
      ++words;
    }
  }
  if (words < 5 || words > 20) return "";
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

SentenceLists SelectSentences(const std::vector<std::string>& lines, uint64_t seed,
                              int heldout_count, int training_count, int paragraph_count) {
  SentenceLists lists;
  std::set<std::string> distinct;
  for (const std::string& line : lines) {
    for (const std::string& example : GlossExamples(line)) {
      ++lists.examples;
      std::string sentence = ExampleSentence(example);
      // Duplicates are found after capitalising, so examples differing only in the case of their
      // first letter count once.
      if (!sentence.empty()) distinct.insert(std::move(sentence));
    }
  }
  lists.distinct = static_cast<int64_t>(distinct.size());
  std::vector<std::string> pool(distinct.begin(), distinct.end());
  // Fisher-Yates with the generator's raw 64-bit draws: std::shuffle and
  // the standard distributions may differ between libraries.
  std::mt19937_64 generator(seed);
  for (size_t i = pool.size(); i > 1; --i) {
    // The draw may pick the element's own place, which leaves it there.
    const size_t j = static_cast<size_t>(generator() % i);
    std::swap(pool[i - 1], pool[j]);
  }
  // A negative count becomes 0 before the cast, which would otherwise make it huge.
  const size_t heldout = std::min(pool.size(), static_cast<size_t>(std::max(heldout_count, 0)));
  size_t training = pool.size() - heldout;
  if (training_count >= 0) training = std::min(training, static_cast<size_t>(training_count));
  lists.heldout.assign(pool.begin(), pool.begin() + heldout);
  lists.training.assign(pool.begin() + heldout, pool.begin() + heldout + training);
  size_t next = heldout + training;
  // Paragraphs use only what is left: with 10 sentences, 3 held out and 2 for training, next is 5
  // and one paragraph fits. A negative training count leaves none.
  for (int p = 0; p < paragraph_count && next + kParagraphSentences <= pool.size(); ++p) {
    std::string paragraph = pool[next++];
    for (int k = 1; k < kParagraphSentences; ++k) paragraph += " " + pool[next++];
    lists.training.push_back(std::move(paragraph));
  }
  return lists;
}

}  // namespace lstm_teacher_data
