#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/labels/english_hmm_labels.h"
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"
#include "speech/sonel/engine/hybrid/unit_selection_operations.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/prosody_transplanter.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/output_info_builder.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"

namespace speech {
namespace sonel {
namespace {

// The string under `key`; false after an ERROR line when it is absent
// ("Feature '<key>' not defined!") or no string.
bool RequiredString(const TreeMap& map, const char* key, std::string* value) {
  const Val* val = map.GetVal(key);
  if (val == nullptr) return false;
  if (val->string_value() == nullptr) {
    SONEL_ERROR("Feature '%s' is not a string", key);
    return false;
  }
  *value = *val->string_value();
  return true;
}

// The string under `key`, or `fallback` when it is absent.
std::string StringOr(const TreeMap& map, const char* key, const std::string& fallback) {
  if (!map.contains(key)) return fallback;
  const std::string* text = map.GetVal(key)->string_value();
  return text == nullptr ? fallback : *text;
}

// The integer under `key`; false when it is absent or no integer.
bool IntOf(const TreeMap& map, const char* key, int* value) {
  if (!map.contains(key) || map.GetVal(key)->type() != Val::INT) return false;
  *value = static_cast<int>(map.GetVal(key)->int_value());
  return true;
}

// The first specification under a word (through its first syllable's first
// phoneme) and the last one (through its last syllable's last phoneme).
const LinguisticItem* FirstSpecification(const LinguisticItem* word) {
  const LinguisticItem* syllable = word->first_daughter();
  const LinguisticItem* phoneme = syllable == nullptr ? nullptr : syllable->first_daughter();
  return phoneme == nullptr ? nullptr : phoneme->first_daughter();
}
const LinguisticItem* LastSpecification(const LinguisticItem* word) {
  const LinguisticItem* syllable = word->last_daughter();
  const LinguisticItem* phoneme = syllable == nullptr ? nullptr : syllable->last_daughter();
  return phoneme == nullptr ? nullptr : phoneme->last_daughter();
}

const UnitSelectionOperations*& InstalledOperations() {
  static const UnitSelectionOperations* operations = LibraryUnitSelectionOperations();
  return operations;
}

// Diphone units leave the utterance's leading pause without a
// specification: the first diphone's left half is that pause, its right
// half the first phone, whose model the HMM voice would otherwise speak
// over both. When the label step gave the first specification the leading
// pause's label (kLeadingPauseLabelName), a specification under the
// leading pause phoneme is put before it with that label and the left
// half's duration (F0 points and morph flags copied), and the first keeps
// its right half, so that the HMM voice starts with the units' silence.
// Nothing changes without that label, a pause phoneme free of
// specifications before the first one, or a positive left half.
void GiveLeadingPauseItsModel(LinguisticUtterance* utterance) {
  LinguisticItem* first = utterance->specifications()->head();
  if (first == nullptr || !first->contains(kLeadingPauseLabelName)) return;
  LinguisticItem* pause = first->parent() == nullptr ? nullptr : first->parent()->prev();
  if (pause == nullptr || pause->first_daughter() != nullptr) return;
  const Val* path_val = first->contains("path_0") ? first->GetVal("path_0") : nullptr;
  const TreeMap* path = path_val == nullptr ? nullptr : path_val->feats();
  Val* uf_val = first->contains("uf") ? first->GetVal("uf") : nullptr;
  TreeMap* uf = uf_val == nullptr ? nullptr : uf_val->feats();
  if (path == nullptr || uf == nullptr || !path->contains("val_duration_left") ||
      !path->contains("val_duration_right") || !first->contains("morph")) {
    return;
  }
  const float left = path->GetVal("val_duration_left")->float_value();
  const float right = path->GetVal("val_duration_right")->float_value();
  if (!(left > 0.0f) || !(right > 0.0f)) return;
  std::string label, name;
  first->GetString(kLeadingPauseLabelName, &label);
  auto* spec = new LinguisticItem;
  spec->set(HmmLabelGenerator::kHmmLabelName, label);
  if (pause->contains("name") && pause->GetString("name", &name)) spec->set("name", name);
  spec->set_val("morph", new Val(*first->GetVal("morph")));
  TreeMap* pause_uf = spec->features().add("uf");
  for (const char* point :
       {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
    if (uf->contains(point)) pause_uf->set_val(point, new Val(*uf->GetVal(point)));
  }
  Val* duration = new Val;
  duration->SetFloat(left);
  pause_uf->set_val("val_duration", duration);
  duration = new Val;
  duration->SetFloat(right);
  uf->set_val("val_duration", duration);
  utterance->specifications()->InsertBefore(first, spec);
  pause->first_daughter(spec);
}

// A float of a feature map, or `fallback`.
float FloatOr(const TreeMap& map, const char* key, float fallback) {
  if (!map.contains(key)) return fallback;
  const Val* val = map.GetVal(key);
  if (val->type() == Val::FLOAT) return val->float_value();
  if (val->type() == Val::INT) return static_cast<float>(val->int_value());
  return fallback;
}

void SetFloatFeature(TreeMap* map, const char* key, float value) {
  Val* val = new Val;
  val->SetFloat(value);
  map->set_val(key, val);
}

// A diphone specification carries the HMM label of the phone it lies
// under, its right phone, but spans the selected diphone: from the middle
// of the phone before to the middle of its own. Spoken so, every phone
// model would sound half a phone early and last as long as the mean of its
// own phone and the one before, which blurs the durations of short and
// long phones into each other. The targets therefore move onto the phone:
// a specification's duration becomes its unit's right half and the next
// unit's left half (the last keeps its right half, the trailing pause; the
// first also its left half unless a leading pause specification took it),
// and its F0 points are those of the same stretch (the unit's middle,
// right middle and end, the next unit's left middle and middle). The
// total stays the units' total.
void SpeakEveryPhoneModelOverItsPhone(LinguisticUtterance* utterance) {
  std::vector<LinguisticItem*> specs;
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    const Val* path = spec->contains("path_0") ? spec->GetVal("path_0") : nullptr;
    const Val* uf = spec->contains("uf") ? spec->GetVal("uf") : nullptr;
    if (path == nullptr || path->feats() == nullptr || uf == nullptr || uf->feats() == nullptr) {
      continue;
    }
    specs.push_back(spec);
  }
  if (specs.empty()) return;
  const bool leading_pause = utterance->specifications()->head() != specs.front();
  struct Stretch {
    float left, right, first, leftmid, mid, rightmid, last;
  };
  std::vector<Stretch> units;
  for (const LinguisticItem* spec : specs) {
    const TreeMap& path = *spec->GetVal("path_0")->feats();
    const float mid = FloatOr(path, "val_f0_mid", 0.0f);
    units.push_back({FloatOr(path, "val_duration_left", 0.0f),
                     FloatOr(path, "val_duration_right", 0.0f), FloatOr(path, "val_f0_first", 0.0f),
                     FloatOr(path, "val_f0_leftmid", mid), mid, FloatOr(path, "val_f0_rightmid", mid),
                     FloatOr(path, "val_f0_last", mid)});
  }
  for (size_t i = 0; i < specs.size(); ++i) {
    TreeMap* uf = specs[i]->GetVal("uf")->feats();
    const Stretch& u = units[i];
    const Stretch* next = i + 1 < units.size() ? &units[i + 1] : nullptr;
    float duration = u.right + (next != nullptr ? next->left : 0.0f);
    if (i == 0 && !leading_pause) duration += u.left;
    SetFloatFeature(uf, "val_duration", duration);
    SetFloatFeature(uf, "val_f0_first", u.mid);
    SetFloatFeature(uf, "val_f0_leftmid", u.rightmid);
    SetFloatFeature(uf, "val_f0_mid", u.last);
    SetFloatFeature(uf, "val_f0_rightmid", next != nullptr ? next->leftmid : u.last);
    SetFloatFeature(uf, "val_f0_last", next != nullptr ? next->mid : u.last);
  }
}

// A word's pitch and duration factors of the markup (a token's
// "voicemod" map "word": "f0" and "dur") are realised by the unit wave
// generation on the chosen units, relative to each unit's own f0 and
// duration. The HMM pass of Vantok only predicts the targets the units are
// chosen by: given the factors too, it raises (or shortens) the targets,
// the units nearest them are already higher, and the wave generation
// scales those once more (f0 1.5 came out 1.69). While this lives, the
// factors are set aside, so that the targets are the voice's own
// prediction and the markup is applied once, as on the unit road; pauses
// and the advanced instructions stay.
class WordFactorsSetAside {
 public:
  explicit WordFactorsSetAside(LinguisticUtterance* utterance) {
    for (LinguisticItem* token = utterance->tokens()->head(); token != nullptr;
         token = token->next()) {
      TreeMap* word = WordMap(token);
      if (word == nullptr) continue;
      for (const char* key : {"f0", "dur"}) {
        if (!word->contains(key)) continue;
        kept_.push_back({token, key, new Val(*word->GetVal(key))});
        word->Erase(key);
      }
    }
  }
  ~WordFactorsSetAside() {
    for (const Kept& kept : kept_) {
      TreeMap* word = WordMap(kept.token);
      if (word != nullptr) {
        word->set_val(kept.key, kept.value);
      } else {
        delete kept.value;
      }
    }
  }
  WordFactorsSetAside(const WordFactorsSetAside&) = delete;
  WordFactorsSetAside& operator=(const WordFactorsSetAside&) = delete;

