/*
 * Converts delta windows between the voice file's text and per-window offset and coefficient
 * arrays. Parsing appends to both arrays in step, so one index addresses the same window in each,
 * and Save() and Equals() recover a window's length from its two offsets. A line that fails to
 * parse discards the windows read before it.
 */
#include "speech/sonel/engine/hmm/core/dynamic_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace hmm {

DynamicWindow* DynamicWindow::FromString(const std::string& text) {
  std::unique_ptr<DynamicWindow> window(new DynamicWindow);
  if (!window->InitFromString(text)) return nullptr;
  return window.release();
}

void DynamicWindow::Clear() {
  num_windows_ = 0;
  offsets_.clear();
  coefficients_.clear();
  min_offset_ = max_offset_ = max_width_ = 0;
}

bool DynamicWindow::InitFromString(const std::string& text) {
  Clear();
  for (const std::string& line : string_utils::SplitString(text, '\n')) {
    const std::vector<std::string> tokens = string_utils::SplitString(line, " \t");
    if (tokens.empty()) continue;
    // The count is the number at the start of the line, truncated.
    const double count = std::trunc(std::strtod(line.c_str(), nullptr));
    // The negated comparison also rejects NaN. A count written as 3.7 is truncated to 3 and then
    // needs exactly three coefficients.
    if (!(count > 0) || count != static_cast<double>(tokens.size() - 1)) {
      Clear();
      return false;
    }
    const int n = static_cast<int>(count);
    // Three coefficients span -1 to 1, two span -1 to 0, and one sits at 0.
    const int left = -(n / 2);
    const int right = n % 2 == 1 ? n / 2 : n / 2 - 1;
    // The extra element stays 0 and provides the trailing zero that readers may access one past
    // the right offset.
    std::vector<float> coefficients(n + 1, 0.0f);
    for (int i = 0; i < n; ++i) {
      coefficients[i] = static_cast<float>(std::strtod(tokens[i + 1].c_str(), nullptr));
    }
    offsets_.push_back({left, right});
    coefficients_.push_back(std::move(coefficients));
    min_offset_ = std::min(min_offset_, left);
    max_offset_ = std::max(max_offset_, right);
  }
  num_windows_ = static_cast<int>(offsets_.size());
  max_width_ = std::max(min_offset_, max_offset_);
  return true;
}

bool DynamicWindow::Save(tts::FileResource* file) const {
  std::string text;
  for (int d = 0; d < num_windows_; ++d) {
    const int n = offsets_[d][1] - offsets_[d][0] + 1;
    text += std::to_string(n) + " ";
    for (int i = 0; i < n; ++i) text += string_utils::ToString(coefficients_[d][i]) + " ";
    text += "\n";
  }
  // With no windows nothing is written and the call succeeds.
  return text.empty() ||
         file->write(text.data(), 1, text.size()) == static_cast<int64_t>(text.size());
}

bool DynamicWindow::Equals(const DynamicWindow& other, float tolerance) const {
  if (num_windows_ != other.num_windows_) return false;
  for (int d = 0; d < num_windows_; ++d) {
    // Equal offsets imply equal lengths, which keeps the coefficient index below valid for both
    // objects.
    if (offsets_[d] != other.offsets_[d]) return false;
    const int n = offsets_[d][1] - offsets_[d][0] + 1;
    for (int i = 0; i < n; ++i) {
      if (std::fabs(coefficients_[d][i] - other.coefficients_[d][i]) > tolerance) return false;
    }
  }
  return max_width_ == other.max_width_ && max_offset_ == other.max_offset_ &&
         min_offset_ == other.min_offset_;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
