// Wrappers over the records of the cost-function sets D and DI (none owns
// its record, which lives in a voice's record block or the caller's):
//
//   DBaseType / DIBaseType  a FastBaseType over an IOBaseTypeD(I), with the
//                           set's fields and the list `models`
//   DModel / DIModel        a model record
//   DUnit / DIUnit          a unit record
//
// FromFlexible fills a record from its flexible counterpart (the checks of
// cost_function_sets.h: a missing characterisation fails with an ERROR
// line). Equals compares two records field by field and logs the first
// difference at ERROR; a D unit compares durations (seconds), F0 values
// and MFC values within the tolerance, a DI unit compares every field
// exactly.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_SET_RECORDS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_SET_RECORDS_H_

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/core/base_type.h"
#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"

namespace speech {
namespace sonel {

class SetBaseType : public FastBaseType {
 public:
  void set_data(IOBaseTypeD* record) {
    record_ = record;
    Attach(reinterpret_cast<unsigned char*>(record));
  }
  IOBaseTypeD* data() const { return record_; }

  const float* frame_mfcstdv_first() const { return record_->frame_mfcstdv_first; }
  void set_frame_mfcstdv_first(const float* values);
  float val_dmfcavg_first() const { return record_->val_dmfcavg_first; }
  void set_val_dmfcavg_first(float v) { record_->val_dmfcavg_first = v; }
  float val_dmfcstdv_first() const { return record_->val_dmfcstdv_first; }
  void set_val_dmfcstdv_first(float v) { record_->val_dmfcstdv_first = v; }
  float val_df0avg_first() const { return record_->val_df0avg_first; }
  void set_val_df0avg_first(float v) { record_->val_df0avg_first = v; }
  float val_df0stdv_first() const { return record_->val_df0stdv_first; }
  void set_val_df0stdv_first(float v) { record_->val_df0stdv_first = v; }

  // Id, metamodel and name, then the characterisations.
  void FromFlexible(const FlexibleBaseType& flexible) override { Fill(flexible); }
  bool Fill(const FlexibleBaseType& flexible);

  // Name, model count, the float fields (within `tolerance`), then with
  // `compare_models` the model lists, the metamodel and the id.
  bool Equals(const SetBaseType& other, float tolerance, bool compare_models) const;

 private:
  IOBaseTypeD* record_ = nullptr;
};
class DBaseType : public SetBaseType {};
class DIBaseType : public SetBaseType {};

template <typename Record>
class SetModel {
 public:
  void set_data(Record* record) { record_ = record; }
  Record* data() const { return record_; }

 private:
  Record* record_ = nullptr;
};
class DModel : public SetModel<IOModelD> {};
class DIModel : public SetModel<IOModelDI> {};

template <typename Record>
class SetUnit {
 public:
  void set_data(Record* record) { record_ = record; }
  Record* data() const { return record_; }

  bool FromFlexible(const FlexibleUnit& flexible) {
    return UnitRecordFromFlexible(flexible, record_);
  }
  // The record's head keys, durations (seconds) and F0 values.
  void SetLinguisticItemData(TreeMap* features) const { SetUnitItemData(record_->f, features); }
  bool Equals(const SetUnit& other, float tolerance) const;

 private:
  Record* record_ = nullptr;
};
typedef SetUnit<IOUnitD> DUnit;
typedef SetUnit<IOUnitDI> DIUnit;

extern template class SetUnit<IOUnitD>;
extern template class SetUnit<IOUnitDI>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_SET_RECORDS_H_