 private:
  struct Kept {
    LinguisticItem* token;
    const char* key;
    Val* value;  // owned until put back
  };

  static TreeMap* WordMap(LinguisticItem* token) {
    Val* voicemod = token->contains("voicemod") ? token->GetVal("voicemod") : nullptr;
    TreeMap* map = voicemod == nullptr ? nullptr : voicemod->feats();
    Val* word = map == nullptr || !map->contains("word") ? nullptr : map->GetVal("word");
    return word == nullptr ? nullptr : word->feats();
  }

  std::vector<Kept> kept_;
};

// The HMM pass of Vantok times its specifications and phonemes by the
// targets it plans ("start", "mid", "end"). The chosen units take other
// times, which the wave generation writes as each unit is made; left in
// place, the planned ones would time a buffered request's events (and its
// marks) until the units replace them, up to a word off. Only the units'
// times count, so the planned ones go once the targets are taken.
void ForgetPlannedTimes(LinguisticUtterance* utterance) {
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    for (const char* key : {"start", "mid", "end"}) spec->features().Erase(key);
  }
  for (LinguisticItem* phoneme = utterance->phonemes()->head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    for (const char* key : {"start", "end"}) phoneme->features().Erase(key);
  }
}

}  // namespace

const UnitSelectionOperations* SetUnitSelectionOperations(
    const UnitSelectionOperations* operations) {
  const UnitSelectionOperations* before = InstalledOperations();
  InstalledOperations() = operations;
  return before;
}

const UnitSelectionOperations* GetUnitSelectionOperations() { return InstalledOperations(); }

// ---- Construction and ownership ----

HybridSynthesizer::HybridSynthesizer() = default;

HybridSynthesizer::~HybridSynthesizer() {
  delete audio_collection_;
  if (own_caf_) delete caf_;
  if (own_hmm_voice_) delete hmm_voice_;
  if (own_usel_voice_) delete usel_voice_;
}

void HybridSynthesizer::set_hmm_voice(const hmm::HmmVoice* voice) {
  if (own_hmm_voice_ && hmm_voice_ != voice) delete hmm_voice_;
  // The voice's synthesis operations are not const but only read the voice.
  hmm_voice_ = const_cast<hmm::HmmVoice*>(voice);
}

void HybridSynthesizer::set_usel_voice(const UnitSelectionVoice* voice) {
  if (own_usel_voice_ && usel_voice_ != voice) delete usel_voice_;
  usel_voice_ = const_cast<UnitSelectionVoice*>(voice);
}

void HybridSynthesizer::set_caf(const CompositeAudio* caf) {
  delete audio_collection_;
  audio_collection_ = nullptr;
  if (own_caf_ && caf_ != caf) delete caf_;
  caf_ = caf;
  if (caf_ != nullptr) audio_collection_ = NewCompositeAudioCollection(caf_);
}

TreeMap* HybridSynthesizer::mutable_params() const {
  // The HMM voice's interface takes the map mutable; it only reads it.
  return const_cast<TreeMap*>(params());
}

// ---- Utterance helpers ----

LinguisticUtterance* HybridSynthesizer::FastifyUtterance(LinguisticUtterance* utterance) const {
  if (usel_voice_ != nullptr) usel_voice_->FastifyUtterance(utterance, linguistic_attributes());
  return utterance;
}

void HybridSynthesizer::FastifyUtterance(SynthesisOutput* output) const {
  if (output != nullptr) FastifyUtterance(output->utterance);
}

void HybridSynthesizer::DefastifyUtterance(LinguisticUtterance* utterance) const {
  if (usel_voice_ != nullptr) usel_voice_->DefastifyUtterance(utterance);
}

void HybridSynthesizer::DeleteSynthesisOutput(SynthesisOutput* output) const {
  if (output == nullptr) return;
  if (output->utterance != nullptr) DefastifyUtterance(output->utterance);
  delete output;
}

bool HybridSynthesizer::SaveVoice(tts::FileResource* file) const {
  if (usel_voice_ != nullptr) usel_voice_->Save(file);
  if (hmm_voice_ != nullptr) hmm_voice_->Save(file);
  return true;
}

bool HybridSynthesizer::SaveMemoryMappedVoice(tts::FileResource* file) const {
  if (usel_voice_ != nullptr && !usel_voice_->SaveMemoryMapped(file)) return false;
  return hmm_voice_ == nullptr || hmm_voice_->Save(file);
}

bool HybridSynthesizer::GenerateOutputInfo(const SynthesisOutput* output,
                                           tts::output_info::Utterance* info) const {
  return output_info::BuildOutputInfoUtterance(output, info);
}

// ---- Synthesis ----

bool HybridSynthesizer::WordIdsToUnits(SynthesisOutput* output) const {
  if (!WordIdsToUtterance(output)) return false;
  int n_best = 1;
  IntOf(*params(), "n_best", &n_best);
  return Synthesize(output, n_best, nullptr, nullptr);
}

bool HybridSynthesizer::Synthesize(SynthesisOutput* output, int n_best,
                                   const Track* prosody_track,
                                   const LinguisticUtterance* prosody_utterance) const {
  if (output == nullptr || output->utterance == nullptr || params() == nullptr) {
    SONEL_ERROR("Synthesis needs an utterance and a voice configuration");
    return false;
  }
  // The target features are freed however synthesis ends (a cancel stops
  // the target cost or the search midway); a search still committing frees
  // them when its path is complete.
  struct FreeTargetFeatures {
    const HybridSynthesizer* synthesizer;
    SynthesisOutput* output;
    ~FreeTargetFeatures() {
      if (output->pending_units == nullptr) synthesizer->DefastifyUtterance(output->utterance);
    }
  } free_target_features{this, output};
  const TreeMap& config = *params();
  std::string method;
  if (!RequiredString(config, "synthesis_method", &method)) return false;
  const std::string hybrid_type = StringOr(config, "hybrid_type", "none");
  std::string prosody = StringOr(config, "prosody_method", "");
  if (prosody_track != nullptr) prosody = "copycat";
  // The copycat road needs its reference; without it synthesis fails.
  auto copycat = [&]() {
    if (prosody_track == nullptr || prosody_utterance == nullptr) {
      SONEL_ERROR("Copycat prosody needs a prosody track and a prosody utterance");
      return false;
    }
    std::string unit_type;
    return RequiredString(config, "unit_type", &unit_type) &&
           CopyCatProsody(output->utterance, *prosody_track, *prosody_utterance, unit_type);
  };
  bool ok = false;
  if (method == "hmm") {
    if (prosody == "unit_selection") {
      if (!Pimlo(output, n_best, true)) return false;
      // An utterance of pauses only takes no prosody from units.
      output->parametric = UtteranceHasSpeech(*output->utterance, linguistic_attributes());
    } else if (prosody == "copycat") {
      if (!copycat()) return false;
      output->parametric = true;
    }
    if (prosody_track != nullptr) output->parametric = true;
    // A buffered caller's state synthesizes the utterance itself; a whole
    // pass here would only double the work.
    ok = output->buffered || Hmm(output);
    output->whole_wave_made = ok && !output->buffered && output->wave != nullptr;
  } else if (method == "unit_selection") {
    if (prosody == "hmm") {
      if (!Vantok(output, n_best, true)) return false;
    } else if (prosody == "copycat") {
      if (!copycat()) return false;
    }
    ok = hybrid_type == "tavrin" ? Tavrin(output, caf_, n_best)
                                 : SelectUnits(output, n_best, output->buffered);
  } else if (method == "embedded_hmm") {
    // The embedded voices synthesize frame by frame only.
    SONEL_ERROR("Unknown synthesis method '%s' for a whole request: the embedded voice serves "
                "buffered requests only",
                method.c_str());
    return false;
  } else {
    SONEL_ERROR("Unknown synthesis method '%s'", method.c_str());
    return false;
  }
  return ok;
}

bool HybridSynthesizer::RunSearch(const std::string& cost_function_set, int n_best,
                                  LinguisticUtterance* utterance) const {
  if (cost_function_set != "D" && cost_function_set != "DI") {
    SONEL_ERROR("Unknown synthesis method: %s", cost_function_set.c_str());
    return false;
  }
  auto search = UnitSelectionOperation(&UnitSelectionOperations::join_cost_search, "search");
  if (search == nullptr) return false;
  // A non-positive count asks for the one best path.
  const unsigned paths = static_cast<unsigned>(std::max(n_best, 1));
  return search(cost_function_set, *params(), *usel_voice_, paths, utterance);
}

bool HybridSynthesizer::UnitSelection(SynthesisOutput* output, int n_best) const {
  return SelectUnits(output, n_best, false);
}

// Whether the search may commit as it goes: one best path, and no word
// with an "alternative", whose second search needs the first path whole.
bool HybridSynthesizer::MayCommitAsItGoes(const SynthesisOutput& output, int n_best) const {
  if (n_best > 1) return false;
  for (const LinguisticItem* word = output.utterance->words()->head(); word != nullptr;
       word = word->next()) {
    if (word->contains("alternative")) return false;
  }
  const UnitSelectionOperations* operations = GetUnitSelectionOperations();
  return operations != nullptr && operations->start_committing_search != nullptr;
}

bool HybridSynthesizer::SelectUnits(SynthesisOutput* output, int n_best, bool streaming) const {
  if (usel_voice_ == nullptr) {
    SONEL_ERROR("Not a unit selection voice!");
    return false;
  }
  const TreeMap& config = *params();
  LinguisticUtterance* utterance = output->utterance;
  // Nothing but pauses (a request of punctuation or symbols only) has no
  // unit to select (the voice's fallback would speak a vowel instead): the
  // request succeeds with an empty wave.
  if (!UtteranceHasSpeech(*utterance, linguistic_attributes())) {
    SONEL_INFO("The utterance has nothing but silence: no units to select");
    return true;
  }
  if (!usel_voice_->FastifyUtterance(utterance, linguistic_attributes())) {
    SONEL_ERROR("Failed to attach the target features");
    return false;
  }
  std::string target_cost, cost_function_set;
  if (!RequiredString(config, "target_cost_method", &target_cost) ||
      !RequiredString(config, "cost_function_set", &cost_function_set)) {
    return false;
  }
  if (target_cost == "manhattan" && streaming && !usel_voice_->IsFlexible() &&
      (cost_function_set == "D" || cost_function_set == "DI") &&
      MayCommitAsItGoes(*output, n_best)) {
    output->pending_units = GetUnitSelectionOperations()->start_committing_search(
        cost_function_set, config, *usel_voice_, utterance);
    if (output->pending_units != nullptr) return true;
  }
  if (target_cost == "manhattan") {
    if (usel_voice_->IsFlexible()) {
      SONEL_ERROR("Flexible target cost is not supported for synthesis");
    } else {
      if (cost_function_set != "D" && cost_function_set != "DI") {
        SONEL_ERROR("Unknown cost function set '%s' for Manhattan", cost_function_set.c_str());
        return false;
      }
      auto cost = UnitSelectionOperation(&UnitSelectionOperations::manhattan_target_cost,
                                         "target cost");
      if (cost == nullptr || !cost(cost_function_set, *usel_voice_, config, utterance)) {
        if (!mirel::Cancelled()) SONEL_ERROR("Target cost failed");
        return false;
      }
    }
  } else if (target_cost == "velkor") {
    // The search would find no scores to choose from.
    SONEL_ERROR("Velkor currently not supported on Android devices!");
    return false;
  } else {
    SONEL_ERROR("Unknown target cost method: %s", target_cost.c_str());
    return false;
  }
  if (usel_voice_->IsFlexible()) {
    SONEL_ERROR("Flexible join cost is not supported for synthesis");
    return false;
  }
  if (!RunSearch(cost_function_set, n_best, utterance)) return false;
  return SearchAlternatives(cost_function_set, output);
}

bool HybridSynthesizer::SearchAlternatives(const std::string& cost_function_set,
                                           SynthesisOutput* output) const {
  LinguisticUtterance* utterance = output->utterance;
  int greatest_key = 0;
  for (const LinguisticItem* word = utterance->words()->head(); word != nullptr;
       word = word->next()) {
    if (!word->contains("alternative")) continue;
    const TreeMap* alternative = word->GetVal("alternative")->feats();
    if (alternative == nullptr) continue;
    int key = 0;
    if (!IntOf(*alternative, "key", &key)) {
      SONEL_ERROR("Feature 'key' not defined!");
      return false;
    }
    greatest_key = std::max(greatest_key, key);
    int span = 1;
    IntOf(*alternative, "span", &span);
    const LinguisticItem* last_word = word;
    for (int i = 1; i < span && last_word->next() != nullptr; ++i) last_word = last_word->next();
    const LinguisticItem* first = FirstSpecification(word);
    const LinguisticItem* last = LastSpecification(last_word);
    for (LinguisticItem* spec = const_cast<LinguisticItem*>(first); spec != nullptr;
         spec = spec->next()) {
      spec->set("unit_free", true);
      spec->set("nbest_use_path", key);
      if (spec == last) break;
    }
  }
  if (greatest_key == 0) return true;
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    if (spec->contains("unit_free")) continue;
    Val* path = spec->contains("path_0") ? spec->GetVal("path_0") : nullptr;
    const TreeMap* path_map = path == nullptr ? nullptr : path->feats();
    if (path_map == nullptr || !path_map->contains("unit_id")) {
      SONEL_ERROR("Feature 'path_0.unit_id' not defined!");
      return false;
    }
    spec->set_val("unit_fix", new Val(*path_map->GetVal("unit_id")));
  }
  output->path_index = greatest_key - 1;
  return RunSearch(cost_function_set, greatest_key + 1, utterance);
}

