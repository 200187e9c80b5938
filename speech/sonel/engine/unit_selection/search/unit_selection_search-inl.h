// The bodies of UnitSelectionSearch (unit_selection_search.h), included
// by the join costs that instance it.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_INL_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_INL_H_

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/dynamic_weights.h"
#include "speech/sonel/engine/unit_selection/search/unit_selection_search.h"

namespace speech {
namespace sonel {
namespace search_internal {

inline void SetFloat(TreeMap* map, const std::string& key, float value) {
  Val* v = new Val();
  v->SetFloat(value);
  map->set_val(key, v);
}

inline void SetInt(TreeMap* map, const std::string& key, int64_t value) {
  Val* v = new Val();
  v->SetInt(value);
  map->set_val(key, v);
}

// The ids are copied into a new list, so the caller may go on changing its vector, as the distinct
// n-best search does between passes.
inline void SetIntList(LinguisticItem* item, const std::string& key, const std::vector<int>& ids) {
  item->set_val(key, new Val(Val::INT_LIST, new std::vector<int32_t>(ids.begin(), ids.end())));
}

// An integer list value (a single integer counts as a list of one).
inline bool IntList(const TreeMap& map, const std::string& key, std::vector<int>* out) {
  // Appends to `out` without clearing it, so that lists from several keys can be gathered in one
  // vector. The result tells only whether the key exists: a value of another type adds nothing and
  // still returns true.
  const Val* v = config_values::Find(map, key);
  if (v == nullptr) return false;
  if (v->int_list() != nullptr) {
    out->insert(out->end(), v->int_list()->begin(), v->int_list()->end());
  } else if (v->type() == Val::INT) {
    out->push_back(static_cast<int>(v->int_value()));
  }
  return true;
}

// The record field has a fixed width and a name may fill it without a terminating zero, so the
// length is bounded by the field.
inline std::string RecordName(const char* name) {
  return std::string(name, strnlen(name, kBaseTypeNameBytes));
}

// Whether a cancelled request (mirel::Cancelled) stops the search at
// column `column`: looked at every 16 columns, a fraction of a
// millisecond of lattice work.
inline bool CancelledAt(int column) { return column % 16 == 15 && mirel::Cancelled(); }

// The path record `key` of an item as a map; null when absent.
inline TreeMap* PathOf(LinguisticItem* item, const std::string& key) {
  Val* v = item->contains(key) ? item->GetVal(key) : nullptr;
  return v == nullptr ? nullptr : v->feats();
}

// One entry of the n-best heap.
template <typename Unit>
struct HeapEntry {
  // Null marks the entry that Pop returns from an empty heap; the callers stop on it.
  UnitSlot<Unit>* previous = nullptr;
  float join_cost = 0;
  float prosody_cost = 0;
  float partial = 0;
  // Which of the n paths of `previous` the entry extends.
  int rank = 0;
};

// A binary heap of the smallest `partial` first, 1-based in an array.
template <typename Unit>
class PathHeap {
 public:
  // Entry 0 is never used, hence the one extra place; the parent of entry i is then i / 2 and its
  // children are 2i and 2i + 1.
  explicit PathHeap(size_t capacity) : entries_(capacity + 1) {}
  // Keeps the storage, so one heap serves all candidates of a search without allocating again.
  void Clear() { size_ = 0; }
  void Push(const HeapEntry<Unit>& e) {
    // The new entry goes to index size_ + 1, which must lie inside the array. A heap made for 16
    // entries has 17 places and grows to 36 on the seventeenth push.
    if (size_ + 1 >= entries_.size()) entries_.resize(2 * entries_.size() + 2);
    size_t i = ++size_;
    // Larger parents move down until the place of the new entry is found; on equal costs the
    // parent stays above.
    while (i > 1 && e.partial < entries_[i / 2].partial) {
      entries_[i] = entries_[i / 2];
      i /= 2;
    }
    entries_[i] = e;
  }
  HeapEntry<Unit> Pop() {
    if (size_ == 0) return HeapEntry<Unit>();
    HeapEntry<Unit> top = entries_[1];
    // The last entry fills the gap left at the root. It sinks past the smaller child at each
    // level, which keeps every parent no larger than its children.
    HeapEntry<Unit> moving = entries_[size_--];
    size_t i = 1;
    while (2 * i <= size_) {
      size_t child = 2 * i;
      if (child + 1 <= size_ && entries_[child].partial >= entries_[child + 1].partial) ++child;
      if (moving.partial <= entries_[child].partial) break;
      entries_[i] = entries_[child];
      i = child;
    }
    entries_[i] = moving;
    return top;
  }

 private:
  std::vector<HeapEntry<Unit>> entries_;
  size_t size_ = 0;
};

}  // namespace search_internal

// Only pointers to the voice and the configuration are kept, so both must outlive the search. The
// settings read here stay fixed for its lifetime, while the others are read from the configuration
// at each search.
template <typename Traits, typename JoinCost>
UnitSelectionSearch<Traits, JoinCost>::UnitSelectionSearch(
    const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config, bool diagnostics)
    : voice_(voice), config_(config), diagnostics_(diagnostics) {
  const Val* unit_type = config_values::Find(*config, "unit_type");
  unit_type_is_phone_ = unit_type != nullptr && unit_type->string_value() != nullptr &&
                        *unit_type->string_value() == "phone";
  num_search_units_ = static_cast<int>(config_values::Int(*config, "num_search_units", 100));
  hard_prune_search_units_ = config_values::Flag(*config, "hard_prune_search_units", true);
  unit_scoring_ = config_values::Flag(*config, "unit_scoring", false);
}

// The item's own "unit_fix" wins; otherwise the word's table is read by name and phone number, so
// an item "a" with "phone_num" 3 looks for word_info.unit_fix.a.3. -1 means that the item is not
// fixed.
template <typename Traits, typename JoinCost>
int UnitSelectionSearch<Traits, JoinCost>::GetUnitFix(const LinguisticItem& item) const {
  const TreeMap& f = item.features();
  if (f.contains("unit_fix")) return static_cast<int>(config_values::Int(f, "unit_fix", -1));
  const TreeMap* word_info = config_values::Map(f, "word_info");
  if (word_info == nullptr) return -1;
  std::string name;
  if (!item.GetString("name", &name) || !f.contains("phone_num")) return -1;
  const TreeMap* fixes = config_values::Map(*word_info, "unit_fix");
  const TreeMap* of_name = fixes == nullptr ? nullptr : config_values::Map(*fixes, name);
  if (of_name == nullptr) return -1;
  const std::string phone = std::to_string(config_values::Int(f, "phone_num", -1));
  return static_cast<int>(config_values::Int(*of_name, phone, -1));
}

// Excluded models are spelled out as their units: one with first_unit_id 40 and unit_count 3 adds
// 40, 41 and 42. An unknown model ends the expansion after an ERROR line, and what was gathered
// before it stays in `out`.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::GetUnitExcludeVector(const LinguisticItem& item,
                                                                 std::vector<int>* out) const {
  search_internal::IntList(item.features(), "unit_exclude", out);
  std::vector<int> models;
  if (!search_internal::IntList(item.features(), "model_exclude", &models)) return;
  const auto& table = voice_->records().models();
  for (int m : models) {
    // The cast turns a negative id into a very large one, so a single comparison catches both ends
    // of the range. The other id checks of this search work the same way.
    if (static_cast<uint32_t>(m) >= table.size()) {
      SONEL_ERROR("Requested model number %d does not match any model in index", m);
      return;
    }
    const IOModel& model = table.at(static_cast<uint32_t>(m)).head;
    for (int u = 0; u < model.unit_count; ++u) out->push_back(model.first_unit_id + u);
  }
}

// A null `include` means no restriction, whereas an empty list would refuse every unit, so callers
// pass the list only when the item has one. The voice's table of excluded units may be shorter
// than its units; those past its end count as usable.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::Usable(int unit, const std::vector<int>& exclude,
                                                   const std::vector<int>* include) const {
  if (std::find(exclude.begin(), exclude.end(), unit) != exclude.end()) return false;
  if (include != nullptr && std::find(include->begin(), include->end(), unit) == include->end()) {
    return false;
  }
  const std::vector<bool>& excluded = voice_->excluded_units();
  return static_cast<size_t>(unit) >= excluded.size() || !excluded[unit];
}

