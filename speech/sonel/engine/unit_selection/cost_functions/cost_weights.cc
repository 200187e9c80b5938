/*
 * Turns the nested parameter map of a cost into weights that can be looked up quickly. Both
 * Populate methods clear what an earlier call left, read "scale" and "sub" through ScaleAndSub,
 * and then walk "sub" in sorted order through Sorted. A missing or mistyped required entry ends
 * the call with false, while a bad individual key costs only that key.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/cost_weights.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

bool Number(const Val* val, float* value) {
  if (val == nullptr) return false;
  // Whole numbers are accepted as well as floats, so a weight may be written as 1 or 1.0. On
  // failure *value is left untouched.
  if (val->type() == Val::INT) {
    *value = static_cast<float>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    *value = val->float_value();
  } else {
    return false;
  }
  return true;
}

// "scale" and the "sub" map of a cost's parameters, or false after an
// ERROR line.
bool ScaleAndSub(const TreeMap& params, float* scale, const TreeMap** sub) {
  const Val* scale_val = params.GetVal("scale");  // Logs a missing name.
  if (scale_val == nullptr) return false;
  if (!Number(scale_val, scale)) {
    SONEL_ERROR("Cost weight 'scale' is no number");
    return false;
  }
  const Val* sub_val = params.GetVal("sub");
  if (sub_val == nullptr) return false;
  // A null feats() is how a value that is not a nested map shows itself.
  if (sub_val->feats() == nullptr) {
    SONEL_ERROR("Cost weight 'sub' is no map");
    return false;
  }
  *sub = sub_val->feats();
  return true;
}

// The entries of `map` in key order.
std::vector<std::pair<std::string, const Val*>> Sorted(const TreeMap& map) {
  std::vector<std::pair<std::string, const Val*>> entries;
  for (const auto& entry : map.entries()) entries.emplace_back(entry.first, entry.second);
  // Sorting makes the order of the records and of the warnings independent of the order in which
  // the map yields its entries.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

}  // namespace

bool PhonPosWeights::Populate(const TreeMap& params) {
  records_.clear();
  one_weight_ = false;
  default_weight_ = 0.0f;
  const TreeMap* sub = nullptr;
  if (!ScaleAndSub(params, &scale_, &sub)) return false;
  for (const auto& [key, val] : Sorted(*sub)) {
    float weight = 0;
    if (!Number(val, &weight)) {
      SONEL_WARN("Phone-position weight '%s' is no number; skipped", key.c_str());
      continue;
    }
    if (key == "default") {
      default_weight_ = weight;
      continue;
    }
    // Each search starts where the last one ended, so "a-b%c-d" gives positions 1, 3 and 5 and the
    // parts a, b, c and d. A failed search passes on a start that is still valid, and the check
    // below then rejects the key.
    const size_t hyphen1 = key.find('-');
    const size_t percent = key.find('%', hyphen1 == std::string::npos ? 0 : hyphen1);
    const size_t hyphen2 = key.find('-', percent == std::string::npos ? key.size() : percent);
    if (hyphen1 == std::string::npos || percent == std::string::npos ||
        hyphen2 == std::string::npos) {
      SONEL_WARN("Phone-position weight key '%s' is not L1-R1%%L2-R2; skipped", key.c_str());
      continue;
    }
    const std::string parts[4] = {key.substr(0, hyphen1),
                                  key.substr(hyphen1 + 1, percent - hyphen1 - 1),
                                  key.substr(percent + 1, hyphen2 - percent - 1),
                                  key.substr(hyphen2 + 1)};
    PhonPosWeightRecord record;
    bool parsed = true;
    // Parse stands before && so that all four parts are parsed even after one has failed.
    for (int i = 0; i < 4; ++i) parsed = record.descriptors[i].Parse(parts[i]) && parsed;
    if (!parsed) {
      SONEL_WARN("Phone-position weight key '%s' does not parse; skipped", key.c_str());
      continue;
    }
    record.weight = weight;
    records_.push_back(record);
  }
  // Compared as bits, so that 0 and -0 (and NaNs) count as different.
  one_weight_ = !records_.empty();
  for (const PhonPosWeightRecord& r : records_) {
    one_weight_ = one_weight_ && std::memcmp(&r.weight, &records_[0].weight, sizeof(float)) == 0;
  }
  return true;
}

bool TableWeights::Populate(const TreeMap& params, const BidirectionalMap<short>& phones) {
  const TreeMap* sub = nullptr;
  // Emptying the table before the first check means that a failed call leaves no cells of an
  // earlier table in use.
  n_ = 0;
  cells_.clear();
  if (!ScaleAndSub(params, &scale_, &sub)) return false;
  // Number also returns false for the null of a missing entry, so one test covers both an absent
  // and a non-numeric default.
  if (!Number(sub->GetVal("default"), &default_weight_)) {
    SONEL_ERROR("Cost weight table has no numeric 'default'");
    return false;
  }
  n_ = static_cast<int>(phones.size());
  // Filling with the default first means that only the pairs named in "sub" need to be written
  // below.
  cells_.assign(static_cast<size_t>(n_) * n_, default_weight_);
  for (const auto& [key, val] : Sorted(*sub)) {
    if (key == "default") continue;
    // The key is split at its first underscore, so only the second phone name may itself contain
    // one.
    const size_t underscore = key.find('_');
    short x = -1, y = -1;
    float weight = 0;
    if (underscore == std::string::npos || !phones.Find(key.substr(0, underscore), &x) ||
        !phones.Find(key.substr(underscore + 1), &y) || !Number(val, &weight)) {
      SONEL_WARN("Cost weight table '%s': key '%s' names no pair of known phones; skipped",
                 phones.table_name().c_str(), key.c_str());
      continue;
    }
    // Rows belong to the first phone: with n_ = 3, x = 2 and y = 1 the cell is 7. Only this
    // direction is set; "Y_X" needs its own key. Codes from the map must lie in 0 to n_ - 1.
    cells_[static_cast<size_t>(x) * n_ + y] = weight;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
