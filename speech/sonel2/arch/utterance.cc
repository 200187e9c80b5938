/*
 * Edits, checks and prints an utterance held as flat arrays, one per level: tokens, words,
 * syllables, phonemes, specifications and frames. An item names its children by the first and last
 * index of a range in the level below, and its parent by an index in the level above, so an insert
 * or removal has to renumber the links around it. Removals run downwards, from RemoveToken through
 * RemoveWord and RemoveSyllables to RemovePhoneme, and each level closes its own gap after the one
 * below has done so. The overloads that take a range leave the level above to their caller, while
 * those that take a single index mend it themselves. CheckIntegrity tests that the links of
 * neighbouring levels agree.
 */
#include "speech/sonel2/arch/utterance.h"

#include <cstdint>

#include "google/protobuf/repeated_ptr_field.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace sonel {
namespace {

using google::protobuf::RepeatedPtrField;

// The value of last_daughter that closes an empty range before index 0.
constexpr uint32_t kEmptyBeforeZero = 0xFFFFFFFFu;

// Null for an index outside the array, negative ones included; the accessors of every level pass
// this on to their callers.
template <typename T>
const T* At(const RepeatedPtrField<T>& items, int i) {
  return i >= 0 && i < items.size() ? &items.Get(i) : nullptr;
}

template <typename T>
T* MutableAt(RepeatedPtrField<T>* items, int i) {
  return i >= 0 && i < items->size() ? items->Mutable(i) : nullptr;
}

// Finds an item by address, not by content: a copy with equal fields gives -1. The scan is linear
// in the size of the level.
template <typename T>
int IndexOf(const RepeatedPtrField<T>& items, const T* item) {
  for (int i = 0; i < items.size(); ++i) {
    if (&items.Get(i) == item) return i;
  }
  return -1;
}

// Both links being set doesn't mean there is a child: a range may be empty, with last_daughter one
// below first_daughter.
template <typename T>
bool HasChildren(const T& item) {
  return item.has_first_daughter() && item.has_last_daughter();
}

// Moves both child links of `item` by `delta`, each only when set.
template <typename T>
void ShiftChildLinks(T* item, int64_t delta) {
  // The sum is taken in 64 bits and cut back to 32, so an empty range survives a shift: 0 moved by
  // -1 becomes 0xFFFFFFFF, and 0xFFFFFFFF moved by 1 becomes 0.
  if (item->has_first_daughter()) {
    item->set_first_daughter(static_cast<uint32_t>(item->first_daughter() + delta));
  }
  if (item->has_last_daughter()) {
    item->set_last_daughter(static_cast<uint32_t>(item->last_daughter() + delta));
  }
}

// An item without a parent stays without one, whatever the shift.
template <typename T>
void ShiftParent(T* item, int64_t delta) {
  if (item->has_parent()) item->set_parent(static_cast<uint32_t>(item->parent() + delta));
}

// Number of children in an item's range (0 without both links).
template <typename T>
int RangeSize(const T& item) {
  if (!HasChildren(item)) return 0;
  // Unsigned wrap-around makes empty ranges come out as 0: 3 to 5 gives 3, 5 to 4 gives 0, and 0
  // to 0xFFFFFFFF gives 0 as well.
  return static_cast<int>(static_cast<uint32_t>(item.last_daughter() - item.first_daughter() + 1));
}

// Where the children of items [first, first + count) of `items` start in
// the level below: the first_daughter of the first of them (or of a later
// item) that has one; `child_count` when none has.
template <typename T>
int ChildStart(const RepeatedPtrField<T>& items, int first, int child_count) {
  // The search may run past the removed items: with no children among them, the next item's first
  // child marks where the lower level still needs its parents renumbered.
  for (int k = first; k < items.size(); ++k) {
    if (items.Get(k).has_first_daughter()) return static_cast<int>(items.Get(k).first_daughter());
  }
  return child_count;
}

// Removes items [first, first + count) and applies the given shifts to the
// items that follow them.
template <typename T>
void RemoveRange(RepeatedPtrField<T>* items, int first, int count, int child_shift,
                 int parent_shift) {
  // After the deletion the followers start at `first`. The shifts come in as the number of items
  // lost and are subtracted.
  items->DeleteSubrange(first, count);
  for (int k = first; k < items->size(); ++k) {
    T* item = items->Mutable(k);
    if (child_shift != 0) ShiftChildLinks(item, -child_shift);
    if (parent_shift != 0) ShiftParent(item, -parent_shift);
  }
}

// One pair of adjacent levels of CheckIntegrity.
template <typename P, typename C>
bool CheckLevelPair(const RepeatedPtrField<P>& parents, const char* parent_level,
                    const RepeatedPtrField<C>& children, const char* child_level) {
  // A level that isn't filled can't be compared, so an utterance that has only tokens so far
  // passes.
  if (parents.empty() || children.empty()) return true;
  const int64_t child_count = children.size();
  // Starting at -1 makes the adjacency test below demand 0 from the first item that has children.
  int64_t previous_last = -1;
  for (int i = 0; i < parents.size(); ++i) {
    const P& item = parents.Get(i);
    if (HasChildren(item)) {
      const int64_t first = item.first_daughter();
      // Read as -1, an empty range before index 0 skips the child loop and lets the next item
      // start at 0.
      const int64_t last =
          item.last_daughter() == kEmptyBeforeZero ? -1 : static_cast<int64_t>(item.last_daughter());
      for (int64_t j = first; j <= last; ++j) {
        if (static_cast<int32_t>(j) < 0 || j >= child_count) {
          SONEL_ERROR("Corrupt utterance: %s %d has daughter outside range of %s stream",
                      parent_level, i, child_level);
          return false;
        }
        const C& child = children.Get(static_cast<int>(j));
        if (!child.has_parent()) {
          SONEL_ERROR("Corrupt utterance: %s %d is a child but its parent is not set", child_level,
                      static_cast<int>(j));
          return false;
        }
        // The links must agree in both directions. Overlapping ranges fail here too, since a child
        // can name only one parent.
        if (child.parent() != static_cast<uint32_t>(i)) {
          SONEL_ERROR("Corrupt utterance: %s %d is not the child of its parent(%s %d).",
                      child_level, static_cast<int>(j), parent_level, i);
          return false;
        }
      }
      // Ranges must follow each other without gaps: after 0 to 2 the next starts at 3. An empty
      // range 3 to 2 also fits and leaves previous_last at 2.
      if (first != previous_last + 1) {
        SONEL_ERROR(
            "Corrupt utterance: %s %d has first_daughter that is not adjacent to its "
            "predecessor's last_daughter.",
            parent_level, i);
        return false;
      }
      previous_last = last;
    } else if (item.has_first_daughter()) {
      // Half a range is logged but doesn't end the check, and previous_last stays as it was.
      SONEL_ERROR("Corrupt utterance: %s %d has first_daughter but not last_daughter.",
                  parent_level, i);
    } else if (item.has_last_daughter()) {
      SONEL_ERROR("Corrupt utterance: %s %d has last_daughter but not first_daughter.",
                  parent_level, i);
    }
  }
  // Adjacency already forces 0 on a first item with both links; this also catches one that has
  // only first_daughter.
  if (parents.Get(0).first_daughter() != 0) {
    SONEL_ERROR("Corrupt utterance: Initial %s has first daughter of %d; should have 0.",
                parent_level, static_cast<int>(parents.Get(0).first_daughter()));
    return false;
  }
  // Catches children left over behind the last range: with 5 children it must end at 4. A final
  // item without last_daughter is not tested.
  const P& final_item = parents.Get(parents.size() - 1);
  if (final_item.has_last_daughter() &&
      final_item.last_daughter() != static_cast<uint32_t>(child_count - 1)) {
    SONEL_ERROR("Corrupt utterance: Final %s has last daughter of %d; should have %d.",
                parent_level, static_cast<int>(final_item.last_daughter()),
                static_cast<int>(child_count - 1));
    return false;
  }
  return true;
}

template <typename T>
std::string PrintItems(const Utterance& utterance, const RepeatedPtrField<T>& items) {
  // One line per item, led by its index, the number by which the links of other levels refer to
  // it.
  std::string text;
  for (int i = 0; i < items.size(); ++i) {
    text += std::to_string(i) + ": " + utterance.ToString(items.Get(i)) + "\n";
  }
  return text;
}

std::string SingleLine(const google::protobuf::Message& message) {
  return tts::PrintToString(message, true, false);
}

}  // namespace