// Takes the candidates unit by unit from "unit_scores". When the exclusions remove all of them the
// column stays empty and this still returns true; BuildColumn then refuses it. FillModelSlots
// differs here, as it falls back to one unit.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::FillUnitSlots(LinguisticItem* item, Column* column) {
  const auto& units = voice_->records().units();
  const int fix = GetUnitFix(*item);
  // A fixed unit becomes the only candidate of the column; the scores and the include and exclude
  // lists are not consulted.
  if (fix != -1) {
    if (static_cast<uint32_t>(fix) >= units.size()) {
      SONEL_ERROR("Fixed unit %d is not a unit of the voice", fix);
      return false;
    }
    column->unit_slots.push_back(Slot());
    column->unit_slots.back().unit = &units.at(fix);
    return true;
  }
  std::vector<ItemScore> scores;
  if (!GetItemScores(item->features(), "unit_scores", &scores)) return false;
  if (scores.empty()) {
    SONEL_ERROR("No units were passed to lattice for construction for unit \"%s\"",
                column->name.c_str());
    return false;
  }
  std::vector<int> exclude, include;
  GetUnitExcludeVector(*item, &exclude);
  bool malformed = false;
  const bool has_include = GetUnitIncludeVector(*item, &include, &malformed);
  if (malformed) return false;
  column->unit_slots.reserve(scores.size());
  for (const ItemScore& s : scores) {
    if (static_cast<uint32_t>(s.id) >= units.size()) {
      SONEL_ERROR("Unit %d is not a unit of the voice", s.id);
      return false;
    }
    if (!Usable(s.id, exclude, has_include ? &include : nullptr)) continue;
    Slot slot;
    slot.target_cost = s.score;
    slot.unit = &units.at(static_cast<uint32_t>(s.id));
    column->unit_slots.push_back(slot);
  }
  return true;
}

// Takes the candidates model by model from "model_scores"; all units of a model share the model's
// score as their target cost. Every model id is checked up front, so that the table lookups
// further down, the fallback's included, need no check of their own.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::FillModelSlots(LinguisticItem* item, Column* column) {
  const auto& records = voice_->records();
  std::vector<ItemScore> scores;
  if (!GetItemScores(item->features(), "model_scores", &scores)) return false;
  for (const ItemScore& s : scores) {
    if (static_cast<uint32_t>(s.id) >= records.models().size()) {
      SONEL_ERROR("Model %d is not a model of the voice", s.id);
      return false;
    }
  }
  const int fix = GetUnitFix(*item);
  // This comes before the test for empty scores, so a fixed unit does not need its model to be
  // among them. It gets its model's score when there is one and otherwise keeps the target cost of
  // a new slot.
  if (fix != -1) {
    const Unit* unit = nullptr;
    const Val* dynamic = config_values::Find(item->features(), "dynamic_unit");
    if (dynamic != nullptr && dynamic->void_value() != nullptr) {
      // The pointer has lost its type: whoever set "dynamic_unit" must have stored a record of
      // this set's Unit type. The slot keeps the pointer, so the record must live until the search
      // is done with the column.
      unit = static_cast<const Unit*>(dynamic->void_value());
    } else if (static_cast<uint32_t>(fix) < records.units().size()) {
      unit = &records.units().at(static_cast<uint32_t>(fix));
    } else {
      SONEL_ERROR("Fixed unit %d is not a unit of the voice", fix);
      return false;
    }
    Slot slot;
    slot.unit = unit;
    for (const ItemScore& s : scores) {
      if (static_cast<uint32_t>(s.id) == unit->f.head.model_id) {
        slot.target_cost = s.score;
        break;
      }
    }
    column->unit_slots.push_back(slot);
    return true;
  }
  std::vector<int> exclude, include;
  GetUnitExcludeVector(*item, &exclude);
  bool malformed = false;
  const bool has_include = GetUnitIncludeVector(*item, &include, &malformed);
  if (malformed) return false;
  if (scores.empty()) {
    SONEL_ERROR("No models were passed to lattice for construction for unit \"%s\"",
                column->name.c_str());
    return false;
  }
  size_t models = scores.size();
  // The cutoff is ignored when the item lists the units it wants, since these may belong to models
  // beyond it. A negative cutoff counts as 0, which leaves no model and leads to the fallback
  // below.
  if (item->contains("model_cutoff") && !has_include) {
    const int64_t cutoff = config_values::Int(item->features(), "model_cutoff", 0);
    models = std::min<size_t>(models, static_cast<size_t>(std::max<int64_t>(cutoff, 0)));
  }
  const bool limited = hard_prune_search_units_ && num_search_units_ > 0;
  if (limited) column->unit_slots.reserve(static_cast<size_t>(num_search_units_));
  bool full = false;
  // The order of the scores decides who gets in when the number is limited: with a limit of 100
  // and two models of 60 usable units, the first gives all 60 and the second only its first 40.
  for (size_t j = 0; j < models && !full; ++j) {
    const IOModel& model = records.models().at(static_cast<uint32_t>(scores[j].id)).head;
    ++stats_.models;
    uint32_t k = 0;
    for (int u = model.first_unit_id; u < model.first_unit_id + model.unit_count; ++u) {
      if (!Usable(u, exclude, has_include ? &include : nullptr)) continue;
      Slot slot;
      slot.target_cost = scores[j].score;
      slot.unit = &records.units().at(static_cast<uint32_t>(u));
      column->unit_slots.push_back(slot);
      ++k;
      if (limited && column->unit_slots.size() == static_cast<size_t>(num_search_units_)) {
        full = true;
        break;
      }
    }
    // `k` counts the units that entered the column, after the exclusions and the limit, not the
    // size of the model.
    if (k < stats_.min_units_per_model) {
      stats_.min_units_per_model = k;
      stats_.min_model_id = scores[j].id;
    }
    if (k > stats_.max_units_per_model) {
      stats_.max_units_per_model = k;
      stats_.max_model_id = scores[j].id;
    }
  }
  // When nothing was usable, the first unit of the first model is taken even if it is excluded, so
  // that the column is never empty and the utterance can still be searched.
  if (column->unit_slots.empty()) {
    const IOModel& model = records.models().at(static_cast<uint32_t>(scores[0].id)).head;
    Slot slot;
    slot.target_cost = scores[0].score;
    slot.unit = &records.units().at(static_cast<uint32_t>(model.first_unit_id));
    column->unit_slots.push_back(slot);
  }
  stats_.total_units += static_cast<int>(column->unit_slots.size());
  return true;
}

// All paths of a column lie in one block, `depth` per slot: with depth 2, slot 1 owns entries 2
// and 3. The slots point into that block, so it must be made after the last slot is added and must
// not be resized afterwards. Sorting the slots is harmless, because each takes its pointer along.
// Nothing precedes the first column, so its paths start at the target cost alone.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::AllocatePaths(Column* column, unsigned depth,
                                                          bool first) {
  column->path_pool.assign(column->unit_slots.size() * depth, PartialPath<Unit>());
  for (size_t i = 0; i < column->unit_slots.size(); ++i) {
    Slot& slot = column->unit_slots[i];
    slot.paths = &column->path_pool[i * depth];
    if (first) {
      for (unsigned j = 0; j < depth; ++j) slot.paths[j].score = slot.target_cost;
    }
  }
}

