/*
 * Links feature-bearing items into doubly linked streams and ties each item to a parent above and
 * a run of daughters below. Stream edits such as Insert, InsertAfter and InsertBefore set the list
 * links and the stream's ends but no parents, while first_daughter, last_daughter and
 * AppendDaughter set the parent links over children already in list order. Children must therefore
 * join their stream before they join a parent's run. Removal goes through LinguisticItem::Remove,
 * which mends stream, neighbours and parent together and recurses through the daughters.
 */
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

// ---- LinguisticItem ----

LinguisticItem::~LinguisticItem() { ClearLinks(); }

void LinguisticItem::ClearLinks() {
  next_ = prev_ = parent_ = first_daughter_ = last_daughter_ = nullptr;
  stream_ = nullptr;
}

bool LinguisticItem::GetFloat(const std::string& key, float* value) const {
  const Val* val = GetVal(key);
  if (val == nullptr) return false;
  *value = val->type() == Val::INT ? static_cast<float>(val->int_value()) : val->float_value();
  return true;
}

bool LinguisticItem::GetString(const std::string& key, std::string* value) const {
  const Val* val = GetVal(key);
  if (val == nullptr) return false;
  const std::string* text = val->string_value();
  *value = text != nullptr ? *text : val->ToString();
  return true;
}

// Checks contains() before GetVal(), because GetVal() logs an ERROR for a missing key and absence
// is an ordinary answer here. A value of another kind yields no string and compares as false,
// without conversion to text.
bool LinguisticItem::HasString(const std::string& key, const std::string& value) const {
  if (!features_.contains(key)) return false;
  const std::string* text = features_.GetVal(key)->string_value();
  return text != nullptr && *text == value;
}

void LinguisticItem::set(const std::string& key, const std::string& value) {
  features_.set_val(key, new Val(value));
}

void LinguisticItem::set(const std::string& key, float value) {
  Val* val = new Val;
  val->SetFloat(value);
  features_.set_val(key, val);
}

void LinguisticItem::set(const std::string& key, int64_t value) {
  Val* val = new Val;
  val->SetInt(value);
  features_.set_val(key, val);
}

void LinguisticItem::set(const std::string& key, bool value) {
  Val* val = new Val;
  val->SetBool(value);
  features_.set_val(key, val);
}

bool LinguisticItem::first_daughter(LinguisticItem* d) {
  if (d == this) {
    SONEL_ERROR("Cannot be your own daughter");
    return false;
  }
  if (d != nullptr) d->parent_ = this;
  first_daughter_ = d;
  if (last_daughter_ == nullptr) last_daughter_ = d;
  return true;
}

// With a first daughter a and the list a b c, last_daughter(c) walks a, b, c to prove c reachable,
// then gives b and c this item as parent. The parent of a is left to first_daughter(). When `d` is
// the first daughter itself, the second loop does nothing.
bool LinguisticItem::last_daughter(LinguisticItem* d) {
  if (d == this) {
    SONEL_ERROR("Cannot be your own daughter");
    return false;
  }
  if (d != nullptr) {
    if (first_daughter_ == nullptr) {
      d->parent_ = this;
      first_daughter_ = d;
    } else {
      // Check that `d` is reachable before changing anything, so that a
      // `d` outside the run never walks off the end of the list.
      LinguisticItem* item = first_daughter_;
      while (item != nullptr && item != d) item = item->next_;
      if (item == nullptr) {
        SONEL_ERROR("Last daughter does not follow the first daughter");
        return false;
      }
      for (item = first_daughter_; item != d;) {
        item = item->next_;
        item->parent_ = this;
      }
    }
  }
  last_daughter_ = d;
  return true;
}

bool LinguisticItem::AppendDaughter(LinguisticItem* d) {
  // The constant-time path needs an existing last daughter whose next is `d`. Everything else,
  // including an absent `d` and the item itself, falls through to the setters below, which hold
  // the refusals and the walk from the first daughter.
  if (d != nullptr && d != this && last_daughter_ != nullptr && last_daughter_->next_ == d) {
    d->parent_ = this;
    last_daughter_ = d;
    return true;
  }
  return first_daughter_ == nullptr ? first_daughter(d) : last_daughter(d);
}

void LinguisticItem::set_next(LinguisticItem* x) {
  if (x == this) {
    SONEL_ERROR("An item's next cannot be itself");
    x = nullptr;
  }
  next_ = x;
}

void LinguisticItem::set_prev(LinguisticItem* x) {
  if (x == this) {
    SONEL_ERROR("An item's prev cannot be itself");
    x = nullptr;
  }
  prev_ = x;
}

bool LinguisticItem::Append(LinguisticItem* x) {
  if (x == this) {
    SONEL_ERROR("Cannot be your own sibling");
    return false;
  }
  // Walks to the real end, so the call may start anywhere in the chain. `x` must not be null, and
  // whatever followed it is cut off when its next link is cleared.
  LinguisticItem* last = this;
  while (last->next_ != nullptr) last = last->next_;
  x->prev_ = last;
  x->next_ = nullptr;
  last->next_ = x;
  return true;
}

void LinguisticItem::Remove() {
  // The daughters must go first: ClearLinks() at the end drops the daughter links, and with them
  // the only way down from this item.
  RemoveChildren();
  if (stream_ != nullptr) {
    // The ends move to the neighbours, so this has to run while next_ and prev_ still hold.
    // Removing a from a b c makes b the head.
    if (stream_->head_ == this) stream_->head_ = next_;
    if (stream_->tail_ == this) stream_->tail_ = prev_;
  }
  if (prev_ != nullptr) prev_->next_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  if (parent_ != nullptr) {
    if (parent_->first_daughter_ == this) {
      // An only daughter empties the run. Moving first_daughter_ to next_ here would instead take
      // in a child of the following parent.
      if (parent_->last_daughter_ == this) {
        parent_->first_daughter_ = parent_->last_daughter_ = nullptr;
      } else {
        parent_->first_daughter_ = next_;
      }
    } else if (parent_->last_daughter_ == this) {
      parent_->last_daughter_ = prev_;
    }
  }
  ClearLinks();
}

