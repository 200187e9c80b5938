/*
 * Wraps a tokenizer behind one owning pointer, which is null until data is loaded and again after
 * a failed Init; both parsing calls test it before forwarding the text and constraints.
 */
#include "japanese_segmenter/tts/japanese_segmenter.h"

#include <utility>

namespace ruzen {
namespace tts {

JapaneseSegmenter::JapaneseSegmenter() = default;

JapaneseSegmenter::JapaneseSegmenter(const char* data, size_t size)
    : tokenizer_(new tokenizer::JapaneseTokenizer(data, size)) {}

JapaneseSegmenter::JapaneseSegmenter(const tokenizer::EmbeddedDataSet& data_set)
    : tokenizer_(new tokenizer::JapaneseTokenizer(data_set)) {}

JapaneseSegmenter::~JapaneseSegmenter() = default;

bool JapaneseSegmenter::Init(const char* data, size_t size) {
  // The old tokenizer goes before the new one loads, so a failure never falls back to the earlier
  // data set.
  tokenizer_.reset(new tokenizer::JapaneseTokenizer);
  if (tokenizer_->Init(data, size)) return true;
  tokenizer_.reset();
  return false;
}

bool JapaneseSegmenter::Parse(const char* text, size_t size,
                              const std::vector<tokenizer::SegmentationConstraint>& constraints,
                              std::vector<tokenizer::Node>* nodes) const {
  return tokenizer_ != nullptr && tokenizer_->Parse(StringPiece(text, size), constraints, nodes);
}

std::unique_ptr<JapaneseSegmenter::BestPathIterator> JapaneseSegmenter::ParseNBest(
    const char* text, size_t size,
    const std::vector<tokenizer::SegmentationConstraint>& constraints) const {
  if (tokenizer_ == nullptr) return nullptr;
  std::unique_ptr<tokenizer::BestPathIterator> it =
      tokenizer_->ParseNBest(StringPiece(text, size), constraints);
  // Passed on as null: a wrapper around a null iterator would dereference it on the first call.
  if (it == nullptr) return nullptr;
  return std::unique_ptr<BestPathIterator>(new BestPathIterator(std::move(it)));
}

}  // namespace tts
}  // namespace ruzen