// Fills column i from its item, for the whole-sentence and the committing search alike. lattice_
// must already have its full size. The base-type join cost depends only on the column's name, so
// it is looked up once here and added to each join into the column; column 0 has no join and needs
// none.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::BuildColumn(LinguisticItem* item, size_t i,
                                                        unsigned depth) {
  Column* column = &lattice_[i];
  bool ok = item->GetString("name", &column->name);
  if (!ok) SONEL_ERROR("Feature '%s' not defined!", "name");
  ok = ok && (unit_scoring_ ? FillUnitSlots(item, column) : FillModelSlots(item, column));
  if (!ok) {
    SONEL_ERROR("Failed to fill lattice slots!");
    return false;
  }
  if (column->unit_slots.empty()) {
    SONEL_ERROR("No candidate is left for unit \"%s\"", column->name.c_str());
    return false;
  }
  if (i > 0 && !join().BaseTypeJoinCost(column->name, &column->base_type_join_cost)) {
    return false;
  }
  AllocatePaths(column, depth, i == 0);
  return true;
}

// On success each column has at least one candidate with `depth` paths, which the searches rely on
// when they take the first slot. On failure or cancellation the lattice is left empty.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::BuildLattice(LinguisticUtterance* utterance,
                                                         unsigned depth) {
  lattice_.clear();
  stats_ = LatticeStats();
  if (depth == 0) depth = 1;
  if (!config_->contains("unit_type")) {
    SONEL_ERROR("Feature '%s' not defined!", "unit_type");
    return false;
  }
  // The join flags must be ready before any column is priced. They cover the whole utterance,
  // because columns are later addressed by their position in it.
  if (!join().Init(*utterance)) return false;
  int count = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    ++count;
  }
  stats_.number_of_slots = count;
  lattice_.resize(static_cast<size_t>(count));
  int i = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next(), ++i) {
    if (search_internal::CancelledAt(i)) {
      lattice_.clear();
      return false;
    }
    if (!BuildColumn(item, static_cast<size_t>(i), depth)) {
      lattice_.clear();
      return false;
    }
  }
  if (count == 0) {
    SONEL_ERROR("No specifications to search");
    return false;
  }
  utterance->mutable_sentence_controls()->set_val("lattice_stats", new Val(stats_.ToString()));
  return true;
}

// Units that count as a natural join cost nothing, not even the base-type cost, and leave `diag`
// empty. Otherwise a unit join cost of 1.2 into a column with base-type cost 0.5 gives 1.7.
template <typename Traits, typename JoinCost>
float UnitSelectionSearch<Traits, JoinCost>::CandidateJoinCost(const Unit& previous,
                                                               const Unit& unit, int column,
                                                               float base_type_join_cost,
                                                               TreeMap* diag) const {
  if (IsNaturalJoin(previous, unit)) return 0.0f;
  const float c = join().UnitJoinCost(previous, unit, column, diag);
  if (diag != nullptr) {
    search_internal::SetFloat(diag, "model_join_cost", 0.0f);
    search_internal::SetFloat(diag, "unit_join_cost", c);
    search_internal::SetFloat(diag, "base_type_join_cost", base_type_join_cost);
  }
  return JoinCostOfUnitJoinCost(c, base_type_join_cost);
}

template <typename Traits, typename JoinCost>
float UnitSelectionSearch<Traits, JoinCost>::JoinCostOfUnitJoinCost(float unit_join_cost,
                                                                    float base_type_join_cost) {
  // The early stop in ViterbiStep relies on join costs that are never negative, so a negative sum
  // is logged and raised to 0.
  const float cost = unit_join_cost + base_type_join_cost;
  if (cost < 0) {
    SONEL_ERROR("Negative join cost %f", cost);
    return 0.0f;
  }
  return cost;
}

// Puts the cheapest slot first, which gives ViterbiStep its early stop and Viterbi its result at
// index 0. Sorting moves slots to other addresses, so a column must be sorted before the next one
// stores pointers into it.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::SortColumn(size_t i) {
  auto by_score = [](const Slot& a, const Slot& b) { return a.paths[0].score < b.paths[0].score; };
  std::sort(lattice_[i].unit_slots.begin(), lattice_[i].unit_slots.end(), by_score);
}

// Finds the best predecessor of each candidate in column i and then sorts the column. Column i - 1
// must already be sorted by score. The step overwrites the previous results of column i, so it may
// be repeated after the column before has changed.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::ViterbiStep(size_t i) {
  std::vector<Slot>& previous = lattice_[i - 1].unit_slots;
  const float b = lattice_[i].base_type_join_cost;
  const int column = static_cast<int>(i);
  // CandidateJoinCost of each pair; in blocks, its unit join costs are
  // worked out a block of left units at a time as the scan reaches them.
  constexpr bool kBlocks = JoinCost::kJoinsInBlocks;
  if constexpr (kBlocks) join().SetLeftUnits(previous);
  [[maybe_unused]] float unit_join_costs[kJoinBlock];
  for (Slot& s : lattice_[i].unit_slots) {
    PartialPath<Unit>& path = s.paths[0];
    path.previous = &previous[0];
    float d = FLT_MAX;
    for (size_t k = 0; k < previous.size(); ++k) {
      Slot& q = previous[k];
      float e = q.paths[0].score;
      // `d` is the best total so far without the target cost, which is the same for each
      // predecessor. Join costs are at least 0 and scores only rise from here, so no later slot
      // can win. With scores 1.0, 1.4 and 2.5 and joins of 0.9 and 0.2 for the first two, d goes
      // from 1.9 to 1.6 and the scan stops at 2.5.
      if (d <= e) break;
      float j;
      if constexpr (kBlocks) {
        // A new block is priced only when the scan gets there, so blocks behind the early stop
        // cost nothing. k is a multiple of kJoinBlock here, as UnitJoinCosts requires.
        if (k % kJoinBlock == 0) {
          join().UnitJoinCosts(k, std::min(kJoinBlock, previous.size() - k), *s.unit, column,
                               unit_join_costs);
        }
        // The block prices do not know about natural joins, so that rule is applied here, as
        // CandidateJoinCost does for a single pair.
        j = IsNaturalJoin(*q.unit, *s.unit)
                ? 0.0f
                : JoinCostOfUnitJoinCost(unit_join_costs[k % kJoinBlock], b);
      } else {
        j = CandidateJoinCost(*q.unit, *s.unit, column, b, nullptr);
      }
      e += j;
      // On equal totals the earlier, cheaper predecessor stays.
      if (d <= e) continue;
      path.previous = &q;
      path.score = e + s.target_cost;
      path.join_cost = j;
      path.prosody_cost = 0;
      d = e;
    }
  }
  SortColumn(i);
}

// The returned slot lives in the lattice and is valid only until lattice_ is cleared. Null means
// that the request was cancelled.
template <typename Traits, typename JoinCost>
typename UnitSelectionSearch<Traits, JoinCost>::Slot*
UnitSelectionSearch<Traits, JoinCost>::Viterbi() {
  SortColumn(0);
  for (size_t i = 1; i < lattice_.size(); ++i) {
    if (search_internal::CancelledAt(static_cast<int>(i))) return nullptr;
    ViterbiStep(i);
  }
  return &lattice_.back().unit_slots[0];
}

