#include "speech/sonel/engine/hmm/core/regression_class_mapping.h"

#include <cstdio>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

bool RegressionClassMapping::FinalizeConstruction() { return Build(MarisaDictionary::MAXIMUM); }

std::string RegressionClassMapping::MakeKey(const std::string& stream, int state,
                                            int stream_index, int pdf) {
  std::string tag = kMixtureMacroTag;
  if (!tag.empty()) tag += "_";
  std::string key = stream + "_s" + std::to_string(state + 2) + "_" + tag + std::to_string(pdf + 1);
  if (stream_index != -1) key += "-" + std::to_string(stream_index);
  return key;
}

std::string RegressionClassMapping::MakeKey(ModelType type, int state, int stream_index,
                                            int pdf) {
  return MakeKey(ModelType2Str(type), state, stream_index, pdf);
}

int RegressionClassMapping::LookupClassId(ModelType type, int state, int stream_index,
                                          int pdf) const {
  const std::string key = MakeKey(type, state, stream_index, pdf);
  unsigned short value = 0;
  if (!Lookup(key, &value)) {
    SONEL_ERROR("No transforms for \"%s\"!", key.c_str());
    return -1;
  }
  return value;
}

int RegressionClassMapping::LookupTransform(const HmmTransform& transform, ModelType type,
                                            int state, int stream_index, int pdf) const {
  const int class_id = LookupClassId(type, state, stream_index, pdf);
  if (class_id < 0) return -1;
  const int num_classes = transform.classes_to_xforms_size();
  if (class_id >= num_classes) {
    SONEL_ERROR("Invalid regression class ID: %d (total number of regression classes is %d)!",
                class_id, num_classes);
    return -1;
  }
  const uint32_t xform = transform.classes_to_xforms(class_id);
  const int num_transforms = transform.transforms_size();
  if (xform > static_cast<uint32_t>(num_transforms)) {
    SONEL_ERROR("Invalid transform ID: %d (total number of transforms is %d)!",
                static_cast<int>(xform), num_transforms);
    return -1;
  }
  return static_cast<int>(xform);
}

bool RegressionClassMapping::CopyFrom(const RegressionClassMapping& other) {
  if (other.NumKeys() == 0) return true;
  for (unsigned int id = 0; id < other.NumKeys(); ++id) {
    std::string key;
    if (!other.RestoreKey(id, &key)) {
      SONEL_ERROR("Failed to restore key for ID %d", static_cast<int>(id));
      return false;
    }
    unsigned short value = 0;
    if (!other.Lookup(key, &value)) {
      SONEL_ERROR("Failed to get value for key \"%s\"", key.c_str());
      return false;
    }
    Add(key, value);
  }
  return Build(MarisaDictionary::MAXIMUM);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
