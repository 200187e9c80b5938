// speech::tts::grad_boost::Model: a linear classifier over sparse features,
// one weight per feature (binary models) or per feature and class, plus bias
// terms, all kept packed as fixed-point codes and decoded on demand.
//
// Stored form (little-endian): int32 classes (1 for a binary model); int32
// features (weight rows); the label dictionary (MarisaDictionary; a label's
// index is its key id, and a positive binary sum favours label 1); the bias
// terms and then, after the row map, the weights as FixedPointCoderArrays;
// the row map is a ShrunkArrayStorage giving for each suite feature id its
// weight row, or 0xFFFFFFFF when the model has no weights for it. Weight
// (row r, class c) is element r * classes + c.
//
// Loading checks every part against the others (the row map against the
// suite's feature-id count, the rows against `features`, the arrays against
// their counts), so a damaged file fails to load with an ERROR line rather
// than reading out of bounds later. Failures return false (or an empty label)
// after an ERROR line; traces are VLOG lines.
#ifndef SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_H_
#define SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "learning/grad_boost/model.pb.h"
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace grad_boost {

// One feature of an instance: its suite-wide id and its value.
struct Event {
  int32_t id = 0;
  float value = 1.0f;
};

class Model {
 public:
  // The row-map entry of a feature without weights.
  static constexpr uint32_t kNoRow = 0xFFFFFFFFu;
  // The largest model Load takes: weights stored in no bits at all would let
  // a file of a few bytes claim any number of rows, each of which comparing
  // and serializing walk.
  static constexpr int32_t kMaxClasses = 1 << 16;
  static constexpr int32_t kMaxFeatures = 1 << 24;

  Model();
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Reads the stored form. `feature_id_count` is the number of feature ids
  // the row map must cover (the suite's feature-dictionary size), and the
  // most rows of weights the model may have; events with other ids are
  // refused by the scoring calls.
  bool Load(FileResource* resource, uint32_t feature_id_count);

  // The best label for `events`; with `probabilities` given, it is cleared
  // and receives the normalised score of every label. An empty string (and
  // the map untouched) on failure.
  std::string Predict(const std::vector<Event>& events,
                      std::map<std::string, double>* probabilities) const;

  // The two scoring paths: *scores receives one score per label, *label the
  // chosen label index. False on a decoding failure or an event id outside
  // the row map.
  bool PredictBinary(const std::vector<Event>& events, std::vector<double>* scores,
                     bool normalize, int* label) const;
  bool PredictMultiClass(const std::vector<Event>& events, std::vector<double>* scores,
                         bool normalize, int* label) const;

  // The label of `index`; an empty string (after an ERROR line) when there
  // is none.
  std::string LabelStr(int index) const;

  int classes_num() const { return static_cast<int>(labels_.NumKeys()); }
  int features_num() const { return features_; }

  // The schema forms used by IsApproximatelyEqual.
  bool SerializeHeader(::grad_boost::ModelHeaderPB* header) const;
  bool SerializeFeature(int row, ::grad_boost::FeaturePB* feature) const;
  // Same labels, biases and weights within 1e-5.
  bool IsApproximatelyEqual(const Model& other) const;

 private:
  // The weight row of feature `id`, kNoRow when it has none; false for an id
  // outside the row map.
  bool Row(int32_t id, uint32_t* row) const;

  int32_t classes_ = 0;
  int32_t features_ = 0;
  speech::sonel::MarisaDictionary labels_;
  speech::sonel::FixedPointCoderArray<float> bias_;
  speech::sonel::ShrunkArrayStorage rows_;
  std::unique_ptr<ShrunkArray::Reader> row_reader_;
  uint32_t row_count_ = 0;
  speech::sonel::FixedPointCoderArray<float> weights_;
};

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_LEARNING_GRAD_BOOST_MODEL_H_