bool HybridSynthesizer::Hmm(SynthesisOutput* output) const {
  if (hmm_voice_ == nullptr) {
    SONEL_ERROR("HMM synthesis error");
    return false;
  }
  // The voice takes the output's copycat flag as its argument.
  const bool ok = hmm_voice_->Synthesize(mutable_params(), output->parametric, output);
  if (!ok && !mirel::Cancelled()) SONEL_ERROR("HMM synthesis error");
  return ok;
}

bool HybridSynthesizer::Pimlo(SynthesisOutput* output, int n_best, bool skip_last) const {
  output->parametric = false;
  if (!UnitSelection(output, n_best)) return false;
  // Only pauses: the HMM voice speaks them with its own durations.
  if (!UtteranceHasSpeech(*output->utterance, linguistic_attributes())) {
    return skip_last || Hmm(output);
  }
  std::string unit_type;
  if (!RequiredString(*params(), "unit_type", &unit_type)) return false;
  const std::string copycat_type = StringOr(*params(), "copycat_type", "all");
  if (!TransplantProsody(output->utterance, unit_type == "phone", copycat_type)) return false;
  if (unit_type != "phone") {
    GiveLeadingPauseItsModel(output->utterance);
    SpeakEveryPhoneModelOverItsPhone(output->utterance);
  }
  if (skip_last) return true;
  output->parametric = true;
  return Hmm(output);
}

