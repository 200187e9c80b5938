// UnitSelectionSearch<Traits, JoinCost>: the candidate lattice of an
// utterance and the searches over it, the base of the join costs of the
// sets D and DI (join_costs.h), which supply through CRTP
//   bool Init(const LinguisticUtterance&)        per utterance;
//   bool BaseTypeJoinCost(name, float*) const    the fixed cost of a column;
//   float UnitJoinCost(left, right, column, TreeMap* diag) const;
//   static constexpr bool kJoinsInBlocks        and when it is true
//   void SetLeftUnits(const std::vector<UnitSlot<Unit>>&)  a column's
//                                                candidates, for
//   void UnitJoinCosts(first, count, right, column, float* out) const
//        UnitJoinCost of left units first ... first + count - 1 (first a
//        multiple of kJoinBlock, count at most kJoinBlock) and right, the
//        same values, which the Viterbi step then takes;
//   void AddDiagnostics(TreeMap* selected, const Unit&) const.
// Both sets have no prosody cost, so every prosody term here is 0.
//
// Lattice: one column per specification item, in stream order, named by
// its "name". A column's candidates come from "unit_scores" (with the
// configuration's "unit_scoring") or from the units of the models of
// "model_scores" (the first "model_cutoff" of them unless the item has
// "unit_include"), the cheapest first; with "hard_prune_search_units"
// (default true) a column takes at most "num_search_units" (default 100; 0
// or less: no limit) candidates. A unit is left out when it is in the
// item's "unit_exclude" (completed by the units of its "model_exclude"
// models), missing from its "unit_include", or excluded by the voice. A
// fixed item ("unit_fix", or "word_info.unit_fix.<name>.<phone_num>") gets
// that one unit ("dynamic_unit" when the item carries one). Under model
// scoring a column left empty by the filters gets the first unit of the
// first model. BuildLattice stores the statistics text under
// "lattice_stats" of the sentence controls.
//
// A lattice that cannot be built (no "unit_type" in the configuration, an
// item without "name", an empty "unit_scores" or "model_scores", a column
// without candidates, a column without a base-type join cost) fails with an
// ERROR line; every search then stops and writes no path.
//
// Paths: a search writes, on every item, the record "path_0" (n-best:
// "path_1", ...): the unit's fields ("unit_id", "model_id", "filename_id",
// "prev_unit_id", "start_pm", ...) and "selected" { "join_cost",
// "target_cost" }; with diagnostics "selected" also holds "score",
// "prosody_cost", "unit_id", "model_id", "filename_id", the record gets
// "join_unit" (the join terms), "prosody_unit", "join_basetype" {
// "splice_cost" }, and "selected_model" and "selected_unit" when the target
// cost left diagnostics, and the item gets "models" (model id -> score). With
// "unit_pruning" or "file_pruning" true the path's total cost is stored in
// the record under the search key ("-1" for an ordinary search).
//
// Committing as it goes (StartBoundedLag, CommitThrough, CommitAll): the
// Viterbi search of the same lattice, built and searched one column at a
// time, each item scored first by the caller's scorer. A column's unit is
// committed ("path_0" written on its item) as soon as every candidate of
// the newest column descends from one candidate of it: that unit is then
// on the whole-sentence path too. When the newest column is `lag` columns
// past the oldest uncommitted one and the survivors still differ, the
// oldest takes the unit of the cheapest survivor's path and the columns
// after it are searched again from that unit alone. So a path differs from
// the whole-sentence one only where such a forced choice was made; columns
// older than the committed ones are freed as the search goes. Records,
// diagnostics included, are those of SearchLattice; no pruning totals.
//
// Ownership: the search reads the voice and the configuration (both must
// outlive it) and writes only into the utterance it is given.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {

class LinguisticItem;
class LinguisticUtterance;

template <typename Unit>
struct UnitSlot;

// The most join costs a join-cost class's UnitJoinCosts gives at once.
inline constexpr size_t kJoinBlock = 16;

// The best ways found to reach a candidate, best first.
template <typename Unit>
struct PartialPath {
  float score = 0;  // cumulative, including this candidate's target cost
  float join_cost = 0;
  float prosody_cost = 0;
  UnitSlot<Unit>* previous = nullptr;  // none in the first column
};

template <typename Unit>
struct UnitSlot {
  float target_cost = 0;
  float prosody_cost = 0;
  PartialPath<Unit>* paths = nullptr;  // the column's depth of them
  uint8_t count = 0;                   // visits of n-best back-traces and n-pass
  const Unit* unit = nullptr;          // not owned
};