// Adds the reasons for a choice to its path record: the scores of all candidate models, the cost
// terms of the chosen model and unit, and the parts of the join into it. It reads the item's score
// records, so these must still be there when the path is written.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::AddDiagnostics(LinguisticItem* item, TreeMap* path,
                                                           const Slot& slot, int column,
                                                           int rank) const {
  using search_internal::SetFloat;
  using search_internal::SetInt;
  const Unit& unit = *slot.unit;
  std::vector<ItemScore> scores;
  if (item->contains("model_scores") && GetItemScores(item->features(), "model_scores", &scores)) {
    TreeMap* models = item->features().add("models");
    for (const ItemScore& s : scores) SetFloat(models, std::to_string(s.id), s.score);
  }
  const TreeMap* model_diag = config_values::Map(item->features(), "model_scores_diag");
  const TreeMap* entry =
      model_diag == nullptr ? nullptr
                            : config_values::Map(*model_diag, std::to_string(unit.f.head.model_id));
  // "score", "model_scale_factor" and the scaled cost terms of a model's
  // or a unit's diagnostics record.
  auto copy_record = [](const TreeMap& record, TreeMap* to) {
    const float scale = config_values::Float(record, "model_scale_factor", 1.0f);
    SetFloat(to, "score", config_values::Float(record, "score", 0.0f));
    SetFloat(to, "model_scale_factor", scale);
    const TreeMap* features = config_values::Map(record, "features");
    if (features == nullptr || features->size() == 0) return;
    TreeMap* costs = to->add("score_costs");
    for (const auto& kv : features->entries()) {
      // Only float terms are copied, scaled like the score they belong to; nested maps and values
      // of other types are passed over.
      if (kv.second->type() == Val::FLOAT) {
        SetFloat(costs, kv.first, kv.second->float_value() * scale);
      }
    }
  };
  if (entry != nullptr) {
    copy_record(*entry, path->add("selected_model"));
    const TreeMap* units = config_values::Map(*entry, "units");
    const TreeMap* unit_record =
        units == nullptr ? nullptr : config_values::Map(*units, std::to_string(unit.f.head.unit_id));
    if (unit_record != nullptr) copy_record(*unit_record, path->add("selected_unit"));
  }
  const PartialPath<Unit>& p = slot.paths[rank];
  TreeMap* selected = path->add("selected");
  SetFloat(selected, "target_cost", slot.target_cost);
  SetFloat(selected, "score", p.score);
  SetFloat(selected, "join_cost", p.join_cost);
  SetFloat(selected, "prosody_cost", p.prosody_cost);
  SetInt(selected, "unit_id", unit.f.head.unit_id);
  SetInt(selected, "model_id", unit.f.head.model_id);
  TreeMap* join_unit = path->add("join_unit");
  path->add("prosody_unit");
  TreeMap* join_basetype = path->add("join_basetype");
  // The first column has no predecessor, and its join records stay empty.
  if (p.previous != nullptr) {
    const auto& records = voice_->records();
    float b = 0;
    if (unit.f.head.model_id < records.models().size()) {
      const IOModel& model = records.models().at(unit.f.head.model_id).head;
      join().BaseTypeJoinCost(
          search_internal::RecordName(records.base_types().at(model.base_type_id).name), &b);
    }
    // The search itself passes no record to the join cost, so the chosen join is priced once more
    // here, only to collect its terms. For a natural join "join_unit" stays empty.
    CandidateJoinCost(*p.previous->unit, unit, column, b, join_unit);
    SetFloat(join_basetype, "splice_cost", b);
  }
  join().AddDiagnostics(selected, unit);
}

// The unit's own data are written in both cases; without diagnostics only the two costs follow.
// "selected" holds "join_cost" and "target_cost" either way, so readers find them under the same
// names.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::FillRecord(LinguisticItem* item, TreeMap* path,
                                                       const Slot& slot, int column,
                                                       int rank) const {
  SetUnitItemData(slot.unit->f, path);
  if (diagnostics_) {
    AddDiagnostics(item, path, slot, column, rank);
  } else {
    TreeMap* selected = path->add("selected");
    search_internal::SetFloat(selected, "join_cost", slot.paths[rank].join_cost);
    search_internal::SetFloat(selected, "target_cost", slot.target_cost);
  }
}

// Follows the `previous` pointers from `best` in the last column back to the first, stepping
// through items and columns together. The records are complete once this returns, so the caller
// may clear the lattice.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::WritePath(LinguisticUtterance* utterance, Slot* best,
                                                      const std::string& key, int rank,
                                                      bool counted, bool pruning_total,
                                                      int search_key, float total) {
  LinguisticItem* item = utterance->specifications()->tail();
  int column = static_cast<int>(lattice_.size()) - 1;
  // Each slot has the same number of paths, so the depth follows from the pool: 12 paths over 4
  // slots make 3.
  const int depth =
      lattice_.empty() || lattice_[0].unit_slots.empty()
          ? 1
          : static_cast<int>(lattice_[0].path_pool.size() / lattice_[0].unit_slots.size());
  for (Slot* slot = best; slot != nullptr && item != nullptr && column >= 0;
       item = item->prev(), --column) {
    int r = rank;
    // For n-best, `rank` applies only to the last column. Before that, a slot's count tells how
    // many written paths have already passed through it, so the second path through a slot follows
    // its second-best predecessor. The count stops at 255 and the rank at the deepest path, so the
    // order in which paths are written matters.
    if (counted && column != static_cast<int>(lattice_.size()) - 1) {
      r = std::min<int>(slot->count, depth - 1);
      if (slot->count < 255) ++slot->count;
    }
    TreeMap* path = item->features().add(key);
    if (path == nullptr) return;  // Logged: the key holds another kind of value.
    if (pruning_total) search_internal::SetFloat(path, std::to_string(search_key), total);
    FillRecord(item, path, *slot, column, r);
    slot = slot->paths[r].previous;
  }
}

// `key` has no effect on the search: it only names the entry under which the total is stored when
// a pruning analysis is configured, which is how SearchLatticeSkipUnit reads it back.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::SearchLattice(LinguisticUtterance* utterance, int key) {
  if (!BuildLattice(utterance, 1)) return false;
  Slot* best = Viterbi();
  if (best == nullptr) {
    lattice_.clear();
    return false;
  }
  const bool pruning = config_values::Flag(*config_, "unit_pruning", false) ||
                       config_values::Flag(*config_, "file_pruning", false);
  WritePath(utterance, best, "path_0", 0, false, pruning, key, best->paths[0].score);
  lattice_.clear();
  return true;
}

// Prepares the committing search without building a column; the Commit calls do the work. The item
// pointers are gathered once, so the utterance must stay alive and its specification stream
// unchanged until the search ends. The lattice gets its full size now, so columns keep their
// addresses while they are filled.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::StartBoundedLag(LinguisticUtterance* utterance,
                                                            int lag, ItemScorer scorer) {
  lattice_.clear();
  stats_ = LatticeStats();
  streaming_ = Streaming();
  streaming_.started = true;
  streaming_.failed = true;  // until the checks below pass
  streaming_.utterance = utterance;
  streaming_.scorer = std::move(scorer);
  streaming_.lag = static_cast<size_t>(std::max(lag, 1));
  if (!config_->contains("unit_type")) {
    SONEL_ERROR("Feature '%s' not defined!", "unit_type");
    return false;
  }
  if (!join().Init(*utterance)) return false;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    streaming_.items.push_back(item);
  }
  if (streaming_.items.empty()) {
    SONEL_ERROR("No specifications to search");
    return false;
  }
  stats_.number_of_slots = static_cast<int>(streaming_.items.size());
  lattice_.resize(streaming_.items.size());
  streaming_.failed = false;
  return true;
}