bool HybridSynthesizer::Vantok(SynthesisOutput* output, int n_best, bool skip_last) const {
  output->parametric = false;
  {
    const WordFactorsSetAside unmodified(output->utterance);
    // Only the predicted durations and F0 are kept: the HMM voice makes no
    // waveform of them.
    output->prosody_only = true;
    const bool ok = Hmm(output);
    output->prosody_only = false;
    if (!ok) return false;
  }
  delete output->wave;
  output->wave = nullptr;
  delete output->second_track;
  output->second_track = nullptr;
  output->parametric = true;
  std::string unit_type;
  if (!RequiredString(*params(), "unit_type", &unit_type)) return false;
  if (!TransplantProsody(output->utterance, unit_type == "phone", "all")) return false;
  ForgetPlannedTimes(output->utterance);
  if (!skip_last && !UnitSelection(output, n_best)) return false;
  output->parametric = false;
  return true;
}

bool HybridSynthesizer::Tavrin(SynthesisOutput*, const CompositeAudio*, int) const {
  SONEL_ERROR("Tavrin: Currently not supported");
  return false;
}

bool HybridSynthesizer::CopyCatProsody(LinguisticUtterance* utterance, const Track& track,
                                       const LinguisticUtterance& prosody_utterance,
                                       const std::string& unit_type) const {
  return ProsodyTransplanter().CopyCat(utterance, track, prosody_utterance, unit_type);
}