template <typename Unit>
struct LatticeSlot {
  std::vector<UnitSlot<Unit>> unit_slots;
  std::vector<PartialPath<Unit>> path_pool;  // what unit_slots' paths point into
  std::string name;
  int chunk_size = 1;
  float base_type_join_cost = 0;
};

struct LatticeStats {
  int number_of_slots = 0;
  int total_units = 0;
  int models = 0;
  uint32_t min_units_per_model = 0xffffffffu;
  int min_model_id = -1;
  uint32_t max_units_per_model = 0;
  int max_model_id = -1;

  // The six lines stored under "lattice_stats".
  std::string ToString() const;
};

template <typename Traits, typename JoinCost>
class UnitSelectionSearch {
 public:
  typedef typename Traits::UnitRecord Unit;
  typedef UnitSlot<Unit> Slot;
  typedef LatticeSlot<Unit> Column;

  // `diagnostics`: write the diagnostics records (the configuration's
  // "diag", or a request's own flag).
  UnitSelectionSearch(const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config,
                      bool diagnostics);
  virtual ~UnitSelectionSearch() = default;

  // The fixed unit of an item, or -1.
  int GetUnitFix(const LinguisticItem& item) const;
  // The item's "unit_exclude" and the units of its "model_exclude" models
  // (an unknown model is refused with "Requested model number %d does not
  // match any model in index" and ends the list).
  void GetUnitExcludeVector(const LinguisticItem& item, std::vector<int>* out) const;

  // All columns with `depth` partial paths per candidate; false after an
  // ERROR line (see the top of this file).
  bool BuildLattice(LinguisticUtterance* utterance, unsigned depth);
  const std::vector<Column>& lattice() const { return lattice_; }
  const LatticeStats& stats() const { return stats_; }

  // The cost of `unit` in column `column` after `previous`: 0 for a natural
  // join (previous recorded just before unit), else the set's unit join
  // cost plus `base_type_join_cost`; negative costs become 0 after "Negative
  // join cost %f". `diag` gets the terms unless it is null.
  float CandidateJoinCost(const Unit& previous, const Unit& unit, int column,
                          float base_type_join_cost, TreeMap* diag) const;
  // Whether `previous` was recorded just before `unit`.
  static bool IsNaturalJoin(const Unit& previous, const Unit& unit) {
    return previous.f.head.unit_id == unit.f.head.prev_unit_id &&
           previous.f.head.filename_id == unit.f.head.filename_id;
  }
  // CandidateJoinCost of a pair that is no natural join, from its unit join
  // cost.
  static float JoinCostOfUnitJoinCost(float unit_join_cost, float base_type_join_cost);

  // The searches; each returns false (no path written) when the lattice
  // cannot be built or the search finds no path.
  // The Viterbi search: "path_0" on every item; the lattice is emptied.
  bool SearchLattice(LinguisticUtterance* utterance, int key);
  // n best paths of one lattice of depth n: "path_0" ... "path_<n-1>".
  bool SearchLatticeNBestNaive(LinguisticUtterance* utterance, unsigned n);
  // n single-best searches, pass q excluding every unit of passes before
  // it; each item's "unit_exclude" keeps the lists of the last pass.
  bool SearchLatticeNBestDistinctSlow(LinguisticUtterance* utterance, unsigned n);
  // Passes that penalise short runs of chosen units, then a final pass over
  // the chosen units ("npass": "nr_passes" required, "chunk_size_th" 1,
  // "prosody_cost_weight" 1, "target_cost_weight" 0, "limit_final_pass"
  // true).
  bool SearchLatticeNPass(LinguisticUtterance* utterance, const TreeMap& npass);
  // The best path, then one rerun per recording of its units ("file_pruning"
  // present) and per unit ("unit_pruning" present) with those units
  // excluded; "path_0" keeps the base path (its total under "-1") and gets
  // "file_deltas" (file -> rerun total minus base total) and "unit_deltas"
  // (unit -> the same); a rerun that finds no path has no entry. Every
  // item's "unit_exclude" is restored.
  bool SearchLatticeSkipUnit(LinguisticUtterance* utterance);
  // The Viterbi search with per-column feature weights (dynamic_weights.h)
  // from the candidates' cost terms: "dynamic_weighting_parameters" {
  // "join_features" and "target_features" (dotted paths into the join
  // terms and the target cost's model diagnostics; required),
  // "cumulative_eigenvalues_ratio" 0.9, "K" (below 1: automatic),
  // "set_weights_to_one", "clamp_negative_weights_to_zero",
  // "use_cov_weights" }. Needs diagnostics ("Diag must be set to run
  // DynamicWeightingSearchLattice."); a target feature that a candidate's
  // model diagnostics lack, join terms that do not add up to the join cost,
  // a failing eigen solver or a negative cost under "use_cov_weights" stop
  // it without a path. "path_0" also gets "dynamic_weights" (feature ->
  // weight of its column).
  bool DynamicWeightingSearchLattice(LinguisticUtterance* utterance);

