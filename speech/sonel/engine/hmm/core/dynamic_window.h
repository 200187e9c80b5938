// speech::sonel::hmm::DynamicWindow: the delta windows of one stream (window
// 0 the static one, the others the dynamic features), parsed from and
// written to the window text of the voice file:
//
//   1 1.000000
//   3 -0.500000 0.000000 0.500000
//   3 1.000000 -2.000000 1.000000
//
// A line holds the count n and then n coefficients. A window of n
// coefficients spans the offsets -floor(n/2) to floor(n/2) (to floor(n/2) - 1
// when n is even); its first coefficient sits at the left offset.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_DYNAMIC_WINDOW_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_DYNAMIC_WINDOW_H_

#include <string>
#include <vector>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class DynamicWindow {
 public:
  DynamicWindow() = default;

  // A new window owned by the caller, or null when the text does not parse.
  static DynamicWindow* FromString(const std::string& text);

  // Parses the window text: lines separated by '\n' (empty lines skipped),
  // each the count n (> 0) and exactly n coefficients separated by blanks.
  // False, leaving the window empty, on any other line.
  bool InitFromString(const std::string& text);

  // Writes the text form: per window "%d " of the count, "%f " per
  // coefficient and "\n". False when a write fails.
  bool Save(tts::FileResource* file) const;

  // Same windows, offsets and extents, every coefficient within
  // `tolerance` (|a - b| <= tolerance).
  bool Equals(const DynamicWindow& other, float tolerance) const;

  int num_windows() const { return num_windows_; }
  int left_offset(int window) const { return offsets_[window][0]; }
  int right_offset(int window) const { return offsets_[window][1]; }
  // Coefficient of `window` at `offset` (left_offset to right_offset; one
  // past the right offset reads the trailing zero).
  float coefficient(int window, int offset) const {
    return coefficients_[window][offset - offsets_[window][0]];
  }
  // The coefficients of `window` from its left offset on, followed by one 0.
  const float* coefficients(int window) const { return coefficients_[window].data(); }
  int min_offset() const { return min_offset_; }
  int max_offset() const { return max_offset_; }
  // The band half-width of the parameter generators (max_offset()).
  int max_width() const { return max_width_; }

 private:
  void Clear();

  int num_windows_ = 0;
  std::vector<std::vector<int>> offsets_;  // per window: left, right
  std::vector<std::vector<float>> coefficients_;
  int min_offset_ = 0;
  int max_offset_ = 0;
  int max_width_ = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_DYNAMIC_WINDOW_H_
