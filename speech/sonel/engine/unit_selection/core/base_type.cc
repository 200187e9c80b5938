/*
 * Implements base types, models and units, converting between their build-time objects, the fixed
 * record layout and feature maps. FastBaseType reads and writes its fields straight in an attached
 * record, while the flexible classes keep members of their own and own their characterisations.
 * Values wider than their stored field are refused before the narrowing cast. The CopyFrom methods
 * copy the feature map first, since that step can fail, and the plain fields after it.
 */
#include "speech/sonel/engine/unit_selection/core/base_type.h"

#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// Zeroing the whole field first clears the tail of a longer earlier name. "abcdefghij" is stored
// as "abcdefgh" with no terminator, and null leaves an all-zero field, which reads back as an
// empty name.
void CopyName(const char* name, char* field) {
  std::memset(field, 0, kBaseTypeNameBytes);
  if (name != nullptr) std::memcpy(field, name, strnlen(name, kBaseTypeNameBytes));
}

int32_t ReadInt(const unsigned char* at) {
  uint32_t v = 0;
  // Assembling byte by byte gives the same result on any host byte order and at any alignment: 02
  // 01 00 00 reads as 2 + 256 = 258. The cast to unsigned comes before the shift so that a top
  // byte of 128 or more does not overflow a signed int.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void WriteInt(int32_t value, unsigned char* at) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void SetInt(TreeMap* features, const char* key, int64_t value) {
  auto* v = new Val;
  v->SetInt(value);
  features->set_val(key, v);
}

void SetFloat(TreeMap* features, const char* key, float value) {
  auto* v = new Val;
  v->SetFloat(value);
  features->set_val(key, v);
}

bool FitsEightBits(uint16_t count, const char* what) {
  // 255 is the last count that fits; 256 would become 0 in the cast that follows in the setters.
  if (count <= 255) return true;
  SONEL_ERROR("A unit of %d pitchmarks (%s) does not fit the 8-bit count", count, what);
  return false;
}

}  // namespace

// The view points into the base type's own field, so it must not outlive that field and shows
// later set_name calls. An unattached FastBaseType has a null name and yields an empty view.
std::string_view BaseTypeName(const BaseType& base_type) {
  const char* name = base_type.name();
  return name == nullptr ? std::string_view()
                         : std::string_view(name, strnlen(name, kBaseTypeNameBytes));
}

const BaseType* FindBaseType(const std::vector<const BaseType*>& base_types,
                             std::string_view name) {
  for (const BaseType* base_type : base_types) {
    // `name` is compared at full length, while stored names end at 8 bytes, so a longer one finds
    // nothing. Null entries in the list are skipped.
    if (base_type != nullptr && BaseTypeName(*base_type) == name) return base_type;
  }
  return nullptr;
}

void FastBaseType::set_name(const char* name) {
  if (record_ != nullptr) CopyName(name, reinterpret_cast<char*>(record_));
}

// Metamodel and id follow the 8-byte name at offsets 8 and 12. Without a record the getters return
// -1, the value a new FlexibleBaseType also starts with, and the setters do nothing.
int32_t FastBaseType::metamodel() const { return record_ == nullptr ? -1 : ReadInt(record_ + 8); }
void FastBaseType::set_metamodel(int32_t metamodel) {
  if (record_ != nullptr) WriteInt(metamodel, record_ + 8);
}
int32_t FastBaseType::id() const { return record_ == nullptr ? -1 : ReadInt(record_ + 12); }
void FastBaseType::set_id(int32_t id) {
  if (record_ != nullptr) WriteInt(id, record_ + 12);
}

void FastBaseType::FromFlexible(const FlexibleBaseType& flexible) {
  set_id(flexible.id());
  set_metamodel(flexible.metamodel());
  // The temporary string supplies the terminator that an 8-byte name lacks in its field, and it
  // lives until set_name has returned.
  set_name(std::string(BaseTypeName(flexible)).c_str());
}

void FlexibleBaseType::set_name(const char* name) { CopyName(name, name_); }

void FlexibleBaseType::FromFlexible(const FlexibleBaseType& flexible) {
  // Needed because Characterisations::CopyFrom clears its map before reading the source, so a
  // self-copy would lose every entry.
  if (&flexible == this) return;
  std::memcpy(name_, flexible.name_, kBaseTypeNameBytes);
  metamodel_ = flexible.metamodel_;
  id_ = flexible.id_;
  models = flexible.models;
  characterisations.CopyFrom(flexible.characterisations);
}

