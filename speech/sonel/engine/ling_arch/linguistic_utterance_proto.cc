// The exchange message of LinguisticUtterance: ToProto, FromProto, CopyFrom
// and the feature-map conversions.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace {

// The hierarchical levels, top down, as the message names them.
struct Level {
  // This text is both written as the stream name and matched by LevelOf on reading, so a changed
  // spelling would make messages written earlier unreadable.
  const char* name;
  const char* write_error;
};
// The position in this table is the level number. It indexes the stream arrays in ToProto and
// StreamNamed, and one less or one more gives the parent or child level: "word" is 2, so its
// parents are tokens (1) and its daughters syllables (3).
constexpr Level kLevels[] = {
    {"phrase", "Error converting phrases to proto"},
    {"token", "Error converting tokens to proto"},
    {"word", "Error converting words to proto"},
    {"syllable", "Error converting syllables to proto"},
    {"phoneme", "Error converting phonemes to proto"},
    {"specification", "Error converting specification to proto"},
};
constexpr int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

// The level of a stream name; -1 for an unknown name.
int LevelOf(const std::string& name) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (name == kLevels[i].name) return i;
  }
  return -1;
}

// The items of a stream by position.
std::vector<LinguisticItem*> Items(const LinguisticStream* stream) {
  std::vector<LinguisticItem*> items;
  // A null stream gives an empty vector, on which At answers null for whatever position is asked.
  // SetReferences relies on this at the top and bottom levels.
  if (stream == nullptr) return items;
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    items.push_back(item);
  }
  return items;
}

// The item at `position`; null for -1 and positions past the end.
LinguisticItem* At(const std::vector<LinguisticItem*>& items, int position) {
  return position >= 0 && position < static_cast<int>(items.size()) ? items[position] : nullptr;
}

// The number of value fields set in a message.
int ValueFieldCount(const ling_utt::Val& in) {
  // Each term adds 0 or 1, so a repeated field counts once however many elements it has: three
  // svval entries give 1, an sval beside an ival gives 2. An empty repeated field counts the same
  // as an absent one.
  return in.has_sval() + (in.svval_size() > 0) + (in.fvval_size() > 0) + (in.ivval_size() > 0) +
         (in.vvval_size() > 0) + in.has_ival() + in.has_bval() + in.has_fval() +
         (in.tmval_size() > 0) + in.has_lval();
}

// A new value built from `in` (owned by the caller), or null; element
// names of vectors are not looked at.
Val* BuildVal(const ling_utt::Val& in) {
  // Vector elements come through here too, by the recursion below, so they also need a name that
  // is not empty. ToVal gives them the key of their vector.
  if (in.name().empty()) {
    SONEL_ERROR("Error reading name of value.");
    return nullptr;
  }
  const int fields = ValueFieldCount(in);
  // Two kinds of value in one message are ambiguous and refused. Nothing is logged here; the null
  // result makes the callers report it.
  if (fields > 1) return nullptr;
  // Written for a nested map without entries.
  if (fields == 0) return new Val(Val::FEATS, new TreeMap);
  // From here on exactly one field is set, so the order of the tests does not affect the result.
  if (in.svval_size() > 0) {
    return new Val(std::vector<std::string>(in.svval().begin(), in.svval().end()));
  }
  if (in.fvval_size() > 0) {
    return new Val(Val::FLOAT_LIST, new std::vector<float>(in.fvval().begin(), in.fvval().end()));
  }
  if (in.ivval_size() > 0) {
    return new Val(Val::INT_LIST,
                   new std::vector<int32_t>(in.ivval().begin(), in.ivval().end()));
  }
  if (in.vvval_size() > 0) {
    auto* values = new std::vector<Val>;
    // Room for the elements is taken at once, so the vector does not relocate those already in it
    // while it fills.
    values->reserve(in.vvval_size());
    for (const ling_utt::Val& element : in.vvval()) {
      Val* value = BuildVal(element);
      if (value == nullptr) {
        // No Val owns the vector yet, so it has to be freed on this path. The same holds for the
        // map below.
        delete values;
        return nullptr;
      }
      values->push_back(*value);
      delete value;
    }
    return new Val(Val::VAL_LIST, values);
  }
  if (in.tmval_size() > 0) {
    auto* map = new TreeMap;
    for (const ling_utt::Val& entry : in.tmval()) {
      // FromVal calls BuildVal again, so maps nest to the depth of the message. One bad entry at
      // some depth discards the whole nested map.
      if (LinguisticUtterance::FromVal(entry, map) == nullptr) {
        SONEL_ERROR("Error creating Value in Treemap val.");
        delete map;
        return nullptr;
      }
    }
    return new Val(Val::FEATS, map);
  }
  if (in.has_sval()) return new Val(in.sval());
  auto* value = new Val;
  if (in.has_ival()) {
    // The 32-bit value widens with its sign, so -3 stays -3. Both integer fields end up as
    // Val::INT, and ToVal picks the field afresh by range.
    value->SetInt(in.ival());
  } else if (in.has_lval()) {
    value->SetInt(in.lval());
  } else if (in.has_bval()) {
    value->SetBool(in.bval());
  } else {
    value->SetFloat(in.fval());
  }
  return value;
}

}  // namespace

