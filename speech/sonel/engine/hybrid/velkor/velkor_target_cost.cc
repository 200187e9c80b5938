/*
 * Scores the candidate HMM models of each specification in an utterance and stores the results as
 * features on the item. The settings are read from the configuration at the start of a call; each
 * item then goes through base type lookup, pdf gathering, an optional silence rewrite and a search
 * that calls back for state costs and context matches. Old results are cleared before an item can
 * fail, so a failed item ends with empty scores. The candidate pool belongs to the object and is
 * reused by each search, so calls on one object must not overlap.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_target_cost.h"

#include <cstring>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"

namespace speech {
namespace sonel {
namespace {

// Indexed by stream id, so the order must follow the ids. The configured weights, the diagnostics
// and VelkorStreamNameToId all go through this table; id 3, for example, is track_dur.
const char* const kStreamNames[kVelkorStreamCount] = {
    "track_mfc", "track_cmp", "track_f0", "track_dur", "track_supra_segmental_f0"};

// Accepts a null map, so a missing "velkor" map is reported as its first required key being
// undefined.
bool Required(const TreeMap* map, const char* key, const Val** out) {
  *out = map == nullptr ? nullptr : config_values::Find(*map, key);
  if (*out == nullptr) {
    SONEL_ERROR("Feature '%s' not defined!", key);
    return false;
  }
  return true;
}

// A missing "mf" map, key or string gives an empty name, which ContextMatches hands to PhoneId
// like any other.
std::string MfName(const LinguisticItem& item, const char* key) {
  const TreeMap* mf = config_values::Map(item.features(), "mf");
  const Val* v = mf == nullptr ? nullptr : config_values::Find(*mf, key);
  return v == nullptr || v->string_value() == nullptr ? std::string() : *v->string_value();
}

void SetFloat(TreeMap* map, const std::string& key, float value) {
  Val* v = new Val();
  v->SetFloat(value);
  map->set_val(key, v);
}

// "model_scores_diag": per candidate model (decimal id) its "score" (the
// total when the search ended), "model_scale_factor" 1 and "features" (the
// summed term of each stream and the mismatch cost added).
void WriteDiagnostics(const std::vector<VelkorSearchModel>& models,
                      const std::vector<int32_t>& streams,
                      const std::vector<std::vector<float>>& terms,
                      const VelkorSearchResult& result, LinguisticItem* item) {
  auto* diagnostics = new TreeMap;
  // The totals and mismatch values are indexed by position in models, unlike result.scores, which
  // holds finished models only. Candidates that were abandoned or never finished therefore get a
  // record too.
  for (size_t j = 0; j < models.size(); ++j) {
    TreeMap* record = diagnostics->add(std::to_string(models[j].id));
    SetFloat(record, "score", result.totals[j]);
    SetFloat(record, "model_scale_factor", 1.0f);
    TreeMap* features = record->add("features");
    for (size_t r = 0; r < streams.size(); ++r) {
      // The terms of a model follow the order of streams. A candidate that was never expanded has
      // none, and its streams are written as 0.
      SetFloat(features, kStreamNames[streams[r]], r < terms[j].size() ? terms[j][r] : 0.0f);
    }
    SetFloat(features, "triphone_mismatch_cost", result.mismatch[j]);
  }
  item->set_val("model_scores_diag", new Val(Val::FEATS, diagnostics));
}

}  // namespace

int VelkorStreamNameToId(const std::string& name) {
  for (int i = 0; i < kVelkorStreamCount; ++i) {
    if (name == kStreamNames[i]) return i;
  }
  SONEL_ERROR("Unknown stream name: %s", name.c_str());
  return -1;
}

struct VelkorTargetCost::Settings {
  VelkorWeights weights;
  VelkorLimits limits;
  bool rewrite_silences = false;
  bool has_scale = false;
  float scale = 1.0f;
  bool unit_scoring = false;
  bool diagnostics = false;
};

VelkorTargetCost::VelkorTargetCost(const VelkorVoice* voice, const TreeMap* config,
                                   bool diagnostics)
    : voice_(voice), config_(config), fallback_(config), diagnostics_(diagnostics),
      pool_(kPoolSize) {
  // The key checks come first, so Init runs only when both keys are present. Without a usable
  // diphone fallback an unknown name goes straight to base type 0.
  use_fallback_ = config->contains("unit_type") && config->contains(DiphoneFallback::kDiphoneKey) &&
                  fallback_.Init() && fallback_.diphone();
}

int VelkorTargetCost::ResolveBaseType(const std::string& name, bool quiet) const {
  // Tries the exact name, then the fallback's alternatives in their order, and takes the first one
  // the voice knows. The result is never negative: a name that cannot be resolved is scored
  // against base type 0, with a warning unless quiet is set.
  int base_type = voice_->FindBaseType(name);
  if (base_type >= 0) return base_type;
  if (use_fallback_) {
    std::vector<std::string> alternatives;
    if (!fallback_.Alternatives(name, &alternatives) || alternatives.empty()) {
      if (!quiet) SONEL_WARN("Basetype not found '%s', no fallback found.", name.c_str());
      return 0;
    }
    for (const std::string& alternative : alternatives) {
      base_type = voice_->FindBaseType(alternative);
      if (base_type < 0) continue;
      if (!quiet) {
        SONEL_WARN("Basetype not found '%s', using fallback '%s'", name.c_str(),
                   alternative.c_str());
      }
      return base_type;
    }
  }
  if (!quiet) SONEL_WARN("Basetype not found '%s', fallback disabled.", name.c_str());
  return 0;
}

bool VelkorTargetCost::TargetCost(LinguisticUtterance* utterance) {
  Settings settings;
  bool quiet = false;
  if (!ReadSettings(&settings, &quiet)) return false;
  // Counts the item about to be scored, so the cancel flag is read before the 8th, the 16th and so
  // on, and not at all for seven items or fewer. Items scored before a cancel keep their results.
  int scored = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    // A cancelled request stops here, without an ERROR line.
    if (++scored % 8 == 0 && mirel::Cancelled()) return false;
    if (!ScoreOne(settings, quiet, item)) return false;
  }
  return true;
}

bool VelkorTargetCost::TargetCostOfItem(LinguisticItem* item) {
  Settings settings;
  bool quiet = false;
  return ReadSettings(&settings, &quiet) && ScoreOne(settings, quiet, item);
}

bool VelkorTargetCost::ReadSettings(Settings* out, bool* quiet_out) const {
  if (!config_->contains("unit_type")) {
    SONEL_ERROR("No unit_type in params");
    return false;
  }
  // Comes before the stream list of the voice is used for the weights below.
  if (!voice_->Check()) return false;  // Logged.
  const TreeMap* velkor = config_values::Map(*config_, "velkor");
  const Val* type = nullptr;
  const Val* prosody = nullptr;
  if (!Required(velkor, "model_score_type", &type) ||
      !Required(velkor, "use_prosody_for_silences", &prosody)) {
    return false;
  }
  Settings& settings = *out;
  settings.weights.similarity = VelkorSimilarityType(config_values::Int(*velkor, "model_score_type", 4));
  settings.rewrite_silences = prosody->bool_value();
  // The second map starts from the weights the first one left, so "stream_weights" wins where both
  // name a stream: 0.5 in "target_weights" and 2 in "stream_weights" gives 2. A stream named only
  // in "target_weights" keeps that weight. Names of streams the voice lacks are not read.
  for (const char* key : {"target_weights", "stream_weights"}) {
    const TreeMap* weights = config_values::Map(*config_, key);
    if (weights == nullptr) continue;
    for (const VelkorStream& stream : voice_->data().streams) {
      settings.weights.stream[stream.id] =
          config_values::Float(*weights, kStreamNames[stream.id], settings.weights.stream[stream.id]);
    }
  }
  const TreeMap* pruning = config_values::Map(*velkor, "model_pruning");
  // The presence of the map is enough to turn pruning on. "num_search_units" is then not read, and
  // a limit missing from the map counts as 0.
  settings.limits.pruning = pruning != nullptr;
  if (pruning != nullptr) {
    settings.limits.max_score = config_values::Float(*pruning, "max_score", 0);
    settings.limits.min_units = config_values::Int(*pruning, "min_units", 0);
    settings.limits.max_units = config_values::Int(*pruning, "max_units", 0);
  } else {
    settings.limits.max_units = config_values::Int(*config_, "num_search_units", 100);
  }
  settings.limits.mismatch_cost = config_values::Float(*velkor, "triphone_mismatch_cost", 0);
  settings.has_scale = config_values::Number(*config_, "target_distance_scale", &settings.scale);
  settings.unit_scoring = config_values::Flag(*config_, "unit_scoring", false);
  settings.diagnostics = diagnostics_ || config_values::Flag(*config_, "diag", false);
  *quiet_out = config_values::Flag(*config_, "suppress_missing_basetype_warning", false);
  return true;
}

bool VelkorTargetCost::ScoreOne(const Settings& settings, bool quiet, LinguisticItem* item) {
  // Cleared first because later steps may not write them again: the scores are set only if the
  // search is reached, and "model_cutoff" only if it was cut. Without this, scoring an item twice
  // could leave values of the earlier run.
  SetItemScores("unit_scores", {}, &item->features());
  SetItemScores("model_scores", {}, &item->features());
  if (item->contains("model_cutoff")) item->features().Erase("model_cutoff");
  if (!item->contains("hmm_label")) {
    SONEL_ERROR("HMM specification is missing");
    return true;  // This item fails; the others are still scored.
  }
  std::string name;
  if (!item->GetString("name", &name)) {
    SONEL_ERROR("Feature '%s' not defined!", "name");
    return false;
  }
  // The result of ScoreItem is not passed on, so a failure inside it costs this item its scores
  // but lets the utterance go on.
  ScoreItem(settings, ResolveBaseType(name, quiet), item);  // Failures are logged.
  return true;
}

bool VelkorTargetCost::ScoreItem(const Settings& settings, int base_type, LinguisticItem* item) {
  const VelkorData& data = voice_->data();
  const VelkorBaseType& base = voice_->base_types()[static_cast<size_t>(base_type)];
  std::string label, supra;
  item->GetString("hmm_label", &label);
  // Stays empty for a voice without supra-segmental models.
  if (voice_->supra_segmental()) item->GetString("supra_segmental_syllable_label", &supra);
  std::vector<int32_t> streams;
  // This order is shared by the target pdfs, the summed terms and the stream names in the
  // diagnostics, so they have to be built from the same list.
  for (const VelkorStream& stream : data.streams) streams.push_back(stream.id);
  VelkorTargetPdfs target;
  if (!GatherTargetPdfs(voice_->hmm(), streams, label, supra, &target)) return false;
  // Runs only once the pdfs are known, so an item that fails the lookup leaves its word's prosody
  // untouched.
  if (settings.rewrite_silences && !VelkorRewriteSilence(voice_->hmm(), item)) {
    SONEL_ERROR("Failed to manipulate prosody");
    return false;
  }
  // The candidates: the base type's models up to the first without Velkor
  // data.
  std::vector<VelkorSearchModel> models;
  // models, packed and infos run in parallel: the position m that the search passes to its
  // callbacks indexes all of them, so they must be filled together. The pointers refer to tables
  // of the voice, not to copies.
  std::vector<const std::vector<uint32_t>*> packed;
  std::vector<const VelkorModel*> infos;
  for (const VelkorModel& model : base.models) {
    auto it = data.models.find(model.id);
    if (it == data.models.end()) {
      SONEL_ERROR("Cannot find packed HMM model");
      // Ends the list instead of skipping one model: with models 1, 2 and 3 and no data for 2,
      // only model 1 is searched.
      break;
    }
    models.push_back({model.id, model.unit_count});
    packed.push_back(&it->second);
    infos.push_back(&model);
  }
  const std::vector<float>* state_weights = nullptr;
  // An empty table means that no state weighting is used. A filled table without this base type
  // leaves the pointer null, and state_cost then fails for every candidate, so the item ends
  // without scores.
  if (!data.state_weights.empty()) {
    auto it = data.state_weights.find(base.name);
    state_weights = it == data.state_weights.end() ? nullptr : &it->second;
  }
  const int n = static_cast<int>(data.num_states);
  // Left empty without diagnostics, in which case state_cost passes null and no terms are
  // collected.
  std::vector<std::vector<float>> terms(settings.diagnostics ? models.size() : 0);
  auto state_cost = [&](int m, int s) -> float {
    float w = 0;
    if (!data.state_weights.empty()) {
      if (state_weights == nullptr) {
        SONEL_ERROR("Unknown base unit '%s'", base.name.c_str());
        return -1.0f;
      }
      // The message gives the highest valid id: with 5 weights, state 5 is refused as greater than
      // 4.
      if (static_cast<size_t>(s) >= state_weights->size()) {
        SONEL_ERROR("Incorrect state id %d (>%d)", s, static_cast<int>(state_weights->size()) - 1);
        return -1.0f;
      }
      w = (*state_weights)[static_cast<size_t>(s)];
    }
    return VelkorStateCost(data, *packed[static_cast<size_t>(m)], target, settings.weights, s,
                           !data.state_weights.empty(), w,
                           terms.empty() ? nullptr : &terms[static_cast<size_t>(m)]);
  };
  auto matches = [&](int m) { return ContextMatches(*item, *infos[static_cast<size_t>(m)]); };
  VelkorSearchResult result = VelkorSearch(models, n, settings.limits, state_cost, matches, &pool_);
  // Only logs; the model scores are still written below.
  if (settings.unit_scoring) SONEL_ERROR("Unit scoring is not supported");
  // Scaling comes after the search, so "max_score" is compared with unscaled totals. The
  // diagnostics use result.totals and stay unscaled too: with a scale of 2, a total of 0.4 is
  // stored as 0.8 in "model_scores" and as 0.4 in the diagnostics.
  if (settings.has_scale) {
    for (ItemScore& score : result.scores) score.score *= settings.scale;
  }
  SetItemScores("model_scores", result.scores, &item->features());
  if (result.cutoff >= 0) item->set("model_cutoff", result.cutoff);
  if (settings.diagnostics) WriteDiagnostics(models, streams, terms, result, item);
  return true;
}

bool VelkorTargetCost::ContextMatches(const LinguisticItem& item, const VelkorModel& model) const {
  // A diphone item takes the next phone from its right segment and the previous one from its left,
  // while other items use one segment for both. Both neighbours must agree with the model;
  // otherwise the search adds the mismatch cost.
  const bool diphone = voice_->diphone();
  const std::string next = MfName(item, diphone ? "right+segment+next+name" : "segment+next+name");
  const std::string prev = MfName(item, diphone ? "left+segment+prev+name" : "segment+prev+name");
  return voice_->PhoneId(next) == model.next_phone && voice_->PhoneId(prev) == model.prev_phone;
}

}  // namespace sonel
}  // namespace speech
