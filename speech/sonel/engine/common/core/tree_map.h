// TreeMap: the engine core's hierarchical name-to-value map (voice
// configurations, project files, per-item features), read from and written
// to parameter files.
//
// Each level maps names without '.' to heap Vals; a value of type FEATS
// holds the next level, so the dotted path "phone_defs.vowel" walks down.
// A parameter file is a list of definitions, "path value ;", any number per
// line:
//
//   # comment
//   voice.rate 1.5;  voice.on true;
//   voice.sizes { 1 2 3 };       # a list needs a blank before the "}"
//   name "a \"quoted\" text";     # strings are always quoted
//   alias $voice.rate;            # a copy of voice.rate, taken at the end
//
// A file may begin with header lines (a line starting with "VelartoFile",
// or holding "X_File" or "Version 01" outside quoted text), which are
// skipped.
//
// Ownership: a TreeMap made by the default constructor owns its values. The
// copy constructor makes a read-only view of the other map's entries (no
// copy is made; the view must not outlive that map): every store, clear or
// merge through a view is refused, so a view never changes the map it
// shares. DeepCopy makes an independent copy.
//
// Failures are values: lookups of absent names return null or false after
// an ERROR line, loads return false; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_TREE_MAP_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_TREE_MAP_H_

#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class TreeMap {
 public:
  // (name, target path) of each "$" definition met while loading.
  typedef std::vector<std::pair<std::string, std::string>> References;

  // An empty map that owns its values.
  TreeMap();
  // A view of `other`'s entries; see the top of this file.
  TreeMap(const TreeMap& other);
  TreeMap& operator=(const TreeMap&) = delete;
  // An owned map frees its values; a view frees nothing.
  ~TreeMap();

  bool owned() const { return owned_; }
  int size() const { return static_cast<int>(map_->size()); }
  // The entries of this level, in no particular order.
  const StringHashMap<Val*>& entries() const { return *map_; }

  // Frees every value; refused on a view ("Attempted to clear an unowned
  // feature").
  void Clear();
  // Makes this (empty) map an owned deep copy of `other`; false, changing
  // nothing, when this map has entries ("Cannot use deepcopy to append").
  bool DeepCopy(const TreeMap& other);
  // A new hash map holding deep copies of `map`'s values; owned by the caller.
  static StringHashMap<Val*>* DeepCopy(const StringHashMap<Val*>* map);

  // Whether this level holds `name` exactly; false after an ERROR line for
  // a name with a '.'.
  bool contains(const std::string& name) const;
  // The value under `name` on this level; null after the ERROR "Feature
  // '<name>' not defined!" when it is absent.
  const Val* GetVal(const std::string& name) const;
  Val* GetVal(const std::string& name);
  // Whether the dotted path leads to a value.
  bool dot_contains(const std::string& path) const;
  // The boolean at the path; false when the path is absent or the value is
  // no boolean.
  bool flag(const std::string& path) const;
  // The value at the dotted path; null after an ERROR line when a level is
  // absent or is no map.
  Val* dot_val(const std::string& path) const;

  // Stores `value` under `name` exactly (no dot handling), freeing a value
  // already there. Takes `value` in every case: when refused (on a view,
  // ERROR "Attempted to set value on an unowned features") it is freed and
  // the result is false.
  bool set_val(const std::string& name, Val* value);
  // The nested map under `name`, made (as an empty owned map) when absent.
  // Null after an ERROR line when the name holds another kind of value, or
  // on a view.
  TreeMap* add(const std::string& name);
  // Frees the value under `name` and forgets the name; false when it is
  // absent, or on a view (ERROR "Attempted to set value on an unowned
  // features").
  bool Erase(const std::string& name);
  // Stores `value` at the dotted path, making the levels that are missing.
  // Takes `value` in every case; false (the value freed, nothing stored)
  // on a view or when the path goes through a value that is no map
  // ("Tried to access atomic value as a feature: "<name>"").
  bool IOParsePath(const std::string& path, Val* value);
  // Stores the pieces "name=value" of the ';'-separated `text` as strings,
  // without parsing and without dot handling ("w" alone stores "").
  static void ModelNameToTreeMap(const std::string& text, TreeMap* map);
  // Merges `other` in: nested maps recursively, other values replaced by
  // copies of `other`'s. False on a view ("Cannot merge into unowned
  // features").
  bool Merge(const TreeMap& other);
  static void Merge(TreeMap* into, const TreeMap* from);

  // Adds the definitions of a parameter file, read from the resource's
  // current position to its end; a later definition of a path replaces an
  // earlier one. False after an ERROR line at the first line or reference
  // that fails (or for a null resource); what was stored before it stays.
  bool Load(tts::FileResource* resource);
  // Parses one line of definitions into `map`; "$" definitions are appended
  // to `references` (dropped when it is null).
  static bool StringToTreeMap(const std::string& line, TreeMap* map, References* references);

  // The whole map as definitions on one line, top level sorted by name:
  // "a 1 ; b.c 2 ; ".
  std::string ToString() const;
  // The definitions of `value` under the path `prefix`.
  std::string ToIOString(const std::string& prefix, const Val* value) const;
  // True when both maps hold the same names with values of the same text.
  bool Compare(const TreeMap& other) const;

 private:
  bool owned_;
  StringHashMap<Val*>* map_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_TREE_MAP_H_