void IOUnit::SetLinguisticItemData(TreeMap* features) const {
  SetInt(features, "unit_id", unit_id);
  SetInt(features, "start_pm", start_pm);
  SetInt(features, "num_pm_to_mid", num_pm_to_mid);
  SetInt(features, "num_pm_to_end", num_pm_to_end);
  SetInt(features, "filename_id", filename_id);
  // model_id is unsigned 32-bit; the int64_t parameter of SetInt takes its upper half without
  // turning it negative.
  SetInt(features, "model_id", model_id);
  SetInt(features, "prev_unit_id", prev_unit_id);
}

FlexibleModel::FlexibleModel(bool owns_features) : owns_features_(owns_features) {
  // Without ownership the map stays null until set_features is called, and the destructor leaves
  // it to its holder.
  if (owns_features_) features_ = new TreeMap;
}

FlexibleModel::~FlexibleModel() {
  if (owns_features_) delete features_;
}

bool FlexibleModel::set_base_type_id(int32_t id) {
  // The test runs on the full 32-bit id, since the cast would turn 65536 into 0. The -1 of a base
  // type whose id was not set is refused too.
  if (id < 0 || id > 0xFFFF) {
    SONEL_ERROR("Base type id %d does not fit 16 bits", id);
    return false;
  }
  head_.base_type_id = static_cast<uint16_t>(id);
  return true;
}

bool FlexibleModel::copy_features(const TreeMap& features) {
  if (features_ == nullptr) {
    SONEL_ERROR("Model %d has no feature map", head_.model_id);
    return false;
  }
  // Emptied first so that old entries do not survive beside the copied ones; `features` must
  // therefore be a different map from this model's own.
  features_->Clear();
  return features_->DeepCopy(features);
}

bool FlexibleModel::get_desc(TreeMap* out) const {
  TreeMap* desc = out->add("desc");
  if (desc == nullptr || features_ == nullptr) return false;
  desc->Clear();
  return desc->DeepCopy(*features_);
}

bool FlexibleModel::CopyFrom(const FlexibleModel& other) {
  if (&other == this) return true;
  // Comes first so that a failure leaves head, unit ids and names as they were. If `other` has no
  // map, this model keeps the features it already has.
  if (other.features_ != nullptr && !copy_features(*other.features_)) return false;
  head_ = other.head_;
  unit_ids_ = other.unit_ids_;
  model_name_ = other.model_name_;
  hmm_model_name_ = other.hmm_model_name_;
  supra_name_ = other.supra_name_;
  characterisations.CopyFrom(other.characterisations);
  return true;
}

FlexibleUnit::FlexibleUnit(bool owns_data) : owns_data_(owns_data) {
  if (owns_data_) data_ = new TreeMap;
}

FlexibleUnit::~FlexibleUnit() {
  if (owns_data_) delete data_;
}

bool FlexibleUnit::set_num_pm_to_mid(uint16_t count) {
  if (!FitsEightBits(count, "num_pm_to_mid")) return false;
  head_.num_pm_to_mid = static_cast<uint8_t>(count);
  return true;
}

bool FlexibleUnit::set_num_pm_to_end(uint16_t count) {
  if (!FitsEightBits(count, "num_pm_to_end")) return false;
  head_.num_pm_to_end = static_cast<uint8_t>(count);
  return true;
}

void FlexibleUnit::SetLinguisticItemData(const std::string& filename, TreeMap* features) const {
  head_.SetLinguisticItemData(features);
  features->set_val("filename", new Val(filename));
  SetFloat(features, "start", start);
  SetFloat(features, "mid", mid);
  SetFloat(features, "end", end);
  // Added after the head and the times, each under its own key; an undefined one adds nothing.
  characterisations.ToTreeMap(features);
}

bool FlexibleUnit::CopyFrom(const FlexibleUnit& other) {
  if (&other == this) return true;
  // Same order as in FlexibleModel::CopyFrom: the map, which can fail, precedes head and times. A
  // source without a map leaves this unit's data alone, and ownership of the map is not copied.
  if (other.data_ != nullptr) {
    if (data_ == nullptr) {
      SONEL_ERROR("Unit %d has no data map", head_.unit_id);
      return false;
    }
    data_->Clear();
    if (!data_->DeepCopy(*other.data_)) return false;
  }
  head_ = other.head_;
  type = other.type;
  mid_frame_num = other.mid_frame_num;
  start = other.start;
  end = other.end;
  mid = other.mid;
  characterisations.CopyFrom(other.characterisations);
  return true;
}

}  // namespace sonel
}  // namespace speech
