// BidirectionalMap<Id>: a two-way table between strings and small integer
// ids (0, 1, ... in the order the strings were added), with a name used in
// its messages.
//
//   BidirectionalMap<unsigned short> strings("pattern strings");
//   unsigned short id = strings.Add("*-a+*");   // an existing string keeps its id
//   const std::string& text = strings.Name(id);
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

template <typename Id>
class BidirectionalMap {
 public:
  explicit BidirectionalMap(const std::string& name = "") : name_(name) {}
  virtual ~BidirectionalMap() = default;

  // Empties the table, then adds each string in order.
  virtual void Replace(const std::vector<std::string>& strings) {
    Clear();
    for (const std::string& text : strings) Add(text);
  }

  // The id of `text`, added with the next id when new. The caller keeps
  // the table within the ids Id can hold (size() below its largest value).
  Id Add(const std::string& text) {
    const auto found = ids_.emplace(text, static_cast<Id>(names_.size()));
    if (found.second) names_.push_back(text);
    return found.first->second;
  }
  // True, with *id set, when `text` is held.
  bool Find(const std::string& text, Id* id) const {
    const auto it = ids_.find(text);
    if (it == ids_.end()) return false;
    *id = it->second;
    return true;
  }
  // The string of `id`; the empty string after the ERROR "Request for
  // missing index \"%d\" in bidirectional map \"%s\"" for an id not held.
  const std::string& Name(Id id) const {
    if (static_cast<long long>(id) < 0 || static_cast<size_t>(id) >= names_.size() ||
        id == static_cast<Id>(-1)) {
      SONEL_ERROR("Request for missing index \"%d\" in bidirectional map \"%s\"",
                  static_cast<int>(id), name_.c_str());
      static const std::string* const kEmpty = new std::string;
      return *kEmpty;
    }
    return names_[id];
  }

  void Clear() {
    ids_.clear();
    names_.clear();
  }
  size_t size() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }
  const std::string& name() const { return name_; }

 private:
  std::unordered_map<std::string, Id> ids_;
  std::vector<std::string> names_;
  std::string name_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_
