// The record arrays of a synthesis voice of set D or DI and its
// memory-mapped file:
//
//   voice header line of type 1 ("VELARTO-VOICE1\r\n", 16 bytes)
//   int32 N, int32 84, N base-type records
//   int32 M, int32 48, M model records
//   int32 U, int32 140 (D) or 60 (DI), U unit records
//   the voice data's mapped block (DI: int32 32768, 32769 bytes)
//
// integers in the machine's byte order (little-endian on every target).
// FromFlexible converts a flexible voice; LoadMemoryMapped uses the records
// in place in a directly addressable file, which must outlive the voice.
//
// LoadMemoryMapped checks the file once, so that nothing read later can
// point outside it: every count and item size against the bytes left;
// base type i has id i and a meta-model id of -1 or a model; model i has
// id i, a base type, and a unit range inside the unit table; unit i has id
// i, a model, and a previous unit id of -1 or a unit. A voice that fails a
// check is refused with an ERROR line.
//
// Model lists: base type b's model list holds, in id order, every model
// whose base-type id is b and that has at least one unit. The meta-model
// is a model like any other: it is in the list when it has units, and left
// out when it has none (a list never holds a model the search cannot
// select).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MAPPED_VOICE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MAPPED_VOICE_H_

#include <cstdint>
#include <vector>

#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

struct DVoiceTraits {
  typedef IOBaseTypeD BaseTypeRecord;
  typedef IOModelD ModelRecord;
  typedef IOUnitD UnitRecord;
  typedef FastVoiceDataD VoiceData;
};
struct DIVoiceTraits {
  typedef IOBaseTypeDI BaseTypeRecord;
  typedef IOModelDI ModelRecord;
  typedef IOUnitDI UnitRecord;
  typedef FastVoiceDataDI VoiceData;
};

// Fixed-size records, owned (after Resize) or in a mapped file (after
// LoadMemoryMapped).
template <typename Record>
class MemoryMappedContainer {
 public:
  // Only on an empty container: false after "Cannot resize a fast data
  // structure" otherwise. The records are zero-filled.
  bool Resize(uint32_t count);
  bool SaveMemoryMapped(tts::FileResource* file) const;
  // Count, item size, records at the file's position (advanced past them).
  bool LoadMemoryMapped(tts::FileResource* file);

  uint32_t size() const { return count_; }
  const Record& at(uint32_t i) const { return records_[i]; }
  // Owned records only.
  Record* mutable_at(uint32_t i) { return &owned_[i]; }
  bool owned() const { return !owned_.empty() || records_ == nullptr; }

 private:
  std::vector<Record> owned_;
  const Record* records_ = nullptr;
  uint32_t count_ = 0;
};

template <typename Traits>
class MappedVoice {
 public:
  typedef typename Traits::BaseTypeRecord BaseTypeRecord;
  typedef typename Traits::ModelRecord ModelRecord;
  typedef typename Traits::UnitRecord UnitRecord;

  // Converts every record of `flexible`; false after an ERROR line when a
  // record cannot be converted or the result fails the load checks.
  bool FromFlexible(const FlexibleVoiceBlocks& flexible, const LinguisticAttributes& attributes);
  // Not const: the DI data computes its table when it has none.
  bool SaveMemoryMapped(tts::FileResource* file);
  // The file position is at the start of the voice file: its header line
  // (type 1), then LoadSections; false after "Expecting memory mapped unit
  // selection voice" for another header.
  bool LoadMemoryMapped(tts::FileResource* file);
  // The containers and the voice data at the file's position (just after
  // the header line, which a voice file's reader has taken already).
  bool LoadSections(tts::FileResource* file);

  const MemoryMappedContainer<BaseTypeRecord>& base_types() const { return base_types_; }
  const MemoryMappedContainer<ModelRecord>& models() const { return models_; }
  const MemoryMappedContainer<UnitRecord>& units() const { return units_; }
  const typename Traits::VoiceData& voice_data() const { return data_; }
  typename Traits::VoiceData* mutable_voice_data() { return &data_; }
  // The selectable models of base type `b` (see the top of this file).
  const std::vector<int32_t>& models_of(uint32_t b) const { return model_lists_[b]; }

 private:
  // The load checks and the model lists.
  bool CheckAndIndex();

  MemoryMappedContainer<BaseTypeRecord> base_types_;
  MemoryMappedContainer<ModelRecord> models_;
  MemoryMappedContainer<UnitRecord> units_;
  typename Traits::VoiceData data_;
  std::vector<std::vector<int32_t>> model_lists_;
};

extern template class MappedVoice<DVoiceTraits>;
extern template class MappedVoice<DIVoiceTraits>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MAPPED_VOICE_H_