// Writes the name, the runtime id and the six streams; label lines and sentence controls are not
// part of the message. On failure `out` keeps what was written so far, including the started
// stream: a bad word leaves three streams.
bool LinguisticUtterance::ToProto(ling_utt::Utterance* out) const {
  out->Clear();
  out->set_name(name_);
  out->set_runtime_id(runtime_id_);
  // The order must match kLevels, since the loop pairs each stream with the name and error text at
  // the same index.
  const LinguisticStream* streams[kLevelCount] = {&phrases_,   &tokens_,   &words_,
                                                  &syllables_, &phonemes_, &specifications_};
  for (int i = 0; i < kLevelCount; ++i) {
    if (!ToStream(out->add_streams(), *streams[i], kLevels[i].name)) {
      SONEL_ERROR("%s", kLevels[i].write_error);
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::ToStream(ling_utt::Stream* out, const LinguisticStream& stream,
                                   const std::string& name) {
  out->set_name(name);
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    ling_utt::Item* message = out->add_items();
    // Links are stored as positions in the neighbouring streams, with -1 for no link, which At
    // turns back into null on reading.
    message->set_parent(LinguisticItem::IndexOf(item->parent()));
    message->set_first_daughter(LinguisticItem::IndexOf(item->first_daughter()));
    message->set_last_daughter(LinguisticItem::IndexOf(item->last_daughter()));
    message->set_stream_name(name);
    if (!ToItem(message, *item)) {
      SONEL_ERROR("Error reading TreeMap.");
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::ToItem(ling_utt::Item* out, const LinguisticItem& item) {
  // The features go into a scratch message first and are swapped in at the end, so a conversion
  // that fails halfway adds no values to `out`.
  ling_utt::TreeMap map;
  if (!ToTreeMapProto(&item.features(), &map)) return false;
  out->mutable_val()->Swap(map.mutable_val());
  return true;
}

// Writes a map that has no name of its own: the entries go straight into the `val` list. ToTreeMap
// does the same for a map that is itself a value, under its key and in `tmval`.
bool LinguisticUtterance::ToTreeMapProto(const TreeMap* map, ling_utt::TreeMap* out) {
  for (const auto& entry : map->entries()) {
    const Val& value = *entry.second;
    ling_utt::Val* message = out->add_val();
    if (value.type() == Val::FEATS) {
      if (!ToTreeMap(message, entry.first, *value.feats())) {
        SONEL_ERROR("Error reading TreeMap.");
        return false;
      }
    } else if (!ToVal(message, entry.first, value)) {
      SONEL_ERROR("Error reading Values in TreeMap.");
      return false;
    }
  }
  return true;
}

// Recurses for maps inside the map. An empty map leaves just the name set, which BuildVal reads
// back as an empty map.
bool LinguisticUtterance::ToTreeMap(ling_utt::Val* out, const std::string& key,
                                    const TreeMap& map) {
  out->set_name(key);
  for (const auto& entry : map.entries()) {
    const Val& value = *entry.second;
    ling_utt::Val* message = out->add_tmval();
    if (value.type() == Val::FEATS) {
      if (!ToTreeMap(message, entry.first, *value.feats())) {
        SONEL_ERROR("Error reading TreeMap.");
        return false;
      }
    } else if (!ToVal(message, entry.first, value)) {
      SONEL_ERROR("Error reading Values in TreeMap.");
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::ToVal(ling_utt::Val* out, const std::string& key, const Val& value) {
  out->set_name(key);
  switch (value.type()) {
    case Val::INT: {
      const int64_t n = value.int_value();
      // Small integers use ival and the rest lval, so no bits are lost: 2147483647 goes to ival,
      // 2147483648 to lval.
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        out->set_ival(static_cast<int32_t>(n));
      } else {
        out->set_lval(n);
      }
      return true;
    }
    case Val::FLOAT:
      out->set_fval(value.float_value());
      return true;
    case Val::STRING:
      out->set_sval(*value.string_value());
      return true;
    case Val::BOOL:
      out->set_bval(value.bool_value());
      return true;
    case Val::VAL_LIST: {
      const std::vector<Val>& values = *value.val_list();
      // An empty list would leave no value field set, and BuildVal would read that as an empty
      // nested map. The list cases therefore refuse empty input instead of changing its type
      // silently.
      if (values.empty()) {
        SONEL_ERROR("%s: empty value vector.", key.c_str());
        return false;
      }
      for (const Val& element : values) {
        // Elements repeat the key of the vector as their name, because BuildVal rejects a message
        // without one.
        if (!ToVal(out->add_vvval(), key, element)) {
          SONEL_ERROR("Error reading Values in TreeMap.");
          return false;
        }
      }
      return true;
    }
    case Val::STRING_LIST: {
      const std::vector<std::string>& values = *value.string_list();
      if (values.empty()) {
        SONEL_ERROR("%s: empty string vector.", key.c_str());
        return false;
      }
      for (const std::string& s : values) out->add_svval(s);
      return true;
    }
    case Val::FLOAT_LIST: {
      const std::vector<float>& values = *value.float_list();
      if (values.empty()) {
        SONEL_ERROR("%s: empty float vector.", key.c_str());
        return false;
      }
      for (float x : values) out->add_fvval(x);
      return true;
    }
    case Val::INT_LIST: {
      const std::vector<int32_t>& values = *value.int_list();
      if (values.empty()) {
        SONEL_ERROR("%s: empty integer vector.", key.c_str());
        return false;
      }
      for (int32_t x : values) out->add_ivval(x);
      return true;
    }
    case Val::FEATS:
      // A nested map as a vector element keeps its entries.
      return ToTreeMap(out, key, *value.feats());
    default:
      SONEL_ERROR("Invalid Value type: %d", static_cast<int>(value.type()));
      return false;
  }
}

// Reads in two passes because links are positions: a token can name daughters among words that
// come later in the message, so the streams are filled before AssignParents resolves indices. The
// old content is cleared first and is gone even if the read fails.
bool LinguisticUtterance::FromProto(const ling_utt::Utterance& in) {
  Clear();
  name_ = in.name();
  runtime_id_ = in.runtime_id();
  bool complete = true;
  std::set<std::string> seen;
  for (const ling_utt::Stream& message : in.streams()) {
    const int level = LevelOf(message.name());
    // An unknown stream does not stop this pass, so the known ones are still filled. AssignParents
    // meets the name again and fails the call.
    if (level < 0) continue;
    // A second stream of the same name would be appended to the first and shift its positions:
    // after one word, item 0 of the second stream would land at position 1. This return comes
    // before the linking, so the items read so far have no links.
    if (!seen.insert(message.name()).second) {
      SONEL_ERROR("Stream '%s' appears twice in the utterance message", message.name().c_str());
      return false;
    }
    // A bad value ends its own stream but not the read: the other streams are still filled and
    // linked, and the result reports the loss.
    if (!FromStream(message, StreamNamed(message.name()))) complete = false;
  }
  if (!AssignParents(in)) {
    SONEL_ERROR("Invalid stream!");
    return false;
  }
  return complete;
}

// The item is appended before its values are read, so the first bad item stays in the stream with
// the values that preceded the bad one. Later items are dropped: a failure in item 1 of 3 leaves
// two items.
bool LinguisticUtterance::FromStream(const ling_utt::Stream& in, LinguisticStream* stream) {
  for (const ling_utt::Item& message : in.items()) {
    if (!FromItem(message, stream->Append())) {
      SONEL_ERROR("Error creating Linguistic Item.");
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::FromItem(const ling_utt::Item& in, LinguisticItem* item) {
  for (const ling_utt::Val& message : in.val()) {
    if (FromVal(message, &item->features()) == nullptr) {
      SONEL_ERROR("Error creating Value.");
      return false;
    }
  }
  return true;
}

// Adds to what `map` already holds, without clearing it. Entries read before a bad one stay.
bool LinguisticUtterance::FromTreeMapProto(const ling_utt::TreeMap& in, TreeMap* map) {
  for (const ling_utt::Val& message : in.val()) {
    if (FromVal(message, map) == nullptr) {
      SONEL_ERROR("Error creating Value.");
      return false;
    }
  }
  return true;
}

// The value is complete before the map is touched, so a bad message adds nothing. The returned
// pointer is the very value handed to the map, not a second copy for the caller.
Val* LinguisticUtterance::FromVal(const ling_utt::Val& in, TreeMap* map) {
  Val* value = BuildVal(in);
  if (value == nullptr) return nullptr;
  if (!map->set_val(in.name(), value)) return nullptr;
  return value;
}

LinguisticStream* LinguisticUtterance::StreamNamed(const std::string& name) {
  LinguisticStream* streams[kLevelCount] = {&phrases_,   &tokens_,   &words_,
                                            &syllables_, &phonemes_, &specifications_};
  const int level = LevelOf(name);
  if (level < 0) {
    SONEL_ERROR("Invalid stream!");
    return nullptr;
  }
  return streams[level];
}

// Null has two meanings: "phrase" has no level above it, which is not an error, while an unknown
// name is logged.
LinguisticStream* LinguisticUtterance::GetParentStream(const ling_utt::Stream& stream) {
  const int level = LevelOf(stream.name());
  if (level < 0) {
    SONEL_ERROR("Invalid stream!");
    return nullptr;
  }
  return level == 0 ? nullptr : StreamNamed(kLevels[level - 1].name);
}

LinguisticStream* LinguisticUtterance::GetChildStream(const ling_utt::Stream& stream) {
  const int level = LevelOf(stream.name());
  if (level < 0) {
    SONEL_ERROR("Invalid stream!");
    return nullptr;
  }
  return level == kLevelCount - 1 ? nullptr : StreamNamed(kLevels[level + 1].name);
}

// Turns the positions in one stream's message into pointers, so the streams on both sides must
// already be filled.
bool LinguisticUtterance::SetReferences(const ling_utt::Stream& message,
                                        LinguisticStream* stream) {
  const bool top = LevelOf(message.name()) == 0;
  const std::vector<LinguisticItem*> items = Items(stream);
  const std::vector<LinguisticItem*> parents = Items(top ? nullptr : GetParentStream(message));
  LinguisticStream* child_stream = GetChildStream(message);
  const std::vector<LinguisticItem*> children = Items(child_stream);
  // An item that failed to read ends the rebuilt stream early.
  const int count = std::min<int>(message.items_size(), static_cast<int>(items.size()));
  for (int i = 0; i < count; ++i) {
    const ling_utt::Item& m = message.items(i);
    LinguisticItem* item = items[i];
    // An absent index is passed as -1 and links nothing. So does one past the end, such as parent
    // 1 when the token stream stopped after one item.
    if (!top) item->set_parent(At(parents, m.has_parent() ? m.parent() : -1));
    if (child_stream == nullptr) continue;
    // The first daughter is set before the last, because the setter of the last refuses an item
    // that precedes the first: first 1 with last 0 fails the call. An absent last daughter is
    // skipped, not treated as a failure.
    item->first_daughter(At(children, m.has_first_daughter() ? m.first_daughter() : -1));
    LinguisticItem* last = At(children, m.has_last_daughter() ? m.last_daughter() : -1);
    if (last != nullptr && !item->last_daughter(last)) {
      SONEL_ERROR("Invalid daughters of item %d of the %s stream", i, message.name().c_str());
      return false;
    }
  }
  return true;
}

// Works in message order and stops at the first failure, so the streams before it are linked and
// those after it are not.
bool LinguisticUtterance::AssignParents(const ling_utt::Utterance& in) {
  for (const ling_utt::Stream& message : in.streams()) {
    if (LevelOf(message.name()) < 0) return false;
    if (!SetReferences(message, StreamNamed(message.name()))) return false;
  }
  return true;
}

// The message is complete before FromProto clears this utterance. A source that cannot be written
// therefore leaves the target untouched, and copying an utterance onto itself works.
bool LinguisticUtterance::CopyFrom(const LinguisticUtterance& other) {
  ling_utt::Utterance message;
  if (!other.ToProto(&message)) return false;
  return FromProto(message);
}

}  // namespace sonel
}  // namespace speech
