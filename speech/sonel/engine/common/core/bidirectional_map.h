// BidirectionalMap<Id>: a two-way table between strings and small integer
// ids (0, 1, ... in the order the strings were first added), with a name
// used in its messages. The engine uses it with unsigned short ids (the
// pattern strings of compact decision-tree questions) and short ids (the
// value tables of the linguistic attributes).
//
//   BidirectionalMap<short> stress("stress");
//   stress.Set({"0", "1", "2"});
//   short id = stress.GetIndex("1");            // 1
//   const std::string& text = stress.GetName(id);
//
// A lookup of an absent string or id logs an ERROR line naming the table and
// gives -1 (as Id) or the shared empty string; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

template <typename Id>
class BidirectionalMap {
 public:
  // What GetName gives for an absent id.
  static const std::string empty;

  explicit BidirectionalMap(const std::string& table_name = "") : table_name_(table_name) {}
  virtual ~BidirectionalMap() = default;

  // Empties the table, then adds the strings in order (a repeated string
  // keeps its first id).
  virtual void Set(const std::vector<std::string>& names) {
    Clear();
    for (const std::string& name : names) Add(name);
  }

  // The id of `name`, added with the next id when new. When the table is
  // full (every id below Id's largest value taken, so -1 as Id stays free)
  // -1 after an ERROR line.
  Id Add(const std::string& name) {
    const auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    if (names_.size() >= static_cast<size_t>(std::numeric_limits<Id>::max())) {
      SONEL_ERROR("Bidirectional map \"%s\" is full", table_name_.c_str());
      return static_cast<Id>(-1);
    }
    const Id id = static_cast<Id>(names_.size());
    names_.push_back(name);
    index_.emplace(name, id);
    return id;
  }

  // True, with *id set, when `name` is held; quiet otherwise.
  bool Find(const std::string& name, Id* id) const {
    const auto found = index_.find(name);
    if (found == index_.end()) return false;
    *id = found->second;
    return true;
  }

  // The id of `name`; -1 when absent, with an ERROR line unless `name` is
  // "-1".
  Id GetIndex(const std::string& name) const {
    Id id;
    if (Find(name, &id)) return id;
    if (name != "-1") {
      SONEL_ERROR("Request for missing entry '%s' in bidirectional map \"%s\"", name.c_str(),
                  table_name_.c_str());
    }
    return static_cast<Id>(-1);
  }

  // The string of `id`; `empty` after an ERROR line for a negative id or an
  // id not below size() (for unsigned ids, -1 as Id is never held).
  const std::string& GetName(Id id) const {
    if (id < 0 || static_cast<size_t>(id) >= names_.size()) {
      SONEL_ERROR("Request for missing index \"%d\" in bidirectional map \"%s\"",
                  static_cast<int>(id), table_name_.c_str());
      return empty;
    }
    return names_[static_cast<size_t>(id)];
  }

  void Clear() {
    index_.clear();
    names_.clear();
  }
  size_t size() const { return names_.size(); }
  const std::string& table_name() const { return table_name_; }
  // The strings in id order.
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::unordered_map<std::string, Id> index_;
  std::vector<std::string> names_;
  std::string table_name_;
};

template <typename Id>
const std::string BidirectionalMap<Id>::empty;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_BIDIRECTIONAL_MAP_H_
