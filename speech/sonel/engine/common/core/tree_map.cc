/*
 * Keeps one level of names in a hash map of heap Vals and reaches deeper levels by splitting a
 * dotted path at its first dot and handing the rest to the nested map. Load passes definition
 * lines to StringToTreeMap, which parses the values and stores them through IOParsePath;
 * references are gathered on the way and copied after the last line. ToString walks the tree back
 * into definitions. Stores check owned_ before they touch map_, because a view shares that pointer
 * with another map. A function that takes a Val to store frees it on refusal, so callers must not.
 */
#include "speech/sonel/engine/common/core/tree_map.h"

#include <algorithm>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

using string_utils::IsSpace;
using string_utils::IsUnescapedQuote;

constexpr int kInitialBuckets = 10;

StringHashMap<Val*>* NewHashMap() {
  auto* map = new StringHashMap<Val*>(kInitialBuckets);
  map->max_load_factor(1.0f);
  return map;
}

// Between the deletes and clear() the entries point at freed values, so nothing may look into the
// map in between. The emptied hash map itself stays usable, which Clear relies on.
void FreeValues(StringHashMap<Val*>* map) {
  for (auto& entry : *map) delete entry.second;
  map->clear();
}

// The references of one parameter file copy at most this many values (list
// items and nested entries included): each may copy a map holding earlier
// copies, so a few lines could otherwise ask for exponentially many. The
// engine's own files copy none; a file of a few hundred bytes that copies
// 2^20 took seconds to load.
constexpr uint64_t kMaxReferencedValues = uint64_t{1} << 14;

// The number of values in `value`, counting stopped once past `limit`.
uint64_t CountValues(const Val& value, uint64_t limit) {
  // A value counts itself as well as its contents: the map of "m.x 1;" gives 2, the list { 1 2 3 }
  // gives 4.
  uint64_t count = 1;
  if (const auto* list = value.val_list()) {
    for (const Val& item : *list) {
      if (count > limit) break;
      // The check above keeps count at or below limit, so the unsigned difference cannot wrap. A
      // nested call that passes its share of the limit makes this count pass the whole limit too.
      count += CountValues(item, limit - count);
    }
  } else if (const auto* strings = value.string_list()) {
    count += strings->size();
  } else if (const auto* floats = value.float_list()) {
    count += floats->size();
  } else if (const auto* ints = value.int_list()) {
    count += ints->size();
  } else if (const TreeMap* map = value.feats()) {
    for (const auto& entry : map->entries()) {
      if (count > limit) break;
      count += CountValues(*entry.second, limit - count);
    }
  }
  return count;
}

// The text of `line` without its double-quoted parts.
std::string OutsideQuotes(const std::string& line) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // The quote characters themselves are dropped too: a "X_File" b leaves just the a, the b and
    // the two blanks between them, so no marker is found.
    if (IsUnescapedQuote(line, static_cast<int>(i))) {
      quoted = !quoted;
    } else if (!quoted) {
      out += line[i];
    }
  }
  return out;
}

// Header lines open a parameter file; their markers count only outside
// quoted text, so that a definition quoting them is kept.
bool IsHeaderLine(const std::string& line) {
  if (line.compare(0, 11, "VelartoFile") == 0) return true;
  const std::string bare = OutsideQuotes(line);
  return bare.find("X_File") != std::string::npos || bare.find("Version 01") != std::string::npos;
}

// Cuts at the first dot: "a.b.c" gives "a" and "b.c". Without a dot, head is the whole path and
// rest is empty, since substr(0, npos) takes everything.
void SplitPath(const std::string& path, std::string* head, std::string* rest) {
  const size_t dot = path.find('.');
  *head = path.substr(0, dot);
  *rest = dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

}  // namespace

TreeMap::TreeMap() : owned_(true), map_(NewHashMap()) {}

// Copies the pointer, not the entries, so a value the owner stores later shows up in the view as
// well. With owned_ false the destructor leaves the shared map alone.
TreeMap::TreeMap(const TreeMap& other) : owned_(false), map_(other.map_) {}

TreeMap::~TreeMap() {
  if (!owned_) return;
  FreeValues(map_);
  delete map_;
}

void TreeMap::Clear() {
  if (!owned_) {
    SONEL_ERROR("Attempted to clear an unowned feature");
    return;
  }
  FreeValues(map_);
}