// Adds one column and commits what can be committed. It must not be called once all columns are
// built. Afterwards no more than `lag` built columns are uncommitted.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::ExtendBoundedLag() {
  Streaming& st = streaming_;
  const size_t i = st.built;
  LinguisticItem* item = st.items[i];
  // The scorer goes first, because BuildColumn reads the scores it leaves on the item. A failure
  // is final: the lattice is dropped and later Commit calls refuse to go on.
  if ((st.scorer && !st.scorer(item)) || !BuildColumn(item, i, 1)) {
    st.failed = true;
    lattice_.clear();
    return false;
  }
  if (i == 0) {
    SortColumn(0);
  } else {
    ViterbiStep(i);
  }
  ++st.built;
  // With the last column in place the whole path is known, so everything still open is committed
  // from its cheapest slot.
  if (st.built == st.items.size()) {
    CommitUpTo(i, &lattice_[i].unit_slots[0]);
    st.finished = true;
    st.utterance->mutable_sentence_controls()->set_val("lattice_stats",
                                                       new Val(stats_.ToString()));
    lattice_.clear();
    return true;
  }
  CommitConverged();
  // With a lag of 2, 8 columns built and 5 committed, 3 are open and the oldest must be decided
  // now. After ForceOldest it holds a single slot, so the second CommitConverged commits at least
  // that column.
  if (st.built - st.committed > st.lag) {
    ForceOldest();
    CommitConverged();
  }
  return true;
}

// Traces the best path of each newest candidate backwards and drops duplicates. Once a single slot
// remains, every path that could still win goes through it, so the choice up to that column can no
// longer change. If three candidates come from A, A and B, and both of these from C, everything
// through C is committed.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::CommitConverged() {
  Streaming& st = streaming_;
  const size_t newest = st.built - 1;
  std::vector<Slot*> survivors;
  for (Slot& s : lattice_[newest].unit_slots) survivors.push_back(&s);
  for (size_t k = newest;; --k) {
    if (survivors.size() == 1) {
      CommitUpTo(k, survivors[0]);
      return;
    }
    // No common slot was found down to the oldest open column. This return also keeps the unsigned
    // k from passing below it.
    if (k == st.committed) return;
    for (Slot*& s : survivors) s = s->paths[0].previous;
    // unique removes only neighbours, so equal pointers are brought together first.
    std::sort(survivors.begin(), survivors.end());
    survivors.erase(std::unique(survivors.begin(), survivors.end()), survivors.end());
  }
}

// Decides the oldest open column although the paths still disagree: the slot on the currently
// cheapest path becomes the only one. This is where the result can differ from that of a search
// over the whole sentence.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::ForceOldest() {
  Streaming& st = streaming_;
  const size_t newest = st.built - 1;
  Slot* chosen = &lattice_[newest].unit_slots[0];  // the cheapest survivor
  for (size_t k = newest; k > st.committed; --k) chosen = chosen->paths[0].previous;
  std::vector<Slot>& oldest = lattice_[st.committed].unit_slots;
  // `chosen` points into the vector that is about to be replaced, so the slot is copied out first.
  // Its paths stay valid, since they lie in the column's pool, which is not touched.
  const Slot kept = *chosen;
  oldest.assign(1, kept);
  // The later columns still hold scores and pointers that refer to the removed slots, so each is
  // worked out again in order. Their candidates and target costs are kept; nothing is scored anew.
  for (size_t k = st.committed + 1; k <= newest; ++k) ViterbiStep(k);
  ++st.forced;
}

// Writes the path that ends in `slot` at column `last`, for the columns not yet committed.
// Pointers lead only backwards, so the chain is gathered first and then written from front to
// back.
template <typename Traits, typename JoinCost>
void UnitSelectionSearch<Traits, JoinCost>::CommitUpTo(size_t last, Slot* slot) {
  Streaming& st = streaming_;
  if (last + 1 <= st.committed) return;
  std::vector<Slot*> chain(last + 1 - st.committed);
  // The test before the decrement lets the loop reach column 0 without the unsigned k wrapping
  // round.
  for (size_t k = last + 1; k-- > st.committed;) {
    chain[k - st.committed] = slot;
    slot = slot->paths[0].previous;
  }
  for (size_t k = st.committed; k <= last; ++k) {
    LinguisticItem* item = st.items[k];
    TreeMap* path = item->features().add("path_0");
    if (path != nullptr) FillRecord(item, path, *chain[k - st.committed], static_cast<int>(k), 0);
  }
  // A record names its predecessor (diagnostics): the newest committed
  // column stays, the older ones are done with.
  for (size_t k = st.committed == 0 ? 0 : st.committed - 1; k < last; ++k) {
    // Swapping with an empty vector gives the memory back, where clear() would keep it. With 3
    // columns committed and last = 6, columns 2 to 5 are freed and column 6 stays.
    std::vector<Slot>().swap(lattice_[k].unit_slots);
    std::vector<PartialPath<Unit>>().swap(lattice_[k].path_pool);
  }
  st.committed = last + 1;
}

// Runs the search just far enough for the unit of `item` to be final. One added column may commit
// several units or none. The loop ends at the latest with the last column, which commits all that
// remain. Cancellation is not looked at here, unlike in CommitAll.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::CommitThrough(const LinguisticItem* item) {
  Streaming& st = streaming_;
  if (!st.started || st.failed) {
    SONEL_ERROR("The unit selection search failed");
    return false;
  }
  size_t index = st.items.size();
  for (size_t k = st.committed; k < st.items.size(); ++k) {
    if (st.items[k] == item) {
      index = k;
      break;
    }
  }
  if (index == st.items.size()) return true;  // committed, or not an item of the search
  while (st.committed <= index) {
    if (!ExtendBoundedLag()) return false;
  }
  return true;
}

template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::CommitAll() {
  Streaming& st = streaming_;
  if (!st.started || st.failed) {
    SONEL_ERROR("The unit selection search failed");
    return false;
  }
  while (!st.finished) {
    // A cancelled request stops here, without an ERROR line; the search
    // may go on if asked again.
    if (search_internal::CancelledAt(static_cast<int>(st.built))) return false;
    if (!ExtendBoundedLag()) return false;
  }
  return true;
}

// Keeps n paths per candidate instead of one. Each candidate pools all paths of all predecessors
// in the heap and takes the cheapest n that come from different units. The full paths may still
// share most of their units.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::SearchLatticeNBestNaive(LinguisticUtterance* utterance,
                                                                    unsigned n) {
  if (n == 0) n = 1;
  if (!BuildLattice(utterance, n)) return false;
  typedef search_internal::HeapEntry<Unit> Entry;
  search_internal::PathHeap<Unit> heap(n * 16);
  for (size_t i = 1; i < lattice_.size(); ++i) {
    std::vector<Slot>& previous = lattice_[i - 1].unit_slots;
    const float b = lattice_[i].base_type_join_cost;
    for (Slot& s : lattice_[i].unit_slots) {
      heap.Clear();
      for (Slot& q : previous) {
        // The join depends only on the pair of units, so it is priced once and used for all n
        // paths of the predecessor.
        const float j = CandidateJoinCost(*q.unit, *s.unit, static_cast<int>(i), b, nullptr);
        for (unsigned k = 0; k < n; ++k) {
          Entry e;
          e.previous = &q;
          e.join_cost = j;
          e.partial = q.paths[k].score + j;
          e.rank = static_cast<int>(k);
          heap.Push(e);
        }
      }
      unsigned filled = 0;
      while (filled < n) {
        Entry e = heap.Pop();
        if (e.previous == nullptr) break;
        bool taken = false;
        // Entries come out cheapest first, so the first one of a unit is its best and later ones
        // are skipped.
        for (unsigned k = 0; k < filled && !taken; ++k) {
          taken = s.paths[k].previous->unit->f.head.unit_id == e.previous->unit->f.head.unit_id;
        }
        if (taken) continue;
        s.paths[filled].previous = e.previous;
        s.paths[filled].score = s.target_cost + e.partial;
        s.paths[filled].join_cost = e.join_cost;
        s.paths[filled].prosody_cost = e.prosody_cost;
        ++filled;
      }
      // Fewer distinct predecessors than paths: the last one repeats.
      for (unsigned k = std::max(filled, 1u); k < n; ++k) s.paths[k] = s.paths[k - 1];
    }
  }
  // The last round ranks all paths of all last candidates together, so two results may end in the
  // same unit and differ only before it.
  heap.Clear();
  for (Slot& s : lattice_.back().unit_slots) {
    for (unsigned k = 0; k < n; ++k) {
      Entry e;
      e.previous = &s;
      e.partial = s.paths[k].score;
      e.rank = static_cast<int>(k);
      heap.Push(e);
    }
  }
  // The cheapest path is written first. WritePath advances the use counts of the slots it passes,
  // so each later path depends on the ones written before it.
  for (unsigned j = 0; j < n; ++j) {
    Entry e = heap.Pop();
    if (e.previous == nullptr) break;
    WritePath(utterance, e.previous, "path_" + std::to_string(j), e.rank, true, false, -1, 0);
  }
  lattice_.clear();
  return true;
}

