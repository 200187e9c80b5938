// ParametricSynthesisUtils: the frame bookkeeping of parametric synthesis.
// It turns a duration in seconds into a whole number of acoustic frames of
// the voice's frame shift, creates the frames of an utterance from its
// parametric-synthesis specifications and links the two levels, checks an
// acoustic frame configuration, and decides voicing.
//
// Frames and specifications are linked through their `links`: a frame's
// `parent` is the index of its specification among the PARAMETRIC_SYNTHESIS
// specifications, and a specification's `first_child` and `last_child` are
// its first and last frame in output 0.
//
// Failures are soft: an ERROR line ("condition failed: ..." or
// "Error: !(...)"), the breakpoint hook, and false.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_PARAMETRIC_SYNTHESIS_UTILS_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_PARAMETRIC_SYNTHESIS_UTILS_H_

#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"
#include "speech/tts/engine/utterance/parametric_synthesis_data.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// True when the block has at least one window, a dimensionality of at least
// 0 and a dimensionality that is a multiple of its window count.
bool IsValidSpeechParamSpec(const SpeechParamSpec& s);

class ParametricSynthesisUtils {
 public:
  // `frame_shift` in seconds (AcousticFrameConfig::frame_shift).
  explicit ParametricSynthesisUtils(float frame_shift)
      : frame_shift_(frame_shift) {}

  float frame_shift() const { return frame_shift_; }

  // duration / frame shift rounded to the nearest integer (halves away from
  // zero), at least 1. A duration or frame shift that is not positive gives
  // 1 after an ERROR line "Overwriting num frames to minimum required=1
  // (ignoring duration=<d>, frame_shift=<s>)"; this is not a failure.
  int NumFrames(float duration) const;

  // Adds output 0 of the parametric synthesis data and its frames:
  // NumFrames(d) frames for every duration d of every specification, in
  // order, each linked to its specification. Fails when the utterance
  // already has an output (before changing anything), a specification
  // holds no duration or the frames would last longer than
  // kMaxRequestSeconds (output 0 then exists, without frames).
  bool AddFrame(Utterance* utterance) const;

  // Every block the configuration sets passes IsValidSpeechParamSpec. The
  // frame shift is not checked.
  bool IsValid(const AcousticFrameConfig& f) const;

  // A predicted voicing value means voiced when it is at least 0; NaN is
  // unvoiced.
  bool IsVoiced(float value) const { return value >= 0.0f; }
  // The frame has vocoder parameters and they say voiced.
  bool IsVoiced(const ParametricSynthesisOutput_AcousticFrame& frame) const {
    return frame.has_vocoder_param() && frame.vocoder_param().voiced();
  }

 private:
  float frame_shift_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_PARAMETRIC_SYNTHESIS_UTILS_H_
