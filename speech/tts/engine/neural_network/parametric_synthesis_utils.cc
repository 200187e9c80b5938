#include "speech/tts/engine/neural_network/parametric_synthesis_utils.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/acoustic_frame_helper.h"
#include "speech/tts/engine/utterance/request_bounds.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// Frame indices are ints: an utterance never holds more frames.
constexpr int64_t kMaxFrames = std::numeric_limits<int>::max();
// The largest float below 2^31: NumFrames holds larger quotients here.
constexpr float kMaxQuotient = 2147483520.0f;

}  // namespace

bool IsValidSpeechParamSpec(const SpeechParamSpec& s) {
  SOFT_CHECK_GT(s.windows_size(), 0, false);
  SOFT_CHECK_GE(s.dimensionality(), 0, false);
  SOFT_CHECK_EQ(s.dimensionality() % s.windows_size(), 0, false);
  return true;
}

int ParametricSynthesisUtils::NumFrames(float duration) const {
  if (duration > 0.0f && frame_shift_ > 0.0f) {
    // lroundf rounds halves away from zero. A quotient too large for an int
    // (a broken duration) is held at the largest count instead of
    // overflowing.
    const float quotient = duration / frame_shift_;
    if (!(quotient < kMaxQuotient)) return static_cast<int>(kMaxQuotient);
    const long frames = std::lround(quotient);
    return frames < 1 ? 1 : static_cast<int>(frames);
  }
  LOG(ERROR) << "Overwriting num frames to minimum required=1 (ignoring duration="
             << duration << ", frame_shift=" << frame_shift_ << ")";
  return 1;
}

bool ParametricSynthesisUtils::AddFrame(Utterance* utterance) const {
  SOFT_CHECK(utterance != nullptr, false);
  SOFT_CHECK_EQ(utterance->parametric_synthesis_data().output_size(), 0, false);
  SpecificationHelper spec_helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  utterance->mutable_parametric_synthesis_data()->add_output();
  AcousticFrameHelper frame_helper(utterance, 0);

  // Count first, so that the frame list is sized once. The total is kept
  // in 64 bits: durations are data, and their frames must not wrap.
  int64_t total_frames = 0;
  for (int s = 0; s < spec_helper.Size(); ++s) {
    SOFT_CHECK_GT(spec_helper.Get(s).durations_size(), 0, false);
    for (float d : spec_helper.Get(s).durations()) {
      const int duration_frames = NumFrames(d);
      SOFT_CHECK_GT(duration_frames, 0, false);
      total_frames += duration_frames;
    }
  }
  SOFT_CHECK_LE(total_frames, kMaxFrames, false);
  // A request's audio is bounded before its frames are made.
  const double seconds = static_cast<double>(total_frames) * frame_shift_;
  if (seconds > kMaxRequestSeconds) {
    LOG(ERROR) << "The utterance's " << seconds << " s of frames exceed the bound of "
               << kMaxRequestSeconds << " s for one request";
    return false;
  }
  frame_helper.Reserve(static_cast<int>(total_frames));

  int frame_count = 0;
  for (int j = 0; j < spec_helper.Size(); ++j) {
    Specification* spec = spec_helper.GetMutable(j);
    spec->mutable_links()->set_first_child(frame_count);
    for (float d : spec->durations()) {
      const int duration_frames = NumFrames(d);
      for (int k = 0; k < duration_frames; ++k) {
        frame_helper.AppendWithLinks(j);
        ++frame_count;
      }
    }
    const int frame_end = frame_count > 0 ? frame_count - 1 : 0;
    spec->mutable_links()->set_last_child(frame_end);
    const int frame_start = spec->links().first_child();
    SOFT_CHECK_GE(frame_end, frame_start, false);
  }
  return true;
}

bool ParametricSynthesisUtils::IsValid(const AcousticFrameConfig& f) const {
  if (f.has_amplitude_spec()) {
    SOFT_CHECK(IsValidSpeechParamSpec(f.amplitude_spec()), false);
  }
  if (f.has_aperiodicity_spec()) {
    SOFT_CHECK(IsValidSpeechParamSpec(f.aperiodicity_spec()), false);
  }
  if (f.has_log_f0_spec()) {
    SOFT_CHECK(IsValidSpeechParamSpec(f.log_f0_spec()), false);
  }
  if (f.has_voicing_spec()) {
    SOFT_CHECK(IsValidSpeechParamSpec(f.voicing_spec()), false);
  }
  return true;
}

}  // namespace tts
}  // namespace speech
