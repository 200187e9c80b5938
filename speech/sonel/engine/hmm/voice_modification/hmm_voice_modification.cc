/*
 * Applies word-level markup to an utterance's models: pauses and duration factors change state
 * durations, and F0 factors shift or widen the log F0 contour. Init checks that specifications and
 * models match one to one and sets active_, without which the modifying methods leave their data
 * as it is. ModifyDurations then rewrites the durations and records in stretch_ how much each
 * model grew, which DynamicsScale reads. The F0 methods walk frames by those state durations, so
 * they belong after ModifyDurations, with a voicing mask built from the same durations. F0 rows
 * exist for voiced frames only, so each walk keeps a frame counter and a separate row counter.
 */
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr float kMinFactor = 0.1f;
constexpr float kMaxFactor = 10.0f;
constexpr float kMaxPauseSeconds = 20.0f;
// Natural logarithms of 50 Hz and 400 Hz; every log F0 value changed below is clamped between
// them.
constexpr float kMinLogF0 = 3.91202f;
constexpr float kMaxLogF0 = 5.99146f;

const char kVoiceModKey[] = "voicemod";
const char kWordKey[] = "word";
const char kPauseKey[] = "pause";

// The word of a specification item (phoneme, syllable, word); null when a
// link is missing.
const LinguisticItem* WordOf(const LinguisticItem* spec) {
  // Three steps up reach the word; callers take one more parent to get the token that carries the
  // markup.
  for (int level = 0; level < 3 && spec != nullptr; ++level) spec = spec->parent();
  return spec;
}

// The factor `key` of a token, clamped; 1 without markup or for a factor
// that is not finite.
float Factor(const LinguisticItem* token, const char* key) {
  // The factor sits at voicemod, then word, then key, as a float list of which the first element
  // counts. A missing level means 1, so unmarked tokens pass through unchanged.
  if (token == nullptr || !token->contains(kVoiceModKey)) return 1.0f;
  const TreeMap* voicemod = token->GetVal(kVoiceModKey)->feats();
  if (voicemod == nullptr || !voicemod->contains(kWordKey)) return 1.0f;
  const TreeMap* word = voicemod->GetVal(kWordKey)->feats();
  if (word == nullptr || !word->contains(key)) return 1.0f;
  const std::vector<float>* list = word->GetVal(key)->float_list();
  if (list == nullptr || list->empty()) return 1.0f;
  float factor = list->front();
  // NaN fails both comparisons below and would leave here unclamped, so it has to be caught first.
  if (!std::isfinite(factor)) {
    SONEL_WARN("Specified %s scaling factor (%f) is not finite, ignored.", key, factor);
    return 1.0f;
  }
  // Zero and negative factors are raised to 0.1 as well, which keeps the logarithm taken of the F0
  // factor finite.
  if (factor < kMinFactor) {
    SONEL_WARN("Specified %s scaling factor (%f) is smaller than its min value (%f), reset to %f.",
               key, factor, kMinFactor, kMinFactor);
    factor = kMinFactor;
  } else if (factor > kMaxFactor) {
    SONEL_WARN("Specified %s scaling factor (%f) is larger than its max value (%f), reset to %f.",
               key, factor, kMaxFactor, kMaxFactor);
    factor = kMaxFactor;
  }
  return factor;
}

// The f0 range factor of a token (its "f0_range"), within [0, kMaxRange];
// 1 without markup.
constexpr float kMaxRange = 4.0f;
// Zero is allowed here and flattens the contour to its mean. Out-of-range values are clamped
// without a warning: -1 becomes 0 and 9 becomes 4.
float RangeFactor(const LinguisticItem* token) {
  if (token == nullptr || !token->contains(kVoiceModKey)) return 1.0f;
  const TreeMap* voicemod = token->GetVal(kVoiceModKey)->feats();
  if (voicemod == nullptr || !voicemod->contains(kWordKey)) return 1.0f;
  const TreeMap* word = voicemod->GetVal(kWordKey)->feats();
  if (word == nullptr || !word->contains("f0_range")) return 1.0f;
  const std::vector<float>* list = word->GetVal("f0_range")->float_list();
  if (list == nullptr || list->empty() || !std::isfinite(list->front())) return 1.0f;
  return std::min(std::max(list->front(), 0.0f), kMaxRange);
}

