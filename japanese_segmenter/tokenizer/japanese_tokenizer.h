// The dictionary-based Japanese tokenizer: segments a UTF-8 text into
// dictionary words, unknown runs and number expressions, each with its
// reading and its left and right POS strings, over one dictionary data set
// (embedded_data_set.h) read in place.
//
// Not thread-safe: `Parse` writes the connection-cost cache, so one
// tokenizer serves one parse at a time (callers serialise their calls).
#ifndef JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_H_
#define JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"

namespace ruzen {
namespace tokenizer {

// One output word.
struct Node {
  std::string surface;
  // Kana; "_" and the accent type follow when the dictionary has one. For
  // unknown words the surface.
  std::string reading;
  std::string left_pos;
  std::string right_pos;
};

struct SegmentationConstraint {
  enum Type {
    kBoundary = 0,    // a word boundary falls at `position`
    kNoBoundary = 1,  // no word boundary falls at `position`
    kReading = 2,     // [position, position + length) spells `reading`
  };
  int type = kBoundary;
  size_t position = 0;
  size_t length = 0;
  std::string reading;
};

class JapaneseTokenizerImpl;
class BestPathIteratorImpl;

// Segmentations in order of increasing cost.
class BestPathIterator {
 public:
  explicit BestPathIterator(std::unique_ptr<BestPathIteratorImpl> impl);
  virtual ~BestPathIterator();
  // True when no path is left.
  bool Done() const;
  void Next();
  // The current path as output nodes (as `Parse` makes them).
  void Get(std::vector<Node>* nodes) const;
  // The current path's total cost.
  int cost() const;

 private:
  std::unique_ptr<BestPathIteratorImpl> impl_;
};

class JapaneseTokenizer {
 public:
  JapaneseTokenizer();
  // Load `size` bytes of a data set (or a decoded one); failure is fatal.
  JapaneseTokenizer(const char* data, size_t size);
  explicit JapaneseTokenizer(const EmbeddedDataSet& data_set);
  virtual ~JapaneseTokenizer();
  JapaneseTokenizer(const JapaneseTokenizer&) = delete;
  JapaneseTokenizer& operator=(const JapaneseTokenizer&) = delete;

  // Replace the tables by those of the data set at `data` (4-aligned, kept
  // alive and unchanged by the caller while the tokenizer lives). False,
  // with an ERROR line, when the data set, its dictionary image, matrix or
  // POS tables do not load; the tokenizer then parses nothing.
  bool Init(const char* data, size_t size);
  bool Init(const EmbeddedDataSet& data_set);

  // Segments `text` under `constraints` (increasing positions) into
  // `nodes` (cleared first). False for an empty text (nodes untouched) or
  // without loaded tables.
  bool Parse(StringPiece text, const std::vector<SegmentationConstraint>& constraints,
             std::vector<Node>* nodes) const;
  // Null for an empty text or without loaded tables.
  std::unique_ptr<BestPathIterator> ParseNBest(
      StringPiece text, const std::vector<SegmentationConstraint>& constraints) const;

 private:
  std::unique_ptr<JapaneseTokenizerImpl> impl_;
};

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_H_