bool HybridSynthesizer::TransplantProsody(LinguisticUtterance* utterance, bool phone_units,
                                          const std::string& copycat_type) const {
  return ProsodyTransplanter().Transplant(utterance, phone_units, copycat_type);
}

// ---- Waveform generation ----

bool HybridSynthesizer::UnitsToWaveWhole(SynthesisOutput* output) const {
  if (output == nullptr || output->utterance == nullptr || params() == nullptr) {
    SONEL_ERROR("Waveform generation needs an utterance and a voice configuration");
    return false;
  }
  const TreeMap& config = *params();
  if (StringOr(config, "hybrid_type", "none") == "faldor") {
    SONEL_ERROR("Faldor synthesizer not available in Android");
    return false;
  }
  std::string method;
  if (!RequiredString(config, "synthesis_method", &method)) return false;
  if (method == "hmm" || method == "tavrin") {
    if (hmm_voice_ == nullptr) {
      SONEL_ERROR("No HMM voice");
      return false;
    }
    // Synthesize made the wave from the same utterance and flag already: a
    // second synthesis would give the same samples at twice the cost.
    if (output->whole_wave_made && output->wave != nullptr) return true;
    return hmm_voice_->Synthesize(mutable_params(), output->parametric, output);
  }
  if (method == "embedded_hmm") {
    // The embedded voices only generate in buffers.
    SONEL_ERROR("Whole synthesis is not supported for '%s'", method.c_str());
    return false;
  }
  auto generate = UnitSelectionOperation(&UnitSelectionOperations::generate_whole,
                                         "wave generation");
  if (generate == nullptr) return false;
  int path_index = 0;
  if (IntOf(config, "spec_path_id", &path_index)) output->path_index = path_index;
  if (!generate(config, audio_collection_, linguistic_attributes(), 0, output)) return false;
  // An utterance of pauses only has no unit times (its wave is empty).
  if (output->utterance->phonemes()->head() != nullptr &&
      UtteranceHasSpeech(*output->utterance, linguistic_attributes())) {
    output->utterance->AddPhoneTimesFromDiphones();
  }
  return true;
}

