/*
 * Maps an index, word, syllable or phoneme to an element of one repeated field, chosen by type in
 * the constructor. The item overloads first walk first-child links through the linguistic
 * structure down to a phoneme, whose own first child is the element's index. A broken step yields
 * -1, which travels on as an ordinary bad index. All lookups end in GetChecked or
 * GetMutableChecked, where the index is compared with the stream size. Both stream pointers are
 * set once, at construction, and stay null when the type or utterance is rejected.
 */
#include "speech/tts/engine/utterance/specification_helper.h"

#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {

using google::protobuf::RepeatedPtrField;

namespace {

const char kTypeNotSupported[] = "Specification type not supported";

// Must stay in step with the switches in ReadStream and WriteStream. A type accepted here without
// a case there would leave the helper with no stream and nothing logged.
bool IsStreamType(Specification_Type type) {
  return type == Specification::UNIT_SELECTION ||
         type == Specification::PARAMETRIC_SYNTHESIS ||
         type == Specification::SUPRASEGMENTAL_SYLLABLE;
}

// The stream of `type` for reading; absent messages read as empty.
const RepeatedPtrField<Specification>* ReadStream(const Utterance& utterance,
                                                  Specification_Type type) {
  // Generated getters return the default instance for an absent message, so the pointer is then to
  // that instance's empty list. A read-only helper built before the stream exists therefore stays
  // at size 0 even after a writer creates it.
  switch (type) {
    case Specification::UNIT_SELECTION:
      return &utterance.unit_selection_data().input().target_spec();
    case Specification::PARAMETRIC_SYNTHESIS:
      return &utterance.parametric_synthesis_data().input().target_spec();
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      return &utterance.suprasegmental_syllable_data().input().target_spec();
    default:
      return nullptr;
  }
}

// The stream of `type` for writing, created (possibly empty) when absent.
RepeatedPtrField<Specification>* WriteStream(Utterance* utterance,
                                             Specification_Type type) {
  // Each mutable_ call creates its level when absent, so merely asking for the stream marks the
  // data and input messages as present.
  switch (type) {
    case Specification::UNIT_SELECTION:
      return utterance->mutable_unit_selection_data()
          ->mutable_input()
          ->mutable_target_spec();
    case Specification::PARAMETRIC_SYNTHESIS:
      return utterance->mutable_parametric_synthesis_data()
          ->mutable_input()
          ->mutable_target_spec();
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      return utterance->mutable_suprasegmental_syllable_data()
          ->mutable_input()
          ->mutable_target_spec();
    default:
      return nullptr;
  }
}

// Runs in the constructor's initializer list, before the body can test for null, so the null case
// has to be handled here. A helper built while the utterance has no structure gets the default one
// and won't see a structure added later.
const LinguisticStructure& StructureOf(const Utterance* utterance) {
  return utterance != nullptr ? utterance->linguistic()
                              : LinguisticStructure::default_instance();
}

}  // namespace

Res SpecificationHelper::CheckType(Specification_Type type) {
  if (IsStreamType(type)) return Res();
  return Res(mirel::INVALID_PARAMETER, kTypeNotSupported);
}

SpecificationHelper::SpecificationHelper(Utterance* utterance,
                                         Specification_Type type)
    : utterance_(utterance),
      mutable_utterance_(utterance),
      linguistic_(StructureOf(utterance)),
      specs_(nullptr),
      mutable_specs_(nullptr) {
  if (utterance == nullptr) {
    LOG(ERROR) << "utterance is NULL.";
    return;
  }
  if (!IsStreamType(type)) {
    LOG(ERROR) << kTypeNotSupported;
    return;
  }
  // Both pointers refer to the same list, so Size and the const getters see appended elements at
  // once.
  mutable_specs_ = WriteStream(utterance, type);
  specs_ = mutable_specs_;
}

SpecificationHelper::SpecificationHelper(const Utterance& utterance,
                                         Specification_Type type)
    : utterance_(&utterance),
      mutable_utterance_(nullptr),
      linguistic_(utterance.linguistic()),
      specs_(nullptr),
      mutable_specs_(nullptr) {
  if (!IsStreamType(type)) {
    LOG(ERROR) << kTypeNotSupported;
    return;
  }
  specs_ = ReadStream(utterance, type);
}

