/*
 * Loads a linear classifier from a resource and scores lists of feature events with it. Each
 * event's id is mapped to a row of weights, the row supplies one weight per class, and the weights
 * times the event values are added to the class biases; the winning index is then turned into a
 * label string. Load has to succeed with a non-zero feature id count before events can be scored,
 * because Row refuses ids at or above row_count_. The serializing methods unpack the same tables
 * into protos, which the approximate comparison uses.
 */
#include "speech/tts/engine/learning/grad_boost/model.h"

#include <cmath>
#include <sstream>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace tts {
namespace grad_boost {

namespace {

// Largest absolute difference at which two biases or two weights still count as equal.
constexpr double kTolerance = 1e-5;

}  // namespace

// The reader is created unbound; Load ties it to rows_.
Model::Model() : row_reader_(ShrunkArray::Reader::New()) {}

Model::~Model() = default;

// The parts are read one after another from the same resource, so the order of these reads is the
// storage format and must not change. After a failure some members already hold new data, but
// row_count_ is 0. With a feature_id_count of 0 loading can succeed, yet only an empty event list
// can then be scored.
bool Model::Load(FileResource* resource, uint32_t feature_id_count) {
  row_count_ = 0;
  if (!sonel::stored_io::ReadValue(resource, &classes_)) {
    LOG(ERROR) << "Failed to read classes count!";
    return false;
  }
  if (!sonel::stored_io::ReadValue(resource, &features_)) {
    LOG(ERROR) << "Failed to read features count!";
    return false;
  }
  VLOG(2) << "Found " << features_ << " features " << "and " << classes_ << " classes";
  if (classes_ < 1 || features_ < 0 || classes_ > kMaxClasses || features_ > kMaxFeatures) {
    LOG(ERROR) << "Bad model sizes: " << classes_ << " classes, " << features_
               << " features (at most " << kMaxClasses << " and " << kMaxFeatures << ")";
    return false;
  }
  // Each feature id has at most one row of weights.
  if (feature_id_count > 0 && static_cast<uint32_t>(features_) > feature_id_count) {
    LOG(ERROR) << "Bad model sizes: " << features_ << " rows of weights for "
               << feature_id_count << " feature ids";
    return false;
  }
  if (!labels_.Load(resource)) {
    LOG(ERROR) << "Failed to read labels!";
    return false;
  }
  if (!bias_.Load(resource)) {
    LOG(ERROR) << "Failed to load bias terms!";
    return false;
  }
  if (!rows_.Load(resource)) {
    LOG(ERROR) << "Failed to read shrunk IDs";
    return false;
  }
  if (!weights_.Load(resource)) {
    LOG(ERROR) << "Failed to load shrunk weights";
    return false;
  }
  // The parts must agree, so that scoring never reads beyond one of them.
  const uint32_t labels = labels_.NumKeys();
  // A one-class model stores a single column of weights but chooses between two labels; otherwise
  // there is one label per class, so 3 classes need 3 labels.
  const bool labels_fit = classes_ == 1 ? labels == 2 : labels == static_cast<uint32_t>(classes_);
  // Widened before multiplying so that the product cannot overflow 32 bits. For example, 10
  // features and 3 classes need exactly 30 weights. Biases may be missing altogether, but not in
  // part.
  const int64_t weight_count = static_cast<int64_t>(features_) * classes_;
  if (!labels_fit || (bias_.count() != 0 && bias_.count() != classes_) ||
      weights_.count() != weight_count) {
    LOG(ERROR) << "Inconsistent model: " << classes_ << " classes, " << labels << " labels, "
               << bias_.count() << " bias terms, " << weights_.count() << " weights for "
               << features_ << " features";
    return false;
  }
  if (feature_id_count > 0) {
    if (!rows_.BindChecked(row_reader_.get(), feature_id_count)) {
      LOG(ERROR) << "Failed to read shrunk IDs";
      return false;
    }
    // Set only after the reader is bound, since Row takes this count as permission to read.
    row_count_ = feature_id_count;
  }
  return true;
}

// True with kNoRow means that the id is valid but has no weights, so callers must test for it
// before indexing. On false, `row` may already hold the rejected number and must not be used.
bool Model::Row(int32_t id, uint32_t* row) const {
  if (id < 0 || static_cast<uint32_t>(id) >= row_count_) {
    LOG(ERROR) << "Failed to decode weight ID! (feature id " << id << " outside " << row_count_
               << " ids)";
    return false;
  }
  *row = static_cast<uint32_t>(row_reader_->SharedGet(static_cast<unsigned int>(id)));
  if (*row != kNoRow && *row >= static_cast<uint32_t>(features_)) {
    LOG(ERROR) << "Failed to decode weight ID! (row " << *row << " of feature id " << id << ")";
    return false;
  }
  return true;
}

// Asking for probabilities also switches on normalization; without them the raw scores decide. A
// failed prediction returns "" and leaves the map untouched. The map is keyed by label text, so if
// two classes shared a label, the later score would replace the earlier.
std::string Model::Predict(const std::vector<Event>& events,
                           std::map<std::string, double>* probabilities) const {
  std::vector<double> scores;
  int label = 0;
  const bool normalize = probabilities != nullptr;
  const bool ok = classes_ == 1 ? PredictBinary(events, &scores, normalize, &label)
                                : PredictMultiClass(events, &scores, normalize, &label);
  if (!ok) {
    LOG(ERROR) << "Predictor failed. Possibly corrupt data!";
    return "";
  }
  if (probabilities != nullptr) {
    probabilities->clear();
    for (size_t i = 0; i < scores.size(); ++i) {
      (*probabilities)[LabelStr(static_cast<int>(i))] = scores[i];
    }
  }
  return LabelStr(label);
}

// The sum acts as the log-odds of label 1. A sum of ln 3 gives e = 3 and p = 1/4, so the scores
// are 0.25 and 0.75 and label 1 wins. Equal scores, as with a sum of 0, also give label 1.
bool Model::PredictBinary(const std::vector<Event>& events, std::vector<double>* scores,
                          bool normalize, int* label) const {
  scores->assign(2, 0.0);
  float sum = 0.0f;
  if (bias_.count() > 0 && !bias_.Decode(0, &sum)) {
    LOG(ERROR) << "Failed to decode bias term!";
    return false;
  }
  VLOG(2) << "inner_product: " << sum;
  for (const Event& event : events) {
    uint32_t row = kNoRow;
    if (!Row(event.id, &row)) return false;
    float weight = 0.0f;
    // With one class the row number is itself the weight index. An id without a row keeps weight
    // 0, and an id listed twice counts twice.
    if (row != kNoRow && !weights_.Decode(row, &weight)) {
      LOG(ERROR) << "Failed to decode feature weight!";
      return false;
    }
    VLOG(2) << "feature: " << event.id << " wt: " << weight;
    sum += event.value * weight;
  }
  if (normalize) {
    const float e = static_cast<float>(std::exp(static_cast<double>(sum)));
    const double p = 1.0 / (static_cast<double>(e) + 1.0);
    (*scores)[0] = p;
    (*scores)[1] = 1.0 - p;
  } else {
    (*scores)[0] = 0.0;
    (*scores)[1] = sum;
  }
  *label = (*scores)[0] > (*scores)[1] ? 0 : 1;
  return true;
}

// Weights lie row by row: with 3 classes, row 2 owns the weights 6, 7 and 8. The row is widened to
// 64 bits before the multiplication so that the index cannot wrap.
bool Model::PredictMultiClass(const std::vector<Event>& events, std::vector<double>* scores,
                              bool normalize, int* label) const {
  const int k_classes = classes_;
  scores->assign(k_classes, 0.0);
  for (int k = 0; k < k_classes; ++k) {
    if (bias_.count() > 0) {
      float bias = 0.0f;
      if (!bias_.Decode(k, &bias)) {
        LOG(ERROR) << "Failed to decode bias term!";
        return false;
      }
      (*scores)[k] = bias;
    }
    VLOG(1) << "bias for class: " << k << " is: " << (*scores)[k];
  }
  for (const Event& event : events) {
    uint32_t row = kNoRow;
    if (!Row(event.id, &row)) return false;
    if (row == kNoRow) continue;
    for (int j = 0; j < k_classes; ++j) {
      float weight = 0.0f;
      if (!weights_.Decode(static_cast<uint64_t>(row) * k_classes + j, &weight)) {
        LOG(ERROR) << "Failed to decode feature weight!";
        return false;
      }
      (*scores)[j] += event.value * weight;
      VLOG(1) << "feature_id: " << event.id << " with value: " << event.value
              << " for class: " << j << " has weight: " << weight << " sum: " << (*scores)[j];
    }
  }
  // Softmax: scores of 0 and ln 3 become 1 and 3, the total is 4, and the results are 0.25 and
  // 0.75.
  if (normalize) {
    float total = 0.0f;
    for (double& score : *scores) {
      score = std::exp(score);
      total = static_cast<float>(total + score);
    }
    const float inverse = 1.0f / total;
    for (double& score : *scores) score *= static_cast<double>(inverse);
  }
  int best = 0;
  for (int k = 1; k < k_classes; ++k) {
    // The strict comparison keeps the lowest index on a tie, unlike the one-class case, where
    // label 1 wins.
    if ((*scores)[k] > (*scores)[best]) best = k;
  }
  *label = best;
  return true;
}

std::string Model::LabelStr(int index) const {
  std::string key;
  if (index < 0 || !labels_.RestoreKey(static_cast<unsigned int>(index), &key) ||
      static_cast<unsigned int>(index) >= labels_.NumKeys()) {
    LOG(ERROR) << "Failed to restore key for " << index;
    return "";
  }
  return key;
}

// max_feature_id receives the number of weight rows. On false the header may be partly filled.
bool Model::SerializeHeader(::grad_boost::ModelHeaderPB* header) const {
  header->Clear();
  header->set_max_feature_id(features_);
  for (unsigned int i = 0; i < labels_.NumKeys(); ++i) {
    std::string label;
    if (!labels_.RestoreKey(i, &label)) return false;
    header->add_label(label);
    // A one-class model has two labels but at most one bias, so the second label adds no bias
    // term.
    if (static_cast<int>(i) < bias_.count()) {
      float bias = 0.0f;
      if (!bias_.Decode(i, &bias)) return false;
      header->add_bias_term(bias);
    }
  }
  return true;
}

// `row` is a position in the weight table, not a feature id as events carry it; the id-to-row map
// is not consulted.
bool Model::SerializeFeature(int row, ::grad_boost::FeaturePB* feature) const {
  feature->Clear();
  if (row < 0 || row >= features_) return false;
  feature->set_id(row);
  for (int c = 0; c < classes_; ++c) {
    float weight = 0.0f;
    if (weights_.Decode(static_cast<uint64_t>(row) * classes_ + c, &weight)) {
      feature->add_weight(weight);
    }
  }
  return true;
}

// Compares labels, biases and weights row by row; the id-to-row maps take no part.
bool Model::IsApproximatelyEqual(const Model& other) const {
  ::grad_boost::ModelHeaderPB mine, theirs;
  if (!SerializeHeader(&mine) || !other.SerializeHeader(&theirs)) return false;
  if (mine.label_size() != theirs.label_size() ||
      mine.bias_term_size() != theirs.bias_term_size() ||
      mine.max_feature_id() != theirs.max_feature_id()) {
    return false;
  }
  for (int i = 0; i < mine.label_size(); ++i) {
    if (mine.label(i) != theirs.label(i)) return false;
  }
  for (int i = 0; i < mine.bias_term_size(); ++i) {
    if (std::fabs(mine.bias_term(i) - theirs.bias_term(i)) > kTolerance) return false;
  }
  // The header check has already shown that both models have the same number of rows, so this
  // bound covers both.
  for (int r = 0; r < other.features_; ++r) {
    ::grad_boost::FeaturePB a, b;
    const bool a_ok = SerializeFeature(r, &a);
    const bool b_ok = other.SerializeFeature(r, &b);
    if (!a_ok && !b_ok) continue;
    if (!a_ok || !b_ok) {
      VLOG(1) << "zero1=" << (a_ok ? 0 : 1) << " zero2=" << (b_ok ? 0 : 1);
      return false;
    }
    bool same = a.id() == b.id() && a.weight_size() == b.weight_size();
    // Testing `same` first stops at the first difference and keeps b.weight(i) in range when the
    // sizes differ.
    for (int i = 0; same && i < a.weight_size(); ++i) {
      same = std::fabs(a.weight(i) - b.weight(i)) <= kTolerance;
    }
    if (!same) {
      VLOG(1) << "Weights for feature " << r << " are different\n"
              << a.ShortDebugString() << "\n" << b.ShortDebugString();
      return false;
    }
  }
  return true;
}

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech
