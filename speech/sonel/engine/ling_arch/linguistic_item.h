// LinguisticItem and LinguisticStream: the elements and lists of the engine
// core's linguistic utterance.
//
// A stream is a doubly linked list of items, one stream per linguistic level
// (tokens, words, syllables, ...). Items of neighbouring levels are tied by
// a `parent` link upwards and a daughter range (`first_daughter` to
// `last_daughter`, inclusive, in list order) downwards. Every link is a
// plain, non-owning pointer.
//
// Ownership: a stream owns every item reachable from its head along `next`;
// `clear` and the destructor delete exactly those. Removing an item (from
// the item or from its stream) unlinks it and hands it to the caller, who
// deletes it or appends it elsewhere. Destroying an item neither unlinks it
// from its neighbours nor frees its daughters.
//
// A well-formed utterance keeps these invariants (LinguisticUtterance's
// validation checks them; the operations below keep them only as far as
// each one says):
//   1. head.prev and tail.next are absent; x.next.prev == x, x.prev.next == x.
//   2. The daughters of an item are a contiguous run of the child list, each
//      with that item as its parent.
//   3. Daughter runs of neighbouring parents follow each other.
//   4. Within one list either all items have a parent or none has.
//   5. An item is never its own next, prev, parent or daughter.
//
// Failures are logged through the engine-core logger and reported by a
// false result; nothing here ends the process. One thread at a time.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ITEM_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ITEM_H_

#include <cstdint>
#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"

namespace speech {
namespace sonel {

class LinguisticStream;

class LinguisticItem {
 public:
  // Empty features, all links absent.
  LinguisticItem() = default;
  LinguisticItem(const LinguisticItem&) = delete;
  LinguisticItem& operator=(const LinguisticItem&) = delete;
  // Clears the six links, then frees the features.
  ~LinguisticItem();

  // ---- Features ----
  TreeMap& features() { return features_; }
  const TreeMap& features() const { return features_; }
  // Whether the item holds `key` (no dots: a dotted key is refused with an
  // ERROR line).
  bool contains(const std::string& key) const { return features_.contains(key); }
  // The value under `key`; null after the ERROR "Feature '<key>' not
  // defined!" when the item lacks it.
  const Val* GetVal(const std::string& key) const { return features_.GetVal(key); }
  Val* GetVal(const std::string& key) { return features_.GetVal(key); }
  // The value under `key` as a float (an integer converted, any other kind
  // read as a float); false after the ERROR "Feature '<key>' not defined!"
  // when the item lacks it, `*value` untouched.
  bool GetFloat(const std::string& key, float* value) const;
  // The string under `key`, or the text form of a value of another kind;
  // false after the same ERROR when the item lacks it.
  bool GetString(const std::string& key, std::string* value) const;
  // Whether the item holds `key` as the string `value`.
  bool HasString(const std::string& key, const std::string& value) const;
  // Typed setters; an earlier value of the key is freed first.
  void set(const std::string& key, const std::string& value);
  void set(const std::string& key, const char* value) { set(key, std::string(value)); }
  void set(const std::string& key, float value);
  void set(const std::string& key, double value) { set(key, static_cast<float>(value)); }
  void set(const std::string& key, int64_t value);
  void set(const std::string& key, int value) { set(key, static_cast<int64_t>(value)); }
  void set(const std::string& key, bool value);
  // Stores `value` under `key`, taking it.
  void set_val(const std::string& key, Val* value) { features_.set_val(key, value); }

  // ---- Links ----
  LinguisticItem* next() const { return next_; }
  LinguisticItem* prev() const { return prev_; }
  LinguisticItem* parent() const { return parent_; }
  LinguisticItem* first_daughter() const { return first_daughter_; }
  LinguisticItem* last_daughter() const { return last_daughter_; }
  LinguisticStream* stream() const { return stream_; }

