/*
 * Reads the cost weights of a voice from its configuration map and scores a target against a
 * candidate with them. SetWeights::Init walks the nested maps with MapAt and NumberAt, gives up at
 * the first part that is missing or malformed, and fills the join, model and unit weights in
 * place. ModelTargetCost and ModelTargetCostOfTarget both run through ModelCost and differ in how
 * the phone-position term is made. UnitTargetCost stands apart from them and compares f0 and
 * duration. Init has to succeed before the costs mean anything, since the weights otherwise hold
 * defaults or a partial reading.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"

namespace speech {
namespace sonel {

// This order is the index order of TargetWeightsModel::scales, and kCostOrder in ModelCost refers
// to it by number, so moving a key here means changing kCostOrder too.
const char* const kModelScaleKeys[kModelScales] = {
    "left+segment+this+stress", "left+segment+this+word_type",
    "right+segment+this+sonorant_pollution", "right+segment+this+stress",
    "right+segment+this+word_type"};
// Index i names both the configuration map read into tables[i] and the feature whose code byte
// that table scores. ModelCost adds the terms in this order.
const char* const kModelTableKeys[kModelTables] = {
    "left+segment+this+phrasing",     "right+segment+this+phrasing",
    "left+segment+prev+tar_height",   "right+segment+next+height",
    "left+segment+prev+tar_vpos",     "right+segment+next+vpos",
    "left+segment+prev+tar_rounding", "right+segment+next+rounding",
    "left+segment+prev+voicing",      "right+segment+next+voicing",
    "left+segment+prev+poa",          "right+segment+next+poa",
    "left+segment+prev+manner",       "right+segment+next+manner"};

namespace {

// The map under `key`; null after an ERROR line.
const TreeMap* MapAt(const TreeMap& params, const char* key) {
  const Val* val = params.GetVal(key);  // Logs a missing name.
  if (val == nullptr) return nullptr;
  if (val->feats() == nullptr) {
    SONEL_ERROR("Cost weight '%s' is no map", key);
    return nullptr;
  }
  return val->feats();
}

// An INT is accepted as well as a FLOAT, so an INT weight of 3 reads as 3.0f. On failure *value is
// not written and the weight keeps what it held.
bool NumberAt(const TreeMap& params, const char* key, float* value) {
  const Val* val = params.GetVal(key);
  if (val == nullptr) return false;
  if (val->type() == Val::INT) {
    *value = static_cast<float>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    *value = val->float_value();
  } else {
    SONEL_ERROR("Cost weight '%s' is no number", key);
    return false;
  }
  return true;
}

// The "scale" of the map `key`.
bool ScaleAt(const TreeMap& params, const char* key, float* value) {
  const TreeMap* map = MapAt(params, key);
  return map != nullptr && NumberAt(*map, "scale", value);
}

// "sub" then `name` of the map `key`.
bool SubAt(const TreeMap& params, const char* key, const char* name, float* value) {
  const TreeMap* map = MapAt(params, key);
  // A null from the first step is passed on rather than dereferenced; the failing step has already
  // logged its key.
  const TreeMap* sub = map == nullptr ? nullptr : MapAt(*map, "sub");
  return sub != nullptr && NumberAt(*sub, name, value);
}

// Does nothing when diagnostics is null, so callers can hand on their own argument unchecked.
void Note(TreeMap* diagnostics, const char* name, float value) {
  if (diagnostics == nullptr) return;
  Val* val = new Val;
  val->SetFloat(value);
  diagnostics->set_val(name, val);
}

// The diagnostics name of a feature key: '+' becomes '_'.
std::string DiagName(const char* key) {
  std::string name(key);
  for (char& c : name) {
    if (c == '+') c = '_';
  }
  return name;
}

// An absent feature counts as 0. For f0 the unit's whole value then becomes the distance, while
// for a duration UnitTargetCost drops the term.
float ItemFloat(const TreeMap& uf, const char* key) {
  const Val* val = uf.GetVal(key);
  if (val == nullptr) return 0.0f;
  return val->type() == Val::INT ? static_cast<float>(val->int_value()) : val->float_value();
}

}  // namespace

// Fills phon_pos, then the scales, then the tables, and returns at the first failure. After false
// the object may hold a mix of new and earlier weights.
bool TargetWeightsModel::Populate(const TreeMap& params, const LinguisticAttributes& attributes) {
  const TreeMap* phon_pos_params = MapAt(params, "joint+segment+this+phon_pos");
  if (phon_pos_params == nullptr || !phon_pos.Populate(*phon_pos_params)) return false;
  for (int i = 0; i < kModelScales; ++i) {
    if (!ScaleAt(params, kModelScaleKeys[i], &scales[i])) return false;
  }
  for (int i = 0; i < kModelTables; ++i) {
    const TreeMap* table = MapAt(params, kModelTableKeys[i]);
    // Each table is read with the attribute mapping of its own feature's code table, found through
    // the key, so keys and tables must stay aligned by index.
    const ModelFeatureCode& code = kModelFeatureCodes[ModelFeatureIndex(kModelTableKeys[i])];
    if (table == nullptr || !tables[i].Populate(*table, attributes.mapping(code.table))) {
      return false;
    }
  }
  return true;
}

// The && chain reads the scales from left to right and stops at the first that fails; the fields
// after it are not touched. All seven are required.
bool TargetWeightsUnit::Populate(const TreeMap& params) {
  return ScaleAt(params, "f0", &f0) && ScaleAt(params, "vowel_f0", &vowel_f0) &&
         ScaleAt(params, "sonorant_f0", &sonorant_f0) &&
         ScaleAt(params, "threshold_df0", &threshold_df0) && ScaleAt(params, "dur", &dur) &&
         ScaleAt(params, "vowel_dur", &vowel_dur) &&
         ScaleAt(params, "threshold_ddur", &threshold_ddur);
}

bool JoinWeightsUnit::Populate(const TreeMap& params) {
  // The null test on unit must stay ahead of the first *unit in the chain below, which &&
  // evaluates in order.
  const TreeMap* unit = MapAt(params, "unit");
  return NumberAt(params, "join_add", &join_add) && unit != nullptr &&
         ScaleAt(*unit, "f0", &f0) && ScaleAt(*unit, "mfc", &mfc) &&
         ScaleAt(*unit, "htkz", &htkz) && ScaleAt(*unit, "duration", &duration) &&
         SubAt(*unit, "f0", "f0", &sub_f0) &&
         SubAt(*unit, "f0", "obstruent_f0", &sub_obstruent_f0) &&
         SubAt(*unit, "mfc", "mfc", &sub_mfc) &&
         SubAt(*unit, "mfc", "obstruent_mfc", &sub_obstruent_mfc);
}

bool SetWeights::Init(const TreeMap& config, const LinguisticAttributes& attributes,
                      std::string* reason) {
  std::string unused;
  // Gives the lambda a string to write to in every case, so it needs no null test of its own.
  if (reason == nullptr) reason = &unused;
  // The lines logged before name the key; `why` names the part.
  auto refuse = [reason](const char* why, bool log) {
    if (log) SONEL_ERROR("%s", why);
    *reason = why;
    return false;
  };
  reason->clear();
  if (!config.contains("join_function")) {
    return refuse("Join function details not specified", true);
  }
  const TreeMap* join_params = MapAt(config, "join_function");
  if (join_params == nullptr || !join.Populate(*join_params)) {
    return refuse("Join function details incomplete", false);
  }
  const Val* method = config.contains("target_cost_method") ? config.GetVal("target_cost_method")
                                                            : nullptr;
  // This method returns before the model and unit weights are read, so they keep their values: 0
  // for the scales and unit fields of a fresh object. A stray target_function earns a warning but
  // does not fail Init.
  if (method != nullptr && method->string_value() != nullptr &&
      *method->string_value() == "velkor") {
    if (!config.contains("target_weights")) {
      return refuse("Target weights details not specified", true);
    }
    if (config.contains("target_function")) {
      SONEL_WARN("Velkor should not have any target_function defined in the engine config file.");
    }
    return true;
  }
  if (!config.contains("target_function")) {
    return refuse("Target function details not specified", true);
  }
  const TreeMap* target = MapAt(config, "target_function");
  const TreeMap* model_params = target == nullptr ? nullptr : MapAt(*target, "model");
  if (model_params == nullptr || !model.Populate(*model_params, attributes)) {
    return refuse("Target function details incomplete", false);
  }
  if (config.flag("unit_scoring")) {
    // target cannot be null here, because a null one also made model_params null and returned
    // above.
    const TreeMap* unit_params = MapAt(*target, "unit");
    if (unit_params == nullptr || !unit.Populate(*unit_params)) {
      return refuse("Unit target function details incomplete", false);
    }
  }
  return true;
}

namespace {

// The code bytes of the scaled and the tabled features, looked up once.
struct CodeBytes {
  int scales[kModelScales];
  int tables[kModelTables];
  CodeBytes() {
    for (int i = 0; i < kModelScales; ++i) scales[i] = ModelFeatureIndex(kModelScaleKeys[i]);
    for (int i = 0; i < kModelTables; ++i) tables[i] = ModelFeatureIndex(kModelTableKeys[i]);
  }
};
// The static is built on the first call, which C++ guards against concurrent callers. Scoring a
// candidate then needs no lookup of feature keys.
const CodeBytes& Bytes() {
  static const CodeBytes bytes;
  return bytes;
}

}  // namespace

namespace {

// ModelTargetCost with its phone-position term given.
float ModelCost(const IOModelD& t, const IOModelD& m, const TargetWeightsModel& w, float phon_pos,
                TreeMap* diagnostics) {
  // The scaled terms in cost order, as indices into kModelScaleKeys.
  static const int kCostOrder[kModelScales] = {1, 0, 3, 4, 2};
  const CodeBytes& bytes = Bytes();
  float cost = 0.0f;
  // Float addition depends on its order, so this sequence is part of the result. With weights 1,
  // 2, 4, 8, 16 in key order and every flag different, the terms are added as 2, 1, 8, 16, 4.
  for (int k : kCostOrder) {
    const int byte = bytes.scales[k];
    const float term = t.codes[byte] != m.codes[byte] ? w.scales[k] : 0.0f;
    // Note copes with a null map itself; the test here spares building the DiagName string for
    // each term of each candidate.
    if (diagnostics != nullptr) Note(diagnostics, DiagName(kModelScaleKeys[k]).c_str(), term);
    cost += term;
  }
  Note(diagnostics, "phon_pos", phon_pos);
  cost += phon_pos;
  for (int i = 0; i < kModelTables; ++i) {
    const int byte = bytes.tables[i];
    const float term =
        global_cost_functions::ScaledTable(t.codes[byte], m.codes[byte], w.tables[i]);
    if (diagnostics != nullptr) Note(diagnostics, DiagName(kModelTableKeys[i]).c_str(), term);
    cost += term;
  }
  return cost;
}

}  // namespace

float ModelTargetCost(const IOModelD& t, const IOModelD& m, const TargetWeightsModel& w,
                      TreeMap* diagnostics) {
  return ModelCost(t, m, w, global_cost_functions::PhonPos(t.head.pair, m.head.pair, w.phon_pos),
                   diagnostics);
}

ModelTargetCostOfTarget::ModelTargetCostOfTarget(const IOModelD& target,
                                                 const TargetWeightsModel& weights)
    : target_(target), weights_(weights), phon_pos_(target.head.pair, weights.phon_pos) {}

// phon_pos_ was prepared from the target's pair in the constructor, so only the candidate's pair
// is handed over per call.
float ModelTargetCostOfTarget::Cost(const IOModelD& candidate, TreeMap* diagnostics) {
  return ModelCost(target_, candidate, weights_, phon_pos_.Cost(candidate.head.pair),
                   diagnostics);
}

float UnitTargetCost(const TreeMap& uf, const IOUnitFields& unit, const std::string& base_type,
                     const LinguisticAttributes& attributes, const TargetWeightsUnit& w,
                     TreeMap* diagnostics) {
  // Returns before the Note calls, so diagnostics gets no f0_cost or dur_cost from an empty uf.
  if (uf.size() == 0) return 0.0f;
  const size_t dash = base_type.find('-');
  // Splits at the first dash: "a-n" gives "a" and "n". Without a dash, substr(0, npos) is the
  // whole name and the right half stays empty.
  const std::string half[2] = {base_type.substr(0, dash),
                               dash == std::string::npos ? "" : base_type.substr(dash + 1)};
  bool vowel[2], sonorant[2];
  for (int i = 0; i < 2; ++i) {
    vowel[i] = attributes.InList(half[i], "vowel", false);
    sonorant[i] = attributes.InList(half[i], "nasal", false) ||
                  attributes.InList(half[i], "approximant", false) ||
                  attributes.InList(half[i], "lateral", false);
  }
  auto f0_weight = [&w, &vowel, &sonorant](int i) {
    // Vowel is tested before sonorant, so a half found in both kinds of list gets vowel_f0.
    return vowel[i] ? w.vowel_f0 : sonorant[i] ? w.sonorant_f0 : w.f0;
  };
  const float f0_cost =
      std::fabs(ItemFloat(uf, "val_f0_leftmid") - unit.f0_leftmid) * f0_weight(0) +
      std::fabs(ItemFloat(uf, "val_f0_rightmid") - unit.f0_rightmid) * f0_weight(1);
  float dur_cost = 0.0f;
  const char* keys[2] = {"val_duration_left", "val_duration_right"};
  const uint16_t ms[2] = {unit.duration_left, unit.duration_right};
  for (int i = 0; i < 2; ++i) {
    // A duration that is not positive has no logarithm: its term is 0
    // rather than an infinite or undefined cost.
    const float target = ItemFloat(uf, keys[i]);
    // Written as a negated comparison so that a NaN target is skipped as well.
    if (!(target > 0.0f) || ms[i] == 0) continue;
    // The unit's milliseconds become seconds to match uf. The distance measures a ratio: 0.1 s
    // against 50 ms gives ln 2, about 0.693, and so does 0.04 s against 80 ms.
    const float d = std::fabs(std::log(target) - std::log(ms[i] * 0.001f));
    // The threshold only gates the term: once it is reached the whole distance counts, not the
    // excess. With threshold 0.1 and vowel_dur 11, a distance of 0.693 costs about 7.62 and one of
    // 0.039 costs nothing.
    if (w.threshold_ddur <= d) dur_cost += d * (vowel[i] ? w.vowel_dur : w.dur);
  }
  Note(diagnostics, "f0_cost", f0_cost);
  Note(diagnostics, "dur_cost", dur_cost);
  return dur_cost + f0_cost;
}

}  // namespace sonel
}  // namespace speech
