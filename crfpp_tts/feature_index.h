// crfpp_tts::FeatureIndex: the templates, tags and weights that a tagger
// decodes with, shared by the run-time index of model files
// (DecoderFeatureIndex) and the learning one (EncoderFeatureIndex).
//
// A template names columns of the current token or of its neighbours:
// "%x[r,c]" is column c of the token r rows away (-8 <= r <= 8), and reads
// the boundary words "_B-1" ... "_B-8" before the sentence and "_B+1" ...
// "_B+8" after it. Templates starting with "U" make unigram features (one
// weight per tag), those starting with "B" bigram features (one weight per
// pair of adjacent tags).
#ifndef CRFPP_TTS_FEATURE_INDEX_H_
#define CRFPP_TTS_FEATURE_INDEX_H_

#include <cstddef>
#include <string>
#include <vector>

#include "crfpp_tts/lattice.h"

namespace crfpp_tts {

class TaggerImpl;

extern const char* const BOS[8];
extern const char* const EOS[8];

class FeatureIndex {
 public:
  FeatureIndex() = default;
  FeatureIndex(const FeatureIndex&) = delete;
  FeatureIndex& operator=(const FeatureIndex&) = delete;
  virtual ~FeatureIndex() = default;

  // Node cost: cost_factor × the sum of the node's weights; path cost the
  // same over the path's bigram weights.
  virtual void calcCost(Node* node) const = 0;
  virtual void calcCost(Path* path) const = 0;
  // The base id of a feature string, -1 when the model does not know it.
  virtual int getID(const std::string& feature) = 0;

  // Expands `templ` at token `pos` of the tagger's sentence into *out;
  // false when the template is malformed or names a row or column out of
  // range.
  bool applyRule(std::string* out, const char* templ, size_t pos, const TaggerImpl& tagger);
  // The column text or boundary word of one reference whose "%x" has been
  // read (*cursor on "["); null on error. Leaves *cursor on the "]".
  const char* getIndex(const char** cursor, size_t pos, const TaggerImpl& tagger);
  // Expands every template of the tagger's sentence into its feature
  // cache; false on the first malformed template, with the reason appended
  // to *error (the tagger's own text: a shared index is never written while
  // taggers decode).
  bool buildFeatures(TaggerImpl* tagger, ErrorText* error);
  // Makes the tagger's lattice nodes and paths from its cached lists.
  void rebuildFeatures(TaggerImpl* tagger) const;

  const char* getTemplate() const { return templs_.c_str(); }
  size_t size() const { return maxid_; }
  size_t xsize() const { return xsize_; }
  size_t ysize() const { return y_.size(); }
  const char* y(size_t i) const { return y_[i].c_str(); }
  const std::vector<std::string>& tags() const { return y_; }
  const std::vector<std::string>& unigram_templates() const { return unigram_templs_; }
  const std::vector<std::string>& bigram_templates() const { return bigram_templs_; }
  double cost_factor() const { return cost_factor_; }
  void set_cost_factor(double c) { cost_factor_ = c; }
  // Learning weights (maxid_ doubles, not owned).
  void set_alpha(const double* alpha) { alpha_ = alpha; }
  const double* alpha() const { return alpha_; }
  const float* alpha_float() const { return alpha_float_.empty() ? nullptr : alpha_float_.data(); }
  const char* what() { return what_.str(); }

 protected:
  // Rebuilds the template text from the template lists.
  void MakeTemplateText();

  size_t maxid_ = 0;
  const double* alpha_ = nullptr;
  std::vector<float> alpha_float_;
  double cost_factor_ = 1.0;
  size_t xsize_ = 0;
  bool check_max_xsize_ = false;
  size_t max_xsize_ = 0;
  std::vector<std::string> unigram_templs_;
  std::vector<std::string> bigram_templs_;
  std::vector<std::string> y_;
  std::string templs_;
  ErrorText what_;
};

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_FEATURE_INDEX_H_
