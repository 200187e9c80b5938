/*
 * Turns each frame's band aperiodicities into two complementary filters and runs the generator's
 * pulse and noise through them to make one frame of excitation. Init chooses the filter table and
 * creates the generator, Reset clears the mixer's own state, and GenerateFrame mixes and counts
 * frames. The output accumulator and the look-ahead live in the generator, so mixer and generator
 * have to be restarted together for an utterance.
 */
#include "speech/sonel/engine/hmm/dsp/me_embedded.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/dsp/me_bandpass_filters.h"
#include "speech/sonel/engine/hmm/dsp/me_excitation_impl.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

template <typename Impl>
MeEmbedded<Impl>::MeEmbedded(unsigned frame_shift, int sample_rate)
    : frame_shift_(frame_shift), sample_rate_(sample_rate), bands_(sample_rate) {}

template <typename Impl>
bool MeEmbedded<Impl>::Init() {
  if (!bands_.Init(false)) return false;
  int table_rows = 0;
  if (sample_rate_ == 16000) {
    filter_row_ = &MeBandpassFilters::filter_16k;
    table_rows = MeBandpassFilters::kFilter16kBands;
  } else if (sample_rate_ == 22050) {
    filter_row_ = &MeBandpassFilters::filter_22k;
    table_rows = MeBandpassFilters::kFilter22kBands;
  } else {
    SONEL_ERROR("Unsupported sample rate for embedded excitation: %d Hz!", sample_rate_);
    return false;
  }
  // GenerateFrame uses the band number as the table row, so the two counts must agree; a frame
  // shift of 0 is refused with the same message.
  if (static_cast<int>(bands_.NumBands()) != table_rows || frame_shift_ == 0) {
    SONEL_ERROR("Unsupported frame period for embedded excitation: %u", frame_shift_);
    return false;
  }
  // The extra kFilterDim samples are the generator's look-ahead: a shift of 80 gives a buffer of
  // 113.
  buffer_size_ = frame_shift_ + kFilterDim;
  impl_ = std::make_unique<Impl>(sample_rate_, buffer_size_, frame_shift_);
  band_noise_weight_.assign(bands_.NumBands(), 0.0f);
  pulse_filter_.assign(kFilterDim, 0.0f);
  noise_filter_.assign(kFilterDim, 0.0f);
  // Reset sizes its buffers from buffer_size_, so it has to run after that is set.
  Reset();
  initialised_ = true;
  return true;
}

// Does not touch impl_, whose accumulator is cleared by its own NewUtterance, and drops the
// utterance, so set_utterance must follow.
template <typename Impl>
void MeEmbedded<Impl>::Reset() {
  pulse_buffer_.assign(buffer_size_, 0.0f);
  noise_buffer_.assign(buffer_size_, 0.0f);
  filtered_pulse_.assign(buffer_size_, 0.0f);
  filtered_noise_.assign(buffer_size_, 0.0f);
  pulse_history_.assign(kFilterDim, 0.0f);
  noise_history_.assign(kFilterDim, 0.0f);
  first_frame_ = true;
  has_utterance_ = false;
  num_frames_ = 0;
  frames_done_ = 0;
}

template <typename Impl>
void MeEmbedded<Impl>::set_utterance(unsigned num_frames) {
  num_frames_ = num_frames;
  frames_done_ = 0;
  has_utterance_ = num_frames > 0;
}

template <typename Impl>
bool MeEmbedded<Impl>::GenerateFrame(const float* band_ap, float* out) {
  // Both refusals return before any filter, history or counter changes.
  if (!initialised_ || !has_utterance_) {
    SONEL_ERROR("Embedded excitation has not been initialized or no utterance set");
    std::fill(out, out + frame_shift_, 0.0f);
    return false;
  }
  if (frames_done_ >= num_frames_) {
    SONEL_ERROR("Embedded excitation: no frame %u in an utterance of %u frames", frames_done_,
                num_frames_);
    std::fill(out, out + frame_shift_, 0.0f);
    return false;
  }
  const unsigned num_bands = bands_.NumBands();
  for (unsigned b = 0; b < num_bands; ++b) {
    float a = band_ap[b];
    if (!linear_ap_) a = std::pow(10.0f, a * 0.05f);
    // -10 dB is 0.316 linear and gives 0.476; 0 dB gives 1.536, clamped to 1.
    const float w = 1.55f * a - 0.014f;
    band_noise_weight_[b] = w <= 0 ? 0.0f : (w >= 1 ? 1.0f : w);
  }
  std::fill(pulse_filter_.begin(), pulse_filter_.end(), 0.0f);
  std::fill(noise_filter_.begin(), noise_filter_.end(), 0.0f);
  for (unsigned b = 0; b < num_bands; ++b) {
    const float* h = filter_row_(static_cast<int>(b));
    const float w = band_noise_weight_[b];
    for (unsigned k = 0; k <= kFilterDim / 2; ++k) {
      // Both filters add up to the row at any weight, and w = 1 leaves exactly 0 here. The rows
      // are symmetric, so half the taps suffice.
      pulse_filter_[k] += h[k] - h[k] * w;
      noise_filter_[k] += h[k] * w;
    }
  }
  // A generator that has no look-ahead left (the last frame) still fills
  // both sources, so its result does not fail the frame.
  if (first_frame_) {
    impl_->FirstFrame(&pulse_buffer_, &noise_buffer_);
  } else {
    impl_->NextFrame(&pulse_buffer_, &noise_buffer_);
  }
  FilterWithHistory(&pulse_history_, pulse_buffer_.data(), frame_shift_, pulse_filter_.data(),
                    filtered_pulse_.data());
  FilterWithHistory(&noise_history_, noise_buffer_.data(), frame_shift_, noise_filter_.data(),
                    filtered_noise_.data());
  std::vector<float>& output = impl_->output();
  for (unsigned n = 0; n < buffer_size_; ++n) {
    output[n] += filtered_noise_[n] + filtered_pulse_[n];
    if (n < frame_shift_) out[n] = output[n];
  }
  // Has to follow the copy to out, since it discards the first frame_shift_ samples.
  impl_->ShiftExcitation(frame_shift_);
  first_frame_ = false;
  ++frames_done_;
  return true;
}

// The members are defined in this .cc and the header declares these instantiations extern, so a
// new generator needs a line in both.
template class MeEmbedded<CosineExcitationImpl>;
template class MeEmbedded<CosineExcitationImplBuf>;
template class MeEmbedded<PulsesExcitationImpl>;

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
