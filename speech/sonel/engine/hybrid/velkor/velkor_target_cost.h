// VelkorTargetCost: the target cost of a VelkorVoice over a whole
// utterance. For every specification item it writes "model_scores" (the
// base type's models finished by the best-first search of velkor_search.h,
// ascending), "model_cutoff" when the unit budget cut the search, and an
// empty "unit_scores" (unit scoring is not supported); with "diag" also
// "model_scores_diag" (per model id: "score", "model_scale_factor" 1 and
// "features" with each stream's summed term and "triphone_mismatch_cost").
//
// Configuration: "unit_type" (required), "num_search_units" (100),
// "target_distance_scale", "suppress_missing_basetype_warning", "diag",
// "unit_scoring", "target_weights" / "stream_weights" (stream name ->
// weight), and the "velkor" map: "model_score_type" and
// "use_prosody_for_silences" (both required), "triphone_mismatch_cost",
// "model_pruning" { "max_score", "min_units", "max_units" }.
//
// TargetCost is false (the request fails) without "unit_type", for a voice
// that fails VelkorVoice::Check, on an item without "name", or without a
// required "velkor" key. An item without "hmm_label" fails alone with
// "HMM specification is missing": its scores stay empty and the next item
// is scored. A candidate whose state cost fails is abandoned, never made
// cheaper.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_TARGET_COST_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_TARGET_COST_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_voice.h"
#include "speech/sonel/engine/unit_selection/core/diphone_fallback.h"

namespace speech {
namespace sonel {

class LinguisticItem;
class LinguisticUtterance;

// The stream id of a stream name; -1 after "Unknown stream name: <name>".
int VelkorStreamNameToId(const std::string& name);

class VelkorTargetCost {
 public:
  static constexpr size_t kPoolSize = 2000;

  // Both must outlive this object. `diagnostics` turns the records on
  // whatever "diag" says (a session that asks for them).
  VelkorTargetCost(const VelkorVoice* voice, const TreeMap* config, bool diagnostics = false);

  // False, without an ERROR line, also when the request is cancelled
  // (mirel::Cancelled, seen every few specifications).
  bool TargetCost(LinguisticUtterance* utterance);
  // The same for one specification item (TargetCost is this over every
  // item in order).
  bool TargetCostOfItem(LinguisticItem* item);

 private:
  struct Settings;
  bool ReadSettings(Settings* settings, bool* quiet) const;
  bool ScoreOne(const Settings& settings, bool quiet, LinguisticItem* item);
  int ResolveBaseType(const std::string& name, bool quiet) const;
  bool ScoreItem(const Settings& settings, int base_type, LinguisticItem* item);
  bool ContextMatches(const LinguisticItem& item, const VelkorModel& model) const;

  const VelkorVoice* voice_;
  const TreeMap* config_;
  DiphoneFallback fallback_;
  bool use_fallback_ = false;
  bool diagnostics_ = false;
  std::vector<VelkorCandidate> pool_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_TARGET_COST_H_
