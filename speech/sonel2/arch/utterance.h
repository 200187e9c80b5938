// speech::sonel::Utterance: the module-system utterance on which the engine
// core's text-processing modules run. It owns one UtteranceP (the input
// sentence and six flat item arrays tied by `parent`, `first_daughter` and
// `last_daughter` indexes), an optional synthesized Wave and a user lexicon
// filled from the lexicon entries of the request.
//
//   Utterance utterance;
//   utterance.AddInputText("Hello");
//   ... modules append and insert tokens, words, syllables, phonemes ...
//   if (!utterance.CheckIntegrity()) ...
//
// The insert and remove operations renumber the links of the token, word,
// syllable and phoneme levels so that the child ranges of each level keep
// tiling the level below; they do not renumber specifications (which are
// added after text processing). An item whose children have all been
// removed keeps an empty range, first_daughter = last_daughter + 1 (for a
// range before index 0, last_daughter holds 4294967295, -1 as unsigned).
// Rejected indexes give null or false and change nothing. Logs go through
// the engine-core logger. One thread at a time.
#ifndef SPEECH_SONEL2_ARCH_UTTERANCE_H_
#define SPEECH_SONEL2_ARCH_UTTERANCE_H_

#include <string>

#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace sonel {

class Utterance {
 public:
  // An empty message, no wave, an empty user lexicon.
  Utterance();
  // A copy of `proto`, no wave, an empty user lexicon.
  explicit Utterance(const UtteranceP& proto);
  Utterance(const Utterance&) = delete;
  Utterance& operator=(const Utterance&) = delete;
  ~Utterance();

  // Clears the message and deletes the wave; the user lexicon stays.
  void Clear();

  const UtteranceP& utterance_proto() const { return proto_; }
  UtteranceP* mutable_utterance_proto() { return &proto_; }

  const Wave* wave() const { return wave_; }
  // Takes ownership of `wave`, deleting a different wave held before.
  void set_wave(Wave* wave);
  const tts::FlexibleLexicon& user_lexicon() const { return user_lexicon_; }

  // The input sentence becomes a copy of `sentence`.
  void SetInput(const tts::Sentence& sentence);
  // The input sentence (the empty default when unset).
  const tts::Sentence& GetInput() const { return proto_.input(); }
  // Appends one `say` with `text` to the input sentence.
  void AddInputText(const std::string& text);
  // True when all six item arrays are empty and the input has no `say`.
  bool Empty() const;

  // The item at index i of its array, or null when i is out of range.
  const sonel::Token* Token(int i) const;
  sonel::Token* Token(int i);
  const sonel::Word* Word(int i) const;
  sonel::Word* Word(int i);
  const sonel::Syllable* Syllable(int i) const;
  sonel::Syllable* Syllable(int i);
  const sonel::Phoneme* Phoneme(int i) const;
  sonel::Phoneme* Phoneme(int i);
  const sonel::Specification* Specification(int i) const;
  sonel::Specification* Specification(int i);
  const sonel::Frame* Frame(int i) const;
  sonel::Frame* Frame(int i);

  // The position of that very object in its array (by address); -1 when it
  // is not an item of this utterance (a copy, or another utterance's item).
  int Index(const sonel::Token* item) const;
  int Index(const sonel::Word* item) const;
  int Index(const sonel::Syllable* item) const;
  int Index(const sonel::Phoneme* item) const;
  int Index(const sonel::Specification* item) const;
  int Index(const sonel::Frame* item) const;

  // One empty item at the end of its array; no link anywhere is touched.
  sonel::Token* AppendToken();
  sonel::Word* AppendWord();
  sonel::Syllable* AppendSyllable();
  sonel::Phoneme* AppendPhoneme();
  sonel::Specification* AppendSpecification();
  sonel::Frame* AppendFrame();

  // A new empty token at i (0 to the number of tokens); words whose set
  // `parent` reads i or more are raised by one. Null for other i.
  sonel::Token* InsertToken(int i);
  sonel::Token* InsertTokenBefore(int i) { return InsertToken(i); }
  sonel::Token* InsertTokenAfter(int i) { return InsertToken(i + 1); }
  // A new syllable at i (an existing syllable) with one new empty phoneme,
  // taking the word of the syllable it displaces; later syllables' phoneme
  // ranges (and, with shift_parents, their `parent`) move up by one. Word
  // ranges are not changed. Null when i is not a syllable or has no
  // first_daughter inside the phonemes (the new phoneme's place).
  sonel::Syllable* InsertSyllable(int i, bool shift_parents);
  // As InsertSyllable, keeping the word ranges: the new syllable belongs to
  // the word of syllable i (before it, or after it). Null for a bad i.
  sonel::Syllable* InsertSyllableBefore(int i);
  sonel::Syllable* InsertSyllableAfter(int i);
  // A new empty phoneme at i (0 to the number of phonemes) with the parent
  // of the phoneme it displaces; with shift_parents later phonemes' `parent`
  // goes up by one. Syllable ranges are not changed. Null for other i.
  sonel::Phoneme* InsertPhoneme(int i, bool shift_parents);
  // A new phoneme after phoneme i in i's syllable, ranges renumbered.
  sonel::Phoneme* InsertPhonemeAfter(int i);

  // Remove items with everything below them, renumbering the levels around
  // them; false (with a log line where noted in the source) for a bad index.
  bool RemoveToken(int i);
  bool RemoveWord(int i);
  bool RemoveWord(int first, int count, bool shift_parents);
  // False, changing nothing, when syllable i is its word's only syllable.
  bool RemoveSyllable(int i);
  bool RemoveSyllable(int first, int count, bool shift_parents);
  bool RemovePhoneme(int i);
  // Lowers the `parent` of every later phoneme by parent_shift.
  bool RemovePhoneme(int first, int count, int parent_shift);

  // Checks the links of every pair of adjacent levels (each child range
  // inside the level below, children pointing back at their parent, the
  // ranges tiling the level below in order). Logs each problem and, on
  // failure, the input sentence; warns about two "sil" phonemes in a row.
  bool CheckIntegrity() const;
  // Adds the input sentence's lexicon entries to the user lexicon (which is
  // not emptied first), with the phonology's vowels, language and region.
  void PopulateUserLexicon(const tts::Phonology& phonology);

  // Single-line protobuf text of the message, or of one item (a word is
  // wrapped in "[" and "]").
  std::string ToString() const;
  std::string ToString(const sonel::Token& item) const;
  std::string ToString(const sonel::Word& item) const;
  std::string ToString(const sonel::Syllable& item) const;
  std::string ToString(const sonel::Phoneme& item) const;
  std::string ToString(const sonel::Specification& item) const;
  std::string ToString(const sonel::Frame& item) const;
  std::string PrintInput() const;
  // "<index>: <item text>\n" for every item of the array.
  std::string PrintTokens() const;
  std::string PrintWords() const;
  std::string PrintSyllables() const;
  std::string PrintPhonemes() const;
  std::string PrintSpecifications() const;
  std::string PrintFrames() const;

  // Not supported on the device: each logs an error and returns false.
  bool Load(const std::string& filename);
  bool Save(const std::string& filename, bool binary) const;

 private:
  // Removes `count` syllables from `first` with their phonemes; later
  // syllables' `parent` drops by parent_shift.
  bool RemoveSyllables(int first, int count, int parent_shift);

  UtteranceP proto_;
  Wave* wave_ = nullptr;
  tts::FlexibleLexicon user_lexicon_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_ARCH_UTTERANCE_H_