// The pause of a word in seconds, 0 without one.
float Pause(const LinguisticItem* word) {
  // A negative pause is returned as it stands; ModifyDurations acts only on values above 0.
  float pause = 0;
  if (word != nullptr && word->contains(kPauseKey) && word->GetFloat(kPauseKey, &pause)) {
    return pause;
  }
  return 0;
}

// The duration pdf the model's states carry (that of the third state, or
// the last one of a shorter model).
unsigned DurationPdf(const MultiSpaceModel& model) {
  // The early return keeps num_states() - 1 from wrapping around. Five states give index 2, two
  // states give index 1.
  if (model.num_states() == 0) return 0;
  return model.state(std::min<uint32_t>(2, model.num_states() - 1)).duration_pdf;
}

}  // namespace

// The frame length is in seconds: a period of 80 samples at 16000 Hz gives 0.005. The casts come
// before the division, which would otherwise truncate to 0. A null models is accepted here and
// refused by Init.
HmmVoiceModification::HmmVoiceModification(const LinguisticUtterance& utterance,
                                           const SynthParams& params, UtteranceHmm* models)
    : utterance_(utterance),
      params_(params),
      models_(models),
      frame_length_(static_cast<float>(params.frame_period) /
                    static_cast<float>(params.sample_rate)) {}

bool HmmVoiceModification::Init() {
  if (models_ == nullptr) {
    SONEL_ERROR("Utterance HMM should be initialized before running VoiceModification.");
    return false;
  }
  if (models_->models.empty() || models_->total_frames == 0 || models_->total_states == 0) {
    SONEL_ERROR("Emtpy HMM utterance.");
    return false;
  }
  // Later walks advance the specification list and the model index together, so equal counts are
  // what keeps each model paired with its own word.
  const int num_specs = utterance_.specifications()->size();
  if (static_cast<size_t>(num_specs) != models_->models.size()) {
    SONEL_ERROR(
        "Numbers of specifications in linguistic utterance (%d) and models in utterance HMM (%d) "
        "are inconsistent.",
        num_specs, static_cast<int>(models_->models.size()));
    return false;
  }
  active_ = false;
  for (const LinguisticItem* token = utterance_.tokens()->head(); token != nullptr && !active_;
       token = token->next()) {
    if (token->contains(kVoiceModKey)) {
      active_ = true;
      break;
    }
    // A pause on any word is enough to activate the object, even without voicemod markup. The walk
    // stops explicitly at the token's last daughter rather than relying on next() to end there.
    for (const LinguisticItem* word = token->first_daughter(); word != nullptr;
         word = word->next()) {
      if (word->contains(kPauseKey)) {
        active_ = true;
        break;
      }
      if (word == token->last_daughter()) break;
    }
  }
  return true;
}

// Rebuilds total_frames from the changed models. A false return from inside the loop leaves that
// sum partial and earlier models already modified, so the models are not usable after a failure.
bool HmmVoiceModification::ModifyDurations() {
  if (!active_) return true;
  models_->total_frames = 0;
  stretch_.assign(models_->models.size(), 1.0f);
  // Shared by every set_total_dur call, across models as well, so it must not be reset inside the
  // loop.
  float carry = 0;
  const LinguisticItem* spec = utterance_.specifications()->head();
  for (size_t i = 0; i < models_->models.size() && spec != nullptr; ++i, spec = spec->next()) {
    MultiSpaceModel* model = models_->models[i];
    // Taken before both changes, so that stretch_ reflects the pause and the factor together.
    const uint32_t before = model->total_dur();
    const LinguisticItem* word = WordOf(spec);
    float pause = Pause(word);
    if (pause > 0) {
      pause = std::min(pause, kMaxPauseSeconds);
      // The pause replaces the model's duration rather than adding to it: 0.5 s at 0.005 s per
      // frame asks for 100 frames.
      if (!model->set_total_dur(pause / frame_length_, DurationPdf(*model), nullptr, &carry)) {
        return false;
      }
    }
    const float factor = Factor(word == nullptr ? nullptr : word->parent(), "dur");
    if (factor != 1.0f) {
      // Starts from the duration the pause may just have set, so a pause of 100 frames with a
      // factor of 2 asks for 200.
      const float frames = static_cast<float>(model->total_dur()) * factor;
      if (!model->set_total_dur(frames, DurationPdf(*model), nullptr, &carry)) return false;
    }
    // A model going from 10 to 20 frames records 2. One that had no frames keeps 1, which avoids
    // dividing by zero.
    if (before > 0) stretch_[i] = static_cast<float>(model->total_dur()) / before;
    models_->total_frames += model->total_dur();
  }
  // Longer pauses and slower words may not take the utterance past the
  // bound of a request.
  return models_->WithinRequestBound(frame_length_);
}