// The next link and the last-daughter test are taken before Remove(), which clears the daughter's
// links and shrinks this item's run. Stopping at the last daughter matters because the child list
// goes on into the next parent's run.
void LinguisticItem::RemoveChildren() {
  LinguisticItem* const last = last_daughter_;
  LinguisticItem* daughter = first_daughter_;
  while (daughter != nullptr) {
    LinguisticItem* const next = daughter->next_;
    const bool was_last = daughter == last;
    daughter->Remove();
    if (was_last) break;
    daughter = next;
  }
  first_daughter_ = last_daughter_ = nullptr;
}

void LinguisticItem::orphan_daughters() {
  if (first_daughter_ != nullptr) first_daughter_->parent_ = nullptr;
  if (last_daughter_ != nullptr) last_daughter_->parent_ = nullptr;
  first_daughter_ = last_daughter_ = nullptr;
}

int LinguisticItem::Index() const {
  int index = 0;
  for (const LinguisticItem* item = prev_; item != nullptr; item = item->prev_) ++index;
  return index;
}

std::string LinguisticItem::ToString() const { return features_.ToString(); }

// ---- LinguisticStream ----

LinguisticStream::~LinguisticStream() { clear(); }

LinguisticItem* LinguisticStream::Append() { return Append(new LinguisticItem); }

LinguisticItem* LinguisticStream::Append(LinguisticItem* x) {
  // Only x's own links are reset. Neighbours from an earlier list are not told, so `x` has to be
  // unlinked from it beforehand.
  x->set_prev(nullptr);
  x->set_next(nullptr);
  x->stream_ = this;
  x->parent_ = nullptr;
  if (head_ == nullptr) {
    head_ = x;
  } else {
    // Starts at the tail, whose next is absent in a well-formed stream, so the search for the end
    // takes no steps.
    tail_->Append(x);
  }
  tail_ = x;
  return x;
}

void LinguisticStream::Insert(int n, LinguisticItem* x) {
  if (n > 0) {
    // With two items, n = 5 looks up item 4, gets null, and InsertAfter() then calls Insert(0, x).
    // That call takes the head branch below, so the two methods cannot keep calling each other.
    InsertAfter(GetNth(n - 1), x);
    return;
  }
  x->stream_ = this;
  x->prev_ = nullptr;
  x->next_ = head_;
  if (head_ != nullptr) head_->prev_ = x;
  head_ = x;
  if (tail_ == nullptr) tail_ = x;
}

void LinguisticStream::InsertAfter(LinguisticItem* after, LinguisticItem* x) {
  if (after == nullptr) {
    Insert(0, x);
    return;
  }
  x->stream_ = this;
  if (after == tail_) tail_ = x;
  x->prev_ = after;
  // When `x` already follows `after`, its next link is kept: copying after->next_ would point `x`
  // at itself.
  if (after->next_ != x) {
    x->next_ = after->next_;
    if (x->next_ != nullptr) x->next_->prev_ = x;
  }
  after->next_ = x;
}

void LinguisticStream::InsertBefore(LinguisticItem* before, LinguisticItem* x) {
  if (before == nullptr) before = head_;
  if (before == nullptr) {
    // An empty stream: `x` becomes its only item.
    Insert(0, x);
    return;
  }
  x->stream_ = this;
  if (before == head_) head_ = x;
  x->next_ = before;
  // Must read before->prev_ ahead of its overwrite below. At the head it is absent, which leaves
  // `x` without a prev as the new head needs.
  x->prev_ = before->prev_;
  if (before->prev_ != nullptr) before->prev_->next_ = x;
  before->prev_ = x;
}

LinguisticItem* LinguisticStream::GetNth(int n) const {
  if (n < 0) return nullptr;
  LinguisticItem* item = head_;
  for (; item != nullptr && n > 0; --n) item = item->next_;
  return item;
}

bool LinguisticStream::contains(const LinguisticItem* x) const {
  if (x == nullptr) return false;
  for (const LinguisticItem* item = head_; item != nullptr; item = item->next_) {
    if (item == x) return true;
  }
  return false;
}

bool LinguisticStream::Remove(LinguisticItem* x) {
  // Membership is decided by walking the list, not by x's stream link, so the cost grows with the
  // stream's length.
  if (!contains(x)) return false;
  x->Remove();
  return true;
}

int LinguisticStream::size() const {
  int n = 0;
  for (const LinguisticItem* item = head_; item != nullptr; item = item->next_) ++n;
  return n;
}

void LinguisticStream::clear() {
  LinguisticItem* item = head_;
  while (item != nullptr) {
    LinguisticItem* const next = item->next_;
    item->ClearLinks();
    delete item;
    item = next;
  }
  head_ = tail_ = nullptr;
}

std::string LinguisticStream::ToString() const {
  std::string text;
  for (const LinguisticItem* item = head_; item != nullptr; item = item->next_) {
    text += item->ToString();
    text += "\n";
  }
  return text;
}

bool LinguisticStream::FromString(const std::string& text) {
  const char* chars = text.c_str();
  std::string line;
  int count = 0;
  while (!file_utils::getlineFromChars(chars, &line, &count)) {
    chars += count;
    // The item is appended before its line is parsed, straight into its own features. That is why
    // a failed line leaves an item behind, and lines after it are not read.
    LinguisticItem* item = Append();
    if (!TreeMap::StringToTreeMap(line, &item->features(), nullptr)) return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
