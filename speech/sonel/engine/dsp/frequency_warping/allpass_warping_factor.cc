/*
 * Turns a sampling rate into an all-pass warping factor by linear interpolation over a fixed
 * table; the constructor loads the table once, so Initialize only looks the rate up and can be
 * repeated for another rate.
 */
#include "speech/sonel/engine/dsp/frequency_warping/allpass_warping_factor.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kTableSize = 8;
const float kFrequencies[kTableSize] = {8000, 10000, 12000, 16000, 22050, 32000, 44100, 48000};
const float kWarpFactors[kTableSize] = {0.31f, 0.35f, 0.37f, 0.42f, 0.46f, 0.46f, 0.46f, 0.46f};

}  // namespace

AllpassDelayElementFrequencyWarpingFactor::AllpassDelayElementFrequencyWarpingFactor() {
  CHECK(interp_.Initialize(kFrequencies, kWarpFactors, kTableSize));
}

bool AllpassDelayElementFrequencyWarpingFactor::Initialize(float sampling_rate) {
  factor_ = interp_.Interpolate(sampling_rate);
  return true;
}

}  // namespace sonel
}  // namespace speech
