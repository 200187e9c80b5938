// The entities of a unit-selection voice: base types (one per phone or
// diphone class, with its models), models (clusters of recorded units that
// share one context) and units (recorded stretches of speech).
//
// BaseType is the abstract base type that voices, target costs and the
// search use; FastBaseType is the compact form over a fixed record of the
// runtime cost-function sets (8-byte name, int32 metamodel, int32 id, then
// the set's own fields), FlexibleBaseType the build-time form.
// FlexibleModel and FlexibleUnit are the build-time models and units; they
// embed the record heads IOModel (22 bytes) and IOUnit (20 bytes) that
// begin the fixed records of the runtime sets, stored little-endian.
//
// Names of base types are at most 8 bytes and are compared over at most 8
// bytes (a name of exactly 8 has no terminator in its field).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_BASE_TYPE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_BASE_TYPE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/core/acoustic_characterisation.h"
#include "speech/sonel/engine/unit_selection/core/phon_pos.h"

namespace speech {
namespace sonel {

class FlexibleBaseType;

inline constexpr size_t kBaseTypeNameBytes = 8;

class BaseType {
 public:
  virtual ~BaseType() = default;
  // The name field (at most 8 bytes, not terminated when 8 long): read it
  // through BaseTypeName.
  virtual const char* name() const = 0;
  // Copies at most 8 bytes of `name`, zero-padded.
  virtual void set_name(const char* name) = 0;
  virtual int32_t metamodel() const = 0;
  virtual void set_metamodel(int32_t metamodel) = 0;
  virtual int32_t id() const = 0;
  virtual void set_id(int32_t id) = 0;
  // The named characterisation, or null.
  virtual const AcousticCharacterisation* ac(const std::string& key) const = 0;
  // Fills this base type from its flexible counterpart.
  virtual void FromFlexible(const FlexibleBaseType& flexible) = 0;

  std::vector<int32_t> models;
};

// The name of a base type, bounded by its 8-byte field.
std::string_view BaseTypeName(const BaseType& base_type);
// The first base type named `name` in stored order, or null.
const BaseType* FindBaseType(const std::vector<const BaseType*>& base_types,
                             std::string_view name);

// A base type over a fixed record it does not own (8-byte name, int32
// metamodel, int32 id at the record's start); no characterisations.
class FastBaseType : public BaseType {
 public:
  // The record must outlive this object; null until attached.
  void Attach(unsigned char* record) { record_ = record; }
  const unsigned char* record() const { return record_; }

  const char* name() const override { return reinterpret_cast<const char*>(record_); }
  void set_name(const char* name) override;
  int32_t metamodel() const override;
  void set_metamodel(int32_t metamodel) override;
  int32_t id() const override;
  void set_id(int32_t id) override;
  const AcousticCharacterisation* ac(const std::string&) const override { return nullptr; }
  // Copies id, metamodel and name.
  void FromFlexible(const FlexibleBaseType& flexible) override;

 private:
  unsigned char* record_ = nullptr;
};

class FlexibleBaseType : public BaseType {
 public:
  FlexibleBaseType() = default;
  const char* name() const override { return name_; }
  void set_name(const char* name) override;
  int32_t metamodel() const override { return metamodel_; }
  void set_metamodel(int32_t metamodel) override { metamodel_ = metamodel; }
  int32_t id() const override { return id_; }
  void set_id(int32_t id) override { id_ = id; }
  const AcousticCharacterisation* ac(const std::string& key) const override {
    return characterisations.ac(key);
  }
  // Copies name, metamodel, id, model list and characterisations.
  void FromFlexible(const FlexibleBaseType& flexible) override;

  Characterisations characterisations;

 private:
  char name_[kBaseTypeNameBytes] = {};
  int32_t metamodel_ = -1;
  int32_t id_ = -1;
};

#pragma pack(push, 1)
// The head of a model record.
struct IOModel {
  PhonPosPair pair;
  int32_t first_unit_id = 0;
  uint16_t unit_count = 0;
  uint16_t padding = 0;
  int32_t model_id = 0;
  uint16_t base_type_id = 0;
};
#pragma pack(pop)
static_assert(sizeof(IOModel) == 22, "IOModel is 22 bytes in stored records");

// The head of a unit record.
struct IOUnit {
  uint16_t start_pm = 0;
  uint16_t filename_id = 0;
  uint8_t num_pm_to_mid = 0;
  uint8_t padding1 = 0;
  uint8_t num_pm_to_end = 0;
  uint8_t padding2 = 0;
  uint32_t model_id = 0;
  int32_t unit_id = 0;
  int32_t prev_unit_id = 0;

  // The integers "unit_id", "start_pm", "num_pm_to_mid", "num_pm_to_end",
  // "filename_id", "model_id" and "prev_unit_id" into `features`.
  void SetLinguisticItemData(TreeMap* features) const;
};
static_assert(sizeof(IOUnit) == 20, "IOUnit is 20 bytes in stored records");

class FlexibleModel {
 public:
  // With `owns_features`, the model makes and frees its own feature map;
  // otherwise it points at one set_features gives it.
  explicit FlexibleModel(bool owns_features);
  ~FlexibleModel();
  FlexibleModel(const FlexibleModel&) = delete;
  FlexibleModel& operator=(const FlexibleModel&) = delete;