bool TreeMap::DeepCopy(const TreeMap& other) {
  if (!map_->empty()) {
    SONEL_ERROR("Cannot use deepcopy to append");
    return false;
  }
  StringHashMap<Val*>* copy = DeepCopy(other.map_);  // before `other` may go
  // The map is known to be empty here, so there are no values to free first. A view just lets go
  // of the shared pointer and owns its new map from here on.
  if (owned_) delete map_;
  owned_ = true;
  map_ = copy;
  return true;
}

StringHashMap<Val*>* TreeMap::DeepCopy(const StringHashMap<Val*>* map) {
  StringHashMap<Val*>* copy = NewHashMap();
  // The Val copy constructor copies nested maps deeply as well.
  for (const auto& entry : *map) (*copy)[entry.first] = new Val(*entry.second);
  return copy;
}

bool TreeMap::contains(const std::string& name) const {
  if (name.find('.') != std::string::npos) {
    SONEL_ERROR("Dots are not supported in contains ('%s')!", name.c_str());
    return false;
  }
  return map_->count(name) > 0;
}

const Val* TreeMap::GetVal(const std::string& name) const {
  auto it = map_->find(name);
  if (it == map_->end()) {
    SONEL_ERROR("Feature '%s' not defined!", name.c_str());
    return nullptr;
  }
  return it->second;
}

Val* TreeMap::GetVal(const std::string& name) {
  return const_cast<Val*>(static_cast<const TreeMap*>(this)->GetVal(name));
}

// Follows the path like dot_val but without an ERROR line when a level is absent or is no map, so
// it suits questions whose answer may well be no.
bool TreeMap::dot_contains(const std::string& path) const {
  if (path.find('.') == std::string::npos) return contains(path);
  std::string head, rest;
  SplitPath(path, &head, &rest);
  auto it = map_->find(head);
  if (it == map_->end() || it->second->feats() == nullptr) return false;
  return it->second->feats()->dot_contains(rest);
}

bool TreeMap::flag(const std::string& path) const {
  // dot_val logs an ERROR for an absent path; asking dot_contains first keeps an unset flag quiet.
  if (!dot_contains(path)) return false;
  const Val* value = dot_val(path);
  return value != nullptr && value->type() == Val::BOOL && value->bool_value();
}

Val* TreeMap::dot_val(const std::string& path) const {
  if (path.find('.') == std::string::npos) {
    auto it = map_->find(path);
    if (it == map_->end()) {
      SONEL_ERROR("Feature '%s' not defined", path.c_str());
      return nullptr;
    }
    return it->second;
  }
  std::string head, rest;
  SplitPath(path, &head, &rest);
  auto it = map_->find(head);
  if (it == map_->end()) {
    SONEL_ERROR("Feature '%s' not defined", head.c_str());
    SONEL_ERROR("Feature '%s' not defined!", head.c_str());
    return nullptr;
  }
  TreeMap* nested = it->second->feats();
  if (nested == nullptr) {
    SONEL_ERROR("Tried to access atomic value as a feature: \"%s\"", head.c_str());
    return nullptr;
  }
  // The nested map sees just the rest of the path, so its ERROR lines name the part that failed
  // there: a missing "a.zz" is reported as "zz".
  return nested->dot_val(rest);
}

bool TreeMap::set_val(const std::string& name, Val* value) {
  if (!owned_) {
    SONEL_ERROR("Attempted to set value on an unowned features");
    delete value;
    return false;
  }
  auto it = map_->find(name);
  if (it != map_->end()) {
    // Storing the pointer that is already there must not reach the delete below, which would leave
    // the entry pointing at a freed value.
    if (it->second == value) return true;
    delete it->second;
    it->second = value;
  } else {
    map_->emplace(name, value);
  }
  return true;
}

TreeMap* TreeMap::add(const std::string& name) {
  if (!owned_) {
    SONEL_ERROR("Attempted to set value on an unowned features");
    return nullptr;
  }
  auto it = map_->find(name);
  if (it != map_->end()) {
    TreeMap* nested = it->second->feats();
    if (nested == nullptr) {
      SONEL_ERROR("Tried to access atomic value as a feature: \"%s\"", name.c_str());
    }
    return nested;
  }
  auto* nested = new TreeMap;
  // set_val cannot refuse here, since owned_ was checked above, so nested is in the map when it is
  // returned.
  set_val(name, new Val(Val::FEATS, nested));
  return nested;
}

bool TreeMap::Erase(const std::string& name) {
  if (!owned_) {
    SONEL_ERROR("Attempted to set value on an unowned features");
    return false;
  }
  auto it = map_->find(name);
  if (it == map_->end()) return false;
  delete it->second;
  map_->erase(it);
  return true;
}

