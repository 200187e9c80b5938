/*
 * Turns F0 values into excitation samples from a running pulse phase and a noise source. Generate
 * carries the period and phase in the object from one call to the next, so frames must be
 * generated in order; GenerateNext only picks the contour value and counts.
 */
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/hmm/core/hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

// Also resets the noise kind and the seed, so set_gaussian and set_seed have to follow this call.
void PulseTrainExcitation::Initialise(int sample_rate, int frame_period) {
  sample_rate_ = sample_rate;
  frame_period_ = frame_period;
  interpolation_period_ = 1;
  period_ = -1;
  position_ = 0;
  gaussian_ = true;
  seed_ = 1;
  rng_state_ = 1;
  have_spare_ = false;
  r1_ = r2_ = s_ = 0;
  mseq_state_ = 0x55555555u;
}

void PulseTrainExcitation::Initialise(const HmmVoice& voice) {
  Initialise(static_cast<int>(voice.sample_rate()), static_cast<int>(voice.frame_period()));
}

void PulseTrainExcitation::Generate(float f0, float* out) {
  const float p = (f0 > 0 && std::isfinite(f0)) ? static_cast<float>(sample_rate_) / f0 : 0.0f;
  if (period_ < 0) {
    if (gaussian_ && seed_ != 1) rng_state_ = static_cast<uint32_t>(seed_);
    period_ = p;
    // Starting at a full period makes the first sample a pulse. With p = 160 the position is then
    // 1, so the next pulse comes at sample 159.
    position_ = p;
  }
  float step = 0;
  if (period_ != 0 && p != 0) {
    step = (p - period_) * static_cast<float>(interpolation_period_) /
           static_cast<float>(frame_period_);
  } else {
    // A period of 0 selects noise for the whole frame, also in a voiced frame that follows an
    // unvoiced one; with the position at p, the next voiced frame opens with a pulse.
    position_ = p;
    period_ = 0;
  }
  int countdown = (interpolation_period_ + 1) / 2;
  for (int i = 0; i < frame_period_; ++i) {
    if (period_ != 0) {
      position_ += 1;
      if (position_ >= period_) {
        out[i] = std::sqrt(period_);
        position_ -= period_;
      } else {
        out[i] = 0;
      }
    } else {
      out[i] = gaussian_ ? nrandom() : static_cast<float>(mseq());
    }
    if (--countdown == 0) {
      period_ += step;
      countdown = interpolation_period_;
    }
  }
  period_ = p;
}

float PulseTrainExcitation::nrandom() {
  if (have_spare_) {
    have_spare_ = false;
    return r2_ * s_;
  }
  have_spare_ = true;
  auto uniform = [this]() {
    rng_state_ = rng_state_ * 1103515245u + 12345u;
    return static_cast<float>(2.0 * ((rng_state_ >> 16) & 0x7FFFu) / 32767.0 - 1.0);
  };
  do {
    r1_ = uniform();
    r2_ = uniform();
    s_ = r1_ * r1_ + r2_ * r2_;
  } while (s_ > 1.0f || s_ == 0.0f);
  // From here s_ holds the factor shared by both values, kept for the spare that the next call
  // returns.
  s_ = static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(s_)) / s_));
  return r1_ * s_;
}

int PulseTrainExcitation::mseq() {
  const uint32_t x = mseq_state_;
  const bool bit1 = (x >> 1) & 1u;
  const bool bit29 = (x >> 29) & 1u;
  mseq_state_ = (x >> 1) | (bit1 != bit29 ? 0x80000000u : 0u);
  return bit1 ? 1 : -1;
}

bool PulseExcitation::GenerateNext(const std::vector<float>& f0, float* out) {
  if (frame_count_ >= f0.size()) {
    std::fill(out, out + std::max(frame_period(), 0), 0.0f);
    return false;
  }
  Generate(f0[frame_count_], out);
  ++frame_count_;
  return true;
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
