// For tests: a Japanese full-context label (japanese_labels.h) split into
// its 50 named fields, "p1" .. "p5", "a1" .. "a3", ..., "k1" .. "k3".
// Header only; the label layout is checked by one regular expression.
#ifndef SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABEL_FIELDS_H_
#define SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABEL_FIELDS_H_

#include <map>
#include <string>
#include <vector>

#include "re2/re2.h"

namespace speech {
namespace sonel {
namespace hmm {

// The field names in label order, by unit letter and count.
inline std::vector<std::string> JapaneseLabelFieldNames() {
  const struct {
    char unit;
    int count;
  } kUnits[] = {{'p', 5}, {'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {'e', 5},
                {'f', 8}, {'g', 5}, {'h', 2}, {'i', 8}, {'j', 2}, {'k', 3}};
  std::vector<std::string> names;
  for (const auto& unit : kUnits) {
    for (int i = 1; i <= unit.count; ++i) names.push_back(std::string(1, unit.unit) + std::to_string(i));
  }
  return names;
}

// True, filling *fields by name, when `label` has the layout.
inline bool SplitJapaneseLabel(const std::string& label, std::map<std::string, std::string>* fields) {
  static const RE2 kLayout(
      "([^^]+)\\^([^-]+)-([^+]+)\\+([^=]+)=([^/]+)"
      "/A:([^+]+)\\+([^+]+)\\+([^/]+)/B:([^-]+)-([^_]+)_([^/]+)"
      "/C:([^_]+)_([^+]+)\\+([^/]+)/D:([^+]+)\\+([^_]+)_([^/]+)"
      "/E:([^_]+)_([^!]+)!([^_]+)_([^-]+)-([^/]+)"
      "/F:([^_]+)_([^#]+)#([^_]+)_([^@]+)@([^_]+)_([^|]+)\\|([^_]+)_([^/]+)"
      "/G:([^_]+)_([^%]+)%([^_]+)_([^-]+)-([^/]+)/H:([^_]+)_([^/]+)"
      "/I:([^-]+)-([^@]+)@([^+]+)\\+([^&]+)&([^-]+)-([^|]+)\\|([^+]+)\\+([^/]+)"
      "/J:([^_]+)_([^/]+)/K:([^+]+)\\+([^-]+)-([^/]+)");
  const std::vector<std::string> names = JapaneseLabelFieldNames();
  std::vector<std::string> values(names.size());
  std::vector<RE2::Arg> args(names.size());
  std::vector<const RE2::Arg*> arg_pointers(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    args[i] = &values[i];
    arg_pointers[i] = &args[i];
  }
  if (!RE2::FullMatchN(label, kLayout, arg_pointers.data(), static_cast<int>(names.size()))) {
    return false;
  }
  fields->clear();
  for (size_t i = 0; i < names.size(); ++i) (*fields)[names[i]] = values[i];
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_JAPANESE_LABELS_JAPANESE_LABEL_FIELDS_H_
