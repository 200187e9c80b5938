/*
 * Writes ModelSpecs in the stored form that the suite and model loaders read. The feature
 * dictionary is built from all the models first, because each model's row map is indexed by its
 * key ids. Each model's columns are then rearranged from spec order to label key-id order, and its
 * bias and weights are coded as fixed point. Output goes straight to the resource, so a failure
 * part-way leaves the bytes already written there.
 */
#include "speech/tts/engine/learning/grad_boost/model_writer.h"

#include <cstdint>
#include <set>

#include "base/packed/shrunk_array.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/tts/engine/learning/grad_boost/model.h"

namespace speech {
namespace tts {
namespace grad_boost {

namespace {

using sonel::MarisaDictionary;

// A fixed-point array of `values`; an empty one holds no codes.
bool WriteCoderArray(const std::vector<double>& values, double max_rmse,
                     FileResource* resource) {
  // Empty input never reaches Compile: a fixed header and an empty code array are written instead.
  // This serves models without bias or without weights.
  if (values.empty()) {
    const int32_t header[3] = {0, 7, 0};
    return sonel::stored_io::WriteItems(resource, header, 3) &&
           sonel::ShrunkArrayStorage().Save(resource);
  }
  sonel::FixedPointCoderArray<double> coder;
  double rmse = 0.0;
  return coder.Compile(values, max_rmse, &rmse) && coder.Save(resource);
}

}  // namespace

bool WriteModel(const ModelSpec& spec, const MarisaDictionary& feature_ids, double max_rmse,
                FileResource* resource) {
  const size_t num_labels = spec.labels.size();
  const std::set<std::string> distinct(spec.labels.begin(), spec.labels.end());
  // Labels are dictionary keys, and a repeated one would share a key id, leaving a column without
  // an id of its own.
  if (num_labels < 2 || distinct.size() != num_labels || distinct.count("") > 0) {
    LOG(ERROR) << "A model needs two or more distinct non-empty labels";
    return false;
  }
  const bool binary = num_labels == 2;
  const size_t columns = binary ? 1 : num_labels;
  if (!spec.bias.empty() && spec.bias.size() != columns) {
    LOG(ERROR) << "Expected " << columns << " bias terms, got " << spec.bias.size();
    return false;
  }
  MarisaDictionary labels;
  for (const std::string& label : spec.labels) labels.Add(label);
  if (!labels.Build(MarisaDictionary::MAXIMUM)) return false;
  // column_of[d]: the ModelSpec column of the label with key id d.
  std::vector<size_t> column_of(num_labels);
  for (size_t c = 0; c < num_labels; ++c) {
    unsigned int id = 0;
    if (!labels.Lookup(spec.labels[c], &id) || id >= num_labels) {
      LOG(ERROR) << "Failed to find label " << spec.labels[c];
      return false;
    }
    // If labels {"b", "a"} get ids a = 0 and b = 1, column_of becomes {1, 0}. A binary model then
    // has its negative label at id 1, so a weight of 0.5 is stored as -0.5.
    column_of[id] = c;
  }
  // A binary sum favours key id 1: negate when that is the negative label.
  const double sign = binary && column_of[1] == 0 ? -1.0 : 1.0;

  std::vector<double> bias;
  // An absent bias stays empty here and is written as an empty array; the size check above leaves
  // a binary model at most one term.
  for (size_t d = 0; d < spec.bias.size(); ++d) {
    bias.push_back(binary ? sign * spec.bias[0] : spec.bias[column_of[d]]);
  }
  const unsigned int num_ids = feature_ids.NumKeys();
  std::vector<uint32_t> rows(num_ids, Model::kNoRow);
  std::vector<double> weights;
  uint32_t next_row = 0;
  for (const auto& item : spec.weights) {
    unsigned int id = 0;
    if (!feature_ids.Lookup(item.first, &id) || id >= num_ids) {
      LOG(ERROR) << "Feature \"" << item.first << "\" is not in the feature dictionary";
      return false;
    }
    if (item.second.size() != columns) {
      LOG(ERROR) << "Feature \"" << item.first << "\" has " << item.second.size()
                 << " weights, expected " << columns;
      return false;
    }
    // Rows are numbered in the order the weights are appended, which keeps element row * columns +
    // d correct: with three labels, the second feature gets row 1 and elements 3 to 5.
    rows[id] = next_row++;
    for (size_t d = 0; d < columns; ++d) {
      weights.push_back(binary ? sign * item.second[0] : item.second[column_of[d]]);
    }
  }
  const int32_t sizes[2] = {static_cast<int32_t>(columns), static_cast<int32_t>(next_row)};
  // The write order is part of the format: sizes, labels and bias here, then the row map, then the
  // weights.
  if (!sonel::stored_io::WriteItems(resource, sizes, 2) || !labels.Save(resource) ||
      !WriteCoderArray(bias, max_rmse, resource)) {
    LOG(ERROR) << "Failed to write the model header";
    return false;
  }
  sonel::ShrunkArrayStorage row_map;
  // With no feature ids there is nothing to pack, and the empty map is saved as it is.
  if (num_ids > 0) {
    uint64_t descriptor[2];
    std::vector<uint64_t> words;
    ShrunkArray::Write(rows.data(), num_ids, 3, descriptor, &words);
    row_map.Assign(descriptor, words);
  }
  if (!row_map.Save(resource) || !WriteCoderArray(weights, max_rmse, resource)) {
    LOG(ERROR) << "Failed to write the model weights";
    return false;
  }
  return true;
}

bool WriteModelSuite(const std::map<std::string, ModelSpec>& models, double max_rmse,
                     FileResource* resource, const std::vector<std::string>& extra_features) {
  MarisaDictionary feature_ids;
  // The set merges features shared between models. Extra features get an id but no row in any
  // model unless that model has weights for them.
  std::set<std::string> features(extra_features.begin(), extra_features.end());
  for (const auto& model : models) {
    for (const auto& item : model.second.weights) features.insert(item.first);
  }
  for (const std::string& feature : features) feature_ids.Add(feature);
  if (!feature_ids.Build(MarisaDictionary::MAXIMUM) || !feature_ids.Save(resource) ||
      !sonel::stored_io::WriteValue(resource, static_cast<int32_t>(models.size()))) {
    LOG(ERROR) << "Failed to write the feature dictionary";
    return false;
  }
  // Map keys are unique, so the suite cannot contain the repeated name that loading refuses.
  for (const auto& model : models) {
    if (!WriteString(model.first, resource) ||
        !WriteModel(model.second, feature_ids, max_rmse, resource)) {
      LOG(ERROR) << "Failed to write model \"" << model.first << "\"";
      return false;
    }
  }
  return true;
}

}  // namespace grad_boost
}  // namespace tts
}  // namespace speech
