// The Japanese segmenter: the tokenizer library's interface towards the
// pipeline. Splits a UTF-8 text into words, each with its reading (kana,
// "_" and the accent type appended where the dictionary has one) and its
// left and right POS strings, over a dictionary data set read in place.
//
// The data bytes given to a constructor or `Init` must stay alive and
// unchanged while the segmenter lives. `Parse` writes the connection-cost
// cache: one segmenter serves one parse at a time, so callers sharing it
// serialise their calls.
#ifndef JAPANESE_SEGMENTER_TTS_JAPANESE_SEGMENTER_H_
#define JAPANESE_SEGMENTER_TTS_JAPANESE_SEGMENTER_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

namespace ruzen {
namespace tts {

class JapaneseSegmenter {
 public:
  // Forwards to the tokenizer's iterator.
  class BestPathIterator {
   public:
    explicit BestPathIterator(std::unique_ptr<tokenizer::BestPathIterator> it)
        : it_(std::move(it)) {}
    virtual ~BestPathIterator() = default;
    bool Done() const { return it_->Done(); }
    void Next() { it_->Next(); }
    void Get(std::vector<tokenizer::Node>* nodes) const { it_->Get(nodes); }
    int cost() const { return it_->cost(); }

   private:
    std::unique_ptr<tokenizer::BestPathIterator> it_;
  };

  // No tokenizer: Parse fails until Init succeeds.
  JapaneseSegmenter();
  // Loads the data set at once; a data set that does not load is fatal.
  JapaneseSegmenter(const char* data, size_t size);
  explicit JapaneseSegmenter(const tokenizer::EmbeddedDataSet& data_set);
  virtual ~JapaneseSegmenter();
  JapaneseSegmenter(const JapaneseSegmenter&) = delete;
  JapaneseSegmenter& operator=(const JapaneseSegmenter&) = delete;

  // Replaces the tokenizer by one over the data set at `data` (4-aligned).
  // False, with an ERROR line, when it does not load; the segmenter then
  // holds none.
  bool Init(const char* data, size_t size);

  // Segments `size` bytes at `text` under `constraints` into `nodes`.
  // False without a tokenizer, for an empty text (nodes untouched) or bad
  // constraints (ERROR line).
  bool Parse(const char* text, size_t size,
             const std::vector<tokenizer::SegmentationConstraint>& constraints,
             std::vector<tokenizer::Node>* nodes) const;
  // Segmentations by increasing cost; null without a tokenizer, for an
  // empty text or bad constraints.
  std::unique_ptr<BestPathIterator> ParseNBest(
      const char* text, size_t size,
      const std::vector<tokenizer::SegmentationConstraint>& constraints) const;

 private:
  std::unique_ptr<tokenizer::JapaneseTokenizer> tokenizer_;
};

}  // namespace tts
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TTS_JAPANESE_SEGMENTER_H_