  // Sets the first daughter and gives it this item as parent; when there
  // was no last daughter, `d` becomes that as well. Absent `d` clears the
  // first daughter only. False, changing nothing, when `d` is this item
  // ("Cannot be your own daughter").
  bool first_daughter(LinguisticItem* d);
  // Sets the last daughter and gives every item after the first daughter up
  // to `d` this item as parent (without a first daughter, `d` becomes that
  // too). Absent `d` clears the last daughter only. False, changing
  // nothing, when `d` is this item ("Cannot be your own daughter") or when
  // `d` is neither the first daughter nor follows it in its list ("Last
  // daughter does not follow the first daughter").
  bool last_daughter(LinguisticItem* d);
  // Appends `d` to the daughter run: as last_daughter(d), in constant time
  // when `d` directly follows the current last daughter in its list (the
  // run then grows by `d` alone, which gets this item as parent), so that
  // building a level item by item stays linear in its size. Without
  // daughters `d` becomes the first and the last one.
  bool AppendDaughter(LinguisticItem* d);
  // Set one link only; the other side is the caller's business. A link to
  // the item itself is refused and cleared ("An item's next cannot be
  // itself", "An item's prev cannot be itself").
  void set_next(LinguisticItem* x);
  void set_prev(LinguisticItem* x);
  void set_parent(LinguisticItem* x) { parent_ = x == this ? nullptr : x; }
  void set_stream(LinguisticStream* s) { stream_ = s; }

  // Links `x` after the last item of the chain that starts here; touches
  // neither x's stream or parent nor any stream's tail. False when `x` is
  // this item ("Cannot be your own sibling").
  bool Append(LinguisticItem* x);
  // Removes the daughters (each with its descendants), then unlinks the
  // item from its stream, neighbours and parent; all six links become
  // absent. Not freed: the caller owns the item now.
  void Remove();
  // Removes every daughter (see Remove); none is freed.
  void RemoveChildren();
  // Clears the parent of the first and of the last daughter, then both
  // daughter links.
  void orphan_daughters();
  // The number of items before this one in its list.
  int Index() const;
  // Index of `item`, -1 for an absent one.
  static int IndexOf(const LinguisticItem* item) { return item == nullptr ? -1 : item->Index(); }
  // The feature text of the item ("key value ; ..." sorted by key).
  std::string ToString() const;

 private:
  void ClearLinks();

  TreeMap features_;
  LinguisticItem* next_ = nullptr;
  LinguisticItem* prev_ = nullptr;
  LinguisticItem* parent_ = nullptr;
  LinguisticItem* first_daughter_ = nullptr;
  LinguisticItem* last_daughter_ = nullptr;
  LinguisticStream* stream_ = nullptr;

  friend class LinguisticStream;
};

class LinguisticStream {
 public:
  LinguisticStream() = default;
  LinguisticStream(const LinguisticStream&) = delete;
  LinguisticStream& operator=(const LinguisticStream&) = delete;
  // clear().
  ~LinguisticStream();

  LinguisticItem* head() const { return head_; }
  LinguisticItem* tail() const { return tail_; }

  // A new item owned by this stream, appended at the tail.
  LinguisticItem* Append();
  // Appends `x` at the tail and takes it: its prev, next and parent become
  // absent (daughter links stay) and its stream is this one. Returns `x`.
  LinguisticItem* Append(LinguisticItem* x);
  // Puts `x` at position `n`: n <= 0 at the head; otherwise after item
  // n - 1, and, since there is no such item past the end, at the head when
  // `n` is larger than size(). Inserting takes `x` (its stream becomes
  // this one) but sets neither its parent nor any daughter links: callers
  // inserting below the top level fix those.
  void Insert(int n, LinguisticItem* x);
  // Puts `x` before `before`; an absent `before` means the head (on an
  // empty stream `x` becomes the only item).
  void InsertBefore(LinguisticItem* before, LinguisticItem* x);
  // Puts `x` after `after`; an absent `after` means at the head.
  void InsertAfter(LinguisticItem* after, LinguisticItem* x);
  // The item at position `n`; null for n < 0 or past the end.
  LinguisticItem* GetNth(int n) const;
  // Whether `x` is reachable from the head (false for an absent `x`).
  bool contains(const LinguisticItem* x) const;
  // Removes `x` (with its daughters, see LinguisticItem::Remove) when the
  // stream holds it; false otherwise, nothing changed. Not freed.
  bool Remove(LinguisticItem* x);
  int size() const;
  bool empty() const { return head_ == nullptr; }
  // Deletes every item reachable from the head.
  void clear();
  // Every item's ToString() followed by "\n", head first.
  std::string ToString() const;
  // Appends one item per line of `text` (a line ends at "\n", one "\r"
  // before it dropped; a fragment after the last "\n" is ignored), parsing
  // the line as feature text. False at the first line that does not parse
  // (its item stays appended).
  bool FromString(const std::string& text);

 private:
  LinguisticItem* head_ = nullptr;
  LinguisticItem* tail_ = nullptr;

  friend class LinguisticItem;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ITEM_H_
