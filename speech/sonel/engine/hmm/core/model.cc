/*
 * Assigns frame counts to the states of a segment, copies pdfs between models and manages the
 * models of an utterance. A segment's length is first shared out by set_total_dur in proportion to
 * the durations already in the states; for copy-cat segments CopyCatDurations then replaces or
 * rescales that result. Both keep total_dur_ equal to the sum of the state durations on success.
 * UtteranceHmm works from its own frame counter, which its owner has to keep up to date.
 */
#include "speech/sonel/engine/hmm/core/model.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/tts/engine/utterance/request_bounds.h"

namespace speech {
namespace sonel {
namespace hmm {

const char kDurationValueKey[] = "val_duration";

namespace {

// The float list under `key`; null after an ERROR line when it is absent or
// of another type.
const std::vector<float>* FloatList(const TreeMap& features, const char* key) {
  const Val* value = features.GetVal(key);
  if (value == nullptr) return nullptr;
  const std::vector<float>* list = value->float_list();
  if (list == nullptr) SONEL_ERROR("Feature '%s' is no list of floats", key);
  return list;
}

}  // namespace

MultiSpaceModel::MultiSpaceModel(uint32_t num_states, const SynthParams* params,
                                 VoiceConverter* converter)
    : Hmm<MultiSpaceState>(num_states), params_(params), converter_(converter) {}

bool MultiSpaceModel::set_total_dur(unsigned frames, unsigned duration_pdf,
                                    const TreeMap* features, float* carry) {
  return set_total_dur(static_cast<float>(frames), duration_pdf, features, carry);
}

bool MultiSpaceModel::set_total_dur(float frames, unsigned duration_pdf, const TreeMap* features,
                                    float* carry) {
  total_dur_ = 0;
  std::vector<MultiSpaceState>& states = *mutable_states();
  // Summed before the next loop, which overwrites the durations that serve as weights.
  float sum = 0;
  for (const MultiSpaceState& state : states) sum += static_cast<float>(state.duration);
  for (MultiSpaceState& state : states) {
    state.duration_pdf = duration_pdf;
    // States without any duration yet share the segment equally.
    const float share = sum > 0 ? frames * static_cast<float>(state.duration) * (1.0f / sum)
                                : frames / static_cast<float>(states.size());
    // Adding the carry lets rounding errors cancel out. With 10 frames over durations 1 and 2 and
    // no carry, the shares are 3.33 and 6.67: the first state gets 3 and carries 0.33, the second
    // reaches 7.0 and gets 7, for a total of 10.
    const double rounded = static_cast<double>(share + *carry) + 0.5;
    // The lower bound also keeps negative values away from the unsigned cast. A state raised to 1
    // frame makes the carry smaller, so later states pay for it: a share of 0.2 with no carry
    // leaves -0.8.
    state.duration = rounded <= 1.0 ? 1u : static_cast<uint32_t>(rounded);
    total_dur_ += state.duration;
    *carry = *carry - static_cast<float>(state.duration) + share;
  }
  if (features == nullptr || (copycat_type_ != kProsodyControlCopyCatDuration &&
                              copycat_type_ != kProsodyControlCopyCatDurationAndF0)) {
    return true;
  }
  // Runs after the sharing because "val_duration" scales the durations just stored. The carry
  // keeps the value from the sharing, whatever the features change.
  return CopyCatDurations(*features);
}

bool MultiSpaceModel::CopyCatDurations(const TreeMap& features) {
  // The frame period is in samples: 80 samples at 16000 Hz give 0.005 s.
  const float seconds_per_frame =
      static_cast<float>(params_->frame_period) / static_cast<float>(params_->sample_rate);
  std::vector<MultiSpaceState>& states = *mutable_states();
  if (features.contains("state_starts")) {
    const std::vector<float>* starts = FloatList(features, "state_starts");
    const std::vector<float>* ends = FloatList(features, "state_ends");
    if (starts == nullptr || ends == nullptr) return false;
    if (starts->size() != num_states() || ends->size() != num_states()) {
      SONEL_ERROR("mismatched number of states for state-level copycat");
      return false;
    }
    std::vector<uint32_t> durations(num_states());
    for (uint32_t j = 0; j < num_states(); ++j) {
      // Rounding the boundaries instead of the lengths keeps adjoining states in step with the
      // timeline. At 0.005 s per frame, boundaries 0, 0.012 and 0.024 s become frames 0, 2 and 5,
      // so the states get 2 and 3 frames; rounding each 2.4-frame length would lose one.
      const int end = static_cast<int>((*ends)[j] / seconds_per_frame + 0.5f);
      const int start = static_cast<int>((*starts)[j] / seconds_per_frame + 0.5f);
      // A state that ends before it starts gets no frames.
      durations[j] = end > start ? static_cast<uint32_t>(end - start) : 0u;
    }
    total_dur_ = 0;
    for (uint32_t j = 0; j < num_states(); ++j) {
      states[j].duration = durations[j];
      total_dur_ += durations[j];
    }
    return true;
  }
  const Val* value = features.GetVal(kDurationValueKey);
  if (value == nullptr) return false;
  const float duration = value->type() == Val::INT ? static_cast<float>(value->int_value())
                                                   : value->float_value();
  // Rejected before total_dur_ is reset, so the shared durations and their total remain valid.
  if (duration < 0) {
    SONEL_ERROR("Negative copycat duration");
    return false;
  }
  float shared = 0;
  // The preceding sharing gave each state at least 1 frame, so the divisor below is not zero for a
  // positive frame period.
  for (const MultiSpaceState& state : states) shared += static_cast<float>(state.duration);
  total_dur_ = 0;
  for (MultiSpaceState& state : states) {
    // Each state is rounded by itself without a carry, so the total can differ slightly from the
    // requested time. For 0.1 s at 0.005 s per frame, states of 3 and 7 frames become 6 and 14.
    const float frames =
        duration / (shared * seconds_per_frame) * static_cast<float>(state.duration) + 0.5f;
    state.duration = frames <= 1.0f ? 1u : static_cast<uint32_t>(frames);
    total_dur_ += state.duration;
  }
  return true;
}

bool MultiSpaceModel::CopyModelsFrom(const Hmm<MultiSpaceState>& other) {
  // Compared before anything is copied, so a mismatch leaves this model unchanged.
  if (other.num_states() != num_states()) {
    SONEL_ERROR("Invalid number of states, got %d, expected %d", other.num_states(),
                num_states());
    return false;
  }
  for (uint32_t i = 0; i < num_states(); ++i) {
    MultiSpaceState* state = mutable_state(i);
    const MultiSpaceState& source = other.state(i);
    // Only the pdf contents are taken over; the pdf ids of this model's states keep their old
    // values.
    state->lf0_pdf = source.lf0_pdf;
    state->mcep_pdf = source.mcep_pdf;
    state->me_pdf = source.me_pdf;
  }
  return true;
}

bool UtteranceHmm::WithinRequestBound(double frame_seconds) const {
  // An utterance exactly at the bound passes. For example, 12000 frames of 0.005 s count as 60 s.
  const double seconds = static_cast<double>(total_frames) * frame_seconds;
  if (seconds <= tts::kMaxRequestSeconds) return true;
  SONEL_ERROR("The utterance's %.1f s of frames exceed the bound of %.0f s for one request",
              seconds, tts::kMaxRequestSeconds);
  return false;
}

void UtteranceHmm::clear() {
  // The models must come from new and must not be deleted elsewhere. Emptying the list afterwards
  // makes a repeated call harmless, including the one from the destructor.
  for (MultiSpaceModel* model : models) delete model;
  models.clear();
  total_states = 0;
  total_frames = 0;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
