/*
 * Edits and checks four flat lists, tokens, words, syllables and phonemes, that form a tree
 * through index links: each item stores its own position, its parent's position and an inclusive
 * range of children. Inserting or removing an item shifts positions, so the lists directly above
 * and below need their links renumbered as well. Public edits first test that the structure is
 * writable, then validate indexes and, where needed, links, and only then change anything. Inserts
 * renumber the neighbouring levels before placing the item, while removals plan the whole subtree
 * first. CheckIntegrity walks the same links level by level without changing them.
 */
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {

using google::protobuf::RepeatedPtrField;

namespace {

// Link values are 32-bit; arithmetic on them is done in 64 bits so that a
// damaged value near the limits cannot overflow.
int32_t Shifted(int32_t value, int64_t delta) {
  return static_cast<int32_t>(static_cast<int64_t>(value) + delta);
}

// A stored negative value counts as no child here, whereas the two tests below look only at
// whether the links are present.
template <typename T>
bool HasFirstChild(const T& item) {
  return item.links().has_first_child() && item.links().first_child() >= 0;
}

// Used together with HasBothChildLinks to tell a childless item, which has neither link, from a
// damaged one that has just one of them.
template <typename T>
bool HasAnyChildLink(const T& item) {
  return item.links().has_first_child() || item.links().has_last_child();
}

template <typename T>
bool HasBothChildLinks(const T& item) {
  return item.links().has_first_child() && item.links().has_last_child();
}

// Both ends are inclusive, so children 2 to 4 count as 4 - 2 + 1 = 3. An inverted range gives zero
// or less, which a caller testing for "at most one" also catches.
template <typename T>
int64_t ChildCount(const T& item) {
  if (!HasBothChildLinks(item)) return 0;
  return static_cast<int64_t>(item.links().last_child()) -
         item.links().first_child() + 1;
}

// The links are cleared rather than set to 0, because 0 is a valid index and would claim the first
// item of the list below.
template <typename T>
void ClearChildLinks(T* item) {
  item->mutable_links()->clear_first_child();
  item->mutable_links()->clear_last_child();
}

template <typename T>
void SetChildRange(T* item, int32_t first, int32_t last) {
  item->mutable_links()->set_first_child(first);
  item->mutable_links()->set_last_child(last);
}

// True when `parent` lies in `parents` and its child range holds `child`.
template <typename P>
bool Owns(const RepeatedPtrField<P>& parents, int64_t parent, int64_t child) {
  // The parent index is compared with the list size before it is narrowed and used, so a wild
  // parent link gives false instead of an access outside the list.
  if (parent < 0 || parent >= parents.size()) return false;
  const P& item = parents.Get(static_cast<int>(parent));
  return HasBothChildLinks(item) && item.links().first_child() <= child &&
         child <= item.links().last_child();
}

// True when `item` has a non-empty child range inside a list of `size`.
template <typename T>
bool HasChildrenIn(const T& item, int size) {
  return HasBothChildLinks(item) && item.links().first_child() >= 0 &&
         item.links().first_child() <= item.links().last_child() &&
         item.links().last_child() < size;
}

// The children of parents `start` to `start` + `count` - 1: sets `first` to
// the first child of the first parent with children (-1 when none has any)
// and `total` to the number of children. False when a parent has only one
// child link, an inverted range or one outside a child list of
// `child_size`, or when the ranges do not follow each other.
template <typename P>
bool ChildSpan(const RepeatedPtrField<P>& parents, int32_t start,
               int32_t count, int child_size, int32_t* first,
               int32_t* total) {
  *first = -1;
  *total = 0;
  // `next` is where the following range must start, with -1 until a range has been seen. Ranges 2
  // to 3, none, then 4 to 6 set `next` to 4 and then 7, giving `first` 2 and `total` 5. A range
  // starting at 5 instead of 4 would be refused.
  int64_t next = -1;
  for (int64_t i = start; i < static_cast<int64_t>(start) + count; ++i) {
    const P& item = parents.Get(static_cast<int>(i));
    // Only an item with neither link is skipped. One with a single link goes on to HasChildrenIn,
    // which fails it.
    if (!HasAnyChildLink(item)) continue;
    if (!HasChildrenIn(item, child_size)) return false;
    const int32_t f = item.links().first_child();
    const int32_t l = item.links().last_child();
    if (next < 0) {
      *first = f;
    } else if (f != next) {
      return false;
    }
    next = static_cast<int64_t>(l) + 1;
    *total += l - f + 1;
  }
  return true;
}

// Insert-at-position step: a new empty item moved to `position`, then every
// `own_index` from there on set to its position. The items are moved as
// pointers, never copied.
template <typename T>
T* InsertAt(RepeatedPtrField<T>* list, int position) {
  // The new item is swapped down from the end: inserting X at 1 in A B C gives A B C X, A B X C, A
  // X B C. Only pointers trade places, so `item` still points at X afterwards.
  T* item = list->Add();
  for (int i = list->size() - 1; i > position; --i) {
    list->SwapElements(i, i - 1);
  }
  // Own indexes are the only links set here. Parent links below and child ranges above are left to
  // the caller.
  for (int i = position; i < list->size(); ++i) {
    list->Mutable(i)->mutable_links()->set_own_index(i);
  }
  return item;
}

// Remove-range step: the `count` items from `start` are gone, later items
// move down and carry their new `own_index`. Dropped items are cleared and
// their storage kept for the next append.
template <typename T>
void RemoveRange(RepeatedPtrField<T>* list, int start, int count) {
  // Swapping gathers the doomed items at the end, where they are cheap to drop. Removing two items
  // from position 1 of A B C D E gives A D C B E, then A D E B C, and two RemoveLast calls leave A
  // D E. Links in the neighbouring lists are not touched.
  const int size = list->size();
  for (int i = start; i < size - count; ++i) {
    list->SwapElements(i, i + count);
    list->Mutable(i)->mutable_links()->set_own_index(i);
  }
  for (int i = 0; i < count; ++i) list->RemoveLast();
}

template <typename T>
T* Append(RepeatedPtrField<T>* list) {
  T* item = list->Add();
  item->mutable_links()->set_own_index(list->size() - 1);
  return item;
}

// Returning false lets callers log and refuse in a single return statement.
bool InvalidParameter(const char* operation) {
  LOG(ERROR) << "Invalid parameter in " << operation;
  return false;
}

void LogNotAChild(const char* child, int32_t index, const char* parent) {
  LOG(ERROR) << child << " at index " << index << " is not a child of a valid "
             << parent << "; the structure is left unchanged.";
}

void LogBadSubtree(const char* items, int32_t start, int32_t count,
                   const char* children) {
  // The last index is computed in 64 bits and printed inclusively, so start 3 with count 2 reads
  // as "3 to 4".
  LOG(ERROR) << "Cannot remove " << items << " " << start << " to "
             << static_cast<int64_t>(start) + count - 1 << ": their "
             << children
             << " are not one range inside the list below; the structure is "
                "left unchanged.";
}

// "name[f f+1 ... l ] " for every item; the stored child links are printed
// (0 when absent). A range longer than the child list is cut short with
// "... " so that a damaged link cannot make the text unbounded.
template <typename T, typename NameFn>
std::string ChildrenToString(const RepeatedPtrField<T>& items, int child_size,
                             NameFn name) {
  std::ostringstream out;
  // An item without child links reads as 0 to 0 and prints "0 ". The minimum of 1 leaves room for
  // that even when the child list is empty; with a limit of 0 it would print "... " instead.
  const int64_t limit = std::max(child_size, 1);
  for (const T& item : items) {
    out << name(item) << "[";
    int64_t printed = 0;
    // A 64-bit counter can step past the largest 32-bit last_child, where a 32-bit one would
    // overflow and the loop could not end normally.
    for (int64_t j = item.links().first_child(); j <= item.links().last_child();
         ++j) {
      if (printed++ == limit) {
        out << "... ";
        break;
      }
      out << j << " ";
    }
    out << "] ";
  }
  return out.str();
}

// One line of the integrity dump: "i(own):[parent:first,last] " per item.
template <typename T>
void LogLinkDump(const char* title, const RepeatedPtrField<T>& items) {
  // Absent links read as 0 and look the same here as links that are set to 0; the finding logged
  // before the dump tells the two apart.
  std::ostringstream out;
  out << title;
  for (int i = 0; i < items.size(); ++i) {
    const Links& links = items.Get(i).links();
    out << i << "(" << links.own_index() << "):[" << links.parent() << ":"
        << links.first_child() << "," << links.last_child() << "] ";
  }
  LOG(ERROR) << out.str();
}

// One level check of the integrity check; false at the first fatal finding
// (already logged).
template <typename P, typename C>
bool CheckLevel(const RepeatedPtrField<P>& parents, const char* p_name,
                const RepeatedPtrField<C>& children, const char* c_name,
                bool childless_is_incomplete, bool orphans_allowed) {
  // `orphans_allowed` matters only in this branch. It lets a structure hold words with no tokens
  // at all; once a single token exists, the words must be covered by token ranges.
  if (parents.empty()) {
    if (children.empty() || orphans_allowed) return true;
    // Children whose parents do not exist at all.
    LOG(ERROR) << "Corrupt utterance: " << c_name << " 0 has no parent: there is no "
               << p_name << ".";
    return false;
  }
  // Without children there is nothing to be incomplete about, but the links
  // of the parents must still not point anywhere.
  const bool warn_childless = childless_is_incomplete && !children.empty();
  const int64_t num_children = children.size();
  // Starting at -1 makes the adjacency rule below require 0 from the first range, with no special
  // case for it.
  int64_t previous_last_child = -1;
  for (int i = 0; i < parents.size(); ++i) {
    const Links& links = parents.Get(i).links();
    // Presence is tested apart from the value because a missing own index reads as 0, which would
    // look correct for item 0.
    if (!links.has_own_index()) {
      LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                 << " own index is missing.";
      return false;
    }
    if (links.own_index() != i) {
      LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                 << " own index is " << links.own_index() << ".";
      return false;
    }
    if (links.has_first_child() && links.has_last_child()) {
      // This must come before the loop, which would visit nothing in an inverted range and so find
      // no fault with any child.
      if (links.last_child() < links.first_child()) {
        LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                   << " has last_child before first_child.";
        return false;
      }
      // The bounds test comes before Get, and the first index outside the list ends the check.
      // Even a huge damaged range thus costs at most one step more than there are children.
      for (int64_t j = links.first_child(); j <= links.last_child(); ++j) {
        if (j < 0 || j >= num_children) {
          LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                     << " has child outside range of " << c_name;
          return false;
        }
        const C& child = children.Get(static_cast<int>(j));
        // A missing parent link reads as 0 and would pass the next comparison whenever the parent
        // is item 0, so presence is tested first.
        if (!HasParent(child)) {
          LOG(ERROR) << "Corrupt utterance: " << c_name << " " << j
                     << " is a child but its parent is not set";
          return false;
        }
        if (child.links().parent() != i) {
          LOG(ERROR) << "Corrupt utterance: " << c_name << " " << j
                     << " is not the child of its parent (" << p_name << " "
                     << i << ")";
          return false;
        }
      }
      // Ranges must follow each other without gap or overlap: after 0 to 1 the next must start at
      // 2. Childless parents leave `previous_last_child` alone, so they may stand between two
      // ranges.
      if (links.first_child() != previous_last_child + 1) {
        LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                   << " has first_child that is not adjacent"
                   << " to its predecessor's last_child.";
        return false;
      }
      previous_last_child = links.last_child();
    } else if (links.has_first_child()) {
      // A lone child link is logged as an error but is not fatal in itself. The item is left out
      // of the adjacency chain, though the checks after the loop still read the link if it sits on
      // the initial or final parent.
      LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                 << " has first_child but not last_child.";
    } else if (links.has_last_child()) {
      LOG(ERROR) << "Corrupt utterance: " << p_name << " " << i
                 << " has last_child but not first_child.";
    } else if (warn_childless) {
      LOG(WARNING) << "Incomplete utterance: " << p_name << " " << i
                   << " has no children.";
    }
  }
  // Presence is not tested, so an initial parent without children reads as 0 and passes. A lone
  // first_child of 5 was only logged in the loop and becomes fatal here.
  const int32_t initial_first_child = parents.Get(0).links().first_child();
  if (initial_first_child != 0) {
    LOG(ERROR) << "Corrupt utterance: Initial " << p_name
               << " has first child of " << initial_first_child
               << " should have 0.";
    return false;
  }
  // The final parent's own last child must end the child list; so must the
  // last range of all, or the children after it would belong to nobody.
  const Links& final_links = parents.Get(parents.size() - 1).links();
  // The correct value doubles as "nothing wrong". The final parent's own link is tried first; if
  // it is absent or right, the end of the last complete range is compared. With three children and
  // ranges ending at 1, this becomes 1 and is reported against 2. With no children, both sides are
  // -1.
  int64_t wrong_last_child = num_children - 1;
  if (final_links.has_last_child() &&
      final_links.last_child() != num_children - 1) {
    wrong_last_child = final_links.last_child();
  } else if (previous_last_child != num_children - 1) {
    wrong_last_child = previous_last_child;
  }
  if (wrong_last_child != num_children - 1) {
    LOG(ERROR) << "Corrupt utterance: Final " << p_name << " has last child of "
               << wrong_last_child << "; should have " << num_children - 1
               << ".";
    return false;
  }
  return true;
}

}  // namespace

// The helper keeps the raw pointer without owning it, so the structure must outlive the helper. A
// null structure ends the process here rather than at some later access.
LinguisticStructureHelper::LinguisticStructureHelper(
    LinguisticStructure* structure)
    : mutable_structure_(structure), structure_(structure) {
  CHECK(structure != nullptr) << " LinguisticStructureHelper needs a structure";
}

// Reads go through `structure_` in both forms, while the null `mutable_structure_` marks this
// helper as read-only.
LinguisticStructureHelper::LinguisticStructureHelper(
    const LinguisticStructure& structure)
    : mutable_structure_(nullptr), structure_(&structure) {}

// Public edits call this before they touch `mutable_structure_`, which is null for a read-only
// helper. The private InsertTokenAt and the NextTo methods do not repeat the test and rely on
// their callers for it.
bool LinguisticStructureHelper::CheckWritable(const char* operation) const {
  if (mutable_structure_ != nullptr) return true;
  LOG(ERROR) << operation << " called on a read-only linguistic structure";
  return false;
}

// All four lists must be empty, because words without tokens, for instance, are a permitted
// structure.
bool LinguisticStructureHelper::Empty() const {
  return structure_->tokens().empty() && structure_->words().empty() &&
         structure_->syllables().empty() && structure_->phonemes().empty();
}

void LinguisticStructureHelper::Clear() {
  if (!CheckWritable("Clear")) return;
  mutable_structure_->Clear();
}

// A token "a" that owns words 0 and 1 gives "a[0 1 ] ". The size passed along is that of the list
// one level down, which bounds how much a damaged range can print.
std::string LinguisticStructureHelper::TokensToString() const {
  return ChildrenToString(structure_->tokens(), structure_->words_size(),
                          [](const Token& t) { return t.name(); });
}

std::string LinguisticStructureHelper::WordsToString() const {
  return ChildrenToString(structure_->words(), structure_->syllables_size(),
                          [](const Word& w) { return w.id(); });
}

std::string LinguisticStructureHelper::SyllablesToString() const {
  return ChildrenToString(structure_->syllables(), structure_->phonemes_size(),
                          [](const Syllable&) { return ""; });
}

std::string LinguisticStructureHelper::PhonemesToString() const {
  std::string out;
  for (const Phoneme& phoneme : structure_->phonemes()) {
    out += phoneme.name();
    out += " ";
  }
  return out;
}

// Like the other three appends, this sets only the own index. The caller has to add the parent and
// child links before the structure can be relied on to pass CheckIntegrity.
Token* LinguisticStructureHelper::AppendTokenWithoutLinks() {
  if (!CheckWritable("AppendTokenWithoutLinks")) return nullptr;
  return Append(mutable_structure_->mutable_tokens());
}

Word* LinguisticStructureHelper::AppendWordWithoutLinks() {
  if (!CheckWritable("AppendWordWithoutLinks")) return nullptr;
  return Append(mutable_structure_->mutable_words());
}

Syllable* LinguisticStructureHelper::AppendSyllableWithoutLinks() {
  if (!CheckWritable("AppendSyllableWithoutLinks")) return nullptr;
  return Append(mutable_structure_->mutable_syllables());
}

Phoneme* LinguisticStructureHelper::AppendPhonemeWithoutLinks() {
  if (!CheckWritable("AppendPhonemeWithoutLinks")) return nullptr;
  return Append(mutable_structure_->mutable_phonemes());
}

// ---------------------------------------------------------------- renumbering

template <typename T>
bool LinguisticStructureHelper::RenumberParentsOnAdd(
    RepeatedPtrField<T>* list, int32_t position) {
  // `list` is the level below the one that gains an item. For an insert at 2, parent 1 stays and
  // parent 2 becomes 3. Children of the new item must get their parent link after this call, or it
  // would be shifted too.
  if (list == nullptr || position < 0) {
    return InvalidParameter("RenumberParentsOnAdd");
  }
  for (T& item : *list) {
    if (item.links().has_parent() && item.links().parent() >= position) {
      item.mutable_links()->set_parent(Shifted(item.links().parent(), 1));
    }
  }
  return true;
}

template <typename T>
bool LinguisticStructureHelper::RenumberChildrenOnAdd(
    RepeatedPtrField<T>* list, int32_t start, int32_t child_position) {
  // `list` is the level above the one that gains a child. For a child at 3, the range 2 to 5 grows
  // to 2 to 6 and 3 to 5 moves to 4 to 6, but 1 to 2 stays. A child added at either edge is
  // therefore not taken in, and the caller must extend the range.
  if (list == nullptr || start < 0 || child_position < 0) {
    return InvalidParameter("RenumberChildrenOnAdd");
  }
  for (int i = start; i < list->size(); ++i) {
    T* item = list->Mutable(i);
    if (!HasAnyChildLink(*item)) continue;
    // Half a range cannot be renumbered, so the remaining link is dropped and logged. The call
    // still goes on with the other items and returns true.
    if (!HasBothChildLinks(*item)) {
      ClearChildLinks(item);
      LOG(ERROR) << "Missing child in RenumberChildrenOnAdd";
      continue;
    }
    Links* links = item->mutable_links();
    if (links->first_child() >= child_position) {
      links->set_first_child(Shifted(links->first_child(), 1));
    }
    if (links->last_child() >= child_position) {
      links->set_last_child(Shifted(links->last_child(), 1));
    }
  }
  return true;
}

template <typename T>
bool LinguisticStructureHelper::RenumberParentsOnRemove(
    RepeatedPtrField<T>* list, int32_t parent_start, int32_t child_start,
    int32_t count) {
  // `list` is the level below the removed items. With parents 2 and 3 removed, a parent of 1
  // stays, 3 is cleared and 5 becomes 3. Children before `child_start` are not visited, so the
  // caller must know that none of them needs a change.
  if (list == nullptr || parent_start < 0 || child_start < 0 || count < 0) {
    return InvalidParameter("RenumberParentsOnRemove");
  }
  if (count == 0) return true;
  const int64_t removed_end = static_cast<int64_t>(parent_start) + count;
  for (int i = child_start; i < list->size(); ++i) {
    T* item = list->Mutable(i);
    if (!item->links().has_parent()) continue;
    const int32_t parent = item->links().parent();
    if (parent >= parent_start && parent < removed_end) {
      item->mutable_links()->clear_parent();
    } else if (parent >= removed_end) {
      item->mutable_links()->set_parent(Shifted(parent, -count));
    }
  }
  return true;
}

template <typename T>
bool LinguisticStructureHelper::RenumberChildrenOnRemove(
    RepeatedPtrField<T>* list, int32_t start, int32_t child_start,
    int32_t count) {
  // `list` is the level above the removed items. With children 3 and 4 removed, the range 3 to 4
  // is cleared, 1 to 4 becomes 1 to 2, 2 to 6 becomes 2 to 4 and 5 to 7 becomes 3 to 5. The
  // removed block must lie within one range or be made up of whole ranges, since the last link
  // always drops by the full count.
  if (list == nullptr || start < 0 || child_start < 0 || count < 0) {
    return InvalidParameter("RenumberChildrenOnRemove");
  }
  if (count == 0) return true;
  const int64_t removed_end = static_cast<int64_t>(child_start) + count;
  for (int i = start; i < list->size(); ++i) {
    T* item = list->Mutable(i);
    if (!HasAnyChildLink(*item)) continue;
    if (!HasBothChildLinks(*item)) {
      ClearChildLinks(item);
      LOG(ERROR) << "Missing child in RenumberChildrenOnRemove";
      continue;
    }
    Links* links = item->mutable_links();
    const int32_t f = links->first_child();
    const int32_t l = links->last_child();
    // A parent that loses all its children ends with no links rather than an inverted range, and
    // so reads as childless from here on.
    if (f >= child_start && l < removed_end) {
      ClearChildLinks(item);
      continue;
    }
    if (l >= child_start) links->set_last_child(Shifted(l, -count));
    if (f >= removed_end) links->set_first_child(Shifted(f, -count));
  }
  return true;
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. A new item type needs its own line below.
#define INSTANTIATE_RENUMBERING(T)                                           \
  template bool LinguisticStructureHelper::RenumberParentsOnAdd<T>(          \
      RepeatedPtrField<T>*, int32_t);                                        \
  template bool LinguisticStructureHelper::RenumberChildrenOnAdd<T>(         \
      RepeatedPtrField<T>*, int32_t, int32_t);                               \
  template bool LinguisticStructureHelper::RenumberParentsOnRemove<T>(       \
      RepeatedPtrField<T>*, int32_t, int32_t, int32_t);                      \
  template bool LinguisticStructureHelper::RenumberChildrenOnRemove<T>(      \
      RepeatedPtrField<T>*, int32_t, int32_t, int32_t);
INSTANTIATE_RENUMBERING(Token)
INSTANTIATE_RENUMBERING(Word)
INSTANTIATE_RENUMBERING(Syllable)
INSTANTIATE_RENUMBERING(Phoneme)
#undef INSTANTIATE_RENUMBERING

// -------------------------------------------------------------------- inserts

namespace {

// Makes room in the child range of `parent` for a new child next to its
// child `index` (before it, or after it when `after`): later child links
// move up by one, and when `index` ends the range on that side the range
// takes in the new child.
template <typename P>
void MakeRoomNextTo(RepeatedPtrField<P>* parents, int32_t parent,
                    int32_t index, bool after) {
  // The edge test has to come before renumbering, because `item` refers to the live entry whose
  // links are about to change.
  const P& item = parents->Get(parent);
  const bool at_edge =
      (after ? GetLastChild(item) : GetFirstChild(item)) == index;
  const int32_t position = after ? index + 1 : index;
  // For a parent with children 2 to 4, a new child before 3 gives 2 to 5 by renumbering alone.
  // Before 2, renumbering gives 3 to 5 and the first link is then set back to 2. After 4,
  // renumbering leaves 2 to 4 and the last link is then set to 5.
  LinguisticStructureHelper::RenumberChildrenOnAdd(parents, parent, position);
  if (!at_edge) return;
  Links* links = parents->Mutable(parent)->mutable_links();
  if (after) {
    links->set_last_child(position);
  } else {
    links->set_first_child(position);
  }
}

}  // namespace

Token* LinguisticStructureHelper::InsertTokenBefore(int32_t index) {
  if (!CheckWritable("InsertTokenBefore")) return nullptr;
  return InsertTokenAt(index);
}

Token* LinguisticStructureHelper::InsertTokenAfter(int32_t index) {
  if (!CheckWritable("InsertTokenAfter")) return nullptr;
  // The sum is made in 64 bits, so the largest index cannot wrap around and is refused by the
  // range check. An index of -1 gives position 0, which inserts at the front.
  return InsertTokenAt(static_cast<int64_t>(index) + 1);
}

Token* LinguisticStructureHelper::InsertTokenAt(int64_t position) {
  // A position equal to the size is accepted and appends, so tokens can be added to an empty list;
  // the NextTo methods for the other levels need an existing neighbour.
  if (position < 0 || position > structure_->tokens_size()) return nullptr;
  const int32_t p = static_cast<int32_t>(position);
  Token* token = InsertAt(mutable_structure_->mutable_tokens(), p);
  // Nothing stands above tokens, so only the words' parent links need to move. The new token
  // starts without words, which the integrity check permits.
  RenumberParentsOnAdd(mutable_structure_->mutable_words(), p);
  return token;
}

// Places the word and sets its parent, nothing more. The token ranges above and the syllables'
// parent links below must already have been moved, as InsertWordNextTo and InsertFirstWord do
// before calling it.
Word* LinguisticStructureHelper::InsertWord(int32_t index,
                                            int32_t parent_token) {
  if (!CheckWritable("InsertWord")) return nullptr;
  if (index < 0 || index > structure_->words_size()) return nullptr;
  Word* word = InsertAt(mutable_structure_->mutable_words(), index);
  SetParent(word, parent_token);
  return word;
}

Phoneme* LinguisticStructureHelper::InsertPhoneme(int32_t index,
                                                  int32_t parent_syllable) {
  if (!CheckWritable("InsertPhoneme")) return nullptr;
  if (index < 0 || index > structure_->phonemes_size()) return nullptr;
  Phoneme* phoneme = InsertAt(mutable_structure_->mutable_phonemes(), index);
  SetParent(phoneme, parent_syllable);
  return phoneme;
}

Syllable* LinguisticStructureHelper::InsertSyllable(int32_t index,
                                                    int32_t phoneme_index,
                                                    int32_t parent_word) {
  if (!CheckWritable("InsertSyllable")) return nullptr;
  // Both positions are checked first, so that a refused insert leaves no
  // syllable without its phoneme behind.
  if (index < 0 || index > structure_->syllables_size()) return nullptr;
  if (phoneme_index < 0 || phoneme_index > structure_->phonemes_size()) {
    return nullptr;
  }
  Syllable* syllable = InsertAt(mutable_structure_->mutable_syllables(), index);
  // The range names a phoneme that does not exist yet; InsertPhoneme puts it there two steps
  // later. Its result can be ignored, because writability and the position have already been
  // checked.
  SetChildRange(syllable, phoneme_index, phoneme_index);
  SetParent(syllable, parent_word);
  InsertPhoneme(phoneme_index, index);
  return syllable;
}

Word* LinguisticStructureHelper::InsertWordBefore(int32_t index) {
  if (!CheckWritable("InsertWordBefore")) return nullptr;
  return InsertWordNextTo(index, /*after=*/false);
}

Word* LinguisticStructureHelper::InsertWordAfter(int32_t index) {
  if (!CheckWritable("InsertWordAfter")) return nullptr;
  return InsertWordNextTo(index, /*after=*/true);
}

// Words next to word `index` go into the same token. A structure without
// tokens has no token ranges to keep; the new word then takes its
// neighbour's parent link, if any.
Word* LinguisticStructureHelper::InsertWordNextTo(int32_t index, bool after) {
  if (index < 0 || index >= structure_->words_size()) return nullptr;
  auto* tokens = mutable_structure_->mutable_tokens();
  // The parent is copied out before any edit, since `index` may name the new word once the insert
  // is done.
  const int32_t token = GetParent(structure_->words(index));
  if (!tokens->empty() && !Owns(*tokens, token, index)) {
    LogNotAChild("Word", index, "token");
    return nullptr;
  }
  const int32_t p = after ? index + 1 : index;
  if (!tokens->empty()) MakeRoomNextTo(tokens, token, index, after);
  // Inserting before word 1 gives p = 1, so its syllables change parent from 1 to 2 along with the
  // word. Inserting after it gives p = 2, and they stay. Either way no syllable names the new
  // word, which starts without any.
  RenumberParentsOnAdd(mutable_structure_->mutable_syllables(), p);
  Word* word = InsertWord(p, token);
  // In a structure without tokens, a neighbour with no usable parent link gives none to pass on,
  // so the new word is left without one too.
  if (token < 0 && tokens->empty()) word->mutable_links()->clear_parent();
  return word;
}

Word* LinguisticStructureHelper::InsertFirstWord(int32_t token_index) {
  if (!CheckWritable("InsertFirstWord")) return nullptr;
  auto* tokens = mutable_structure_->mutable_tokens();
  if (token_index < 0 || token_index >= tokens->size()) return nullptr;
  const Token& token = tokens->Get(token_index);
  if (HasFirstChild(token) || HasLastChild(token)) {
    LOG(ERROR) << "Parent token at " << token_index << " in token stream has "
               << "children. Use InsertWordAfter or InsertWordBefore instead "
               << "of InsertFirstWord to add a new word to the word stream.";
    return nullptr;
  }
  // The word goes right after the last word of the nearest earlier token that has any, skipping
  // empty tokens. If token 0 ends at word 1 and token 1 is empty, the first word of token 2 goes
  // to position 2. With no words before it, it goes to 0.
  int64_t position = 0;
  for (int32_t k = token_index - 1; k >= 0; --k) {
    if (HasLastChild(tokens->Get(k))) {
      position = static_cast<int64_t>(GetLastChild(tokens->Get(k))) + 1;
      break;
    }
  }
  // A damaged last child could place the word beyond the list. This is refused before the
  // renumbering below, so no link has been changed yet.
  if (position > structure_->words_size()) {
    LOG(ERROR) << "Token at index " << (token_index - 1)
               << " has words beyond the word stream; the structure is left "
                  "unchanged.";
    return nullptr;
  }
  const int32_t p = static_cast<int32_t>(position);
  RenumberChildrenOnAdd(tokens, token_index, p);
  RenumberParentsOnAdd(mutable_structure_->mutable_syllables(), p);
  // Set after renumbering; the range p to p would otherwise count as a later range and be pushed
  // to p + 1, away from the new word.
  SetChildRange(tokens->Mutable(token_index), p, p);
  return InsertWord(p, token_index);
}

Syllable* LinguisticStructureHelper::InsertSyllableBefore(int32_t index) {
  if (!CheckWritable("InsertSyllableBefore")) return nullptr;
  return InsertSyllableNextTo(index, /*after=*/false);
}

Syllable* LinguisticStructureHelper::InsertSyllableAfter(int32_t index) {
  if (!CheckWritable("InsertSyllableAfter")) return nullptr;
  return InsertSyllableNextTo(index, /*after=*/true);
}

// The new syllable's phoneme goes next to the phonemes of syllable `index`
// on the same side.
Syllable* LinguisticStructureHelper::InsertSyllableNextTo(int32_t index,
                                                          bool after) {
  if (index < 0 || index >= structure_->syllables_size()) return nullptr;
  const Syllable& syllable = structure_->syllables(index);
  // The neighbour's phonemes decide where the new syllable's phoneme goes, so a syllable without a
  // valid range gives no position to insert at.
  if (!HasChildrenIn(syllable, structure_->phonemes_size())) {
    LOG(ERROR) << "Syllable at index " << index
               << " has no phonemes; the structure is left unchanged.";
    return nullptr;
  }
  auto* words = mutable_structure_->mutable_words();
  const int32_t word = GetParent(syllable);
  if (!Owns(*words, word, index)) {
    LogNotAChild("Syllable", index, "word");
    return nullptr;
  }
  // If syllable 1 holds phonemes 3 to 5, inserting after it gives q = 6 and p = 2, and inserting
  // before it gives q = 3 and p = 1. Both are worked out before the edits, because `syllable`
  // refers to live data.
  const int32_t q =
      after ? GetLastChild(syllable) + 1 : GetFirstChild(syllable);
  const int32_t p = after ? index + 1 : index;
  // Renumbering starts at p, so when inserting before, the neighbour itself is included and its
  // phonemes move from 3 to 5 up to 4 to 6. InsertSyllable comes last, or its own range q to q
  // would be shifted as well.
  RenumberChildrenOnAdd(mutable_structure_->mutable_syllables(), p, q);
  MakeRoomNextTo(words, word, index, after);
  RenumberParentsOnAdd(mutable_structure_->mutable_phonemes(), p);
  return InsertSyllable(p, q, word);
}

Syllable* LinguisticStructureHelper::InsertFirstSyllable(int32_t word_index) {
  if (!CheckWritable("InsertFirstSyllable")) return nullptr;
  auto* words = mutable_structure_->mutable_words();
  if (word_index < 0 || word_index >= words->size()) return nullptr;
  const Word& word = words->Get(word_index);
  if (HasFirstChild(word) || HasLastChild(word)) {
    LOG(ERROR) << "Parent word at " << word_index << " in word stream has "
               << "children. Use InsertSyllableAfter or InsertSyllableBefore "
               << "instead of InsertFirstSyllable to add a new syllable to the "
               << "syllable stream.";
    return nullptr;
  }
  int32_t s = 0;
  int32_t q = 0;
  // Only the word directly before is consulted, and it must have syllables; unlike
  // InsertFirstWord, this does not search further back. Words therefore have to be filled from
  // left to right.
  if (word_index > 0) {
    const Word& previous = words->Get(word_index - 1);
    if (!HasLastChild(previous)) {
      LOG(ERROR) << "Previous word at index " << (word_index - 1) << " "
                 << "has no last syllable set.";
      return nullptr;
    }
    const int32_t last_syllable = GetLastChild(previous);
    if (last_syllable >= structure_->syllables_size() ||
        !HasChildrenIn(structure_->syllables(last_syllable),
                       structure_->phonemes_size())) {
      LOG(ERROR) << "Last syllable of the previous word at index "
                 << (word_index - 1)
                 << " has no phonemes; the structure is left unchanged.";
      return nullptr;
    }
    // If the previous word ends with syllable 4 and that ends with phoneme 11, the new syllable
    // goes to 5 and its phoneme to 12. For word 0 both stay 0.
    s = last_syllable + 1;
    q = GetLastChild(structure_->syllables(last_syllable)) + 1;
  }
  // The three renumberings work on the lists as they stand before the insert; only then are the
  // word's range and the new syllable set, so neither is shifted by mistake.
  RenumberChildrenOnAdd(mutable_structure_->mutable_syllables(), s, q);
  RenumberChildrenOnAdd(words, word_index, s);
  RenumberParentsOnAdd(mutable_structure_->mutable_phonemes(), s);
  SetChildRange(words->Mutable(word_index), s, s);
  return InsertSyllable(s, q, word_index);
}

Phoneme* LinguisticStructureHelper::InsertPhonemeBefore(int32_t index) {
  if (!CheckWritable("InsertPhonemeBefore")) return nullptr;
  return InsertPhonemeNextTo(index, /*after=*/false);
}

Phoneme* LinguisticStructureHelper::InsertPhonemeAfter(int32_t index) {
  if (!CheckWritable("InsertPhonemeAfter")) return nullptr;
  return InsertPhonemeNextTo(index, /*after=*/true);
}

Phoneme* LinguisticStructureHelper::InsertPhonemeNextTo(int32_t index,
                                                        bool after) {
  if (index < 0 || index >= structure_->phonemes_size()) return nullptr;
  auto* syllables = mutable_structure_->mutable_syllables();
  const int32_t syllable = GetParent(structure_->phonemes(index));
  if (!Owns(*syllables, syllable, index)) {
    LogNotAChild("Phoneme", index, "syllable");
    return nullptr;
  }
  // Phonemes have no level below them, so making room in the syllable ranges is all the
  // renumbering this insert needs.
  MakeRoomNextTo(syllables, syllable, index, after);
  return InsertPhoneme(after ? index + 1 : index, syllable);
}

// ------------------------------------------------------------------- removals
//
// A removal first works out every range it will take away, level by level,
// and refuses before any change when one of them does not lie inside its
// list; only then does it edit. So a removal either completes or leaves the
// structure as it was.

namespace {

// The syllables and phonemes below a run of words (or the phonemes below a
// run of syllables). A count of 0 means none; its start is then unused.
struct Span {
  int32_t start = 0;
  int32_t count = 0;
};

// Removes syllables `run` with their phonemes `phonemes` and renumbers.
void ApplySyllableRemoval(LinguisticStructure* structure, Span run,
                          Span phonemes) {
  // Once the syllables are gone, the later ones start at `run.start`, so renumbering begins there.
  // Removing syllable 1 with phonemes 2 to 4 turns old syllable 2, holding 5 to 6, into syllable 1
  // holding 2 to 3. The words' ranges are left to the caller.
  RemoveRange(structure->mutable_syllables(), run.start, run.count);
  if (phonemes.count > 0) {
    LinguisticStructureHelper::RenumberChildrenOnRemove(
        structure->mutable_syllables(), run.start, phonemes.start,
        phonemes.count);
    RemoveRange(structure->mutable_phonemes(), phonemes.start, phonemes.count);
  }
  // The removed phonemes are already gone, so later ones start at `phonemes.start`. When none were
  // removed there is no such starting point, and the whole list is scanned.
  LinguisticStructureHelper::RenumberParentsOnRemove(
      structure->mutable_phonemes(), run.start,
      phonemes.count > 0 ? phonemes.start : 0, run.count);
}

void ApplyWordRemoval(LinguisticStructure* structure, Span run,
                      Span syllables, Span phonemes) {
  // The same steps one level up. The syllables are removed between the two renumberings, so the
  // last call finds only those that belong to the remaining words; token ranges are left to the
  // caller.
  RemoveRange(structure->mutable_words(), run.start, run.count);
  if (syllables.count > 0) {
    LinguisticStructureHelper::RenumberChildrenOnRemove(
        structure->mutable_words(), run.start, syllables.start,
        syllables.count);
    ApplySyllableRemoval(structure, syllables, phonemes);
  }
  LinguisticStructureHelper::RenumberParentsOnRemove(
      structure->mutable_syllables(), run.start,
      syllables.count > 0 ? syllables.start : 0, run.count);
}

bool PlanSyllableRemoval(const LinguisticStructure& structure, Span run,
                         Span* phonemes) {
  // Reads the structure without changing it, so a false result lets the caller give up with
  // nothing to undo.
  if (!ChildSpan(structure.syllables(), run.start, run.count,
                 structure.phonemes_size(), &phonemes->start,
                 &phonemes->count)) {
    LogBadSubtree("syllables", run.start, run.count, "phonemes");
    return false;
  }
  return true;
}

bool PlanWordRemoval(const LinguisticStructure& structure, Span run,
                     Span* syllables, Span* phonemes) {
  if (!ChildSpan(structure.words(), run.start, run.count,
                 structure.syllables_size(), &syllables->start,
                 &syllables->count)) {
    LogBadSubtree("words", run.start, run.count, "syllables");
    return false;
  }
  // Words without syllables have no phonemes to look for, so `phonemes` keeps its initial count of
  // 0 and the removal skips that level.
  return syllables->count == 0 ||
         PlanSyllableRemoval(structure, *syllables, phonemes);
}

// A count of 0 is accepted even when `start` equals the size, and the 64-bit sum keeps a very
// large start or count from wrapping into range.
bool InRange(int32_t start, int32_t count, int size) {
  return start >= 0 && count >= 0 &&
         static_cast<int64_t>(start) + count <= size;
}

}  // namespace

// Removes from the phoneme list only and leaves the syllables' child links as they were.
// RemovePhoneme also adjusts those.
bool LinguisticStructureHelper::RemovePhonemes(int32_t start, int32_t count) {
  if (!CheckWritable("RemovePhonemes")) return false;
  if (!InRange(start, count, structure_->phonemes_size())) return false;
  RemoveRange(mutable_structure_->mutable_phonemes(), start, count);
  return true;
}

bool LinguisticStructureHelper::RemoveSyllables(int32_t start, int32_t count) {
  if (!CheckWritable("RemoveSyllables")) return false;
  if (!InRange(start, count, structure_->syllables_size())) return false;
  Span phonemes;
  if (!PlanSyllableRemoval(*structure_, {start, count}, &phonemes)) {
    return false;
  }
  // Phonemes go with their syllables, but the child links of the words above stay as they were,
  // whereas RemoveSyllable renumbers those too.
  ApplySyllableRemoval(mutable_structure_, {start, count}, phonemes);
  return true;
}

bool LinguisticStructureHelper::RemoveWords(int32_t start, int32_t count) {
  if (!CheckWritable("RemoveWords")) return false;
  if (!InRange(start, count, structure_->words_size())) return false;
  Span syllables, phonemes;
  if (!PlanWordRemoval(*structure_, {start, count}, &syllables, &phonemes)) {
    return false;
  }
  // Takes the syllables and phonemes below along, but leaves the token ranges as they were;
  // RemoveWord renumbers those as well.
  ApplyWordRemoval(mutable_structure_, {start, count}, syllables, phonemes);
  return true;
}

bool LinguisticStructureHelper::RemovePhoneme(int32_t index) {
  if (!CheckWritable("RemovePhoneme")) return false;
  if (index < 0 || index >= structure_->phonemes_size()) return false;
  const int32_t syllable = GetParent(structure_->phonemes(index));
  if (!Owns(structure_->syllables(), syllable, index)) {
    LogNotAChild("Phoneme", index, "syllable");
    return false;
  }
  RemoveRange(mutable_structure_->mutable_phonemes(), index, 1);
  // Earlier syllables end before `index`, so renumbering starts at the owner. Removing phoneme 4
  // turns a range of 3 to 5 into 3 to 4 and the next one from 6 to 7 into 5 to 6. A syllable that
  // loses its only phoneme stays, without child links.
  RenumberChildrenOnRemove(mutable_structure_->mutable_syllables(), syllable,
                           index, 1);
  return true;
}

bool LinguisticStructureHelper::RemoveSyllable(int32_t index) {
  if (!CheckWritable("RemoveSyllable")) return false;
  if (index < 0 || index >= structure_->syllables_size()) return false;
  const int32_t word = GetParent(structure_->syllables(index));
  if (!Owns(structure_->words(), word, index)) {
    LogNotAChild("Syllable", index, "word");
    return false;
  }
  // A word keeps its last syllable.
  if (ChildCount(structure_->words(word)) <= 1) return false;
  Span phonemes;
  // Planning comes last among the checks and before the first edit. Past this point nothing
  // returns false, so the syllable, its phonemes and the word's range change together.
  if (!PlanSyllableRemoval(*structure_, {index, 1}, &phonemes)) return false;
  ApplySyllableRemoval(mutable_structure_, {index, 1}, phonemes);
  RenumberChildrenOnRemove(mutable_structure_->mutable_words(), word, index, 1);
  return true;
}

// A structure without tokens has no token ranges to fix.
bool LinguisticStructureHelper::RemoveWord(int32_t index) {
  if (!CheckWritable("RemoveWord")) return false;
  if (index < 0 || index >= structure_->words_size()) return false;
  // Read before the removal, because afterwards `index` names the following word, if there is one.
  const int32_t token = GetParent(structure_->words(index));
  const bool has_tokens = !structure_->tokens().empty();
  if (has_tokens && !Owns(structure_->tokens(), token, index)) {
    LogNotAChild("Word", index, "token");
    return false;
  }
  Span syllables, phonemes;
  if (!PlanWordRemoval(*structure_, {index, 1}, &syllables, &phonemes)) {
    return false;
  }
  ApplyWordRemoval(mutable_structure_, {index, 1}, syllables, phonemes);
  if (has_tokens) {
    // A token may lose its last word: its child links are then cleared and the token stays, which
    // the integrity check permits, whereas a word is never left without syllables by
    // RemoveSyllable.
    RenumberChildrenOnRemove(mutable_structure_->mutable_tokens(), token,
                             index, 1);
  }
  return true;
}

bool LinguisticStructureHelper::RemoveToken(int32_t index) {
  if (!CheckWritable("RemoveToken")) return false;
  if (index < 0 || index >= structure_->tokens_size()) return false;
  Span words, syllables, phonemes;
  if (!ChildSpan(structure_->tokens(), index, 1, structure_->words_size(),
                 &words.start, &words.count)) {
    LogBadSubtree("tokens", index, 1, "words");
    return false;
  }
  // A token without words is removed on its own. The guard keeps its unused start of -1 away from
  // the word plan and from the renumbering below.
  if (words.count > 0 &&
      !PlanWordRemoval(*structure_, words, &syllables, &phonemes)) {
    return false;
  }
  RemoveRange(mutable_structure_->mutable_tokens(), index, 1);
  if (words.count > 0) {
    // Removing token 1 with words 2 to 3 turns old token 2, holding words 4 to 5, into token 1
    // holding 2 to 3. The call at the end then changes the parent of those words from 2 to 1.
    RenumberChildrenOnRemove(mutable_structure_->mutable_tokens(), index,
                             words.start, words.count);
    ApplyWordRemoval(mutable_structure_, words, syllables, phonemes);
  }
  RenumberParentsOnRemove(mutable_structure_->mutable_words(), index,
                          words.count > 0 ? words.start : 0, 1);
  return true;
}

// ------------------------------------------------------------------ integrity

bool LinguisticStructureHelper::CheckIntegrity() const {
  const LinguisticStructure& s = *structure_;
  // The levels run from the top down and stop at the first fatal finding, so a log names at most
  // one broken level. Each level checks own indexes on its parent side only; since phonemes are
  // never parents, their own indexes appear in the dump but are not tested.
  const bool intact =
      CheckLevel(s.tokens(), "token", s.words(), "word",
                 /*childless_is_incomplete=*/false, /*orphans_allowed=*/true) &&
      CheckLevel(s.words(), "word", s.syllables(), "syllable",
                 /*childless_is_incomplete=*/true, /*orphans_allowed=*/false) &&
      CheckLevel(s.syllables(), "syllable", s.phonemes(), "phoneme",
                 /*childless_is_incomplete=*/true, /*orphans_allowed=*/false);
  if (intact) return true;
  LOG(ERROR) << "Broken utterance";
  // The dump prints stored links as they are and follows none of them, so it works on a structure
  // that has just failed.
  LogLinkDump("Tokens ", s.tokens());
  LogLinkDump("Words ", s.words());
  LogLinkDump("Syllables ", s.syllables());
  LogLinkDump("Phonemes ", s.phonemes());
  return false;
}

}  // namespace tts
}  // namespace speech
