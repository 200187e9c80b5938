// crfpp_tts::EncoderFeatureIndex: the learning side's feature index. It
// reads a template file and training data (one token per line, columns
// separated by tabs or spaces, the reference tag last, a blank line between
// sentences), numbers the feature strings it meets, computes costs from the
// learner's double weights, and writes the binary model that
// DecoderFeatureIndex reads, directly or from a text model.
//
// Text model layout (save with the text flag, read by convert): the lines
// "version: 100", "cost-factor: C", "maxid: N", "xsize: X"; an empty line;
// the tag names one per line; an empty line; the unigram then the bigram
// templates; an empty line; one line "id string" per feature in key order;
// an empty line; the N weights one per line.
#ifndef CRFPP_TTS_ENCODER_FEATURE_INDEX_H_
#define CRFPP_TTS_ENCODER_FEATURE_INDEX_H_

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "crfpp_tts/feature_index.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace crfpp_tts {

class EncoderFeatureIndex : public FeatureIndex {
 public:
  EncoderFeatureIndex() = default;

  void calcCost(Node* node) const override;
  void calcCost(Path* path) const override;
  // The base id of `feature`, numbering new strings (maxid_ grows by the
  // tag count for "U" features, by its square for the others).
  int getID(const std::string& feature) override;

  // Reads the templates and the tag set, tracking the widest column the
  // templates use. False, with the reason in what().
  bool open(const char* template_file, const char* train_file);
  bool openTemplate(const char* filename);
  bool openTagSet(const char* filename);
  // Drops features seen fewer than `freq` times (freq > 1) and renumbers
  // the rest, rewriting the allocator's feature lists.
  bool shrink(size_t freq, Allocator* allocator);

  // Writes the binary model of the current weights (alpha, maxid_ of them,
  // normalised by their largest magnitude). False after an "Error: !("
  // line; a model without weights or with only zero weights is refused.
  bool SaveToFileResource(speech::tts::FileResource* fr);
  // The binary model as bytes; false as above.
  bool SaveToString(std::string* bytes);
  // Writes the binary model to `filename` (a temporary file renamed over
  // it) and, with `textmodel`, the text model to filename + ".txt".
  bool save(const char* filename, bool textmodel);
  // Writes the text model to `filename` the same way.
  bool saveText(const char* filename);
  // The text form that saveText writes.
  std::string TextModel() const;
  // Reads a text model and writes its binary model; the cost factor is 1.
  bool convert(const char* text_filename, const char* binary_filename);

  // Feature strings with their base ids and frequencies, in key order.
  const std::map<std::string, std::pair<int, unsigned int>>& dictionary() const { return dic_; }

 private:
  std::map<std::string, std::pair<int, unsigned int>> dic_;
  // The weights read by convert.
  std::vector<double> converted_alpha_;
};

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_ENCODER_FEATURE_INDEX_H_
