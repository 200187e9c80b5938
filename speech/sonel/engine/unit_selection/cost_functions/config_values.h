// Typed reads of the voice configuration and item feature maps with the
// defaults the unit-selection costs and searches name: a number is an
// integer or a float value, a flag a boolean value.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_CONFIG_VALUES_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_CONFIG_VALUES_H_

#include <cstdint>
#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {
namespace config_values {

// The value under `key`, or null when absent (no log line).
inline const Val* Find(const TreeMap& map, const std::string& key) {
  return map.contains(key) ? map.GetVal(key) : nullptr;
}

// An integer value (a float is truncated); `otherwise` when absent or of
// another type.
inline int64_t Int(const TreeMap& map, const std::string& key, int64_t otherwise) {
  const Val* v = Find(map, key);
  if (v == nullptr) return otherwise;
  if (v->type() == Val::INT) return v->int_value();
  if (v->type() == Val::FLOAT) return static_cast<int64_t>(v->float_value());
  return otherwise;
}

// A number as float into *out; false when absent or no number.
inline bool Number(const TreeMap& map, const std::string& key, float* out) {
  const Val* v = Find(map, key);
  if (v == nullptr) return false;
  if (v->type() == Val::INT) {
    *out = static_cast<float>(v->int_value());
    return true;
  }
  if (v->type() == Val::FLOAT) {
    *out = v->float_value();
    return true;
  }
  return false;
}

inline float Float(const TreeMap& map, const std::string& key, float otherwise) {
  float out = otherwise;
  return Number(map, key, &out) ? out : otherwise;
}

inline bool Flag(const TreeMap& map, const std::string& key, bool otherwise) {
  const Val* v = Find(map, key);
  return v == nullptr || v->type() != Val::BOOL ? otherwise : v->bool_value();
}

// The nested map under `key`, or null.
inline const TreeMap* Map(const TreeMap& map, const std::string& key) {
  const Val* v = Find(map, key);
  return v == nullptr ? nullptr : v->feats();
}

}  // namespace config_values
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_CONFIG_VALUES_H_