// Slower speech flattens the rates of change: with a stretch of 2, window 1 gives 0.5 and window 2
// gives 0.25. The static window, models that did not grow and an empty stretch_ all give 1.
float HmmVoiceModification::DynamicsScale(size_t model, int window) const {
  if (window <= 0 || model >= stretch_.size() || !(stretch_[model] > 1.0f)) return 1.0f;
  return std::pow(stretch_[model], -static_cast<float>(window));
}

// Calls scale(row, range) for each voiced frame whose token has a range factor other than 1. Here
// t counts all frames and v the voiced ones: with a mask of 1, 0, 1, frame 2 maps to row 1. The
// walk ends as soon as the mask or the rows run out.
template <typename Scale>
void HmmVoiceModification::ForEachRangedFrame(const BitVector& voiced, size_t num_rows,
                                              Scale scale) const {
  uint32_t t = 0;
  size_t v = 0;
  const LinguisticItem* spec = utterance_.specifications()->head();
  for (size_t i = 0; i < models_->models.size() && spec != nullptr; ++i, spec = spec->next()) {
    const LinguisticItem* word = WordOf(spec);
    const float range = RangeFactor(word == nullptr ? nullptr : word->parent());
    for (const MultiSpaceState& state : models_->models[i]->states()) {
      for (uint32_t frame = 0; frame < state.duration; ++frame, ++t) {
        if (t >= voiced.size() || v >= num_rows) return;
        if (!voiced.test(t)) continue;
        if (range != 1.0f) scale(v, range);
        // Advances for unscaled voiced frames too; otherwise later words would change the wrong
        // rows.
        ++v;
      }
    }
  }
}

// A dry run of the same walk: true only if some voiced frame would be scaled, so markup over
// unvoiced frames alone gives false. The mask size serves as the row bound because voiced frames
// cannot outnumber it.
bool HmmVoiceModification::ScalesF0Range(const BitVector& voiced) const {
  if (!active_) return false;
  bool scales = false;
  ForEachRangedFrame(voiced, voiced.size(), [&scales](size_t, float) { scales = true; });
  return scales;
}

// Works on the generated parameters, scaling each value's distance from the mean of the whole
// utterance, not of the word. With a mean of 5.0 and a range of 0.5, 5.4 becomes 5.2. A missing or
// empty stream counts as nothing to do.
bool HmmVoiceModification::ScaleF0Range(const BitVector& voiced, MlParameterStream* lf0) const {
  if (!active_ || lf0 == nullptr || lf0->parameters == nullptr || lf0->num_frames <= 0) return true;
  const size_t rows = static_cast<size_t>(lf0->num_frames);
  double sum = 0;
  for (size_t v = 0; v < rows; ++v) sum += lf0->parameters[v * lf0->parameter_stride];
  // Fixed before the walk starts, since the walk overwrites the very rows it was computed from.
  const float mean = static_cast<float>(sum / rows);
  ForEachRangedFrame(voiced, rows, [lf0, mean](size_t v, float range) {
    float* value = &lf0->parameters[v * lf0->parameter_stride];
    *value = std::min(std::max(mean + range * (*value - mean), kMinLogF0), kMaxLogF0);
  });
  return true;
}

