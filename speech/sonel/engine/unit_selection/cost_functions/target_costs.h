// The cost weights of the sets D and DI (the voice data's Init reads them
// from the voice configuration) and the two target costs both sets share:
//
// ModelTargetCost(t, m): the sum, in this order, of the scale of each of
//   "left+segment+this+word_type", "left+segment+this+stress",
//   "right+segment+this+stress", "right+segment+this+word_type",
//   "right+segment+this+sonorant_pollution" where t and m differ; the
//   phone-position cost of their pairs; ScaledTable of the 14 tabled
//   features (kModelTables order). The phone names take no part.
// UnitTargetCost(uf, unit): |Δ f0 left mid| · w_L + |Δ f0 right mid| · w_R
//   (w = vowel_f0 for a vowel half of the base-type name "L-R", sonorant_f0
//   for a nasal, approximant or lateral one, f0 otherwise) plus, for each
//   half, |ln(uf duration) - ln(unit duration)| · (vowel_dur or dur) when
//   that distance is at least threshold_ddur (a duration that is not
//   positive adds nothing). An empty uf costs 0.
//
// With a diagnostics map each term is stored as a float under its name
// ("left_segment_this_stress", ..., "phon_pos", "f0_cost", "dur_cost").
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_H_

#include <string>

#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"
#include "speech/sonel/engine/unit_selection/cost_functions/cost_weights.h"
#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"

namespace speech {
namespace sonel {

inline constexpr int kModelScales = 5;
inline constexpr int kModelTables = 14;
// The scaled features in weight order, and the tabled ones.
extern const char* const kModelScaleKeys[kModelScales];
extern const char* const kModelTableKeys[kModelTables];

struct TargetWeightsModel {
  float scales[kModelScales] = {};
  TableWeights tables[kModelTables];
  PhonPosWeights phon_pos;

  // From the "model" map of "target_function"; false after an ERROR line
  // on a missing or malformed entry.
  bool Populate(const TreeMap& params, const LinguisticAttributes& attributes);
};

struct TargetWeightsUnit {
  float f0 = 0, vowel_f0 = 0, sonorant_f0 = 0, threshold_df0 = 0, dur = 0, vowel_dur = 0,
        threshold_ddur = 0;
  bool Populate(const TreeMap& params);
};

struct JoinWeightsUnit {
  float join_add = 0, f0 = 0, mfc = 0, htkz = 0, sub_f0 = 0, sub_obstruent_f0 = 0, sub_mfc = 0,
        sub_obstruent_mfc = 0, duration = 0;
  bool Populate(const TreeMap& params);
};

// The weights of a voice, read by Init (both sets): "join_function" is
// required ("Join function details not specified"); with
// "target_cost_method" "velkor" only "target_weights" must be present;
// otherwise the model weights of "target_function" and, when
// "unit_scoring" is true, its unit weights.
struct SetWeights {
  TargetWeightsModel model;
  TargetWeightsUnit unit;
  JoinWeightsUnit join;

  // False after ERROR lines when a part is missing or incomplete; then
  // *reason (when not null) names the part: "Join function details not
  // specified", "Join function details incomplete", "Target weights details
  // not specified", "Target function details not specified", "Target
  // function details incomplete" or "Unit target function details
  // incomplete".
  bool Init(const TreeMap& config, const LinguisticAttributes& attributes,
            std::string* reason = nullptr);
};

float ModelTargetCost(const IOModelD& target, const IOModelD& candidate,
                      const TargetWeightsModel& weights, TreeMap* diagnostics);

// ModelTargetCost of one target against many candidates, the same costs
// with the target's part of the phone-position match done once. Both
// arguments must outlive the object.
class ModelTargetCostOfTarget {
 public:
  ModelTargetCostOfTarget(const IOModelD& target, const TargetWeightsModel& weights);
  float Cost(const IOModelD& candidate, TreeMap* diagnostics);

 private:
  const IOModelD& target_;
  const TargetWeightsModel& weights_;
  global_cost_functions::PhonPosOfTarget phon_pos_;
};

float UnitTargetCost(const TreeMap& uf, const IOUnitFields& unit, const std::string& base_type,
                     const LinguisticAttributes& attributes, const TargetWeightsUnit& weights,
                     TreeMap* diagnostics);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_H_