int SpecificationHelper::Size() const {
  // Reporting 0 without a stream makes the range checks reject every index before specs_ is
  // dereferenced.
  return specs_ != nullptr ? specs_->size() : 0;
}

const Specification& SpecificationHelper::GetChecked(int32_t index) const {
  if (index < 0 || index >= Size()) {
    LOG(ERROR) << "Specification index " << index
               << " is outside the stream of " << Size() << " specifications.";
    return Specification::default_instance();
  }
  return specs_->Get(index);
}

Specification* SpecificationHelper::GetMutableChecked(int32_t index) {
  // Also null when construction was refused, so a writable helper without a stream stops here too.
  if (mutable_specs_ == nullptr) {
    LOG(ERROR) << "GetMutable called on a read-only specification stream";
    return nullptr;
  }
  if (index < 0 || index >= Size()) {
    LOG(ERROR) << "Specification index " << index
               << " is outside the stream of " << Size() << " specifications.";
    return nullptr;
  }
  return mutable_specs_->Mutable(index);
}

int32_t SpecificationHelper::SpecOfPhoneme(int64_t phoneme_index) const {
  const LinguisticStructure& structure = linguistic_.structure();
  // The range is tested on the 64-bit value before it is narrowed to int; narrowing first could
  // turn a huge index into a valid-looking one.
  if (phoneme_index < 0 || phoneme_index >= structure.phonemes_size()) {
    LOG(ERROR) << "No phoneme " << phoneme_index
               << " to find a specification under.";
    return -1;
  }
  // This link is not checked against the stream here; the caller passes it to a checked accessor,
  // which does that.
  return GetFirstChild(structure.phonemes(static_cast<int>(phoneme_index)));
}

int32_t SpecificationHelper::SpecOfSyllable(int64_t syllable_index) const {
  const LinguisticStructure& structure = linguistic_.structure();
  if (syllable_index < 0 || syllable_index >= structure.syllables_size()) {
    LOG(ERROR) << "No syllable " << syllable_index
               << " to find a specification under.";
    return -1;
  }
  // A syllable without phonemes gives an index that SpecOfPhoneme rejects, so the failure is
  // logged there and comes back as -1.
  return SpecOfPhoneme(
      GetFirstChild(structure.syllables(static_cast<int>(syllable_index))));
}

int32_t SpecificationHelper::SpecOfWord(const Word& word) const {
  return SpecOfSyllable(GetFirstChild(word));
}

const Specification& SpecificationHelper::Get(int32_t index) const {
  return GetChecked(index);
}

Specification* SpecificationHelper::GetMutable(int32_t index) {
  return GetMutableChecked(index);
}

const Specification& SpecificationHelper::Get(const Word& word) const {
  return GetChecked(SpecOfWord(word));
}

Specification* SpecificationHelper::GetMutable(const Word& word) {
  return GetMutableChecked(SpecOfWord(word));
}

const Specification& SpecificationHelper::Get(const Syllable& syllable) const {
  // Starts from the links of the syllable passed in, not from its own index, so the search enters
  // the structure at the phoneme level.
  return GetChecked(SpecOfPhoneme(GetFirstChild(syllable)));
}

Specification* SpecificationHelper::GetMutable(const Syllable& syllable) {
  return GetMutableChecked(SpecOfPhoneme(GetFirstChild(syllable)));
}

const Specification& SpecificationHelper::Get(const Phoneme& phoneme) const {
  // Only the own index is taken from the argument. The child link is read from the structure's
  // phoneme at that position, so differing links in a copy have no effect.
  return GetChecked(SpecOfPhoneme(GetOwnIndex(phoneme)));
}

Specification* SpecificationHelper::GetMutable(const Phoneme& phoneme) {
  return GetMutableChecked(SpecOfPhoneme(GetOwnIndex(phoneme)));
}

Specification* SpecificationHelper::AppendWithoutLinks() {
  if (mutable_specs_ == nullptr) {
    LOG(ERROR) << "AppendWithoutLinks called on a read-only or unsupported "
                  "specification stream";
    return nullptr;
  }
  Specification* spec = mutable_specs_->Add();
  // Add has already grown the list, so the new element's position is size minus one: appending to
  // three elements gives own index 3. Parent and child links are left for the caller.
  spec->mutable_links()->set_own_index(mutable_specs_->size() - 1);
  return spec;
}

}  // namespace tts
}  // namespace speech
