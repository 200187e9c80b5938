// The English sentences of the LSTM voice's teacher data: the quoted usage
// examples of the glosses of WordNet's data files (data.noun, data.verb,
// data.adj, data.adv of Debian's wordnet-base), filtered, made into
// sentences and split deterministically for a seed.
#ifndef TOOLS_LSTM_TEACHER_DATA_SENTENCE_SELECTION_H_
#define TOOLS_LSTM_TEACHER_DATA_SENTENCE_SELECTION_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lstm_teacher_data {

// The quoted examples of one line of a WordNet data file, in order: every
// "..." after the gloss bar " | ". Licence lines (a leading space) and lines
// without a gloss give none.
std::vector<std::string> GlossExamples(const std::string& line);

// The sentence made of an example, or "" when the example is refused: 5 to
// 20 words separated by single spaces (surrounding spaces trimmed), only
// ASCII letters, spaces, apostrophes, commas and hyphens, a letter first.
// The sentence is the example with its first letter capitalised and a full
// stop added.
std::string ExampleSentence(const std::string& example);

struct SentenceLists {
  std::vector<std::string> training;
  std::vector<std::string> heldout;
  // Examples seen, and distinct sentences kept after the filters.
  int64_t examples = 0;
  int64_t distinct = 0;
};

// The sentences of one training paragraph (one request of several
// sentences, as a reader sends a text whole).
constexpr int kParagraphSentences = 5;

// Selects from the examples of `lines` (the data files' lines in a fixed
// order): the distinct sentences, sorted, shuffled by a generator seeded
// with `seed`; the first `heldout_count` are held out and the next
// `training_count` (all when negative) are for training, one a line,
// followed by `paragraph_count` lines of kParagraphSentences more each,
// joined by spaces (as many whole paragraphs as the rest allows). The same
// lines and seed give the same lists on every platform.
SentenceLists SelectSentences(const std::vector<std::string>& lines, uint64_t seed,
                              int heldout_count, int training_count, int paragraph_count = 0);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_SENTENCE_SELECTION_H_
