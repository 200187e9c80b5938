/*
 * Fills the wrapped records from flexible data and compares two of them, logging why they differ.
 * A comparison goes through the fields in a fixed order and stops at the first difference, so one
 * ERROR line is written and its text depends on that order. The object called on supplies the
 * expected values and the argument the ones got. A wrapper only points at its record, so set_data
 * must come before any of these calls.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/set_records.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// The bound is inclusive, and tolerance 0 demands equal values. A NaN on either side counts as
// different, since comparisons with NaN are false.
bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// The comparison of a D unit's floats, or a DI unit's exact values.
template <typename T>
bool Same(T a, T b, float tolerance, bool exact) {
  // With exact set the tolerance is ignored. Otherwise integers are compared as floats, so a
  // tolerance below 1 forgives no step between whole numbers: 180 and 181 differ at 0.5.
  return exact ? a == b : Near(static_cast<float>(a), static_cast<float>(b), tolerance);
}

}  // namespace

// The length comes from the record's array, so values must point to at least that many floats.
void SetBaseType::set_frame_mfcstdv_first(const float* values) {
  std::memcpy(record_->frame_mfcstdv_first, values, sizeof(record_->frame_mfcstdv_first));
}

// Returns whether the conversion worked. The override FromFlexible calls this and drops the
// result, so a caller that must notice a missing characterisation calls Fill.
bool SetBaseType::Fill(const FlexibleBaseType& flexible) {
  return BaseTypeRecordFromFlexible(flexible, record_);
}

bool SetBaseType::Equals(const SetBaseType& other, float tolerance, bool compare_models) const {
  const std::string name(BaseTypeName(*this)), other_name(BaseTypeName(other));
  if (name != other_name) {
    SONEL_ERROR("Different basetype names (expected=%s, got=%s)", name.c_str(),
                other_name.c_str());
    return false;
  }
  // Checked even without compare_models. It also keeps other.models[i] in range in the loop
  // further down.
  if (models.size() != other.models.size()) {
    SONEL_ERROR("Different number of models in basetype (expected=%d, got=%d)",
                static_cast<int>(models.size()), static_cast<int>(other.models.size()));
    return false;
  }
  for (int i = 0; i < kMfcCount; ++i) {
    const float a = record_->frame_mfcstdv_first[i], b = other.record_->frame_mfcstdv_first[i];
    if (!Near(a, b, tolerance)) {
      SONEL_ERROR("Different mfcstdv_first values at %d (expected=%f, got=%f)", i, a, b);
      return false;
    }
  }
  // The four join statistics, by name.
  const struct {
    const char* name;
    float a, b;
  } kFloats[] = {
      {"dmfcavg_first", record_->val_dmfcavg_first, other.record_->val_dmfcavg_first},
      {"dmfcstdv_first", record_->val_dmfcstdv_first, other.record_->val_dmfcstdv_first},
      {"df0avg_first", record_->val_df0avg_first, other.record_->val_df0avg_first},
      {"df0stdv_first", record_->val_df0stdv_first, other.record_->val_df0stdv_first},
  };
  for (const auto& f : kFloats) {
    if (!Near(f.a, f.b, tolerance)) {
      SONEL_ERROR("Different %s (expected=%f, got=%f)", f.name, f.a, f.b);
      return false;
    }
  }
  // Numbering is left out from here: with equal counts, the lists {4, 5} and {4, 7} pass, as do
  // different metamodels and ids.
  if (!compare_models) return true;
  for (size_t i = 0; i < models.size(); ++i) {
    // Compared by position, so the same ids in another order count as different.
    if (models[i] != other.models[i]) {
      SONEL_ERROR("Encountered different models during base type comparison");
      return false;
    }
  }
  if (metamodel() != other.metamodel()) {
    SONEL_ERROR("Different metal model id (expected=%d, got=%d)", metamodel(), other.metamodel());
    return false;
  }
  if (id() != other.id()) {
    SONEL_ERROR("Different basetype id (expected=%d, got=%d)", id(), other.id());
    return false;
  }
  return true;
}

template <typename Record>
bool SetUnit<Record>::Equals(const SetUnit& other, float tolerance) const {
  const bool exact = std::is_same<Record, IOUnitDI>::value;
  const IOUnitFields& a = record_->f;
  const IOUnitFields& b = other.record_->f;
  // Durations compare in seconds.
  const float left_a = a.duration_left * 0.001f, left_b = b.duration_left * 0.001f;
  // The records hold milliseconds, and the one tolerance serves seconds, F0 and MFC values alike.
  // At 0.5 a D unit may be 1 ms off but not 700 ms, which is 0.7 s.
  const float right_a = a.duration_right * 0.001f, right_b = b.duration_right * 0.001f;
  // Collected into flags instead of returning at once, so that an MFC difference is reported only
  // after the fields listed before it in the table.
  bool mfc_first = true, mfc_last = true;
  for (int i = 0; i < kMfcCount; ++i) {
    mfc_first = mfc_first && Same(record_->mfc_first[i], other.record_->mfc_first[i], tolerance,
                                  exact);
    mfc_last = mfc_last && Same(record_->mfc_last[i], other.record_->mfc_last[i], tolerance,
                                exact);
  }
  // The order of the rows decides which message is logged when several fields differ.
  const struct {
    bool same;
    const char* message;
  } kFields[] = {
      {a.head.model_id == b.head.model_id, "Model ids are different"},
      {a.head.unit_id == b.head.unit_id, "Ids are different"},
      {a.head.prev_unit_id == b.head.prev_unit_id, "Previous unit ids are different"},
      {exact ? a.duration_left == b.duration_left : Near(left_a, left_b, tolerance),
       "Duration left values are different"},
      {exact ? a.duration_right == b.duration_right : Near(right_a, right_b, tolerance),
       "Duration right values are different"},
      {Same(a.f0_leftmid, b.f0_leftmid, tolerance, exact), "F0 left mid values are different"},
      {Same(a.f0_rightmid, b.f0_rightmid, tolerance, exact), "F0 right mid values are different"},
      {Same(a.f0_mid, b.f0_mid, tolerance, exact), "F0 mid values are different"},
      {Same(a.f0_first, b.f0_first, tolerance, exact), "F0 first values are different"},
      {Same(a.f0_last, b.f0_last, tolerance, exact), "F0 last values are different"},
      {mfc_first, "First mfcc are different"},
      {mfc_last, "Last mfcc are different"},
      {a.head.start_pm == b.head.start_pm, "Start PMs are different"},
      {a.head.num_pm_to_mid == b.head.num_pm_to_mid, "Different number of PMs to mid"},
      {a.head.num_pm_to_end == b.head.num_pm_to_end, "Different number of PMs to end"},
  };
  for (const auto& f : kFields) {
    if (!f.same) {
      SONEL_ERROR("%s", f.message);
      return false;
    }
  }
  return true;
}

// The header declares these two instantiations extern, so Equals is compiled here only. Another
// record type would need its own pair of lines.
template class SetUnit<IOUnitD>;
template class SetUnit<IOUnitDI>;

}  // namespace sonel
}  // namespace speech
