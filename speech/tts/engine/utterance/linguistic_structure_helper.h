// LinguisticStructureHelper: the editor of the four linked item lists of an
// utterance (tokens, words, syllables, phonemes).
//
// Inserts and removals move the items, keep every `own_index` equal to the
// item's position and renumber the parent and child links of the
// neighbouring levels, so that a consistent structure stays consistent. The
// Append*WithoutLinks operations add an item at the end of its list and leave
// the linking to the caller. CheckIntegrity verifies the link invariants.
//
// The helper holds non-owning references to one LinguisticStructure, which
// must outlive it; it owns nothing and keeps no other state. A helper made
// from a constant structure is read-only: its editing operations log an
// ERROR line and fail.
//
// Failures: inserts return null and removals false, and then the structure
// is unchanged. Besides the bounds of the lists, an edit next to an item
// needs that item to be a child of a valid parent (its `parent` in range and
// the parent's child range holding it); an edit that removes a whole subtree
// needs the subtree's child ranges to lie, contiguous, inside the lists
// below. Renumbering never reads outside a list.
//
// Specifications hanging under phonemes are not renumbered: edit the
// structure before the specification streams are made.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_LINGUISTIC_STRUCTURE_HELPER_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_LINGUISTIC_STRUCTURE_HELPER_H_

#include <cstdint>
#include <string>

#include "google/protobuf/repeated_field.h"
#include "speech/tts/engine/utterance/linguistic_structure.pb.h"

namespace speech {
namespace tts {

class LinguisticStructureHelper {
 public:
  // A writable helper over `structure` (not owned, not null).
  explicit LinguisticStructureHelper(LinguisticStructure* structure);
  // A read-only helper over `structure` (not owned).
  explicit LinguisticStructureHelper(const LinguisticStructure& structure);

  // The structure, for reading.
  const LinguisticStructure& structure() const { return *structure_; }
  bool writable() const { return mutable_structure_ != nullptr; }
  // The structure to edit; null for a read-only helper.
  LinguisticStructure* mutable_structure() const { return mutable_structure_; }

  // True when all four lists are empty.
  bool Empty() const;
  // Empties the whole structure (all lists and extensions).
  void Clear();

  // Short renderings for verbose logs. Tokens: each name, then "[", each
  // stored child index from first_child to last_child followed by " ",
  // then "] ". Words the same with the word id, syllables without a name;
  // phonemes: each name followed by " ".
  std::string TokensToString() const;
  std::string WordsToString() const;
  std::string SyllablesToString() const;
  std::string PhonemesToString() const;

  // Append a new empty item whose `own_index` is its position; nothing else
  // is set or renumbered.
  Token* AppendTokenWithoutLinks();
  Word* AppendWordWithoutLinks();
  Syllable* AppendSyllableWithoutLinks();
  Phoneme* AppendPhonemeWithoutLinks();

  // A new token (without words) before or after token `index`
  // (InsertTokenAfter(-1) inserts at 0). Null when the position lies
  // outside 0 to the token count.
  Token* InsertTokenBefore(int32_t index);
  Token* InsertTokenAfter(int32_t index);

  // A new word (without syllables) next to word `index`, in the same token.
  Word* InsertWordBefore(int32_t index);
  Word* InsertWordAfter(int32_t index);
  // A new syllable with one new phoneme next to syllable `index`, in the
  // same word; syllable `index` must have phonemes.
  Syllable* InsertSyllableBefore(int32_t index);
  Syllable* InsertSyllableAfter(int32_t index);
  // A new phoneme next to phoneme `index`, in the same syllable.
  Phoneme* InsertPhonemeBefore(int32_t index);
  Phoneme* InsertPhonemeAfter(int32_t index);

  // The first word of token `token_index`, which has no words yet.
  Word* InsertFirstWord(int32_t token_index);
  // The first syllable (with one new phoneme) of word `word_index`, which
  // has no syllables yet; the word before it must have syllables.
  Syllable* InsertFirstSyllable(int32_t word_index);

  // Low-level inserts at a position (0 to the list size) that touch no
  // other level's links.
  Word* InsertWord(int32_t index, int32_t parent_token);
  // The new syllable gets phoneme `phoneme_index` as its only child, and a
  // new phoneme is inserted there.
  Syllable* InsertSyllable(int32_t index, int32_t phoneme_index,
                           int32_t parent_word);
  Phoneme* InsertPhoneme(int32_t index, int32_t parent_syllable);

  // Remove one item with everything below it and fix the parent's child
  // range (a parent whose only child goes loses its child links).
  // RemoveSyllable refuses to remove the last syllable of a word.
  bool RemoveToken(int32_t index);
  bool RemoveWord(int32_t index);
  bool RemoveSyllable(int32_t index);
  bool RemovePhoneme(int32_t index);

  // Remove `count` items from `start` with everything below them; the child
  // ranges of the level above are left to the caller.
  bool RemoveWords(int32_t start, int32_t count);
  bool RemoveSyllables(int32_t start, int32_t count);
  bool RemovePhonemes(int32_t start, int32_t count);

  // The renumbering steps the edits are made of, over the list whose links
  // change (Token, Word, Syllable or Phoneme). Each returns false, logs
  // "Invalid parameter in <name>" and changes nothing for a null list or a
  // negative argument.
  //
  // Adds 1 to every present `parent` that is at least `position`.
  template <typename T>
  static bool RenumberParentsOnAdd(google::protobuf::RepeatedPtrField<T>* list,
                                   int32_t position);
  // From item `start` on: adds 1 to child links that are at least
  // `child_position`; an item with only one child link loses both.
  template <typename T>
  static bool RenumberChildrenOnAdd(
      google::protobuf::RepeatedPtrField<T>* list, int32_t start,
      int32_t child_position);
  // From item `child_start` on: clears a `parent` within `parent_start` to
  // `parent_start` + `count` - 1 and lowers one beyond it by `count`.
  template <typename T>
  static bool RenumberParentsOnRemove(
      google::protobuf::RepeatedPtrField<T>* list, int32_t parent_start,
      int32_t child_start, int32_t count);
  // From item `start` on, after `count` children from `child_start` were
  // removed: a range wholly removed is cleared, others are lowered.
  template <typename T>
  static bool RenumberChildrenOnRemove(
      google::protobuf::RepeatedPtrField<T>* list, int32_t start,
      int32_t child_start, int32_t count);

  // Checks the link invariants of tokens/words, words/syllables and
  // syllables/phonemes. Logs every finding; on a fatal one logs "Broken
  // utterance" and a dump of every link, and returns false. Changes nothing.
  bool CheckIntegrity() const;

 private:
  // True for a writable helper; logs an ERROR line otherwise.
  bool CheckWritable(const char* operation) const;

  // The shared bodies of the Insert*Before/After pairs, for a writable
  // helper: the new item goes before item `index`, or after it when `after`.
  Word* InsertWordNextTo(int32_t index, bool after);
  Syllable* InsertSyllableNextTo(int32_t index, bool after);
  Phoneme* InsertPhonemeNextTo(int32_t index, bool after);
  // A new token at `position` (0 to the token count, else null).
  Token* InsertTokenAt(int64_t position);

  LinguisticStructure* mutable_structure_;  // Null when read-only.
  const LinguisticStructure* structure_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_LINGUISTIC_STRUCTURE_HELPER_H_