bool HmmVoiceModification::ScaleF0Range(const BitVector& voiced,
                                        std::vector<std::vector<OneDimPdf>>* lf0_pdfs) const {
  if (!active_ || lf0_pdfs == nullptr || lf0_pdfs->empty()) return true;
  double sum = 0;
  size_t count = 0;
  for (const std::vector<OneDimPdf>& pdfs : *lf0_pdfs) {
    // Rows without pdfs are left out of the mean but still occupy a row index, so the walk below
    // passes the full size and skips them itself.
    if (pdfs.empty()) continue;
    sum += pdfs[0].mean;
    ++count;
  }
  if (count == 0) return true;
  const float mean = static_cast<float>(sum / count);
  ForEachRangedFrame(voiced, lf0_pdfs->size(), [lf0_pdfs, mean](size_t v, float range) {
    std::vector<OneDimPdf>& pdfs = (*lf0_pdfs)[v];
    if (pdfs.empty()) return;
    pdfs[0].mean = std::min(std::max(mean + range * (pdfs[0].mean - mean), kMinLogF0), kMaxLogF0);
    // The rates of change follow the static values.
    for (size_t d = 1; d < pdfs.size(); ++d) pdfs[d].mean *= range;
  });
  return true;
}

// The same frame and row bookkeeping as ForEachRangedFrame, but with an additive shift taken from
// the token's f0 factor.
template <typename Shift>
void HmmVoiceModification::ForEachShiftedFrame(const BitVector& voiced, size_t num_rows,
                                               Shift shift) const {
  uint32_t t = 0;
  size_t v = 0;
  const LinguisticItem* spec = utterance_.specifications()->head();
  for (size_t i = 0; i < models_->models.size() && spec != nullptr; ++i, spec = spec->next()) {
    const LinguisticItem* word = WordOf(spec);
    // Multiplying F0 is adding in the log domain: a factor of 2 adds about 0.693. A factor of 1
    // gives exactly 0, so its frames are counted but not touched.
    const float shift_by = std::log(Factor(word == nullptr ? nullptr : word->parent(), "f0"));
    for (const MultiSpaceState& state : models_->models[i]->states()) {
      for (uint32_t frame = 0; frame < state.duration; ++frame, ++t) {
        if (t >= voiced.size() || v >= num_rows) return;
        if (!voiced.test(t)) continue;
        if (shift_by != 0) shift(v, shift_by);
        ++v;
      }
    }
  }
}

// Shifts the static means in the stream's matrices, whereas ScaleF0Range changes the generated
// parameters. The null check comes before active_, so a missing stream is an error even without
// markup.
bool HmmVoiceModification::ModifyF0(const BitVector& voiced, MlParameterStream* lf0) const {
  if (lf0 == nullptr) {
    SONEL_ERROR("LogF0 parameter stream should be initialized before running F0 Modification.");
    return false;
  }
  if (!active_) return true;
  // Without means the row count is 0, so the walk stops at once and the call still succeeds.
  const size_t rows = lf0->matrices.means == nullptr ? 0 : static_cast<size_t>(lf0->num_frames);
  ForEachShiftedFrame(voiced, rows, [lf0](size_t v, float d) {
    float* mean = &lf0->matrices.means[v * lf0->matrices.mean_stride];
    *mean = std::min(std::max(*mean + d, kMinLogF0), kMaxLogF0);
  });
  return true;
}

// The form for per-frame pdfs; unlike ScaleF0Range, it treats an empty vector as an error.
bool HmmVoiceModification::ModifyF0(const BitVector& voiced,
                                    std::vector<std::vector<OneDimPdf>>* lf0_pdfs) const {
  if (lf0_pdfs == nullptr || lf0_pdfs->empty()) {
    SONEL_ERROR("LogF0 pdf vector should be initialized before running F0 Modification.");
    return false;
  }
  if (!active_) return true;
  ForEachShiftedFrame(voiced, lf0_pdfs->size(), [lf0_pdfs](size_t v, float d) {
    std::vector<OneDimPdf>& pdfs = (*lf0_pdfs)[v];
    if (pdfs.empty()) return;
    // Only the static mean moves: a constant shift cancels out in the rates of change, so the
    // other dimensions stay as they are.
    pdfs[0].mean = std::min(std::max(pdfs[0].mean + d, kMinLogF0), kMaxLogF0);
  });
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