// Repeats the single-best search up to n times. After each pass its units are excluded at every
// item, not only where they were used, so the next path has to find others. A fixed unit can still
// come back, as can the fallback of a column with no usable model unit left.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::SearchLatticeNBestDistinctSlow(
    LinguisticUtterance* utterance, unsigned n) {
  if (n == 0) n = 1;
  std::vector<LinguisticItem*> items;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    items.push_back(item);
  }
  std::vector<std::vector<int>> exclude(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    search_internal::IntList(items[i]->features(), "unit_exclude", &exclude[i]);
  }
  bool any = false;
  for (unsigned q = 0; q < n; ++q) {
    if (q > 0) {
      for (size_t i = 0; i < items.size(); ++i) {
        search_internal::SetIntList(items[i], "unit_exclude", exclude[i]);
      }
    }
    if (!SearchLattice(utterance, -1)) break;  // Logged; the passes before stay.
    any = true;
    // The first result is parked as "path_-1", because each pass writes its own result to
    // "path_0"; it gets its proper name back at the end.
    const std::string to = q == 0 ? "path_-1" : "path_" + std::to_string(q);
    for (LinguisticItem* item : items) {
      TreeMap* path = search_internal::PathOf(item, "path_0");
      const int unit =
          path == nullptr ? -1 : static_cast<int>(config_values::Int(*path, "unit_id", -1));
      if (unit >= 0) {
        for (std::vector<int>& list : exclude) list.push_back(unit);
      }
      auto* copy = new TreeMap;
      // The record is copied before "path_0" is erased, so each kept path has its own data.
      if (path != nullptr) copy->DeepCopy(*path);
      item->set_val(to, new Val(Val::FEATS, copy));
      item->features().Erase("path_0");
    }
  }
  for (LinguisticItem* item : items) {
    TreeMap* first = search_internal::PathOf(item, "path_-1");
    if (first == nullptr) continue;
    auto* copy = new TreeMap;
    copy->DeepCopy(*first);
    item->set_val("path_0", new Val(Val::FEATS, copy));
    item->features().Erase("path_-1");
  }
  return any;
}

// Runs several searches over one lattice, each steered away from units that earlier ones chose in
// short runs, and then a final pass that by default considers only units chosen at least once. The
// columns are never sorted here, so all predecessors are scanned without an early stop.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::SearchLatticeNPass(LinguisticUtterance* utterance,
                                                               const TreeMap& npass) {
  if (!npass.contains("nr_passes")) {
    SONEL_ERROR("Feature '%s' not defined!", "nr_passes");
    return false;
  }
  const int64_t passes = config_values::Int(npass, "nr_passes", 1);
  const int64_t threshold = config_values::Int(npass, "chunk_size_th", 1);
  const float prosody_weight = config_values::Float(npass, "prosody_cost_weight", 1.0f);
  const float target_weight = config_values::Float(npass, "target_cost_weight", 0.0f);
  const bool limit = config_values::Flag(npass, "limit_final_pass", true);
  if (!BuildLattice(utterance, 1)) return false;
  auto best_of_last = [this](bool counted_only) -> Slot* {
    Slot* best = nullptr;
    float d = FLT_MAX;
    for (Slot& s : lattice_.back().unit_slots) {
      if (counted_only && s.count == 0) continue;
      if (s.paths[0].score < d) {
        d = s.paths[0].score;
        best = &s;
      }
    }
    return best;
  };
  for (int64_t k = 0; k < passes; ++k) {
    for (size_t i = 1; i < lattice_.size(); ++i) {
      std::vector<Slot>& previous = lattice_[i - 1].unit_slots;
      const float b = lattice_[i].base_type_join_cost;
      for (Slot& s : lattice_[i].unit_slots) {
        s.paths[0].previous = &previous[0];
        // From the second pass on, a unit already chosen gets a prohibitive cost unless its column
        // lay in a long enough run of consecutive recorded units. With a threshold of 1 a lone
        // unit is avoided, while the units of a run of three may be chosen again.
        if (k > 0 && s.count != 0 && lattice_[i].chunk_size <= threshold) {
          s.paths[0].score = 1000;
          s.paths[0].join_cost = 1000;
          continue;
        }
        float d = FLT_MAX;
        for (Slot& q : previous) {
          const float j = CandidateJoinCost(*q.unit, *s.unit, static_cast<int>(i), b, nullptr);
          const float t = j + q.paths[0].score;
          if (t < d) {
            s.paths[0].previous = &q;
            s.paths[0].score = t + s.target_cost;
            s.paths[0].join_cost = j;
            d = t;
          }
        }
      }
    }
    Slot* best = best_of_last(false);
    if (best == nullptr) break;
    // Runs of units recorded one after the other.
    std::vector<Slot*> chain(lattice_.size());
    Slot* s = best;
    // Marks the slots of this pass's path; the count drives both the avoidance in the next pass
    // and the limit of the final one.
    for (size_t c = lattice_.size(); c-- > 0 && s != nullptr;) {
      chain[c] = s;
      if (s->count < 255) ++s->count;
      s = c == 0 ? nullptr : s->paths[0].previous;
    }
    size_t start = 0;
    for (size_t c = 1; c <= lattice_.size(); ++c) {
      // Two neighbours belong to one run when the right unit names the left one as its predecessor
      // in the same recording. At the end of the lattice this is false, which closes the last run.
      // Three units in a row followed by a stranger give the sizes 3, 3, 3 and 1.
      const bool joined =
          c < lattice_.size() && chain[c] != nullptr && chain[c - 1] != nullptr &&
          chain[c - 1]->unit->f.head.unit_id == chain[c]->unit->f.head.prev_unit_id &&
          chain[c - 1]->unit->f.head.filename_id == chain[c]->unit->f.head.filename_id;
      if (joined) continue;
      for (size_t r = start; r < c; ++r) lattice_[r].chunk_size = static_cast<int>(c - start);
      start = c;
    }
  }
  // The final pass; both sets have no prosody cost, so u is 0 · weight.
  for (size_t i = 0; i < lattice_.size(); ++i) {
    // The target weight is 0 by default, so in this pass the target costs have done their work by
    // choosing the candidates and only the joins decide.
    const float u = 0.0f * prosody_weight;
    if (i == 0) {
      for (Slot& s : lattice_[0].unit_slots) {
        if (s.count == 0) continue;
        s.prosody_cost = u;
        s.paths[0].score = u + target_weight * s.target_cost;
      }
      continue;
    }
    std::vector<Slot>& previous = lattice_[i - 1].unit_slots;
    const float b = lattice_[i].base_type_join_cost;
    for (Slot& s : lattice_[i].unit_slots) {
      s.paths[0].previous = &previous[0];
      if (limit && s.count == 0) continue;
      float d = FLT_MAX;
      for (Slot& q : previous) {
        // Every earlier path marked one slot in each column, so a marked slot always finds a
        // marked predecessor here.
        if (limit && q.count == 0) continue;
        const float j = CandidateJoinCost(*q.unit, *s.unit, static_cast<int>(i), b, nullptr);
        const float t = j + q.paths[0].score;
        if (t < d) {
          s.paths[0].previous = &q;
          s.paths[0].score = u + target_weight * s.target_cost + t;
          s.paths[0].join_cost = j;
          s.prosody_cost = u;
          d = t;
        }
      }
    }
  }
  // Only marked slots may end the path, whether the final pass was limited or not.
  Slot* best = best_of_last(true);
  if (best == nullptr) {
    SONEL_ERROR("No path found by the n-pass search");
    lattice_.clear();
    return false;
  }
  WritePath(utterance, best, "path_0", 0, false, false, -1, 0);
  lattice_.clear();
  return true;
}

