// Internal helpers of the voice-modification interface: typed access to the
// TreeMap features of linguistic items, and the check that fails a step.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_UTILS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_UTILS_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

// In a function returning bool: logs "Error: !(text)" at ERROR and returns
// false when the condition does not hold.
#define VOICEMOD_CHECK(condition, text)      \
  do {                                       \
    if (!(condition)) {                      \
      SONEL_ERROR("Error: !(%s)", text);     \
      return false;                          \
    }                                        \
  } while (0)

namespace speech {
namespace sonel {
namespace voicemod {
namespace internal {

// The nested map under `key`, or null when absent or of another type.
inline TreeMap* SubMap(const TreeMap& map, const std::string& key) {
  if (!map.contains(key)) return nullptr;
  return map.GetVal(key)->feats();
}
inline TreeMap* SubMap(const LinguisticItem* item, const std::string& key) {
  return item == nullptr ? nullptr : SubMap(item->features(), key);
}

// A number (float or int) under `key`; false when absent or not a number.
inline bool Number(const TreeMap& map, const std::string& key, float* value) {
  if (!map.contains(key)) return false;
  const Val* v = map.GetVal(key);
  if (v->type() == Val::FLOAT) {
    *value = v->float_value();
  } else if (v->type() == Val::INT) {
    *value = static_cast<float>(v->int_value());
  } else if (v->type() == Val::BOOL) {
    *value = v->bool_value() ? 1.0f : 0.0f;
  } else {
    return false;
  }
  return true;
}

// The floats of a value: a float list, an int list, or one number.
inline bool Floats(const Val* v, std::vector<float>* out) {
  out->clear();
  if (v == nullptr) return false;
  if (const std::vector<float>* f = v->float_list()) {
    *out = *f;
  } else if (const std::vector<int32_t>* i = v->int_list()) {
    out->assign(i->begin(), i->end());
  } else if (v->type() == Val::FLOAT) {
    out->push_back(v->float_value());
  } else if (v->type() == Val::INT) {
    out->push_back(static_cast<float>(v->int_value()));
  } else {
    return false;
  }
  return true;
}

inline void SetFloats(TreeMap* map, const std::string& key, const std::vector<float>& values) {
  map->set_val(key, new Val(Val::FLOAT_LIST, new std::vector<float>(values)));
}

inline void SetNumber(TreeMap* map, const std::string& key, float value) {
  Val* v = new Val;
  v->SetFloat(value);
  map->set_val(key, v);
}

inline bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The item's "name", or "UNKNOWN".
inline std::string NameOf(const LinguisticItem* item) {
  std::string name = "UNKNOWN";
  if (item != nullptr) item->GetString("name", &name);
  return name;
}

inline LinguisticItem* DeepestLast(LinguisticItem* item) {
  while (item != nullptr && item->last_daughter() != nullptr) item = item->last_daughter();
  return item;
}
inline LinguisticItem* DeepestFirst(LinguisticItem* item) {
  while (item != nullptr && item->first_daughter() != nullptr) item = item->first_daughter();
  return item;
}

}  // namespace internal
}  // namespace voicemod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_UTILS_H_