Utterance::Utterance() = default;

Utterance::Utterance(const UtteranceP& proto) : proto_(proto) {}

// The utterance owns the wave handed to set_wave.
Utterance::~Utterance() { delete wave_; }

void Utterance::Clear() {
  proto_.Clear();
  delete wave_;
  wave_ = nullptr;
}

// Takes ownership and frees the previous wave. Setting the same pointer again must not free it, or
// wave_ would be left dangling; null just drops the current one.
void Utterance::set_wave(Wave* wave) {
  if (wave != wave_) delete wave_;
  wave_ = wave;
}

void Utterance::SetInput(const tts::Sentence& sentence) { proto_.mutable_input()->CopyFrom(sentence); }

void Utterance::AddInputText(const std::string& text) {
  proto_.mutable_input()->add_say()->set_text(text);
}

// Lexicon entries in the input and the wave don't count, so an utterance that holds only those is
// still empty.
bool Utterance::Empty() const {
  return proto_.tokens().empty() && proto_.words().empty() && proto_.syllables().empty() &&
         proto_.phonemes().empty() && proto_.specifications().empty() &&
         proto_.frames().empty() && proto_.input().say().empty();
}

// Item access, lookup and appending, one line per level.
#define SONEL2_LEVEL_ACCESSORS(Type, field)                                        \
  const sonel::Type* Utterance::Type(int i) const { return At(proto_.field(), i); } \
  sonel::Type* Utterance::Type(int i) { return MutableAt(proto_.mutable_##field(), i); } \
  int Utterance::Index(const sonel::Type* item) const { return IndexOf(proto_.field(), item); } \
  sonel::Type* Utterance::Append##Type() { return proto_.add_##field(); }

// Append gives an item without links and, unlike the Insert methods, changes nothing around it, so
// the caller has to set the links on both sides.
SONEL2_LEVEL_ACCESSORS(Token, tokens)
SONEL2_LEVEL_ACCESSORS(Word, words)
SONEL2_LEVEL_ACCESSORS(Syllable, syllables)
SONEL2_LEVEL_ACCESSORS(Phoneme, phonemes)
SONEL2_LEVEL_ACCESSORS(Specification, specifications)
SONEL2_LEVEL_ACCESSORS(Frame, frames)
#undef SONEL2_LEVEL_ACCESSORS

sonel::Token* Utterance::InsertToken(int i) {
  auto* tokens = proto_.mutable_tokens();
  // i equal to the size is allowed and appends.
  if (i < 0 || i > tokens->size()) return nullptr;
  tokens->Add();
  // Swapping exchanges the array's pointers, so existing items keep their addresses while the new
  // one sinks to i.
  for (int k = tokens->size() - 1; k > i; --k) tokens->SwapElements(k, k - 1);
  // Words stay in place but their token index moves: with i = 2, parent 2 becomes 3 and parent 1
  // stays. The new token has no daughters, so the ranges of the other tokens need no change.
  for (auto& word : *proto_.mutable_words()) {
    if (word.has_parent() && word.parent() >= static_cast<uint32_t>(i)) ShiftParent(&word, 1);
  }
  return tokens->Mutable(i);
}

// Touches the phoneme level only; the callers adjust the syllable ranges. shift_parents is for a
// syllable inserted at the same time, which moves the owners of all later phonemes up by one.
sonel::Phoneme* Utterance::InsertPhoneme(int i, bool shift_parents) {
  auto* phonemes = proto_.mutable_phonemes();
  if (i < 0 || i > phonemes->size()) return nullptr;
  phonemes->Add();
  // Taken after Add, so when i was the old size this is the new phoneme itself and has no parent.
  const sonel::Phoneme& displaced = phonemes->Get(i);
  const bool has_parent = displaced.has_parent();
  // Copied now, because the loop below may raise the parent of the displaced phoneme.
  const uint32_t parent = displaced.parent();
  for (int k = phonemes->size() - 1; k > i; --k) {
    phonemes->SwapElements(k, k - 1);
    if (shift_parents) ShiftParent(phonemes->Mutable(k), 1);
  }
  sonel::Phoneme* phoneme = phonemes->Mutable(i);
  phoneme->Clear();
  if (has_parent) phoneme->set_parent(parent);
  return phoneme;
}

// Grows the syllable of phoneme i by one and moves the later syllables up. With ranges 0 to 1 and
// 2 to 3, inserting after 1 puts the new phoneme at 2 and gives 0 to 2 and 3 to 4.
sonel::Phoneme* Utterance::InsertPhonemeAfter(int i) {
  if (i < 0 || i >= proto_.phonemes_size()) return nullptr;
  const uint32_t s = proto_.phonemes(i).parent();
  if (s >= static_cast<uint32_t>(proto_.syllables_size())) return nullptr;
  sonel::Phoneme* phoneme = InsertPhoneme(i + 1, false);
  // When i ends its syllable, InsertPhoneme has copied the parent of a phoneme of the next
  // syllable, so the owner is set again here.
  phoneme->set_parent(s);
  sonel::Syllable* syllable = proto_.mutable_syllables(static_cast<int>(s));
  syllable->set_last_daughter(syllable->last_daughter() + 1);
  for (int k = static_cast<int>(s) + 1; k < proto_.syllables_size(); ++k) {
    ShiftChildLinks(proto_.mutable_syllables(k), 1);
  }
  return phoneme;
}

// Puts a syllable with one empty phoneme in front of syllable i, leaving the word ranges to the
// caller. With syllables 0 to 1 and 2 to 3, inserting at 1 gives the new one 2 to 2 and moves the
// old one to index 2 with 3 to 4.
sonel::Syllable* Utterance::InsertSyllable(int i, bool shift_parents) {
  auto* syllables = proto_.mutable_syllables();
  if (i < 0 || i >= syllables->size()) return nullptr;
  const sonel::Syllable& displaced = syllables->Get(i);
  // Makes sure the InsertPhoneme call below succeeds, as it takes an index up to the phoneme
  // count. Nothing has been changed yet when this fails.
  if (!displaced.has_first_daughter() ||
      displaced.first_daughter() > static_cast<uint32_t>(proto_.phonemes_size())) {
    return nullptr;
  }
  // Both are saved before the loop, which shifts the links of the displaced syllable.
  const uint32_t word = displaced.parent();
  const uint32_t phoneme_index = displaced.first_daughter();
  syllables->Add();
  for (int k = syllables->size() - 1; k > i; --k) {
    syllables->SwapElements(k, k - 1);
    sonel::Syllable* moved = syllables->Mutable(k);
    ShiftChildLinks(moved, 1);
    if (shift_parents) ShiftParent(moved, 1);
  }
  sonel::Syllable* syllable = syllables->Mutable(i);
  syllable->Clear();
  syllable->set_parent(word);
  syllable->set_first_daughter(phoneme_index);
  syllable->set_last_daughter(phoneme_index);
  // The shift is needed whatever shift_parents says: the phonemes behind the new one now belong to
  // syllables one index higher.
  InsertPhoneme(static_cast<int>(phoneme_index), true)->set_parent(static_cast<uint32_t>(i));
  return syllable;
}

// The new syllable joins the word of syllable i. The word's first_daughter needs no change even
// when i was its first syllable, since the new one takes over that index; only the end grows, and
// later words move up by one.
sonel::Syllable* Utterance::InsertSyllableBefore(int i) {
  if (i < 0 || i >= proto_.syllables_size()) return nullptr;
  const uint32_t w = proto_.syllables(i).parent();
  // Tested before anything is inserted, so a failure leaves the utterance as it was.
  if (w >= static_cast<uint32_t>(proto_.words_size())) return nullptr;
  sonel::Syllable* syllable = InsertSyllable(i, false);
  if (syllable == nullptr) return nullptr;
  sonel::Word* word = proto_.mutable_words(static_cast<int>(w));
  word->set_last_daughter(word->last_daughter() + 1);
  for (int k = static_cast<int>(w) + 1; k < proto_.words_size(); ++k) {
    ShiftChildLinks(proto_.mutable_words(k), 1);
  }
  return syllable;
}

sonel::Syllable* Utterance::InsertSyllableAfter(int i) {
  const int syllable_count = proto_.syllables_size();
  if (i < 0 || i >= syllable_count || proto_.words().empty()) return nullptr;
  // InsertSyllable needs a syllable to displace, so adding at the very end is done by hand. No
  // later links exist to shift, and the last word takes the new syllable.
  if (i == syllable_count - 1) {
    sonel::Word* last_word = proto_.mutable_words(proto_.words_size() - 1);
    last_word->set_last_daughter(static_cast<uint32_t>(syllable_count));
    sonel::Syllable* syllable = proto_.add_syllables();
    syllable->set_parent(static_cast<uint32_t>(proto_.words_size() - 1));
    // The phoneme count before the new phoneme is added is the index that phoneme gets.
    syllable->set_first_daughter(static_cast<uint32_t>(proto_.phonemes_size()));
    syllable->set_last_daughter(static_cast<uint32_t>(proto_.phonemes_size()));
    proto_.add_phonemes()->set_parent(static_cast<uint32_t>(proto_.syllables_size() - 1));
    return syllable;
  }
  const uint32_t w = proto_.syllables(i).parent();
  if (w >= static_cast<uint32_t>(proto_.words_size())) return nullptr;
  sonel::Syllable* syllable = InsertSyllable(i + 1, false);
  if (syllable == nullptr) return nullptr;
  // InsertSyllable copied the word of the old syllable i + 1, which may be the next word.
  syllable->set_parent(w);
  sonel::Word* word = proto_.mutable_words(static_cast<int>(w));
  word->set_last_daughter(word->last_daughter() + 1);
  for (int k = static_cast<int>(w) + 1; k < proto_.words_size(); ++k) {
    ShiftChildLinks(proto_.mutable_words(k), 1);
  }
  return syllable;
}

// Works on the phoneme level alone. parent_shift is how far the owners of the later phonemes move
// down; with count 0 nothing is removed, but the phonemes from `first` on still get that shift.
bool Utterance::RemovePhoneme(int first, int count, int parent_shift) {
  const int size = proto_.phonemes_size();
  if (first < 0 || count < 0 || first + count > size) {
    SONEL_ERROR("Can't remove phoneme index %d in stream with %d phonemes", first + count, size);
    return false;
  }
  RemoveRange(proto_.mutable_phonemes(), first, count, 0, parent_shift);
  return true;
}

bool Utterance::RemovePhoneme(int i) {
  const int size = proto_.phonemes_size();
  if (i < 0 || i >= size) {
    SONEL_ERROR("Can't remove phoneme index %d in stream with %d phonemes", i + 1, size);
    return false;
  }
  // Read before the removal, after which i names the following phoneme.
  const uint32_t s = proto_.phonemes(i).parent();
  RemovePhoneme(i, 1, 0);
  // A phoneme whose owner isn't in the syllable array leaves no range to mend.
  if (s >= static_cast<uint32_t>(proto_.syllables_size())) return true;
  sonel::Syllable* syllable = proto_.mutable_syllables(static_cast<int>(s));
  // A syllable may become empty but keeps its links: 3 to 3 becomes 3 to 2.
  if (syllable->last_daughter() > 0 && syllable->last_daughter() != kEmptyBeforeZero) {
    syllable->set_last_daughter(syllable->last_daughter() - 1);
  } else if (HasChildren(*syllable) && syllable->first_daughter() == 0 &&
             syllable->last_daughter() == 0) {
    // Its only phoneme stood at 0: the range becomes empty, ending before 0.
    syllable->set_last_daughter(kEmptyBeforeZero);
  }
  // The same shift turns a later empty range 1 to 0 into 0 to 0xFFFFFFFF, which still counts as
  // empty.
  for (int k = static_cast<int>(s) + 1; k < proto_.syllables_size(); ++k) {
    ShiftChildLinks(proto_.mutable_syllables(k), -1);
  }
  return true;
}

// Reads the phoneme range from the links before anything moves, then removes phonemes and
// syllables in that order. With ranges 0 to 1, 2 to 4 and 5 to 6, removing syllable 1 drops three
// phonemes from 2 on; the last syllable becomes index 1 with 2 to 3, and its phonemes get parent
// 1.
bool Utterance::RemoveSyllables(int first, int count, int parent_shift) {
  const int size = proto_.syllables_size();
  if (first < 0 || count < 0 || first + count > size) {
    SONEL_ERROR("Can't remove syllable index %d in stream with %d syllables", first + count, size);
    return false;
  }
  int phoneme_count = 0;
  for (int k = first; k < first + count; ++k) phoneme_count += RangeSize(proto_.syllables(k));
  const int phoneme_start = ChildStart(proto_.syllables(), first, proto_.phonemes_size());
  if (!RemovePhoneme(phoneme_start, phoneme_count, count)) return false;
  RemoveRange(proto_.mutable_syllables(), first, count, phoneme_count, parent_shift);
  return true;
}

// Handles the phonemes below but not the words above. shift_parents moves the later syllables down
// by one word, however many syllables go.
bool Utterance::RemoveSyllable(int first, int count, bool shift_parents) {
  return RemoveSyllables(first, count, shift_parents ? 1 : 0);
}

bool Utterance::RemoveSyllable(int i) {
  if (i < 0 || i >= proto_.syllables_size()) return false;
  const uint32_t w = proto_.syllables(i).parent();
  if (w >= static_cast<uint32_t>(proto_.words_size())) return false;
  const sonel::Word& word = proto_.words(static_cast<int>(w));
  // The only syllable of a word is refused, so this method doesn't leave a word empty.
  if (word.first_daughter() == word.last_daughter()) return false;
  if (!RemoveSyllables(i, 1, 0)) return false;
  sonel::Word* owner = proto_.mutable_words(static_cast<int>(w));
  owner->set_last_daughter(owner->last_daughter() - 1);
  for (int k = static_cast<int>(w) + 1; k < proto_.words_size(); ++k) {
    ShiftChildLinks(proto_.mutable_words(k), -1);
  }
  return true;
}

// Removes the words with all their syllables and phonemes, leaving the token ranges to the caller.
// With count 0 and shift_parents, the words from `first` on still move down one token, which
// RemoveToken needs for a token with an empty range.
bool Utterance::RemoveWord(int first, int count, bool shift_parents) {
  const int size = proto_.words_size();
  if (first < 0 || count < 0 || first + count > size) {
    SONEL_ERROR("Can't remove word index %d in stream with %d words", first + count, size);
    return false;
  }
  int syllable_count = 0;
  if (count > 0) {
    for (int k = first; k < first + count; ++k) syllable_count += RangeSize(proto_.words(k));
    const int syllable_start = ChildStart(proto_.words(), first, proto_.syllables_size());
    if (!RemoveSyllables(syllable_start, syllable_count, count)) return false;
  }
  RemoveRange(proto_.mutable_words(), first, count, syllable_count, shift_parents ? 1 : 0);
  return true;
}

// Removes one word with everything below it and also mends its token, which stays in place even
// when this was its only word.
bool Utterance::RemoveWord(int i) {
  const int size = proto_.words_size();
  if (i < 0 || i >= size) {
    SONEL_ERROR("Can't remove word index %d in stream with %d words", i, size);
    return false;
  }
  const sonel::Word& word = proto_.words(i);
  int syllable_count = 0;
  if (HasChildren(word)) {
    syllable_count = RangeSize(word);
    if (!RemoveSyllables(static_cast<int>(word.first_daughter()), syllable_count, 1)) {
      return false;
    }
  } else {
    // No syllables of its own: the syllables of the later words still move
    // down one word.
    for (int k = i + 1; k < size; ++k) {
      const sonel::Word& later = proto_.words(k);
      if (!HasChildren(later)) continue;
      for (uint32_t j = later.first_daughter();
           j <= later.last_daughter() && j < static_cast<uint32_t>(proto_.syllables_size()); ++j) {
        ShiftParent(proto_.mutable_syllables(static_cast<int>(j)), -1);
      }
    }
  }
  // Taken while i still names the word, before the deletion; -1 stands for no token.
  const int token = proto_.words(i).has_parent() ? static_cast<int>(proto_.words(i).parent()) : -1;
  auto* words = proto_.mutable_words();
  words->DeleteSubrange(i, 1);
  for (int k = i; k < words->size(); ++k) {
    if (HasChildren(words->Get(k))) ShiftChildLinks(words->Mutable(k), -syllable_count);
  }
  if (token >= 0 && token < proto_.tokens_size()) {
    sonel::Token* owner = proto_.mutable_tokens(token);
    // Unlike a syllable that loses its last phoneme, a token left without words loses both links.
    // CheckIntegrity then passes over it, and the ranges of the later tokens still join up after
    // their shift.
    if (owner->first_daughter() == owner->last_daughter()) {
      owner->clear_first_daughter();
      owner->clear_last_daughter();
    } else {
      owner->set_last_daughter(owner->last_daughter() - 1);
    }
    for (int k = token + 1; k < proto_.tokens_size(); ++k) {
      ShiftChildLinks(proto_.mutable_tokens(k), -1);
    }
  }
  return true;
}

// A token without both links is refused, as its first_daughter tells where the later words begin.
// The words go first and the later ones drop to the token index below; then the token goes and the
// ranges behind it shrink by word_count.
bool Utterance::RemoveToken(int i) {
  const int size = proto_.tokens_size();
  if (i < 0 || i >= size) {
    SONEL_ERROR("Can't remove token index %d in stream with %d tokens", i, size);
    return false;
  }
  const sonel::Token& token = proto_.tokens(i);
  if (!HasChildren(token)) return false;
  const int word_count = RangeSize(token);
  if (!RemoveWord(static_cast<int>(token.first_daughter()), word_count, true)) return false;
  RemoveRange(proto_.mutable_tokens(), i, 1, word_count, 0);
  return true;
}

bool Utterance::CheckIntegrity() const {
  // Two silences in a row give a warning and don't affect the result.
  for (int j = 1; j < proto_.phonemes_size(); ++j) {
    if (proto_.phonemes(j - 1).name() == "sil" && proto_.phonemes(j).name() == "sil") {
      SONEL_WARN("Double sil found in phoneme stream at position %d", j);
    }
  }
  // Pairs are checked from the top down and the first broken one ends the check, so errors in
  // lower levels aren't logged in that run.
  const bool ok =
      CheckLevelPair(proto_.tokens(), "token", proto_.words(), "word") &&
      CheckLevelPair(proto_.words(), "word", proto_.syllables(), "syllable") &&
      CheckLevelPair(proto_.syllables(), "syllable", proto_.phonemes(), "phoneme") &&
      CheckLevelPair(proto_.phonemes(), "phoneme", proto_.specifications(), "specification") &&
      CheckLevelPair(proto_.specifications(), "specification", proto_.frames(), "frame");
  if (!ok) SONEL_ERROR("Full (broken) utterance: %s", PrintInput().c_str());
  return ok;
}

void Utterance::PopulateUserLexicon(const tts::Phonology& phonology) {
  // Set first, because each word below is built with a pointer to the vowels kept in the lexicon.
  user_lexicon_.set_legal_vowels(phonology.legal_vowels());
  for (const auto& entry : proto_.input().entry()) {
    tts::LexicalWord word(&user_lexicon_.legal_vowels());
    // An entry that can't be converted is skipped with a warning, and the rest are still added.
    if (word.FromProto(entry, phonology.language(), phonology.language_region())) {
      user_lexicon_.AddWord(word);
    } else {
      SONEL_WARN("Couldn't populate user lexicon with entry: %s", entry.id().c_str());
    }
  }
}

std::string Utterance::ToString() const { return SingleLine(proto_); }
std::string Utterance::ToString(const sonel::Token& item) const { return SingleLine(item); }
// Words alone are put in brackets; they show up in PrintWords too, which prints through this
// overload.
std::string Utterance::ToString(const sonel::Word& item) const {
  return "[" + SingleLine(item) + "]";
}
std::string Utterance::ToString(const sonel::Syllable& item) const { return SingleLine(item); }
std::string Utterance::ToString(const sonel::Phoneme& item) const { return SingleLine(item); }
std::string Utterance::ToString(const sonel::Specification& item) const {
  return SingleLine(item);
}
std::string Utterance::ToString(const sonel::Frame& item) const { return SingleLine(item); }

std::string Utterance::PrintInput() const { return SingleLine(proto_.input()); }
std::string Utterance::PrintTokens() const { return PrintItems(*this, proto_.tokens()); }
std::string Utterance::PrintWords() const { return PrintItems(*this, proto_.words()); }
std::string Utterance::PrintSyllables() const { return PrintItems(*this, proto_.syllables()); }
std::string Utterance::PrintPhonemes() const { return PrintItems(*this, proto_.phonemes()); }
std::string Utterance::PrintSpecifications() const {
  return PrintItems(*this, proto_.specifications());
}
std::string Utterance::PrintFrames() const { return PrintItems(*this, proto_.frames()); }

// Fails on every call and leaves the utterance as it was, so callers must fill it by other means.
bool Utterance::Load(const std::string& /*filename*/) {
  SONEL_ERROR("Utterance loading not supported on Android.");
  return false;
}

// Writes nothing and fails on every call, whatever the arguments.
bool Utterance::Save(const std::string& /*filename*/, bool /*binary*/) const {
  SONEL_ERROR("Utterance saving not supported on Android.");
  return false;
}

}  // namespace sonel
}  // namespace speech
