// BidirectionalMap: a value table that numbers the values a symbolic
// feature can take, so that voice models store and compare features as
// small ids.
//
// Ids are dense and 0-based, in the order the values were first added. A
// lookup of an absent value or id logs an ERROR line (naming the table) and
// gives -1 or the shared empty string; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_BIDIRECTIONAL_MAP_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_BIDIRECTIONAL_MAP_H_

#include <limits>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {

template <typename Id>
class BidirectionalMap {
 public:
  // What GetName gives for an absent id.
  static const std::string empty;

  explicit BidirectionalMap(const std::string& table_name) : table_name_(table_name) {}
  virtual ~BidirectionalMap() = default;

  // Empties the table, then adds the entries of `names` in order (a repeated
  // entry keeps its first id).
  virtual void Set(const std::vector<std::string>& names) {
    index_.clear();
    names_.clear();
    for (const std::string& name : names) Add(name);
  }

  // The id of `name`, added at the end when absent. -1 after an ERROR line
  // when the table is full.
  Id Add(const std::string& name) {
    auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    if (names_.size() >= static_cast<size_t>(std::numeric_limits<Id>::max())) {
      SONEL_ERROR("Bidirectional map \"%s\" is full", table_name_.c_str());
      return -1;
    }
    const Id id = static_cast<Id>(names_.size());
    names_.push_back(name);
    index_.emplace(name, id);
    return id;
  }

  // The id of `name`; -1 when absent, with an ERROR line unless `name` is
  // "-1".
  Id GetIndex(const std::string& name) const {
    auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    if (name != "-1") {
      SONEL_ERROR("Request for missing entry '%s' in bidirectional map \"%s\"", name.c_str(),
                  table_name_.c_str());
    }
    return -1;
  }

  // The value of `id`; `empty` after an ERROR line for any negative id or
  // an id not below size().
  const std::string& GetName(Id id) const {
    if (id < 0 || static_cast<size_t>(id) >= names_.size()) {
      SONEL_ERROR("Request for missing index \"%d\" in bidirectional map \"%s\"",
                  static_cast<int>(id), table_name_.c_str());
      return empty;
    }
    return names_[static_cast<size_t>(id)];
  }

  Id size() const { return static_cast<Id>(names_.size()); }
  const std::string& table_name() const { return table_name_; }
  // The values in id order.
  const std::vector<std::string>& names() const { return names_; }

 private:
  StringHashMap<Id> index_;
  std::vector<std::string> names_;
  std::string table_name_;
};

template <typename Id>
const std::string BidirectionalMap<Id>::empty;

// The phone table: after setting the list it adds "sil", so the table always
// holds it (at the end unless the list already had it).
class PhoneMapping : public BidirectionalMap<short> {
 public:
  explicit PhoneMapping(const std::string& table_name) : BidirectionalMap<short>(table_name) {}
  void Set(const std::vector<std::string>& names) override {
    BidirectionalMap<short>::Set(names);
    Add("sil");
  }
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_BIDIRECTIONAL_MAP_H_
