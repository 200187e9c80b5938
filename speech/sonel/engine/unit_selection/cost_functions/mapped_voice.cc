/*
 * Holds a voice as arrays of fixed-size records, either owned in memory or used in place inside a
 * memory-mapped file. FromFlexible fills owned records from the flexible blocks, while
 * LoadMemoryMapped checks the header line and lets LoadSections point each container at its part
 * of the file. Both paths end in CheckAndIndex, which verifies ids and ranges and builds the model
 * list of each base type. Saving and loading must keep the same section order: base types, models,
 * units, data.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/mapped_voice.h"

#include <cstring>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {

template <typename Record>
bool MemoryMappedContainer<Record>::Resize(uint32_t count) {
  // Refused once records are present or mapped, so a container is sized once and pointers to its
  // records are not invalidated by a second call.
  if (records_ != nullptr || count_ != 0) {
    SONEL_ERROR("Cannot resize a fast data structure");
    return false;
  }
  owned_.assign(count, Record{});
  records_ = owned_.data();
  count_ = count;
  return true;
}

template <typename Record>
bool MemoryMappedContainer<Record>::SaveMemoryMapped(tts::FileResource* file) const {
  // Each section starts with two 32-bit integers, the count and then the record size.
  // LoadMemoryMapped uses the size to reject a file whose record layout differs in length.
  const int32_t count = static_cast<int32_t>(count_);
  const int32_t size = static_cast<int32_t>(sizeof(Record));
  if (file->write(&count, sizeof(count), 1) != 1) {
    SONEL_ERROR("Failed to write number of items to the binary voice");
    return false;
  }
  if (file->write(&size, sizeof(size), 1) != 1) {
    SONEL_ERROR("Failed to write size of items to the binary voice");
    return false;
  }
  // An empty section is its 8-byte header alone.
  if (count_ == 0) return true;
  const int64_t written = file->write(records_, sizeof(Record), count_);
  if (written != static_cast<int64_t>(count_)) {
    SONEL_ERROR("Failed to write %d items (%d bytes each) to the binary voice (managed to write "
                "%d items)",
                count, size, static_cast<int>(written));
    return false;
  }
  return true;
}

template <typename Record>
bool MemoryMappedContainer<Record>::LoadMemoryMapped(tts::FileResource* file) {
  const int64_t pos = file->Tell();
  const int64_t left = file->length() - pos;
  if (left < 8) {
    SONEL_ERROR("Corrupt unit selection voice: container header past the end of the file");
    return false;
  }
  // Taken before the Seek below, which moves the position; the record pointer is derived from it.
  const char* at = file->BufferPtr();  // the current position
  int32_t count = 0, size = 0;
  // Copied byte by byte, so the header may start at an unaligned address.
  std::memcpy(&count, at, 4);
  std::memcpy(&size, at + 4, 4);
  if (size != static_cast<int32_t>(sizeof(Record))) {
    SONEL_ERROR("Object size mismatch in LoadMemoryMapped");
    return false;
  }
  // Multiplied in 64 bits so that a huge count cannot wrap and seem to fit. Three records of 40
  // bytes need 120 bytes after the header, so 128 bytes left is just enough.
  if (count < 0 || static_cast<int64_t>(count) * size > left - 8) {
    SONEL_ERROR("Corrupt unit selection voice: %d records of %d bytes do not fit the file", count,
                size);
    return false;
  }
  // Moves to the next section. The members change only after this succeeds, so a failed load
  // leaves the container as it was.
  if (!file->Seek(tts::FileResource::FROM_CURRENT, 8 + static_cast<int64_t>(count) * size)) {
    SONEL_ERROR("Corrupt unit selection voice: cannot skip the records");
    return false;
  }
  owned_.clear();
  // The records are not copied: they stay in the file's buffer, which must remain mapped for as
  // long as this container is used.
  records_ = reinterpret_cast<const Record*>(at + 8);
  count_ = static_cast<uint32_t>(count);
  return true;
}

template <typename Traits>
bool MappedVoice<Traits>::FromFlexible(const FlexibleVoiceBlocks& flexible,
                                       const LinguisticAttributes& attributes) {
  // All slots must exist before the loops write through mutable_at. Since Resize refuses a filled
  // container, this works only on a voice that holds no records yet.
  if (!base_types_.Resize(flexible.base_types.size()) ||
      !models_.Resize(flexible.models.count()) || !units_.Resize(flexible.units.count())) {
    return false;
  }
  for (int i = 0; i < flexible.base_types.size(); ++i) {
    if (!BaseTypeRecordFromFlexible(*flexible.base_types.at(i), base_types_.mutable_at(i))) {
      return false;
    }
  }
  for (int i = 0; i < flexible.models.count(); ++i) {
    if (!ModelRecordFromFlexible(*flexible.models.at(i), attributes, models_.mutable_at(i))) {
      return false;
    }
  }
  for (int i = 0; i < flexible.units.count(); ++i) {
    if (!UnitRecordFromFlexible(*flexible.units.at(i), units_.mutable_at(i))) return false;
  }
  // The check comes last because it needs all three record arrays. A false result can leave the
  // voice partly filled.
  return data_.FromFlexible(nullptr, flexible.data) && CheckAndIndex();
}

template <typename Traits>
bool MappedVoice<Traits>::SaveMemoryMapped(tts::FileResource* file) {
  // Stops at the first failed write, which can leave an incomplete file behind.
  return VoiceInfo(voiceinfo::MEMORY_MAPPED).Save(file) && base_types_.SaveMemoryMapped(file) &&
         models_.SaveMemoryMapped(file) && units_.SaveMemoryMapped(file) &&
         data_.SaveMemoryMapped(file);
}

namespace {

bool DirectlyAddressable(tts::FileResource* file) {
  // The containers keep pointers into the buffer, so a resource that has to be read piece by piece
  // cannot serve.
  if (file->is_memory_mapped() && file->BufferPtr() != nullptr) return true;
  SONEL_ERROR("Attempting memory mapped void load from non memory mapped resource");
  return false;
}

}  // namespace

template <typename Traits>
bool MappedVoice<Traits>::LoadMemoryMapped(tts::FileResource* file) {
  if (!DirectlyAddressable(file)) return false;
  // The 16-byte header line, compared in place (a line reader could read
  // on into the binary records).
  const std::string header = std::string(VoiceInfo::kHeaderPrefix) + "1\r\n";
  const int64_t pos = file->Tell();
  // The length is tested first so that memcmp does not read past the end. The position moves only
  // when the header matches.
  if (file->length() - pos < static_cast<int64_t>(header.size()) ||
      std::memcmp(file->BufferPtr(), header.data(), header.size()) != 0 ||
      !file->Seek(tts::FileResource::FROM_CURRENT, static_cast<int64_t>(header.size()))) {
    SONEL_ERROR("Expecting memory mapped unit selection voice");
    return false;
  }
  return LoadSections(file);
}

template <typename Traits>
bool MappedVoice<Traits>::LoadSections(tts::FileResource* file) {
  // Each load leaves the position at the start of the next section, so the order of these calls is
  // the file layout. The position must already be past the header line.
  return DirectlyAddressable(file) && base_types_.LoadMemoryMapped(file) &&
         models_.LoadMemoryMapped(file) && units_.LoadMemoryMapped(file) &&
         data_.LoadMemoryMapped(file) && CheckAndIndex();
}

template <typename Traits>
bool MappedVoice<Traits>::CheckAndIndex() {
  // Signed 64-bit sizes keep the range comparisons below free of unsigned wraparound.
  const int64_t n = base_types_.size(), m = models_.size(), u = units_.size();
  for (uint32_t i = 0; i < n; ++i) {
    const BaseTypeRecord& b = base_types_.at(i);
    // An id must equal the record's position, because ids are used directly as indices. A
    // metamodel of -1 is accepted; other values must name a model.
    if (b.id != static_cast<int32_t>(i) || b.metamodel < -1 || b.metamodel >= m) {
      SONEL_ERROR("Corrupt unit selection voice: base type %u has id %d and meta-model %d", i,
                  b.id, b.metamodel);
      return false;
    }
  }
  for (uint32_t i = 0; i < m; ++i) {
    const IOModel& h = models_.at(i).head;
    // The unit range must end within the units: with 100 units, first id 90 and count 10 passes,
    // but count 11 fails. UnitCost relies on this when it walks a model's units.
    if (h.model_id != static_cast<int32_t>(i) || h.base_type_id >= n || h.first_unit_id < 0 ||
        static_cast<int64_t>(h.first_unit_id) + h.unit_count > u) {
      SONEL_ERROR("Corrupt unit selection voice: model %u (id %d, base type %d, units %d + %d)", i,
                  h.model_id, h.base_type_id, h.first_unit_id, h.unit_count);
      return false;
    }
  }
  for (uint32_t i = 0; i < u; ++i) {
    const IOUnit& h = units_.at(i).f.head;
    // -1 is accepted as the previous unit; otherwise it must be a valid index.
    if (h.unit_id != static_cast<int32_t>(i) || h.model_id >= m || h.prev_unit_id < -1 ||
        h.prev_unit_id >= u) {
      SONEL_ERROR("Corrupt unit selection voice: unit %u (id %d, model %u, previous %d)", i,
                  h.unit_id, h.model_id, h.prev_unit_id);
      return false;
    }
  }
  // Built only after the checks, since base_type_id is used as an index. Assigning fresh lists
  // prevents duplicates when the check runs again.
  model_lists_.assign(n, std::vector<int32_t>());
  for (uint32_t i = 0; i < m; ++i) {
    const IOModel& h = models_.at(i).head;
    // Models without units are left out, as they offer nothing to select. The others are listed by
    // ascending id.
    if (h.unit_count > 0) model_lists_[h.base_type_id].push_back(h.model_id);
  }
  return true;
}

// The template bodies are in this source file, so each record type and voice set in use needs its
// instantiation here.
template class MemoryMappedContainer<IOBaseTypeD>;
template class MemoryMappedContainer<IOModelD>;
template class MemoryMappedContainer<IOUnitD>;
template class MemoryMappedContainer<IOUnitDI>;
template class MappedVoice<DVoiceTraits>;
template class MappedVoice<DIVoiceTraits>;

}  // namespace sonel
}  // namespace speech
