// ManhattanTargetCost<Traits>: the target cost of a synthesis voice of set
// D or DI over a whole utterance. For every specification item (fastified
// by the voice) it writes
//   "model_scores"  every model of the item's base type with its scaled
//                   model cost, sorted ascending (stable: equal scores keep
//                   the base type's model order);
//   "model_cutoff"  j, when the unit counts of the first j sorted models
//                   first exceed "num_search_units" (default 100);
//   "unit_scores"   with "unit_scoring": the units of the kept models (all
//                   models with a "unit_include" list, only the listed
//                   units), in model then unit order, each scored with its
//                   model's score plus the scaled unit cost of "uf";
//   "model_scores_diag"  with diagnostics: a map from model id (decimal
//                   text) to { score, model_scale_factor, features { the
//                   cost terms }, units { unit id -> the same of the unit } };
//   "voicemod_command.mute" true for "sil-sil" and for an item whose base
//                   type is unknown (scored with the voice's first base
//                   type); a diphone voice with a "phoneme_fallback_map"
//                   tries the fallback diphones first.
// Configuration: "target_distance_scale" (required), "num_search_units",
// "unit_scoring", "suppress_missing_basetype_warning"; diagnostics are the
// caller's choice (the configuration's "diag" or a request's own flag).
//
// TargetCost fails (false after an ERROR line, the items keep what was
// written) without a scale, on an item without "name" or "fast_mf", on a
// voice without base types, and on a malformed "unit_include".
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MANHATTAN_TARGET_COST_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MANHATTAN_TARGET_COST_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/unit_selection/core/diphone_fallback.h"
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {

class LinguisticItem;
class LinguisticUtterance;

// The item's "unit_include" into *ids: true when present. A value that is
// no integer list is refused (false, ERROR "Malformed unit list
// 'unit_include'") and *malformed is set.
bool GetUnitIncludeVector(const LinguisticItem& item, std::vector<int>* ids, bool* malformed);

template <typename Traits>
class ManhattanTargetCost {
 public:
  // Both must outlive this object.
  ManhattanTargetCost(const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config,
                      bool diagnostics);

  // False, without an ERROR line, also when the request is cancelled
  // (mirel::Cancelled, seen every few specifications).
  bool TargetCost(LinguisticUtterance* utterance) const;
  // The same for one specification item (TargetCost is this over every
  // item in order).
  bool TargetCostOfItem(LinguisticItem* item) const;

  // The base type of `name` (a linear search in stored order), or -1.
  int FindBaseType(const std::string& name) const;

 private:
  bool ModelTargetCost(LinguisticItem* item, int base_type, float scale, int budget,
                       TreeMap* diagnostics) const;
  bool UnitCost(LinguisticItem* item, float scale, TreeMap* diagnostics) const;

  const FastUnitSelectionVoice<Traits>* voice_;
  const TreeMap* config_;
  bool diagnostics_;
  SetManhattanTargetCost<Traits> costs_;
  DiphoneFallback fallback_;
  bool use_fallback_ = false;
};

extern template class ManhattanTargetCost<DVoiceTraits>;
extern template class ManhattanTargetCost<DIVoiceTraits>;

// The Manhattan target cost of the set named `set` ("D" or "DI") over a
// fastified utterance, for a voice of that set; false after an ERROR line
// for another set or voice kind, or when the cost fails.
bool RunManhattanTargetCost(const std::string& set, const UnitSelectionVoice& voice,
                            const TreeMap& config, bool diagnostics,
                            LinguisticUtterance* utterance);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_MANHATTAN_TARGET_COST_H_
