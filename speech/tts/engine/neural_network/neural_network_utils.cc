/*
 * Fills the input columns of a network and the extra inputs that end them. SetExtraFeatures has
 * CoarseCoding write the frame position, then puts the duration logistic right behind it;
 * FeatureToFrame takes such a vector as its last block. The only state is the code length, so the
 * one order that matters is making the extras before the column that holds them. Bad arguments are
 * refused before any output is written, except a wrong number of values, which shows only once the
 * column is filled.
 */
#include "speech/tts/engine/neural_network/neural_network_utils.h"

#include <cmath>
#include <cstdint>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The logistic of `v`, in double precision, stored as float.
float Logistic(float v) {
  return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(v))));
}

}  // namespace

bool NeuralNetworkUtils::FeatureToFrame(const FeatureData& features,
                                        const std::vector<float>& extra_features,
                                        int column, Eigen::MatrixXf* frame) const {
  if (frame == nullptr) {
    LOG(ERROR) << "condition failed: frame (0) != NULL (0).";
    ::compat::BreakpointOnError();
    return false;
  }
  SOFT_CHECK_GE(column, 0, false);
  SOFT_CHECK_LT(column, frame->cols(), false);
  auto target = frame->col(column);
  target.setZero();
  // Values are counted in 64 bits, and only those below the row count are
  // written: a longer column never leaves its own rows.
  const int64_t rows = frame->rows();
  int64_t index = 0;
  for (bool b : features.bool_features()) {
    if (index < rows) target(index) = b ? 1.0f : 0.0f;
    ++index;
  }
  for (int32_t v : features.int_features()) {
    if (index < rows) target(index) = Logistic(static_cast<float>(v));
    ++index;
  }
  for (float v : features.float_features()) {
    if (index < rows) target(index) = v;
    ++index;
  }
  for (float v : extra_features) {
    if (index < rows) target(index) = v;
    ++index;
  }
  // All four blocks must be walked before the count is known, so a mismatch returns false with the
  // column already overwritten. Ten values in eleven rows leave the last row at the 0 from
  // setZero.
  SOFT_CHECK_EQ(index, frame->rows(), false);
  return true;
}

bool NeuralNetworkUtils::CoarseCoding(float value, float max_value, int code_length,
                                      std::vector<float>* code) const {
  SOFT_CHECK_GE(code_length, 0, false);
  if (code == nullptr) {
    LOG(ERROR) << "condition failed: code (0) != NULL (0).";
    ::compat::BreakpointOnError();
    return false;
  }
  if (code->size() < static_cast<size_t>(code_length)) {
    LOG(ERROR) << "condition failed: code->size() (" << code->size() << ") >= code_length ("
               << code_length << ").";
    ::compat::BreakpointOnError();
    return false;
  }
  // The maximum is 0 for a specification of one frame (num_frames - 1), where 0 / 0 would be NaN;
  // 1 puts that frame at the last position.
  const float normalized_value = max_value == 0.0f ? 1.0f : value / max_value;
  SOFT_CHECK_LE(normalized_value, 1.0, false);
  if (code_length == 0) return true;
  if (code_length == 1) {
    (*code)[0] = value;
    return true;
  }
  for (int i = 0; i < code_length; ++i) {
    // The distance of element i from the value's place on the scale 0 to code_length - 1. Value 1
    // of 4 with length 3 lies at 0.5, so e is 0.5, -0.5, -1.5 and the code 0.854, 0.854, 0.146.
    const float e = normalized_value * static_cast<float>(code_length - 1) -
                    static_cast<float>(i);
    (*code)[i] = (e > -2.0f && e < 2.0f)
                     ? static_cast<float>(0.5 + 0.5 * std::cos(e * kPi / 2.0))
                     : 0.0f;
  }
  return true;
}

bool NeuralNetworkUtils::SetExtraFeatures(float dur, int num_frames, int frame_index,
                                          std::vector<float>* extra_features) const {
  SOFT_CHECK_GT(dur, 0.0, false);
  SOFT_CHECK_GT(num_frames, 0, false);
  SOFT_CHECK(extra_features != nullptr, false);
  // A short vector is the caller's fault; it fails here instead of raising
  // an out-of-range error through the natives.
  if (static_cast<int64_t>(extra_features->size()) < ExtraFeatureSize()) {
    LOG(ERROR) << "condition failed: extra_features->size() (" << extra_features->size()
               << ") >= ExtraFeatureSize() (" << ExtraFeatureSize() << ").";
    ::compat::BreakpointOnError();
    return false;
  }
  // Index 5 of 5 frames normalises to 5 / 4 = 1.25, which CoarseCoding refuses before it writes.
  SOFT_CHECK(CoarseCoding(frame_index, num_frames - 1, coarse_coding_length_, extra_features),
             false);
  (*extra_features)[coarse_coding_length_] = Logistic(dur);
  return true;
}

}  // namespace tts
}  // namespace speech