  // ---- The search that commits as it goes (see the top of this file) ----
  // Scores an item (its target cost) before its column is built; false
  // stops the search. Null: the items carry their scores already.
  typedef std::function<bool(LinguisticItem*)> ItemScorer;
  // Starts over `utterance`, which must outlive the search and keep its
  // specifications; `lag` below 1 counts as 1. False after an ERROR line
  // (no specifications, no join flags).
  bool StartBoundedLag(LinguisticUtterance* utterance, int lag, ItemScorer scorer);
  // Searches on until `item` has its unit; an item the search does not
  // cover counts as committed. False after an ERROR line when the search
  // failed (then and afterwards).
  bool CommitThrough(const LinguisticItem* item);
  // The rest of the path; false without an ERROR line when the request
  // is cancelled (mirel::Cancelled, seen every few columns).
  bool CommitAll();
  bool bounded_lag_finished() const { return streaming_.finished; }
  // Items whose unit is committed, and how many of them were forced.
  size_t committed() const { return streaming_.committed; }
  int forced_commits() const { return streaming_.forced; }

 protected:
  const FastUnitSelectionVoice<Traits>* voice() const { return voice_; }
  const TreeMap& config() const { return *config_; }
  bool diagnostics() const { return diagnostics_; }

 private:
  JoinCost& join() { return static_cast<JoinCost&>(*this); }
  const JoinCost& join() const { return static_cast<const JoinCost&>(*this); }

  bool FillUnitSlots(LinguisticItem* item, Column* column);
  bool FillModelSlots(LinguisticItem* item, Column* column);
  // The candidate test.
  bool Usable(int unit, const std::vector<int>& exclude, const std::vector<int>* include) const;
  // Gives every candidate its partial paths (first column: scores start at
  // the target cost).
  static void AllocatePaths(Column* column, unsigned depth, bool first);
  // Writes `key` on every item from `best` back (rank of the last column
  // `rank`; earlier columns by visit count when `counted`).
  void WritePath(LinguisticUtterance* utterance, Slot* best, const std::string& key, int rank,
                 bool counted, bool pruning_total, int search_key, float total);
  void AddDiagnostics(LinguisticItem* item, TreeMap* path, const Slot& slot, int column,
                      int rank) const;
  bool ExtractTargetCosts(const LinguisticItem& item, const Slot& candidate,
                          const std::vector<std::string>& features, float* out) const;
  bool JoinFeatureCosts(const Unit& previous, const Unit& unit, int column, float base,
                        const std::vector<std::string>& features, float* out) const;
  // The single best path of the built lattice (columns sorted as the
  // Viterbi pass goes); null when none or when the request was cancelled.
  Slot* Viterbi();
  // Column i's candidates by ascending score.
  void SortColumn(size_t i);
  // The best way into every candidate of column i from column i - 1
  // (sorted), then column i sorted.
  void ViterbiStep(size_t i);
  // Column i of `item`, its candidates and partial paths of `depth`.
  bool BuildColumn(LinguisticItem* item, size_t i, unsigned depth);
  // The unit's fields and "selected" (or the diagnostics) into `path`.
  void FillRecord(LinguisticItem* item, TreeMap* path, const Slot& slot, int column,
                  int rank) const;
  // The bounded-lag steps: the next column; the commits it allows; the
  // units of columns committed .. last (inclusive) from `slot` back.
  bool ExtendBoundedLag();
  void CommitConverged();
  void ForceOldest();
  void CommitUpTo(size_t last, Slot* slot);

  std::vector<Column> lattice_;
  LatticeStats stats_;
  const FastUnitSelectionVoice<Traits>* voice_;
  const TreeMap* config_;
  bool diagnostics_;
  bool unit_type_is_phone_ = false;
  int num_search_units_ = 100;
  bool hard_prune_search_units_ = true;
  bool unit_scoring_ = false;
  struct Streaming {
    LinguisticUtterance* utterance = nullptr;
    std::vector<LinguisticItem*> items;
    ItemScorer scorer;
    size_t lag = 1;
    size_t built = 0;      // columns built and searched
    size_t committed = 0;  // columns whose unit is written
    int forced = 0;
    bool started = false;
    bool finished = false;
    bool failed = false;
  } streaming_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_H_