SynthesisState* HybridSynthesizer::InitStreaming(SynthesisOutput* output) const {
  if (output == nullptr || output->utterance == nullptr || params() == nullptr) {
    SONEL_ERROR("Streaming needs an utterance and a voice configuration");
    return nullptr;
  }
  std::string method;
  if (!RequiredString(*params(), "synthesis_method", &method)) return nullptr;
  if (method == "hmm" || method == "embedded_hmm") {
    if (hmm_voice_ == nullptr) {
      SONEL_ERROR("No HMM voice");
      return nullptr;
    }
    // The copycat flag Synthesize set (the units' or a reference's prosody)
    // holds for the buffered F0 as for the whole one.
    if (output->parametric) {
      return hmm_voice_->CreateCopycatSynthesisState(mutable_params(), nullptr,
                                                     output->utterance);
    }
    return hmm_voice_->CreateSynthesisState(mutable_params(), nullptr, output->utterance);
  }
  return new UnitSelectionSynthesisState;
}

unsigned int HybridSynthesizer::UnitsToWaveStreamed(SynthesisOutput* output, short* samples,
                                                    unsigned int capacity,
                                                    SynthesisState* state) const {
  if (params() == nullptr || state == nullptr) {
    SONEL_ERROR("Streaming needs a voice configuration and a state");
    return 0;
  }
  const TreeMap& config = *params();
  std::string method;
  if (!RequiredString(config, "synthesis_method", &method)) {
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  if (method == "hmm" || method == "embedded_hmm" || method == "tavrin") {
    if (method == "tavrin" && StringOr(config, "unit_type", "") == "phone") {
      SONEL_ERROR("Phone Tavrin is not supported yet");
      state->set_status(SYNTHESIS_FAILED);
      return 0;
    }
    if (hmm_voice_ == nullptr) {
      SONEL_ERROR("No HMM voice");
      state->set_status(SYNTHESIS_FAILED);
      return 0;
    }
    const int written = hmm_voice_->GenerateBuffer(output, samples, capacity, state);
    return written < 0 ? 0 : static_cast<unsigned int>(written);
  }
  auto generate = UnitSelectionOperation(&UnitSelectionOperations::generate_buffered,
                                         "wave generation");
  if (generate == nullptr) {
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  return generate(config, audio_collection_, linguistic_attributes(), BufferedWaveCoding(config),
                  output, samples, capacity, state);
}

int HybridSynthesizer::SamplingRate() const {
  auto caf_rate = [this]() {
    if (caf_ == nullptr) {
      SONEL_ERROR("Invalid composite audio!");
      return -1;
    }
    return caf_->sample_rate();
  };
  if (hmm_voice_ != nullptr && usel_voice_ == nullptr) {
    return static_cast<int>(hmm_voice_->sample_rate());
  }
  if (hmm_voice_ == nullptr && usel_voice_ != nullptr) return caf_rate();
  std::string method;
  if (params() == nullptr || !RequiredString(*params(), "synthesis_method", &method)) return -1;
  if (method == "hmm") {
    return hmm_voice_ == nullptr ? -1 : static_cast<int>(hmm_voice_->sample_rate());
  }
  if (method == "unit_selection") return caf_rate();
  SONEL_ERROR("Unknown synthesis method");
  return -1;
}

// ---- Loading ----

bool HybridSynthesizer::LoadVoice(tts::FileResource* file) {
  if (!CompileLinguisticAttributes()) return false;
  if (file == nullptr) return false;
  while (true) {
    const int64_t start = file->Tell();
    const voiceinfo::Type type = VoiceInfo().Load(file);
    if (type == voiceinfo::UNKNOWN) {
      // Only an empty last line ends the file; a line of anything else is a
      // section this loader cannot read, also when it is the last.
      if (file->eof() && file->Tell() - start <= 2) return true;
      SONEL_ERROR("Unsupported voice type");
      return false;
    }
    if (type == voiceinfo::ASCII || type == voiceinfo::MEMORY_MAPPED) {
      const bool mapped = type == voiceinfo::MEMORY_MAPPED;
      auto manufacture =
          UnitSelectionOperation(&UnitSelectionOperations::manufacture_voice, "voices");
      std::unique_ptr<UnitSelectionVoice> voice(
          manufacture == nullptr ? nullptr : manufacture(*params(), mapped));
      if (voice == nullptr) return false;
      // The build-time voice names its recordings through the composite audio.
      auto* flexible = dynamic_cast<FlexibleUnitSelectionVoice*>(voice.get());
      if (flexible != nullptr) flexible->blocks()->data.set_audio_collection(caf_);
      if (!(mapped ? voice->LoadMemoryMapped(file) : voice->LoadStreamed(file))) return false;
      if (!voice->Init(*params(), *linguistic_attributes())) return false;
      set_usel_voice(voice.release());
    } else if (!LoadHmmVoice(file, false)) {
      SONEL_ERROR("Failed to load HMM voice!");
      return false;
    }
    if (file->eof()) return true;
  }
}

bool HybridSynthesizer::LoadHmmVoice(tts::FileResource* file, bool read_header) {
  if (read_header && VoiceInfo().Load(file) == voiceinfo::UNKNOWN) {
    SONEL_ERROR("Cannot determine voice type");
    return false;
  }
  std::unique_ptr<hmm::HmmVoice> voice(hmm::ManufactureFullVoice(file));
  if (voice == nullptr) return false;
  if (!voice->Load(file, mutable_params())) {
    set_hmm_voice(nullptr);
    return false;
  }
  set_hmm_voice(voice.release());
  return true;
}

bool HybridSynthesizer::LoadSpecializedData(const ProjectFile* project,
                                            const FileResourceFactoryBase* file_factory,
                                            const FileResourceFactoryBase* memory_factory,
                                            bool use_memory_factory,
                                            ProjectResourceHolder* holder) {
  if (project == nullptr || holder == nullptr) return false;
  const FileResourceFactoryBase* factory = use_memory_factory ? memory_factory : file_factory;
  if (factory == nullptr) return false;
  if (!project->contains("CompositeAudioFile")) {
    SONEL_ERROR("'CompositeAudioFile' is not defined");
    return false;
  }
  holder->composite_audio_file.reset(factory->Create());
  const char* caf_name = project->get("CompositeAudioFile");
  SONEL_INFO("Loading composite audio file \"%s\" ...", caf_name == nullptr ? "" : caf_name);
  if (holder->composite_audio_file == nullptr ||
      !project->Open(holder->composite_audio_file.get(), "CompositeAudioFile",
                     tts::FileResource::Hint(1))) {
    SONEL_ERROR("Failed to load \"CompositeAudioFile\" \"%s\" from project file",
                caf_name == nullptr ? "" : caf_name);
    return false;
  }
  if (!LoadCompositeAudioIndex(holder->composite_audio_file.get())) {
    SONEL_ERROR("Failed to load composite audio");
    return false;
  }
  if (project->contains("SecondaryVoiceFile")) {
    holder->secondary_voice_file.reset(factory->Create());
    const char* name = project->get("SecondaryVoiceFile");
    SONEL_INFO("Loading secondary voice \"%s\" ...", name == nullptr ? "" : name);
    if (holder->secondary_voice_file == nullptr ||
        !project->Open(holder->secondary_voice_file.get(), "SecondaryVoiceFile",
                       tts::FileResource::Hint(1))) {
      SONEL_ERROR("Failed to load \"SecondaryVoiceFile\" \"%s\" from project file",
                  name == nullptr ? "" : name);
      return false;
    }
    if (!LoadHmmVoice(holder->secondary_voice_file.get(), true)) {
      SONEL_ERROR("Failed to load HMM voice");
      return false;
    }
  }
  return true;
}

bool HybridSynthesizer::LoadCompositeAudioIndex(tts::FileResource* file) {
  auto make = UnitSelectionOperation(&UnitSelectionOperations::new_composite_audio,
                                     "composite audio");
  std::unique_ptr<CompositeAudio> caf(make == nullptr ? nullptr : make());
  if (caf == nullptr || !caf->LoadIndex(file)) return false;
  set_caf(caf.release());
  return true;
}

// Registered once under its configured name; an earlier entry stays.
static SynthesizerRegisterer<HybridSynthesizer> HybridSynthesizer_registerer("unit_selection");

}  // namespace sonel
}  // namespace speech