bool TreeMap::IOParsePath(const std::string& path, Val* value) {
  if (!owned_) {
    SONEL_ERROR("Attempted to set value on an unowned features");
    delete value;
    return false;
  }
  if (path.find('.') == std::string::npos) return set_val(path, value);
  std::string head, rest;
  SplitPath(path, &head, &rest);
  auto it = map_->find(head);
  // Tested before add is called, because the value must be freed on this path. With this case and
  // the view ruled out, add returns a map and nested is not null below.
  if (it != map_->end() && it->second->feats() == nullptr) {
    SONEL_ERROR("Tried to access atomic value as a feature: \"%s\"", head.c_str());
    delete value;
    return false;
  }
  TreeMap* nested = add(head);
  // On an empty map, "a.b.c" makes "a" here, "b" in the next call, and the last call stores the
  // value under "c" with set_val.
  return nested->IOParsePath(rest, value);
}

void TreeMap::ModelNameToTreeMap(const std::string& text, TreeMap* map) {
  for (const std::string& piece : string_utils::SplitString(text, ';')) {
    // The first '=' separates name and value, so "a=b=c" stores "b=c" under "a".
    const size_t equals = piece.find('=');
    const std::string name = piece.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
    map->set_val(name, new Val(value));
  }
}

bool TreeMap::Merge(const TreeMap& other) {
  if (!owned_) {
    SONEL_ERROR("Cannot merge into unowned features");
    return false;
  }
  Merge(this, &other);
  return true;
}

void TreeMap::Merge(TreeMap* into, const TreeMap* from) {
  // Merging a map into itself would replace values in the very map the loop walks.
  if (into == from) return;
  for (const auto& entry : *from->map_) {
    const TreeMap* nested_from = entry.second->feats();
    if (nested_from == nullptr) {
      into->set_val(entry.first, new Val(*entry.second));
      continue;
    }
    auto it = into->map_->find(entry.first);
    // After this step the name holds a map in either case, so add below finds it instead of
    // failing. Merging "p.q 4;" into "p 1;" first turns p into an empty map, then stores q in it.
    if (it == into->map_->end() || it->second->feats() == nullptr) {
      // A map replaces a plain value, as any other merged value does.
      into->set_val(entry.first, new Val(Val::FEATS, new TreeMap));
    }
    TreeMap* nested_into = into->add(entry.first);
    if (nested_into != nullptr) Merge(nested_into, nested_from);
  }
}

// Works in two passes: definitions are stored as their lines are read, while references wait until
// the end, so that they may name paths defined further down. They are then resolved in file order,
// and a reference can copy the result of an earlier one but not of a later one.
bool TreeMap::Load(tts::FileResource* resource) {
  if (resource == nullptr) {
    SONEL_ERROR("No parameter file to load");
    return false;
  }
  References references;
  bool in_header = true;
  while (!resource->eof()) {
    std::string line;
    if (!file_utils::ReadLine(resource, &line)) {
      if (resource->eof()) break;
      // A resource that fails to read (a directory, say) never reaches its
      // end.
      SONEL_ERROR("Failed to read parameter file \"%s\"", resource->filename().c_str());
      return false;
    }
    // Blank and comment lines are skipped before in_header is cleared, so header lines may still
    // follow them. The first other line ends the header for good.
    if (line.empty() || line[0] == '#') continue;
    if (in_header && IsHeaderLine(line)) continue;
    in_header = false;
    if (!StringToTreeMap(line, this, &references)) {
      SONEL_ERROR("Failed to process tree map line \"%s\"", line.c_str());
      return false;
    }
  }
  uint64_t copied = 0;
  for (const auto& reference : references) {
    if (!dot_contains(reference.second)) {
      SONEL_ERROR("Tried to reference an unset feature in params file %s",
                  reference.second.c_str());
      return false;
    }
    // Looked up anew for each reference, because an earlier one may have replaced or added values
    // on this path.
    const Val* target = dot_val(reference.second);
    // copied is at most kMaxReferencedValues here, so the subtraction cannot wrap. The count comes
    // before the copy, so a reference that goes past the limit is refused without being copied.
    copied += CountValues(*target, kMaxReferencedValues - copied);
    if (copied > kMaxReferencedValues) {
      SONEL_ERROR("References of params file copy more than %llu values at %s",
                  static_cast<unsigned long long>(kMaxReferencedValues),
                  reference.first.c_str());
      return false;
    }
    // The copy is complete before the store begins. That matters for "a $a;", where the store
    // frees the target, and for "m.r $m;", where the copy holds m as it was without the new r.
    if (!IOParsePath(reference.first, new Val(*target))) {
      SONEL_ERROR("Failed to parse path \"%s\"", reference.first.c_str());
      return false;
    }
  }
  return true;
}

