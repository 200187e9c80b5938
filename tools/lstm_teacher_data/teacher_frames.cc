#include "tools/lstm_teacher_data/teacher_frames.h"

#include <algorithm>

namespace lstm_teacher_data {

bool EnvelopeRefit::Initialize(int grid) {
  if (grid < 2) return false;
  // The teacher's grid of 2 * grid - 1 points from 0 to its Nyquist
  // frequency holds the student's grid in its first half: point i lies at
  // i / (2 grid - 2) of 32 kHz = i / (grid - 1) of 8 kHz.
  speech::sonel::McepConverter teacher, student;
  if (!teacher.Initialize(2 * grid - 1, kTeacherMcep, kTeacherAlpha) ||
      !student.Initialize(grid, kMcep, kAlpha)) {
    return false;
  }
  teacher_to_log_ = teacher.cc_lm().topRows(grid);
  log_to_student_ = student.cc_ml();
  return true;
}

void EnvelopeRefit::Refit(const float* teacher, float* student) const {
  const Eigen::Map<const Eigen::VectorXf> in(teacher, kTeacherMcep);
  Eigen::Map<Eigen::VectorXf> out(student, kMcep);
  out = log_to_student_ * (teacher_to_log_ * in);
}

std::vector<float> InterpolateLogF0(const std::vector<float>& log_f0,
                                    const std::vector<bool>& voiced, float fallback) {
  const int n = static_cast<int>(std::min(log_f0.size(), voiced.size()));
  std::vector<float> out(static_cast<size_t>(n), fallback);
  int previous = -1;  // the last voiced frame
  for (int t = 0; t <= n; ++t) {
    if (t < n && !voiced[t]) continue;
    if (t < n) out[t] = log_f0[t];
    // Frames previous+1 .. t-1 are unvoiced.
    for (int u = previous + 1; u < t; ++u) {
      if (previous < 0 && t == n) break;  // no voiced frame: the fallback
      if (previous < 0) {
        out[u] = log_f0[t];
      } else if (t == n) {
        out[u] = log_f0[previous];
      } else {
        const float w = static_cast<float>(u - previous) / static_cast<float>(t - previous);
        out[u] = (1.0f - w) * log_f0[previous] + w * log_f0[t];
      }
    }
    previous = t;
  }
  return out;
}

void StudentFrame(const float* mcep, float log_f0, bool voiced, float* frame) {
  std::copy(mcep, mcep + kMcep, frame);
  frame[0] += kLevelOffset;
  for (int b = 0; b < kBands; ++b) frame[kMcep + b] = voiced ? kVoicedAperiodicityDb[b] : 0.0f;
  frame[kMcep + kBands] = log_f0;
  frame[kMcep + kBands + 1] = voiced ? 1.0f : -1.0f;
}

}  // namespace lstm_teacher_data