  int32_t model_id() const { return head_.model_id; }
  void set_model_id(int32_t id) { head_.model_id = id; }
  uint16_t base_type_id() const { return head_.base_type_id; }
  // False after an ERROR line for an id that does not fit 16 bits.
  bool set_base_type_id(int32_t id);
  bool set_base_type(const BaseType& base_type) { return set_base_type_id(base_type.id()); }
  const IOModel& head() const { return head_; }
  PhonPosPair* mutable_pair() { return &head_.pair; }

  int num_unit_ids() const { return static_cast<int>(unit_ids_.size()); }
  int32_t unit_id(int i) const { return unit_ids_[i]; }
  void SetUnitId(int i, int32_t id) { unit_ids_[i] = id; }
  const std::vector<int32_t>& unit_ids() const { return unit_ids_; }
  void set_unit_ids(const std::vector<int32_t>& ids) { unit_ids_ = ids; }
  void AddUnitId(int32_t id) { unit_ids_.push_back(id); }

  const std::string& model_name() const { return model_name_; }
  void set_model_name(const std::string& name) { model_name_ = name; }
  const std::string& hmm_model_name() const { return hmm_model_name_; }
  void set_hmm_model_name(const std::string& name) { hmm_model_name_ = name; }
  const std::string& supra_segmental_hmm_model_name() const { return supra_name_; }
  void set_supra_segmental_hmm_model_name(const std::string& name) { supra_name_ = name; }

  // Points at `features` (ownership unchanged).
  void set_features(TreeMap* features) { features_ = features; }
  // Replaces the model's own map by a deep copy of `features`; false
  // without a map.
  bool copy_features(const TreeMap& features);
  TreeMap* features() const { return features_; }
  // Adds "desc" to `out`, a deep copy of the features.
  bool get_desc(TreeMap* out) const;
  // This model becomes a copy of `other`: its head, unit ids, names,
  // characterisations and a deep copy of its features (into this model's
  // own map, which it must have: false after an ERROR line otherwise).
  bool CopyFrom(const FlexibleModel& other);

  Characterisations characterisations;

 private:
  IOModel head_;
  TreeMap* features_ = nullptr;
  bool owns_features_;
  std::vector<int32_t> unit_ids_;
  std::string model_name_;
  std::string hmm_model_name_;
  std::string supra_name_;
};

class FlexibleUnit {
 public:
  // 0 marks a recorded unit.
  typedef int32_t UnitType;

  // With `owns_data`, the unit makes and frees its own feature map.
  explicit FlexibleUnit(bool owns_data);
  ~FlexibleUnit();
  FlexibleUnit(const FlexibleUnit&) = delete;
  FlexibleUnit& operator=(const FlexibleUnit&) = delete;

  const IOUnit& head() const { return head_; }
  uint16_t start_pm() const { return head_.start_pm; }
  void set_start_pm(uint16_t pm) { head_.start_pm = pm; }
  uint16_t filename_index() const { return head_.filename_id; }
  void set_filename_index(uint16_t index) { head_.filename_id = index; }
  uint8_t num_pm_to_mid() const { return head_.num_pm_to_mid; }
  uint8_t num_pm_to_end() const { return head_.num_pm_to_end; }
  // Counts are stored in 8 bits: one above 255 is refused with an ERROR
  // line, and the stored count stays as it was.
  bool set_num_pm_to_mid(uint16_t count);
  bool set_num_pm_to_end(uint16_t count);
  uint32_t model_id() const { return head_.model_id; }
  void set_model_id(uint32_t id) { head_.model_id = id; }
  int32_t id() const { return head_.unit_id; }
  void set_id(int32_t id) { head_.unit_id = id; }
  int32_t prev_unit_id() const { return head_.prev_unit_id; }
  void set_prev_unit_id(int32_t id) { head_.prev_unit_id = id; }

  float val_duration() const { return end - start; }
  TreeMap* data() const { return data_; }
  void set_data(TreeMap* data) { data_ = data; }

  // The unit into a specification item's features: the head's integers,
  // "filename" (the recording's name, which the caller looks up by
  // filename_index), "start", "mid" and "end", then every characterisation.
  void SetLinguisticItemData(const std::string& filename, TreeMap* features) const;
  // This unit becomes a copy of `other`: its head, type, times, frame,
  // characterisations and a deep copy of its data map (into this unit's
  // own map, which it must have: false after an ERROR line otherwise).
  bool CopyFrom(const FlexibleUnit& other);

  UnitType type = 0;
  int32_t mid_frame_num = 0;
  float start = -1.0f;
  float end = -1.0f;
  float mid = -1.0f;
  Characterisations characterisations;

 private:
  TreeMap* data_ = nullptr;
  bool owns_data_;
  IOUnit head_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_BASE_TYPE_H_