// Takes a name up to the next blank, then a value up to the next ';' outside quotes, and repeats.
// Definitions ahead of a failing one on the same line stay stored.
bool TreeMap::StringToTreeMap(const std::string& line, TreeMap* map, References* references) {
  if (line.empty() || line[0] == '#') return true;
  std::string text = line;
  string_utils::StripWhitespace(&text);
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    size_t name_end = pos;
    while (name_end < text.size() && !IsSpace(text[name_end])) ++name_end;
    const std::string name = text.substr(pos, name_end - pos);
    // An empty name means that only blanks were left; a name starting with '#' turns the rest of
    // the line into a comment. Both end the line successfully.
    if (name.empty() || name[0] == '#') return true;
    size_t end = name_end;
    bool quoted = false;
    for (; end < text.size(); ++end) {
      if (IsUnescapedQuote(text, static_cast<int>(end))) {
        quoted = !quoted;
      } else if (text[end] == ';' && !quoted) {
        break;
      }
    }
    // A ';' that touches the name belongs to the name: "x;" is read as the name "x;" with no end
    // after it and fails here, while "x ;" passes with an empty value.
    if (end >= text.size()) {
      SONEL_ERROR("TreeMap definition does not end in ';' : \"%s\"", text.c_str());
      return false;
    }
    std::string value = text.substr(name_end, end - name_end);
    string_utils::StripWhitespace(&value);
    pos = end + 1;
    // A quoted value starts with its quote, so "$x" in quotes remains a string. Unquoted, "alias
    // $voice.rate;" adds the pair alias and voice.rate and stores nothing yet.
    if (!value.empty() && value[0] == '$') {
      if (references != nullptr) references->emplace_back(name, value.substr(1));
      continue;
    }
    Val* parsed = Val::StringToVal(value);
    if (parsed->type() == Val::PARSE_ERROR) {
      SONEL_ERROR("Failed to parse val \"%s\"", value.c_str());
      // This value was never handed on, so it is freed here. When IOParsePath fails below, it has
      // already freed the value, and a second delete would be wrong.
      delete parsed;
      return false;
    }
    if (!map->IOParsePath(name, parsed)) {
      SONEL_ERROR("Failed to parse path \"%s\"", name.c_str());
      return false;
    }
  }
  return true;
}

std::string TreeMap::ToString() const {
  std::vector<std::pair<std::string, const Val*>> sorted(map_->begin(), map_->end());
  // The hash map has no fixed order, so the top level is sorted by name. Entries of nested maps
  // are written in hash order, so two equal maps can still give different texts.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& entry : sorted) out += ToIOString(entry.first, entry.second);
  return out;
}

std::string TreeMap::ToIOString(const std::string& prefix, const Val* value) const {
  const TreeMap* nested = value->feats();
  if (value->type() == Val::FEATS) {
    // An empty map has no entries to carry its name, so it is written as "e () ; ". Without this,
    // the name would be lost when the text is read back.
    if (nested == nullptr || nested->map_->empty()) return prefix + " () ; ";
    std::string out;
    for (const auto& entry : *nested->map_) {
      out += ToIOString(prefix + "." + entry.first, entry.second);
    }
    return out;
  }
  return prefix + " " + value->ToString() + " ; ";
}

bool TreeMap::Compare(const TreeMap& other) const {
  if (this == &other || map_ == other.map_) return true;
  // Names are unique within a level, so with equal sizes it is enough to find this map's names in
  // the other one; the other cannot hold an extra name.
  if (map_->size() != other.map_->size()) return false;
  for (const auto& entry : *map_) {
    auto it = other.map_->find(entry.first);
    if (it == other.map_->end()) return false;
    if (entry.second->type() == Val::FEATS) {
      const TreeMap* mine = entry.second->feats();
      const TreeMap* theirs = it->second->feats();
      if (theirs == nullptr || it->second->type() != Val::FEATS) return false;
      const TreeMap empty;
      if (!(mine != nullptr ? *mine : empty).Compare(*theirs)) return false;
      continue;
    }
    // Plain values are equal when their texts are, so the integer 1 and the float 1.0 differ, as
    // do the number 1 and the string "1".
    if (entry.second->ToString() != it->second->ToString()) return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
