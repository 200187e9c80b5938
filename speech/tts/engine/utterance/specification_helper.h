// SpecificationHelper: one uniform way to reach the specification stream of
// a given Specification::Type in an utterance (unit selection, parametric
// synthesis or suprasegmental syllable): count it, read or edit an element
// by index, find the specification of a word, syllable or phoneme, append.
//
// The helper is a short-lived view and must not outlive the utterance. A
// writable helper creates the stream's data message and its input when they
// are absent; a read-only one creates nothing and reads an absent stream as
// empty.
//
// Failures never index outside a list: a type that names no stream (NONE or
// any other value) logs "Specification type not supported" at ERROR and
// leaves the helper without a stream (ok() false, Size() 0, nothing
// created); stages check the type with CheckType when they are set up. An
// index out of range, or an item whose child links do not lead to a
// specification, logs an ERROR line and gives the empty default
// specification from Get and null from GetMutable.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_SPECIFICATION_HELPER_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_SPECIFICATION_HELPER_H_

#include <cstdint>

#include "base/res.h"
#include "google/protobuf/repeated_field.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class SpecificationHelper {
 public:
  // Success when `type` names a specification stream; otherwise
  // mirel::INVALID_PARAMETER with "Specification type not supported".
  static Res CheckType(Specification_Type type);

  // A writable helper; `utterance` is not owned.
  SpecificationHelper(Utterance* utterance, Specification_Type type);
  // A read-only helper.
  SpecificationHelper(const Utterance& utterance, Specification_Type type);

  // False when the type names no stream (or the utterance was null).
  bool ok() const { return specs_ != nullptr; }

  int Size() const;
  bool Empty() const { return Size() == 0; }

  // The element at `index` (0 to Size() - 1).
  const Specification& Get(int32_t index) const;
  Specification* GetMutable(int32_t index);

  // The specification under the word's first syllable's first phoneme.
  const Specification& Get(const Word& word) const;
  Specification* GetMutable(const Word& word);
  // The specification under the syllable's first phoneme.
  const Specification& Get(const Syllable& syllable) const;
  Specification* GetMutable(const Syllable& syllable);
  // The first specification of the structure's phoneme at the given
  // phoneme's own index.
  const Specification& Get(const Phoneme& phoneme) const;
  Specification* GetMutable(const Phoneme& phoneme);

  // Appends a specification whose `links` carry only `own_index` (its
  // position); null on a read-only or failed helper.
  Specification* AppendWithoutLinks();

  // The utterance's linguistic structure, read-only (the empty default
  // structure when the utterance has none).
  const LinguisticStructureHelper& linguistic_structure() const {
    return linguistic_;
  }

 private:
  // Index of the stream element under `phoneme_index`, or -1 (logged).
  int32_t SpecOfPhoneme(int64_t phoneme_index) const;
  int32_t SpecOfSyllable(int64_t syllable_index) const;
  int32_t SpecOfWord(const Word& word) const;
  const Specification& GetChecked(int32_t index) const;
  Specification* GetMutableChecked(int32_t index);

  const Utterance* utterance_;
  Utterance* mutable_utterance_;  // Null when read-only.
  LinguisticStructureHelper linguistic_;
  const google::protobuf::RepeatedPtrField<Specification>* specs_;
  google::protobuf::RepeatedPtrField<Specification>* mutable_specs_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_SPECIFICATION_HELPER_H_
