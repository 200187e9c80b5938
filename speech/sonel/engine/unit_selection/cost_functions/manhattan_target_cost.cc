/*
 * Scores the candidate models, and optionally the units, of each specification item and leaves the
 * results as features on the item. RunManhattanTargetCost picks the instantiation for the set, and
 * TargetCost then walks the items in order. For each one TargetCostOfItem resolves the base type
 * and runs ModelTargetCost before UnitCost. That order matters, because UnitCost reads
 * "model_scores" and "model_cutoff" back from the item instead of receiving them as arguments.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

namespace speech {
namespace sonel {
namespace {

std::string RecordName(const char* name) {
  // A name may fill its whole field with no terminating NUL, so the length is bounded by the field
  // size.
  return std::string(name, strnlen(name, kBaseTypeNameBytes));
}

void Mute(LinguisticItem* item) {
  TreeMap* command = item->features().add("voicemod_command");
  // Without a map to write to, the item stays unmuted and scoring goes on without an error.
  if (command == nullptr) return;
  Val* mute = new Val();
  mute->SetBool(true);
  command->set_val("mute", mute);
}

// A diagnostics record: "score", "model_scale_factor" and the cost terms.
TreeMap* DiagnosticsRecord(TreeMap* parent, int id, float scale) {
  // Only the scale is set here. The callers add the cost terms and the score once the cost is
  // known.
  TreeMap* record = parent->add(std::to_string(id));
  Val s;
  s.SetFloat(scale);
  record->set_val("model_scale_factor", new Val(s));
  return record;
}

void SetFloat(TreeMap* map, const char* key, float value) {
  Val* v = new Val();
  v->SetFloat(value);
  map->set_val(key, v);
}

}  // namespace

bool GetUnitIncludeVector(const LinguisticItem& item, std::vector<int>* ids, bool* malformed) {
  *malformed = false;
  // Absent is not malformed: the result is false with *malformed false, and *ids is left as it
  // was.
  if (!item.contains("unit_include")) return false;
  const Val* v = item.GetVal("unit_include");
  ids->clear();
  if (v->int_list() != nullptr) {
    ids->assign(v->int_list()->begin(), v->int_list()->end());
  } else if (v->type() == Val::INT) {
    // A lone integer counts as a list of one, so 7 gives {7}.
    ids->push_back(static_cast<int>(v->int_value()));
  } else if (v->val_list() == nullptr || !v->val_list()->empty()) {
    SONEL_ERROR("Malformed unit list '%s'", "unit_include");
    *malformed = true;
    return false;
  }
  return true;
}

template <typename Traits>
ManhattanTargetCost<Traits>::ManhattanTargetCost(const FastUnitSelectionVoice<Traits>* voice,
                                                 const TreeMap* config, bool diagnostics)
    : voice_(voice),
      config_(config),
      diagnostics_(diagnostics),
      costs_(voice, config),
      fallback_(config) {
  // The fallback is set up only when both keys are present. If Init fails, the object still works,
  // but without a fallback.
  use_fallback_ = config->contains("unit_type") && config->contains(DiphoneFallback::kDiphoneKey) &&
                  fallback_.Init() && fallback_.diphone();
}

template <typename Traits>
int ManhattanTargetCost<Traits>::FindBaseType(const std::string& name) const {
  const auto& base_types = voice_->records().base_types();
  if (name.size() > kBaseTypeNameBytes) return -1;
  for (uint32_t i = 0; i < base_types.size(); ++i) {
    const char* stored = base_types.at(i).name;
    // Lengths are compared first, so "a-b" does not match a stored "a-bc", and memcmp stays within
    // both names.
    if (strnlen(stored, kBaseTypeNameBytes) == name.size() &&
        memcmp(stored, name.data(), name.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

template <typename Traits>
bool ManhattanTargetCost<Traits>::TargetCost(LinguisticUtterance* utterance) const {
  if (voice_->records().base_types().size() == 0) {
    SONEL_ERROR("The voice has no base types");
    return false;
  }
  // Incremented before the test, so the cancel flag is read at the 16th, 32nd and later multiples,
  // before that item is scored. An utterance of fewer than 16 items is scored without looking at
  // it.
  int scored = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    // A cancelled request stops here, without an ERROR line.
    if (++scored % 16 == 0 && mirel::Cancelled()) return false;
    if (!TargetCostOfItem(item)) return false;
  }
  return true;
}

template <typename Traits>
bool ManhattanTargetCost<Traits>::TargetCostOfItem(LinguisticItem* item) const {
  const auto& base_types = voice_->records().base_types();
  // Repeated from TargetCost because this method can be called directly, and the last-resort
  // choice of base type 0 below needs at least one entry.
  if (base_types.size() == 0) {
    SONEL_ERROR("The voice has no base types");
    return false;
  }
  float scale = 0;
  if (!config_values::Number(*config_, "target_distance_scale", &scale)) {
    SONEL_ERROR("Feature '%s' not defined!", "target_distance_scale");
    return false;
  }
  const int budget = static_cast<int>(config_values::Int(*config_, "num_search_units", 100));
  const bool unit_scoring = config_values::Flag(*config_, "unit_scoring", false);
  const bool quiet = config_values::Flag(*config_, "suppress_missing_basetype_warning", false);
  std::string name;
  if (!item->GetString("name", &name)) {
    SONEL_ERROR("Feature '%s' not defined!", "name");
    return false;
  }
  // Checked before Mute, which makes the first write to the item.
  if (!item->contains("fast_mf")) {
    SONEL_ERROR("Feature '%s' not defined!", "fast_mf");
    return false;
  }
  int base_type = FindBaseType(name);
  // Alternatives are tried in the order given and the first one the voice has wins. An item scored
  // through an alternative is not muted for that reason. If none is found, base_type stays -1 and
  // the last resort below applies.
  if (base_type < 0 && use_fallback_) {
    std::vector<std::string> alternatives;
    if (fallback_.Alternatives(name, &alternatives)) {
      for (const std::string& alternative : alternatives) {
        base_type = FindBaseType(alternative);
        if (base_type < 0) continue;
        if (!quiet) {
          SONEL_WARN("Trying to get Basetype %s, not in voice, using fallback %s instead",
                     name.c_str(), alternative.c_str());
        }
        break;
      }
    } else {
      SONEL_WARN("Diphone fallback failed");
    }
  }
  bool mute = name == "sil-sil";
  if (base_type < 0) {
    if (!quiet) {
      SONEL_WARN("Trying to get Basetype %s, not in voice, using %s instead", name.c_str(),
                 RecordName(base_types.at(0).name).c_str());
    }
    // Scoring goes on with a real base type so that the item still gets its candidates, while the
    // mute mark records that they do not match the name.
    base_type = 0;
    mute = true;
  }
  if (mute) Mute(item);
  // Held here so that an early return frees the map. It is released to the item only after all the
  // scoring has succeeded, so a failed item gets no new diagnostics.
  std::unique_ptr<TreeMap> diagnostics(diagnostics_ ? new TreeMap : nullptr);
  if (!ModelTargetCost(item, base_type, scale, budget, diagnostics.get())) return false;
  if (unit_scoring && !UnitCost(item, scale, diagnostics.get())) return false;
  if (diagnostics != nullptr) {
    item->set_val("model_scores_diag", new Val(Val::FEATS, diagnostics.release()));
  }
  return true;
}

template <typename Traits>
bool ManhattanTargetCost<Traits>::ModelTargetCost(LinguisticItem* item, int base_type, float scale,
                                                  int budget, TreeMap* diagnostics) const {
  const auto& records = voice_->records();
  const std::vector<int32_t>& models = records.models_of(static_cast<uint32_t>(base_type));
  std::vector<ItemScore> scores(models.size());
  // SingleModelTargetCost of every model, with the target looked up once.
  std::optional<ModelTargetCostOfTarget> cost_of;
  // With no models the target record is not needed and cost_of stays empty. The loop below then
  // does not run, and an empty "model_scores" list is stored.
  if (!models.empty()) {
    const typename Traits::ModelRecord* target = costs_.TargetModelRecord(*item);
    if (target == nullptr) return false;  // Logged: the item lost its target features.
    cost_of.emplace(*target, costs_.model_weights());
  }
  for (size_t j = 0; j < models.size(); ++j) {
    TreeMap* record = nullptr;
    TreeMap* terms = nullptr;
    // Records are keyed by model id, so the later sort does not affect them.
    if (diagnostics != nullptr) {
      record = DiagnosticsRecord(diagnostics, models[j], scale);
      terms = record->add("features");
    }
    const float cost = cost_of->Cost(records.models().at(models[j]), terms);
    scores[j] = {models[j], scale * cost};
    if (record != nullptr) SetFloat(record, "score", scores[j].score);
  }
  std::stable_sort(scores.begin(), scores.end(), ScoreComparator());
  SetItemScores("model_scores", scores, &item->features());
  // A cutoff left by an earlier run would otherwise shorten the new list in UnitCost when this run
  // stays within the budget.
  if (item->contains("model_cutoff")) item->features().Erase("model_cutoff");
  // The model that crosses the budget is still kept. With a budget of 100 and sorted unit counts
  // 60, 30 and 20, the totals are 60, 90 and 110, so the cutoff is 3. A total of exactly 100
  // writes no cutoff, which means that all models are kept.
  int64_t total = 0;
  for (size_t j = 0; j < scores.size(); ++j) {
    total += records.models().at(scores[j].id).head.unit_count;
    if (total > budget) {
      item->set("model_cutoff", static_cast<int>(j + 1));
      break;
    }
  }
  return true;
}

template <typename Traits>
bool ManhattanTargetCost<Traits>::UnitCost(LinguisticItem* item, float scale,
                                           TreeMap* diagnostics) const {
  std::vector<int> include;
  bool malformed = false;
  const bool has_include = GetUnitIncludeVector(*item, &include, &malformed);
  if (malformed) return false;
  std::vector<ItemScore> models;
  if (!GetItemScores(item->features(), "model_scores", &models)) return false;
  size_t count = models.size();
  // An include list overrides the cutoff, since a listed unit may belong to a model beyond it.
  if (!has_include && item->contains("model_cutoff")) {
    const int64_t cutoff = config_values::Int(item->features(), "model_cutoff", 0);
    // Clamped to the list: a negative cutoff keeps no model, and one past the end keeps all of
    // them.
    count = std::min<size_t>(count, static_cast<size_t>(std::max<int64_t>(cutoff, 0)));
  }
  // Without "uf" the unit cost is 0, so each unit simply takes its model's score.
  const TreeMap* uf = config_values::Map(item->features(), "uf");
  const auto& records = voice_->records();
  std::vector<ItemScore> units;
  for (size_t j = 0; j < count; ++j) {
    const IOModel& model = records.models().at(models[j].id).head;
    TreeMap* model_record = nullptr;
    if (diagnostics != nullptr) {
      // The key is the model id that ModelTargetCost used, which places the units beside that
      // model's own score.
      model_record = diagnostics->add(std::to_string(models[j].id))->add("units");
    }
    // The units of a model have consecutive ids: first id 10 with count 3 covers 10, 11 and 12.
    for (int u = model.first_unit_id; u < model.first_unit_id + model.unit_count; ++u) {
      // Listed ids that belong to none of these models are ignored without a message.
      if (has_include && std::find(include.begin(), include.end(), u) == include.end()) continue;
      TreeMap* terms = nullptr;
      TreeMap* record = nullptr;
      if (model_record != nullptr) {
        record = DiagnosticsRecord(model_record, u, scale);
        terms = record->add("features");
      }
      const float c =
          uf == nullptr ? 0.0f : costs_.UnitTargetCost(*uf, records.units().at(u), terms);
      // With model score 1.5, scale 0.5 and unit cost 2 the unit gets 1.5 + 1 = 2.5. The list is
      // not sorted again, so a later unit can have a lower score.
      units.push_back({u, models[j].score + scale * c});
      // The diagnostic score is the unit's own scaled part, without the model score that
      // "unit_scores" includes.
      if (record != nullptr) SetFloat(record, "score", scale * c);
    }
  }
  SetItemScores("unit_scores", units, &item->features());
  return true;
}

// The member bodies are visible only here, and the header declares these instantiations extern. A
// further set needs a line here as well as a branch in RunManhattanTargetCost.
template class ManhattanTargetCost<DVoiceTraits>;
template class ManhattanTargetCost<DIVoiceTraits>;

namespace {

template <typename Traits>
bool RunSet(const UnitSelectionVoice& voice, const TreeMap& config, bool diagnostics,
            LinguisticUtterance* utterance) {
  // The set name alone does not prove the voice's type, so a voice of another set gives null here
  // and an error instead of misread records.
  const auto* fast = dynamic_cast<const FastUnitSelectionVoice<Traits>*>(&voice);
  if (fast == nullptr) {
    SONEL_ERROR("The voice is not of the cost-function set the target cost expects");
    return false;
  }
  // The object lives for this one call, so its pointers to the voice and the configuration need
  // only last until TargetCost returns. The fallback setup is repeated on each call.
  return ManhattanTargetCost<Traits>(fast, &config, diagnostics).TargetCost(utterance);
}

}  // namespace

bool RunManhattanTargetCost(const std::string& set, const UnitSelectionVoice& voice,
                            const TreeMap& config, bool diagnostics,
                            LinguisticUtterance* utterance) {
  if (set == "D") return RunSet<DVoiceTraits>(voice, config, diagnostics, utterance);
  if (set == "DI") return RunSet<DIVoiceTraits>(voice, config, diagnostics, utterance);
  SONEL_ERROR("Unknown cost function set '%s' for Manhattan", set.c_str());
  return false;
}

}  // namespace sonel
}  // namespace speech
