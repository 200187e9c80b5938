// The records of the runtime cost-function sets D and DI: fixed-size,
// little-endian records that a synthesis voice keeps in three arrays and
// that can be memory-mapped. The sets differ only in how MFC coefficients
// are kept: 32-bit floats in D, signed bytes in DI (which also keeps a table
// of half square roots for its join cost).
//
//   base type (84 bytes, both sets): name[8], metamodel, id,
//     frame_mfcstdv_first[13], val_dmfcavg_first, val_dmfcstdv_first,
//     val_df0avg_first, val_df0stdv_first
//   model (48 bytes, both sets): the IOModel head (22), one zero byte, the
//     21 feature codes of kModelFeatureCodes (23 ... 43), 4 zero bytes
//   unit: the IOUnit head (20), durations left/right in ms, f0 left mid,
//     right mid, mid, first, last (uint16 each, truncated); then
//     D (140 bytes): 2 zero bytes, first and last MFC as 13 floats each;
//     DI (60 bytes): first and last MFC as 13 signed bytes each.
//
// The conversions from the flexible voice refuse (false after an ERROR
// line) a flexible record that lacks a characterisation they need, so no
// record is ever filled from a missing value.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_FUNCTION_SETS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_FUNCTION_SETS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/unit_selection/core/base_type.h"
#include "speech/sonel/engine/unit_selection/cost_functions/flexible_voice_data.h"

namespace speech {
namespace sonel {

struct SetWeights;

inline constexpr int kMfcCount = 13;
inline constexpr int kModelFeatureCount = 21;
// Entries of the DI table: sqrt(d) / 2 rounded for d = 0 ... 32768.
inline constexpr int32_t kHalfSquareRootTableSize = 32768;

#pragma pack(push, 1)
struct IOBaseTypeD {
  char name[kBaseTypeNameBytes];
  int32_t metamodel;
  int32_t id;
  float frame_mfcstdv_first[kMfcCount];
  float val_dmfcavg_first;
  float val_dmfcstdv_first;
  float val_df0avg_first;
  float val_df0stdv_first;
};
typedef IOBaseTypeD IOBaseTypeDI;

struct IOModelD {
  IOModel head;
  uint8_t padding1;
  uint8_t codes[kModelFeatureCount];
  uint8_t padding2[4];

  // Codes of the feature map's coded keys (absent keys leave their byte;
  // an unknown value is stored as 255) and the phone-position pair.
  void FillFromFeatures(const LinguisticAttributes& attributes, const TreeMap& features);
  // The 21 coded keys back as strings (the pair is not written).
  void FillFeaturesFrom(const LinguisticAttributes& attributes, TreeMap* features) const;
};
typedef IOModelD IOModelDI;

// The part both unit records share.
struct IOUnitFields {
  IOUnit head;
  uint16_t duration_left;   // ms
  uint16_t duration_right;  // ms
  uint16_t f0_leftmid;
  uint16_t f0_rightmid;
  uint16_t f0_mid;
  uint16_t f0_first;
  uint16_t f0_last;
};

struct IOUnitD {
  IOUnitFields f;
  uint8_t padding[2];
  float mfc_first[kMfcCount];
  float mfc_last[kMfcCount];
};

struct IOUnitDI {
  IOUnitFields f;
  int8_t mfc_first[kMfcCount];
  int8_t mfc_last[kMfcCount];
};
#pragma pack(pop)
static_assert(sizeof(IOBaseTypeD) == 84, "base type records are 84 bytes");
static_assert(sizeof(IOModelD) == 48, "model records are 48 bytes");
static_assert(sizeof(IOUnitD) == 140, "D unit records are 140 bytes");
static_assert(sizeof(IOUnitDI) == 60, "DI unit records are 60 bytes");

// One coded model feature: its key, and the table of LinguisticAttributes
// its values index (the phone mapping when `phone`).
struct ModelFeatureCode {
  const char* key;
  LinguisticAttributes::Table table;
  bool phone;
};
// In byte order (byte 23 + i).
extern const ModelFeatureCode kModelFeatureCodes[kModelFeatureCount];
// The byte index in IOModelD::codes of `key`, or -1.
int ModelFeatureIndex(const char* key);

// A new model record: zero but for the phone-position pair.
IOModelD NewModelRecord();

// x rounded to a signed byte; out of range (ERROR "MFC coefficient does not
// fit in an 8-bit integer: %f") it is clamped.
int8_t MfcCoefficientToInt8(float x);

// The DI table of kHalfSquareRootTableSize + 1 bytes.
std::vector<uint8_t> ComputeHalfSquareRootTable();

// The conversions from the flexible voice.
bool BaseTypeRecordFromFlexible(const FlexibleBaseType& flexible, IOBaseTypeD* record);
bool ModelRecordFromFlexible(const FlexibleModel& flexible, const LinguisticAttributes& attributes,
                             IOModelD* record);
bool UnitRecordFromFlexible(const FlexibleUnit& flexible, IOUnitD* record);
bool UnitRecordFromFlexible(const FlexibleUnit& flexible, IOUnitDI* record);

// The head's keys, then "val_duration_left"/"right" (seconds) and the five
// f0 values, as floats.
void SetUnitItemData(const IOUnitFields& unit, TreeMap* features);

// The voice-wide data of the sets; set DI keeps the half-square-root
// table. The memory-mapped form of DI is the int32 count 32768, then the
// 32769 table bytes; D has none.
class FastVoiceDataD : public VoiceDataInterface {
 public:
  FastVoiceDataD();
  ~FastVoiceDataD() override;
  // Keeps the attributes and reads the cost weights (SetWeights::Init,
  // target_costs.h); false without attributes. After a failure
  // init_error() says why.
  bool Init(const TreeMap& config, const LinguisticAttributes* attributes) override;
  const std::string& init_error() const { return init_error_; }
  bool Save(tts::FileResource*) const override { return true; }
  bool LoadStreamed(tts::FileResource*) override { return false; }
  bool LoadMemoryMapped(tts::FileResource*) override { return true; }
  bool SaveMemoryMapped(tts::FileResource*) override { return true; }
  bool FromFlexible(const UnitSelectionVoice*, const VoiceDataInterface&) override { return true; }

 // The weights Init read.
  const SetWeights& weights() const { return *weights_; }

 protected:
  const LinguisticAttributes* attributes_ = nullptr;
  std::unique_ptr<SetWeights> weights_;
  std::string init_error_;
};

class FastVoiceDataDI : public FastVoiceDataD {
 public:
  // Refuses a stored count other than 32768 ("Cannot load voice: voice has
  // different number of stored square roots from what is expected in the
  // code.") and a short table.
  bool LoadMemoryMapped(tts::FileResource* file) override;
  // Computes the table first when there is none, so that what it writes
  // always loads again.
  bool SaveMemoryMapped(tts::FileResource* file) override;
  bool FromFlexible(const UnitSelectionVoice*, const VoiceDataInterface&) override;

  // Null until computed or loaded.
  const uint8_t* half_square_roots() const {
    return table_.empty() ? nullptr : table_.data();
  }

 private:
  std::vector<uint8_t> table_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_FUNCTION_SETS_H_