// Splits a candidate's target cost into the named terms, read by dotted name from the diagnostics
// record of its model. `out` needs room for one value per feature. A missing term is an error,
// while terms that do not add up to the target cost only give a warning.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::ExtractTargetCosts(
    const LinguisticItem& item, const Slot& candidate, const std::vector<std::string>& features,
    float* out) const {
  const TreeMap* diag = config_values::Map(item.features(), "model_scores_diag");
  const std::string model = std::to_string(candidate.unit->f.head.model_id);
  const TreeMap* entry = diag == nullptr ? nullptr : config_values::Map(*diag, model);
  const TreeMap* terms = entry == nullptr ? nullptr : config_values::Map(*entry, "features");
  float sum = 0;
  for (size_t i = 0; i < features.size(); ++i) {
    const Val* v = terms != nullptr && terms->dot_contains(features[i])
                       ? terms->dot_val(features[i])
                       : nullptr;
    if (v == nullptr || (v->type() != Val::FLOAT && v->type() != Val::INT)) {
      SONEL_ERROR("Target feature '%s' of model %s was never reached", features[i].c_str(),
                  model.c_str());
      return false;
    }
    out[i] = v->type() == Val::FLOAT ? v->float_value() : static_cast<float>(v->int_value());
    sum += out[i];
  }
  if (std::fabs(sum - candidate.target_cost) > 0.001f) {
    SONEL_WARN("Target cost doesn't match: %f %f", sum, candidate.target_cost);
  }
  return true;
}

// Prices the join with a diagnostics map and reads the named terms from it. The names must cover
// the cost exactly once: for set D "join_add", "mfc.cost", "f0.cost" and "base_type_join_cost" add
// up to the total, and adding "unit_join_cost" would count three of them twice. A natural join
// leaves the map empty, so all terms and the total are 0.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::JoinFeatureCosts(
    const Unit& previous, const Unit& unit, int column, float base,
    const std::vector<std::string>& features, float* out) const {
  TreeMap d;
  const float total = CandidateJoinCost(previous, unit, column, base, &d);
  float sum = 0;
  for (size_t i = 0; i < features.size(); ++i) {
    const Val* v = d.dot_contains(features[i]) ? d.dot_val(features[i]) : nullptr;
    out[i] = v == nullptr ? 0.0f : v->float_value();
    sum += out[i];
  }
  if (std::fabs(sum - total) > 0.001f) {
    SONEL_ERROR("Join cost doesn't match: %f %f", sum, total);
    return false;
  }
  return true;
}

// A Viterbi search whose weights are worked out anew for each column from the cost terms of all
// its pairs. The terms are read from the diagnostics records, which is why it refuses to run
// without diagnostics. All parameters are checked before the lattice is built.
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::DynamicWeightingSearchLattice(
    LinguisticUtterance* utterance) {
  if (!diagnostics_) {
    SONEL_ERROR("Diag must be set to run DynamicWeightingSearchLattice.");
    return false;
  }
  const TreeMap* params = config_values::Map(*config_, "dynamic_weighting_parameters");
  if (params == nullptr) {
    SONEL_ERROR("Feature '%s' not defined!", "dynamic_weighting_parameters");
    return false;
  }
  if (config_values::Flag(*params, "max_norm", false))
    SONEL_WARN("!!! THIS MODE HAS BEEN DISABLED.");
  const bool ones = config_values::Flag(*params, "set_weights_to_one", false);
  if (ones) SONEL_INFO("Overriding weights and setting them to one.");
  const bool clamp = config_values::Flag(*params, "clamp_negative_weights_to_zero", false);
  if (clamp) SONEL_INFO("Clamping negative weights to zero.");
  auto strings = [params](const char* key) -> const std::vector<std::string>* {
    const Val* v = config_values::Find(*params, key);
    return v == nullptr ? nullptr : v->string_list();
  };
  const std::vector<std::string>* join_features = strings("join_features");
  if (join_features == nullptr) {
    SONEL_ERROR("Missing parameter: dynamic_weighting_parameters.join_features");
    return false;
  }
  const std::vector<std::string>* target_features = strings("target_features");
  if (target_features == nullptr) {
    SONEL_ERROR("Missing parameter: dynamic_weighting_parameters.target_features.");
    return false;
  }
  const float ratio = config_values::Float(*params, "cumulative_eigenvalues_ratio", 0.9f);
  int k_dims = -1;
  if (params->contains("K")) {
    k_dims = static_cast<int>(config_values::Int(*params, "K", -1));
    if (k_dims < 1) {
      SONEL_WARN("K must be >= 1. Running cumulative eigenvalue ratio mode instead.");
      k_dims = -1;
    }
  }
  if (k_dims < 0) {
    SONEL_INFO("K will be automatically estimated to include %g of the sum of all the eigenvalues.",
               ratio);
  }
  const bool covariance = config_values::Flag(*params, "use_cov_weights", false);
  if (covariance) SONEL_INFO("Using full covariance weight matrix to compute total score.");
  if (!BuildLattice(utterance, 1)) return false;
  const int J = static_cast<int>(join_features->size());
  const int T = static_cast<int>(target_features->size());
  const int F = J + T;
  std::vector<LinguisticItem*> items;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    items.push_back(item);
  }
  std::vector<std::vector<float>> weights(lattice_.size());
  auto stop = [this]() {
    lattice_.clear();
    return false;
  };
  for (size_t k = 0; k < lattice_.size(); ++k) {
    std::vector<Slot>& column = lattice_[k].unit_slots;
    std::vector<Slot>* previous = k == 0 ? nullptr : &lattice_[k - 1].unit_slots;
    // The first column has no predecessors but still needs one row per candidate, so it counts as
    // having one, with join terms of 0.
    const size_t p = previous == nullptr ? 1 : previous->size();
    std::vector<float> m(column.size() * p * F, -1.0f);
    for (size_t c = 0; c < column.size(); ++c) {
      std::vector<float> target(T);
      if (!ExtractTargetCosts(*items[k], column[c], *target_features, target.data())) {
        return stop();
      }
      for (size_t l = 0; l < p; ++l) {
        // One row per pair, join terms first and target terms after them. With 3 predecessors and
        // 5 features, candidate 2 and predecessor 1 use row 2 · 3 + 1 = 7, which starts at entry
        // 35.
        float* row = &m[(c * p + l) * F];
        if (previous == nullptr) {
          std::fill(row, row + J, 0.0f);
        } else if (!JoinFeatureCosts(*(*previous)[l].unit, *column[c].unit, static_cast<int>(k),
                                     lattice_[k].base_type_join_cost, *join_features, row)) {
          return stop();
        }
        std::copy(target.begin(), target.end(), row + J);
      }
    }
    std::vector<float> w, projection;
    if (!ComputeDynamicWeightVector(m, static_cast<int>(column.size() * p), F, k_dims, ratio, clamp,
                                    &w, &projection)) {
      return stop();
    }
    // This replaces the computed weights. The identity matrix makes the quadratic form below the
    // sum of the squared roots, which is the plain sum of the terms, so both modes then give the
    // unweighted cost.
    if (ones) {
      w.assign(F, 1.0f);
      projection.assign(static_cast<size_t>(F) * F, 0.0f);
      for (int i = 0; i < F; ++i) projection[static_cast<size_t>(i) * F + i] = 1.0f;
    }
    weights[k] = w;
    for (size_t c = 0; c < column.size(); ++c) {
      Slot& s = column[c];
      float best = FLT_MAX;
      for (size_t l = 0; l < p; ++l) {
        const float* row = &m[(c * p + l) * F];
        Slot* q = previous == nullptr ? nullptr : &(*previous)[l];
        const float before = q == nullptr ? 0.0f : q->paths[0].score;
        float cost = 0, join_part = -1, target_part = -1;
        // Here the cost is the quadratic form of the square roots of the terms. It mixes join and
        // target terms, so the two parts cannot be told apart and stay at -1 in the record.
        if (covariance) {
          std::vector<float> x(F);
          for (int i = 0; i < F; ++i) {
            // A square root needs a term of at least 0, so a negative one ends the search.
            if (row[i] < 0) {
              SONEL_ERROR("c has a negative value:%f", row[i]);
              return stop();
            }
            x[i] = std::sqrt(row[i]);
          }
          float quadratic = 0;
          for (int i = 0; i < F; ++i) {
            for (int j = 0; j < F; ++j) {
              quadratic += x[i] * projection[static_cast<size_t>(i) * F + j] * x[j];
            }
          }
          if (quadratic < 0) {
            SONEL_ERROR("Total score is negative: %f", quadratic);
            return stop();
          }
          cost = quadratic + before;
        } else {
          join_part = 0;
          target_part = 0;
          for (int i = 0; i < J; ++i) join_part += w[i] * row[i];
          for (int i = J; i < F; ++i) target_part += w[i] * row[i];
          cost = join_part + target_part + before;
        }
        if (cost < best) {
          best = cost;
          s.paths[0].previous = q;
          s.paths[0].score = cost;
          s.paths[0].join_cost = join_part;
          s.paths[0].prosody_cost = 0;
          // The slot now carries the weighted target part of its best pair, or -1 in covariance
          // mode. ExtractTargetCosts compares with the original value and has already run for this
          // column.
          s.target_cost = target_part;
        }
      }
    }
  }
  // The columns were not sorted, so the cheapest last slot has to be looked for.
  Slot* best = nullptr;
  float d = FLT_MAX;
  for (Slot& s : lattice_.back().unit_slots) {
    if (s.paths[0].score < d) {
      d = s.paths[0].score;
      best = &s;
    }
  }
  if (best == nullptr) return stop();
  int column = static_cast<int>(lattice_.size()) - 1;
  // Walks back through the path as WritePath does, but also stores in each record the weights that
  // were in force at its column.
  for (Slot* slot = best; slot != nullptr && column >= 0; --column) {
    LinguisticItem* item = items[static_cast<size_t>(column)];
    TreeMap* path = item->features().add("path_0");
    if (path == nullptr) break;
    SetUnitItemData(slot->unit->f, path);
    AddDiagnostics(item, path, *slot, column, 0);
    TreeMap* dynamic = path->add("dynamic_weights");
    for (int i = 0; i < F; ++i) {
      const std::string& name = i < J ? (*join_features)[i] : (*target_features)[i - J];
      search_internal::SetFloat(dynamic, name, weights[static_cast<size_t>(column)][i]);
    }
    slot = slot->paths[0].previous;
  }
  lattice_.clear();
  return true;
}

