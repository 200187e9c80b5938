/*
 * Filters each channel with every window in turn and lays the results side by side, all channels
 * of window 0 first. The windows and rows are checked in full before any work, and the result
 * replaces the input only in the final swap, so a refusal changes nothing.
 */
#include "speech/sonel/engine/hmm/dsp/deltas.h"

#include <cstddef>
#include <utility>

namespace speech {
namespace sonel {
namespace dsp {

Deltas::Deltas() : windows_{{1.0f}, {-0.5f, 0.0f, 0.5f}, {1.0f, -2.0f, 1.0f}} {}

Deltas::Deltas(std::vector<std::vector<float>> windows) : windows_(std::move(windows)) {}

bool Deltas::Apply(std::vector<std::vector<float>>* frames) const {
  for (const std::vector<float>& window : windows_) {
    if (window.size() % 2 == 0) return false;
  }
  const std::vector<std::vector<float>>& in = *frames;
  const int num_frames = static_cast<int>(in.size());
  const size_t channels = in.empty() ? 0 : in[0].size();
  for (const std::vector<float>& row : in) {
    if (row.size() != channels) return false;
  }
  // Kept apart from the input, since a window also reads frames before t, which writing in place
  // would already have replaced.
  std::vector<std::vector<float>> out(num_frames,
                                      std::vector<float>(windows_.size() * channels, 0.0f));
  for (size_t w = 0; w < windows_.size(); ++w) {
    const std::vector<float>& window = windows_[w];
    const int half = static_cast<int>(window.size() - 1) / 2;
    for (int t = 0; t < num_frames; ++t) {
      for (size_t c = 0; c < channels; ++c) {
        float sum = 0;
        bool undefined = false;
        for (int k = -half; k <= half; ++k) {
          const int frame = t + k;
          if (frame < 0 || frame >= num_frames) continue;
          const float value = in[frame][c];
          // Tested before the tap is applied, so even a tap of 0 passes the marker on, as the
          // middle of {-0.5, 0, 0.5} does.
          if (value == kUndefined) {
            undefined = true;
            break;
          }
          sum += value * window[k + half];
        }
        out[t][w * channels + c] = undefined ? kUndefined : sum;
      }
    }
  }
  frames->swap(out);
  return true;
}

}  // namespace dsp
}  // namespace sonel
}  // namespace speech
