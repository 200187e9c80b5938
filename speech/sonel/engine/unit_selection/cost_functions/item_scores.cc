/*
 * Converts candidate lists between ItemScore vectors and the flat id, score, id, score list kept
 * in a feature map. SetItemScores writes one new list value. GetItemScores picks whichever of
 * three list representations is present and passes it to PairsFrom, which turns each element into
 * a Val so that IdOf and ScoreOf apply one set of rules. A failed read leaves the output vector
 * empty.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"

#include <cmath>
#include <type_traits>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {
namespace {

// An id is an integer value, or a float with an integral value (a list of
// floats only in text).
bool IdOf(const Val& v, int32_t* id) {
  if (v.type() == Val::INT) {
    *id = static_cast<int32_t>(v.int_value());
    // The round trip rejects values outside 32 bits: 4294967299 narrows to 3, which differs, so it
    // is refused. *id is overwritten even then.
    return static_cast<int64_t>(*id) == v.int_value();
  }
  // Below 2^24 a float holds each integer exactly; from there on, neighbouring ids could round to
  // the same value. The tests also turn away 2.5, infinities and NaN.
  if (v.type() == Val::FLOAT && std::floor(v.float_value()) == v.float_value() &&
      std::fabs(v.float_value()) < 16777216.0f) {
    *id = static_cast<int32_t>(v.float_value());
    return true;
  }
  return false;
}

bool ScoreOf(const Val& v, float* score) {
  if (v.type() == Val::FLOAT) {
    *score = v.float_value();
    return true;
  }
  if (v.type() == Val::INT) {
    *score = static_cast<float>(v.int_value());
    return true;
  }
  return false;
}

template <typename T>
bool PairsFrom(const std::vector<T>& values, std::vector<ItemScore>* scores) {
  // An odd count leaves an id without a score. An empty list passes and gives no pairs.
  if (values.size() % 2 != 0) return false;
  scores->resize(values.size() / 2);
  for (size_t i = 0; i < scores->size(); ++i) {
    Val id, score;
    if constexpr (std::is_same<T, Val>::value) {
      id = values[2 * i];
      score = values[2 * i + 1];
    } else if constexpr (std::is_same<T, int32_t>::value) {
      id.SetInt(values[2 * i]);
      score.SetInt(values[2 * i + 1]);
    } else {
      id.SetFloat(values[2 * i]);
      score.SetFloat(values[2 * i + 1]);
    }
    if (!IdOf(id, &(*scores)[i].id) || !ScoreOf(score, &(*scores)[i].score)) return false;
  }
  return true;
}

}  // namespace

void SetItemScores(const std::string& key, const std::vector<ItemScore>& scores,
                   TreeMap* features) {
  auto* list = new std::vector<Val>(2 * scores.size());
  for (size_t i = 0; i < scores.size(); ++i) {
    (*list)[2 * i].SetInt(scores[i].id);
    (*list)[2 * i + 1].SetFloat(scores[i].score);
  }
  features->set_val(key, new Val(Val::VAL_LIST, list));
}

bool GetItemScores(const TreeMap& features, const std::string& key,
                   std::vector<ItemScore>* scores) {
  scores->clear();
  if (!features.contains(key)) {
    SONEL_ERROR("Feature '%s' not defined!", key.c_str());
    return false;
  }
  const Val* v = features.GetVal(key);
  bool ok = false;
  if (v->val_list() != nullptr) {
    ok = PairsFrom(*v->val_list(), scores);
  } else if (v->int_list() != nullptr) {
    ok = PairsFrom(*v->int_list(), scores);
  } else if (v->float_list() != nullptr) {
    ok = PairsFrom(*v->float_list(), scores);
  }
  if (!ok) {
    // PairsFrom may have filled some pairs before it met a bad one, so the partial result is
    // dropped.
    scores->clear();
    SONEL_ERROR("Malformed score list '%s'", key.c_str());
  }
  return ok;
}

}  // namespace sonel
}  // namespace speech
