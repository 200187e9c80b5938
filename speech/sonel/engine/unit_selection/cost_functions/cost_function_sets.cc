/*
 * Converts the records of a flexible voice into the packed records of sets D and DI, and turns
 * parts of those records back into feature maps. The converters for base types and units fetch
 * named characterisations through NeedVal and NeedMfc and stop at the first one they cannot use;
 * model records instead code their features through kModelFeatureCodes. A converter that returns
 * false may leave its record partly filled, so the result counts only when it returns true. The
 * voice data classes hold what is shared by a whole voice: the cost weights and, for DI, a table
 * of half square roots that is computed or loaded before use.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"

#include <cmath>
#include <cstring>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

namespace speech {
namespace sonel {

typedef LinguisticAttributes LA;
// The position of a row is the position of its byte in IOModelD::codes, so reordering rows changes
// the meaning of records already saved. For example, "right+segment+next+name" is row 12 and so
// byte 23 + 12 = 35 of the record.
const ModelFeatureCode kModelFeatureCodes[kModelFeatureCount] = {
    {"left+segment+prev+manner", LA::kManner, false},
    {"left+segment+prev+name", LA::kNumTables, true},
    {"left+segment+prev+poa", LA::kPoa, false},
    {"left+segment+prev+tar_height", LA::kHeight, false},
    {"left+segment+prev+tar_rounding", LA::kRounding, false},
    {"left+segment+prev+tar_vpos", LA::kVpos, false},
    {"left+segment+prev+voicing", LA::kVoicing, false},
    {"left+segment+this+phrasing", LA::kPhrasing, false},
    {"left+segment+this+stress", LA::kStress, false},
    {"left+segment+this+word_type", LA::kWordtype, false},
    {"right+segment+next+height", LA::kHeight, false},
    {"right+segment+next+manner", LA::kManner, false},
    {"right+segment+next+name", LA::kNumTables, true},
    {"right+segment+next+poa", LA::kPoa, false},
    {"right+segment+next+rounding", LA::kRounding, false},
    {"right+segment+next+voicing", LA::kVoicing, false},
    {"right+segment+next+vpos", LA::kVpos, false},
    {"right+segment+this+phrasing", LA::kPhrasing, false},
    {"right+segment+this+sonorant_pollution", LA::kSonorantPollution, false},
    {"right+segment+this+stress", LA::kStress, false},
    {"right+segment+this+word_type", LA::kWordtype, false},
};

namespace {

const BidirectionalMap<short>& MapOf(const LinguisticAttributes& attributes,
                                     const ModelFeatureCode& code) {
  // Must come before the table lookup: phone rows carry kNumTables, which is a count and not a
  // table to look up.
  if (code.phone) return attributes.phone_mapping();
  return attributes.mapping(code.table);
}

// The characterisation `key` of the given kind; null after an ERROR line.
const AcousticCharacterisation* Need(const Characterisations& all, const std::string& key,
                                     AcousticCharacterisation::Type type) {
  const AcousticCharacterisation* ac = all.ac(key);
  // The kind is checked here because the callers go straight on to val() or frame(), each of which
  // fits only one kind.
  if (ac != nullptr && ac->type() != type) {
    SONEL_ERROR("Acoustic characterisation \"%s\" is of the wrong kind", key.c_str());
    return nullptr;
  }
  return ac;
}

// A float of `key`; false after an ERROR line.
bool NeedVal(const Characterisations& all, const std::string& key, float* value) {
  const AcousticCharacterisation* ac = Need(all, key, AcousticCharacterisation::kVal);
  if (ac == nullptr) return false;
  *value = ac->val();
  return true;
}

// The first 13 values of the frame `key`; false after an ERROR line when
// it is missing or shorter.
bool NeedMfc(const Characterisations& all, const std::string& key, float out[kMfcCount]) {
  const AcousticCharacterisation* ac = Need(all, key, AcousticCharacterisation::kFrame);
  if (ac == nullptr) return false;
  // Longer frames are accepted and only their first 13 values are used; a shorter one would be
  // read past its end below.
  if (ac->frame().size() < static_cast<size_t>(kMfcCount)) {
    SONEL_ERROR("Acoustic characterisation \"%s\" holds %d values, fewer than %d", key.c_str(),
                static_cast<int>(ac->frame().size()), kMfcCount);
    return false;
  }
  for (int i = 0; i < kMfcCount; ++i) out[i] = ac->frame()[i];
  return true;
}

// Truncation into 16 bits; a value outside 0 ... 65535 is clamped.
uint16_t ToU16(float x) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives 0
  // along with zero and negative values.
  if (!(x > 0.0f)) return 0;
  // The bound is tested before the cast, since converting a float that does not fit the integer
  // type is undefined behaviour.
  if (x >= 65535.0f) return 65535;
  return static_cast<uint16_t>(x);
}

// Fills the part common to both unit records and hands the MFC frames back as floats, so that D
// can store them directly and DI can round them first.
bool FillUnitFields(const FlexibleUnit& flexible, IOUnitFields* f, float first[kMfcCount],
                    float last[kMfcCount]) {
  *f = IOUnitFields{};
  f->head.model_id = flexible.model_id();
  f->head.unit_id = flexible.id();
  f->head.start_pm = flexible.start_pm();
  f->head.num_pm_to_mid = flexible.num_pm_to_mid();
  f->head.num_pm_to_end = flexible.num_pm_to_end();
  f->head.filename_id = flexible.filename_index();
  f->head.prev_unit_id = flexible.prev_unit_id();
  const Characterisations& all = flexible.characterisations;
  // Pairs each characterisation with its field and scale. Durations are multiplied by 1000 to go
  // from seconds to milliseconds, then truncated: 0.0825 s becomes 82.5 and is stored as 82. The
  // f0 values are truncated without scaling.
  const struct {
    const char* key;
    uint16_t* field;
    float scale;
  } kValues[] = {
      {"val_f0_first", &f->f0_first, 1.0f},
      {"val_f0_last", &f->f0_last, 1.0f},
      {"val_f0_leftmid", &f->f0_leftmid, 1.0f},
      {"val_f0_rightmid", &f->f0_rightmid, 1.0f},
      {"val_f0_mid", &f->f0_mid, 1.0f},
      {"val_duration_left", &f->duration_left, 1000.0f},
      {"val_duration_right", &f->duration_right, 1000.0f},
  };
  for (const auto& v : kValues) {
    float x = 0;
    if (!NeedVal(all, v.key, &x)) return false;
    *v.field = ToU16(x * v.scale);
  }
  return NeedMfc(all, "frame_mfc_first", first) && NeedMfc(all, "frame_mfc_last", last);
}

}  // namespace

int ModelFeatureIndex(const char* key) {
  for (int i = 0; i < kModelFeatureCount; ++i) {
    if (std::strcmp(kModelFeatureCodes[i].key, key) == 0) return i;
  }
  return -1;
}

IOModelD NewModelRecord() {
  // Packed, so value-initialisation leaves no byte unset.
  return IOModelD{};
}

void IOModelD::FillFromFeatures(const LinguisticAttributes& attributes, const TreeMap& features) {
  head.pair.FillFromFeatures(true, features);
  for (int i = 0; i < kModelFeatureCount; ++i) {
    const ModelFeatureCode& code = kModelFeatureCodes[i];
    // An absent key keeps the byte already in the record, which is 0 in one fresh from
    // NewModelRecord.
    if (!features.contains(code.key)) continue;
    const std::string* value = features.GetVal(code.key)->string_value();
    // A value that is not a string is looked up as the text "-1", so the pointer is never
    // dereferenced when null.
    const short id =
        MapOf(attributes, code).GetIndex(value == nullptr ? std::string("-1") : *value);
    // The index is narrowed to one byte, so an index of -1 is stored as 255.
    codes[i] = static_cast<uint8_t>(id);
  }
}

void IOModelD::FillFeaturesFrom(const LinguisticAttributes& attributes, TreeMap* features) const {
  for (int i = 0; i < kModelFeatureCount; ++i) {
    const ModelFeatureCode& code = kModelFeatureCodes[i];
    features->set_val(code.key, new Val(MapOf(attributes, code).GetName(codes[i])));
  }
}

int8_t MfcCoefficientToInt8(float x) {
  // Only logs; the value is still clamped below and the conversion goes on. 127.3 logs and gives
  // 127, while 126.8 gives 127 without a log line.
  if (x > 127.0f || x < -128.0f) {
    SONEL_ERROR("MFC coefficient does not fit in an 8-bit integer: %f", x);
  }
  // The limits are handled before the cast so that the rounded result fits in a signed byte.
  if (x >= 126.5f) return 127;
  if (x <= -127.5f) return -128;
  // NaN fails every comparison above, so it arrives here without a log line and must be caught
  // before the cast.
  if (std::isnan(x)) return 0;
  // Rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2.
  return static_cast<int8_t>(std::floor(x + 0.5f));
}

std::vector<uint8_t> ComputeHalfSquareRootTable() {
  // One entry more than the constant says, because both ends, 0 and 32768, are valid indexes.
  std::vector<uint8_t> table(kHalfSquareRootTableSize + 1);
  for (int i = 0; i <= kHalfSquareRootTableSize; ++i) {
    // Adding 0.5 before the floor rounds to nearest: entry 9 is 3 / 2 = 1.5, stored as 2. The last
    // entry is about 90.5 and is stored as 91, so every entry fits in a byte.
    table[i] = static_cast<uint8_t>(std::floor(0.5 + std::sqrt(static_cast<double>(i)) * 0.5));
  }
  return table;
}

bool BaseTypeRecordFromFlexible(const FlexibleBaseType& flexible, IOBaseTypeD* record) {
  *record = IOBaseTypeD{};
  // Copies a fixed number of bytes whatever the length of the name, so the source must be a buffer
  // of at least kBaseTypeNameBytes.
  std::memcpy(record->name, flexible.name(), kBaseTypeNameBytes);
  record->metamodel = flexible.metamodel();
  record->id = flexible.id();
  const Characterisations& all = flexible.characterisations;
  return NeedMfc(all, "frame_mfcstdv_first", record->frame_mfcstdv_first) &&
         NeedVal(all, "val_dmfcavg_first", &record->val_dmfcavg_first) &&
         NeedVal(all, "val_dmfcstdv_first", &record->val_dmfcstdv_first) &&
         NeedVal(all, "val_df0avg_first", &record->val_df0avg_first) &&
         NeedVal(all, "val_df0stdv_first", &record->val_df0stdv_first);
}

bool ModelRecordFromFlexible(const FlexibleModel& flexible, const LinguisticAttributes& attributes,
                             IOModelD* record) {
  *record = NewModelRecord();
  const std::vector<int32_t>& ids = flexible.unit_ids();
  // The record keeps a range: the units must be consecutive.
  for (size_t i = 1; i < ids.size(); ++i) {
    // Ids 7, 8, 9 pass and are kept as first id 7 and count 3. Ids 7, 9 fail at i = 1 because 9 is
    // not 8, and a repeated or descending id fails in the same way.
    if (ids[i] != ids[0] + static_cast<int32_t>(i)) {
      SONEL_ERROR("Model %d: unit ids are not consecutive", flexible.model_id());
      return false;
    }
  }
  // The count is stored in 16 bits; without this check 65536 units would be stored as 0.
  if (ids.size() > UINT16_MAX) {
    SONEL_ERROR("Model %d: too many units (%d)", flexible.model_id(), static_cast<int>(ids.size()));
    return false;
  }
  record->head.model_id = flexible.model_id();
  record->head.base_type_id = flexible.base_type_id();
  // A model without units is valid and is stored as first id 0 with count 0, so the count has to
  // be looked at before the first id is used.
  record->head.first_unit_id = ids.empty() ? 0 : ids[0];
  record->head.unit_count = static_cast<uint16_t>(ids.size());
  if (flexible.features() != nullptr) record->FillFromFeatures(attributes, *flexible.features());
  return true;
}

bool UnitRecordFromFlexible(const FlexibleUnit& flexible, IOUnitD* record) {
  *record = IOUnitD{};
  return FillUnitFields(flexible, &record->f, record->mfc_first, record->mfc_last);
}

bool UnitRecordFromFlexible(const FlexibleUnit& flexible, IOUnitDI* record) {
  *record = IOUnitDI{};
  // The floats go through local arrays because this record has room only for signed bytes; the
  // rounding loses precision that cannot be recovered from the record.
  float first[kMfcCount], last[kMfcCount];
  if (!FillUnitFields(flexible, &record->f, first, last)) return false;
  for (int i = 0; i < kMfcCount; ++i) {
    record->mfc_first[i] = MfcCoefficientToInt8(first[i]);
    record->mfc_last[i] = MfcCoefficientToInt8(last[i]);
  }
  return true;
}

// Undoes the scaling of FillUnitFields: a stored 82 comes back as about 0.082 s. The fractions cut
// off when the record was filled stay lost.
void SetUnitItemData(const IOUnitFields& unit, TreeMap* features) {
  unit.head.SetLinguisticItemData(features);
  const struct {
    const char* key;
    float value;
  } kValues[] = {
      {"val_duration_left", unit.duration_left * 0.001f},
      {"val_duration_right", unit.duration_right * 0.001f},
      {"val_f0_first", static_cast<float>(unit.f0_first)},
      {"val_f0_last", static_cast<float>(unit.f0_last)},
      {"val_f0_mid", static_cast<float>(unit.f0_mid)},
      {"val_f0_leftmid", static_cast<float>(unit.f0_leftmid)},
      {"val_f0_rightmid", static_cast<float>(unit.f0_rightmid)},
  };
  for (const auto& v : kValues) {
    Val* value = new Val;
    value->SetFloat(v.value);
    features->set_val(v.key, value);
  }
}

// The constructor and destructor are defined here because the header only forward-declares
// SetWeights, and unique_ptr needs the complete type to delete it.
FastVoiceDataD::FastVoiceDataD() : weights_(new SetWeights) {}
FastVoiceDataD::~FastVoiceDataD() = default;

bool FastVoiceDataD::Init(const TreeMap& config, const LinguisticAttributes* attributes) {
  // Only the pointer is kept, so the attributes must outlive this object's use of them.
  attributes_ = attributes;
  if (attributes == nullptr) {
    init_error_ = "Voice data without linguistic attributes";
    SONEL_ERROR("%s", init_error_.c_str());
    return false;
  }
  // The weights write their own failure reason straight into init_error_.
  return weights_->Init(config, *attributes, &init_error_);
}

bool FastVoiceDataDI::LoadMemoryMapped(tts::FileResource* file) {
  int32_t count = 0;
  if (file->SafeRead(&count, 1, false) != 1) {
    SONEL_ERROR("Cannot load voice: no square-root table");
    return false;
  }
  if (count != kHalfSquareRootTableSize) {
    SONEL_ERROR(
        "Cannot load voice: voice has different number of stored square roots from what is "
        "expected in the code.");
    return false;
  }
  // Read into a local table first, so that a short read leaves the current table_ as it was.
  std::vector<uint8_t> table(kHalfSquareRootTableSize + 1);
  if (file->read(table.data(), 1, table.size()) != static_cast<int64_t>(table.size())) {
    SONEL_ERROR("Cannot load voice: the square-root table is cut short");
    return false;
  }
  // The old storage is freed on return, so a pointer obtained earlier from half_square_roots()
  // must be fetched again.
  table_.swap(table);
  return true;
}

bool FastVoiceDataDI::SaveMemoryMapped(tts::FileResource* file) {
  if (table_.empty()) table_ = ComputeHalfSquareRootTable();
  const int32_t count = kHalfSquareRootTableSize;
  // The count goes first because LoadMemoryMapped checks it before reading the table; if writing
  // it fails, the table is not written. Together they take 4 + 32769 = 32773 bytes.
  return file->write(&count, sizeof(count), 1) == 1 &&
         file->write(table_.data(), 1, table_.size()) == static_cast<int64_t>(table_.size());
}

bool FastVoiceDataDI::FromFlexible(const UnitSelectionVoice*, const VoiceDataInterface&) {
  // The table depends on no voice data, so both arguments are ignored and the conversion has
  // nothing to refuse.
  table_ = ComputeHalfSquareRootTable();
  return true;
}

}  // namespace sonel
}  // namespace speech