// Measures how much the best path depends on single recordings or units. After a base search it
// searches again without each file or unit that the base path used, and stores the change of the
// total on every item. The base path is what remains in "path_0".
template <typename Traits, typename JoinCost>
bool UnitSelectionSearch<Traits, JoinCost>::SearchLatticeSkipUnit(LinguisticUtterance* utterance) {
  if (!SearchLattice(utterance, -1)) return false;
  std::vector<LinguisticItem*> items;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    items.push_back(item);
  }
  // The base path and each item's own exclusions, restored at the end.
  std::vector<std::unique_ptr<TreeMap>> base(items.size());
  std::vector<std::unique_ptr<Val>> own_exclude(items.size());
  std::set<int> units;
  std::set<unsigned> files;
  for (size_t i = 0; i < items.size(); ++i) {
    TreeMap* path = search_internal::PathOf(items[i], "path_0");
    base[i] = std::make_unique<TreeMap>();
    if (path != nullptr) base[i]->DeepCopy(*path);
    // The reruns overwrite "unit_exclude" on every item, so the item's own value is copied here to
    // be put back later.
    if (items[i]->contains("unit_exclude")) {
      own_exclude[i] = std::make_unique<Val>(*items[i]->GetVal("unit_exclude"));
    }
    const int u = path == nullptr ? -1 : static_cast<int>(config_values::Int(*path, "unit_id", -1));
    if (u >= 0) {
      units.insert(u);
      if (static_cast<uint32_t>(u) < voice_->records().units().size()) {
        files.insert(voice_->records().units().at(static_cast<uint32_t>(u)).f.head.filename_id);
      }
    }
  }
  // SearchLattice stored the total under its key, here -1. It fails on an utterance without items,
  // so base[0] exists.
  const float base_total = config_values::Float(*base[0], "-1", 0.0f);
  std::map<int, float> file_totals, unit_totals;
  auto rerun = [&](const std::vector<int>& exclude, int key, std::map<int, float>* totals) {
    for (LinguisticItem* item : items) search_internal::SetIntList(item, "unit_exclude", exclude);
    // A rerun without a path adds no total, and the file or unit gets no delta.
    if (!SearchLattice(utterance, key)) return;  // No path without these units.
    TreeMap* first = search_internal::PathOf(items[0], "path_0");
    (*totals)[key] = config_values::Float(*first, std::to_string(key), 0.0f);
  };
  if (config_->contains("file_pruning")) {
    for (unsigned f : files) rerun(voice_->GetUnitsInFile(f), static_cast<int>(f), &file_totals);
  }
  if (config_->contains("unit_pruning")) {
    for (int u : units) rerun({u}, u, &unit_totals);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    LinguisticItem* item = items[i];
    TreeMap* path = base[i].release();
    for (const auto& [map_name, totals] : {std::make_pair("file_deltas", &file_totals),
                                           std::make_pair("unit_deltas", &unit_totals)}) {
      if (totals->empty()) continue;
      TreeMap* deltas = path->add(map_name);
      for (const auto& [key, total] : *totals) {
        // A positive delta means that the sentence gets worse without the file or unit: a base
        // total of 10 and a rerun at 11.5 give 1.5.
        search_internal::SetFloat(deltas, std::to_string(key), total - base_total);
      }
    }
    item->set_val("path_0", new Val(Val::FEATS, path));
    // An item that had exclusions gets them back; on the others the list left by the last rerun is
    // removed, so later searches do not inherit it.
    if (own_exclude[i] != nullptr) {
      item->set_val("unit_exclude", own_exclude[i].release());
    } else if (item->contains("unit_exclude")) {
      item->features().Erase("unit_exclude");
    }
  }
  return true;
}

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_UNIT_SELECTION_SEARCH_INL_H_
