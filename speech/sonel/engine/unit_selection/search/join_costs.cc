/*
 * Prices the join between two recorded units for the float and the byte voice sets, and compiles
 * the search for both. Init walks the specification stream once and stores two flags per item, so
 * the position given to a join cost is the column of the right unit and Init must run before a
 * join is priced. The float set has two ways to the same value: one pair at a time, which can also
 * record the terms, or a block of left units against one right unit after SetLeftUnits has laid
 * them out. The byte set works in integers and reads its square roots from a table of the voice.
 */
#include "speech/sonel/engine/unit_selection/search/join_costs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"
#include "speech/sonel/engine/unit_selection/search/unit_selection_search-inl.h"

namespace speech {
namespace sonel {
namespace {

// Without a "-" find returns npos and substr then keeps the whole name: "a-b" gives "a", "sil"
// stays "sil".
std::string FirstPhone(const std::string& name) { return name.substr(0, name.find('-')); }

}  // namespace

// The casts to double keep the averages fractional: 30 units over 4 slots print as 7.500000, not
// 7.
std::string LatticeStats::ToString() const {
  char text[512];
  snprintf(text, sizeof(text),
           "___                    number_of_slots: %d\n"
           "___ average_num_units_per_lattice_slot: %f\n"
           "___       average_num_units_per_model : %f\n"
           "___        total_num_models_in_lattice: %d\n"
           "___           min_num_units_per_model : %d [model id: %d]\n"
           "___           max_num_units_per_model : %d [model id: %d]",
           number_of_slots, static_cast<double>(total_units) / number_of_slots,
           static_cast<double>(total_units) / models, models, static_cast<int>(min_units_per_model),
           min_model_id, static_cast<int>(max_units_per_model), max_model_id);
  return text;
}

// Entry i of both vectors belongs to item i, so exactly one entry is pushed to each per item. They
// are cleared first because one search object may run over several utterances or repeat passes
// over one.
bool JoinFlags::Init(const LinguisticUtterance& utterance, const LinguisticAttributes& attributes) {
  obstruent_.clear();
  free_.clear();
  for (const LinguisticItem* item = utterance.specifications()->head(); item != nullptr;
       item = item->next()) {
    std::string name;
    if (!item->GetString("name", &name)) {
      SONEL_ERROR("Feature '%s' not defined!", "name");
      return false;
    }
    const std::string phone = FirstPhone(name);
    free_.push_back(phone == "sil");
    obstruent_.push_back(attributes.InList(phone, "obstruent", true));
  }
  return true;
}

// A manner is looked up, not the phone itself, so all phones of one manner share a cost. Each map
// is tested before the next is read from it, so a configuration without "join_function" ends in
// the same ERROR line as one without the manner.
bool JoinFlags::BaseTypeJoinCost(const TreeMap& config, const LinguisticAttributes& attributes,
                                 const std::string& name, float* cost) const {
  *cost = 0;
  if (name.empty()) return true;
  const std::string manner = attributes.Manner(FirstPhone(name));
  const TreeMap* join = config_values::Map(config, "join_function");
  const TreeMap* base = join == nullptr ? nullptr : config_values::Map(*join, "base_type");
  if (base == nullptr || !config_values::Number(*base, manner, cost)) {
    SONEL_ERROR("Feature '%s' not defined!", ("join_function.base_type." + manner).c_str());
    return false;
  }
  return true;
}

// With join_add 0.1, mfc 2, sub_mfc 0.5, a distance of 3, f0 0.01, sub_f0 1 and an f0 jump of 20,
// a join that is not obstruent costs 0.1 + 2 · 3 · 0.5 + 0.01 · 20 = 3.3. A free join returns
// before `diag` is touched.
float JoinCostD::UnitJoinCost(const IOUnitD& left, const IOUnitD& right, int position,
                              TreeMap* diag) const {
  if (flags_.free_join(position)) return 0.0f;
  namespace g = global_cost_functions;
  const JoinWeightsUnit& w = voice()->records().voice_data().weights().join;
  const bool o = flags_.obstruent(position);
  // The packed records keep the vectors 4-byte aligned only within a record.
  float last[kMfcCount], first[kMfcCount];
  memcpy(last, left.mfc_last, sizeof(last));
  memcpy(first, right.mfc_first, sizeof(first));
  const float e = g::EuclideanDist_MFC(last, first);
  const float mfc = w.mfc * g::FlagScale(e, w.sub_obstruent_mfc, w.sub_mfc, o);
  const float f = g::AbsDiff(left.f.f0_last, right.f.f0_first);
  const float f0 = w.f0 * g::FlagScale(f, w.sub_obstruent_f0, w.sub_f0, o);
  if (diag != nullptr) {
    using search_internal::SetFloat;
    SetFloat(diag, "join_add", w.join_add);
    TreeMap* m = diag->add("mfc");
    SetFloat(m, "diff", e);
    const auto& records = voice()->records();
    // The base type's average and deviation are only reported and play no part in the cost; an id
    // outside the model table leaves them out.
    if (right.f.head.model_id < records.models().size()) {
      const IOBaseTypeD& b =
          records.base_types().at(records.models().at(right.f.head.model_id).head.base_type_id);
      SetFloat(m, "diff_avg", b.val_dmfcavg_first);
      SetFloat(m, "diff_stdv", b.val_dmfcstdv_first);
    }
    // The two weights are multiplied here so that "diff" times "weight" gives "cost" in the
    // record.
    SetFloat(m, "weight", w.mfc * (o ? w.sub_obstruent_mfc : w.sub_mfc));
    SetFloat(m, "cost", mfc);
    TreeMap* p = diag->add("f0");
    SetFloat(p, "prev_last", left.f.f0_last);
    SetFloat(p, "current_first", right.f.f0_first);
    SetFloat(p, "diff", f);
    SetFloat(p, "weight", w.f0 * (o ? w.sub_obstruent_f0 : w.sub_f0));
    SetFloat(p, "cost", f0);
  }
  return w.join_add + mfc + f0;
}

// Must be called again whenever the left column changes or is reordered, since UnitJoinCosts knows
// the left units only by their index here. If a block were 8 lanes, 10 units would give a stride
// of 16, with lanes 10 to 15 zero.
void JoinCostD::SetLeftUnits(const std::vector<UnitSlot<IOUnitD>>& left) {
  // Rows of whole blocks, the lanes past the last unit 0, so that a block
  // is always worked out whole.
  left_stride_ = (left.size() + kJoinBlock - 1) / kJoinBlock * kJoinBlock;
  left_mfc_.assign(kMfcCount * left_stride_, 0.0f);
  left_f0_.resize(left.size());
  for (size_t q = 0; q < left.size(); ++q) {
    const IOUnitD& unit = *left[q].unit;
    float last[kMfcCount];
    memcpy(last, unit.mfc_last, sizeof(last));
    for (int k = 0; k < kMfcCount; ++k) left_mfc_[k * left_stride_ + q] = last[k];
    left_f0_[q] = unit.f.f0_last;
  }
}

// The distance loop always runs over a whole block, even when `count` is smaller; the zero lanes
// of SetLeftUnits keep those reads inside the row. Only `count` results are written, and left_f0_,
// which has no padding, is read only that far.
void JoinCostD::UnitJoinCosts(size_t first, size_t count, const IOUnitD& right, int position,
                              float* out) const {
  if (flags_.free_join(position)) {
    for (size_t q = 0; q < count; ++q) out[q] = 0.0f;
    return;
  }
  namespace g = global_cost_functions;
  const JoinWeightsUnit& w = voice()->records().voice_data().weights().join;
  const bool o = flags_.obstruent(position);
  float next[kMfcCount];
  memcpy(next, right.mfc_first, sizeof(next));
  // EuclideanDist_MFC's sums, one per left unit, each added up in the same
  // order.
  float sums[kJoinBlock] = {};
  for (int k = 0; k < kMfcCount; ++k) {
    const float* last = &left_mfc_[k * left_stride_ + first];
    for (size_t q = 0; q < kJoinBlock; ++q) {
      const float d = last[q] - next[k];
      sums[q] += d * d;
    }
  }
  const float f0_first = right.f.f0_first;
  for (size_t q = 0; q < count; ++q) {
    const float mfc = w.mfc * g::FlagScale(std::sqrt(sums[q]), w.sub_obstruent_mfc, w.sub_mfc, o);
    const float f0 = w.f0 * g::FlagScale(g::AbsDiff(left_f0_[first + q], f0_first),
                                         w.sub_obstruent_f0, w.sub_f0, o);
    out[q] = w.join_add + mfc + f0;
  }
}

void JoinCostD::AddDiagnostics(TreeMap* selected, const IOUnitD& unit) const {
  search_internal::SetInt(selected, "filename_id", unit.f.head.filename_id);
}

// UnitJoinCost indexes roots_ without a null test, so a voice without the table has to be turned
// away here, before the search starts.
bool JoinCostDI::Init(const LinguisticUtterance& utterance) {
  roots_ = voice()->records().voice_data().half_square_roots();
  if (roots_ == nullptr) {
    SONEL_ERROR("The voice has no table of square roots for its join cost");
    return false;
  }
  return flags_.Init(utterance, voice()->attributes());
}

float JoinCostDI::UnitJoinCost(const IOUnitDI& left, const IOUnitDI& right, int position,
                               TreeMap*) const {
  if (flags_.free_join(position)) return 0.0f;
  int32_t d = 0;
  for (int k = 0; k < kMfcCount; ++k) {
    const int32_t x = static_cast<int32_t>(left.mfc_last[k]) - right.mfc_first[k];
    d += x * x;
  }
  // The limit is itself used as an index, so the table needs an entry there. It is easily reached:
  // three coefficients that differ by 255 already sum to 195075.
  if (d > kHalfSquareRootTableSize) d = kHalfSquareRootTableSize;
  // A jump of 23 costs 23 >> 2 = 5 at an obstruent join, the fraction dropped, and 23 · 0.6 = 13.8
  // elsewhere.
  const int32_t j = std::abs(static_cast<int32_t>(left.f.f0_last) - right.f.f0_first);
  const float f0 = flags_.obstruent(position) ? static_cast<float>(j >> kObstruentF0RightShift)
                                              : static_cast<float>(j) * kNonObstruentF0Weight;
  return f0 + static_cast<float>(roots_[d]);
}

void JoinCostDI::AddDiagnostics(TreeMap* selected, const IOUnitDI& unit) const {
  search_internal::SetInt(selected, "filename_id", unit.f.head.filename_id);
}

// These match the extern template declarations of the header: the bodies are compiled here once,
// and code that includes only the header links to them.
template class UnitSelectionSearch<DVoiceTraits, JoinCostD>;
template class UnitSelectionSearch<DIVoiceTraits, JoinCostDI>;

}  // namespace sonel
}  // namespace speech
