// Deltas: appends dynamic features (by default delta and delta-delta) to
// every channel of a frame-by-channel matrix.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_DELTAS_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_DELTAS_H_

#include <vector>

namespace speech {
namespace sonel {
namespace dsp {

class Deltas {
 public:
  // A value that marks an undefined frame: every window that reaches it
  // gives this value too.
  static constexpr float kUndefined = -1e10f;

  // The windows {1}, {-0.5, 0, 0.5} and {1, -2, 1}.
  Deltas();
  // Windows of odd length, each centred on its middle tap.
  explicit Deltas(std::vector<std::vector<float>> windows);

  // frames: T rows of C channels. Replaces every row by W C values: channel
  // w C + c is window w applied to channel c over the neighbouring frames
  // (frames outside the matrix contribute nothing). False, with the frames
  // unchanged, when a window has an even length or the rows differ in
  // length.
  bool Apply(std::vector<std::vector<float>>* frames) const;

  const std::vector<std::vector<float>>& windows() const { return windows_; }

 private:
  std::vector<std::vector<float>> windows_;
};

}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_DELTAS_H_
