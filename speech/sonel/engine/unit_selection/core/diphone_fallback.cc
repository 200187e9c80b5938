/*
 * Turns a diphone into an ordered list of candidates by expanding each half through the configured
 * replacement map and combining the results. Init checks the configuration and sets the flags, but
 * the lookup methods read the map themselves and do not consult those flags.
 */
#include "speech/sonel/engine/unit_selection/core/diphone_fallback.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool DiphoneFallback::Init() {
  if (config_ == nullptr || !config_->contains("unit_type") || !config_->contains(kDiphoneKey)) {
    return false;
  }
  const std::string* unit_type = config_->GetVal("unit_type")->string_value();
  if (config_->GetVal(kDiphoneKey)->feats() == nullptr) {
    SONEL_ERROR("'%s' is no map of phones", kDiphoneKey);
    return false;
  }
  // A unit_type that is not text counts as no diphone voice, yet Init still succeeds.
  diphone_ = unit_type != nullptr && *unit_type == "diphone";
  ready_ = true;
  return true;
}

void DiphoneFallback::PhoneAlternatives(const std::string& phone,
                                        std::vector<std::string>* out) const {
  out->push_back(phone);
  if (config_ == nullptr || !config_->contains(kDiphoneKey)) return;
  const TreeMap* map = config_->GetVal(kDiphoneKey)->feats();
  // Without a usable entry, or with a dot in the name, the phone remains its own only alternative.
  if (map == nullptr || phone.find('.') != std::string::npos || !map->contains(phone)) return;
  const Val* replacements = map->GetVal(phone);
  // Replacements may be a list of strings, a list of values or a single string; list values that
  // are not text are skipped.
  if (const std::vector<std::string>* names = replacements->string_list()) {
    out->insert(out->end(), names->begin(), names->end());
  } else if (const std::vector<Val>* values = replacements->val_list()) {
    for (const Val& value : *values) {
      if (value.string_value() != nullptr) out->push_back(*value.string_value());
    }
  } else if (const std::string* name = replacements->string_value()) {
    out->push_back(*name);
  }
}

bool DiphoneFallback::Alternatives(const std::string& diphone,
                                   std::vector<std::string>* out) const {
  const size_t hyphen = diphone.find('-');
  // Exactly one hyphen with text on both sides is accepted; otherwise *out is left untouched.
  if (hyphen == std::string::npos || hyphen == 0 || hyphen + 1 == diphone.size() ||
      diphone.find('-', hyphen + 1) != std::string::npos) {
    SONEL_ERROR("Current unit is not a diphone (%s)", diphone.c_str());
    return false;
  }
  std::vector<std::string> left, right;
  PhoneAlternatives(diphone.substr(0, hyphen), &left);
  PhoneAlternatives(diphone.substr(hyphen + 1), &right);
  // Every slot is overwritten, so earlier contents vanish. The right half varies fastest: with 2
  // left and 3 right names, left 1 and right 2 land in slot 5.
  out->resize(left.size() * right.size());
  for (size_t i = 0; i < left.size(); ++i) {
    for (size_t j = 0; j < right.size(); ++j)
      (*out)[i * right.size() + j] = left[i] + "-" + right[j];
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
