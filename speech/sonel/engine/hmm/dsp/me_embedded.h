// MeEmbedded: band-mixed excitation. Per frame it weights the fixed
// band-pass filters (MeBandpassFilters) by the frame's band aperiodicities
// into a pulse filter and a noise filter, filters the generator's periodic
// and noise sources through them and adds the two: a band of aperiodicity
// 0 dB is pure noise, one of -60 dB pure pulse.
//
// Impl is one of the generators of me_excitation_impl.h. Calling order:
// construct, Init, then per utterance Reset, the generator's NewUtterance
// (through impl()), set_utterance, and GenerateFrame once per frame. Used by
// one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_ME_EMBEDDED_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_ME_EMBEDDED_H_

#include <memory>
#include <vector>

#include "speech/sonel/engine/hmm/dsp/ap_bands.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

template <typename Impl>
class MeEmbedded {
 public:
  static constexpr unsigned kFilterDim = 33;

  // frame_shift: samples per frame; sample_rate in Hz.
  MeEmbedded(unsigned frame_shift, int sample_rate);
  MeEmbedded(const MeEmbedded&) = delete;
  MeEmbedded& operator=(const MeEmbedded&) = delete;

  // Sets up the bands, the filter table and the generator. False after an
  // error line for a rate without bands or without a filter table ("Unsupported
  // sample rate for embedded excitation: %d Hz!"; 16000 and 22050 Hz have
  // both) or a frame shift of 0.
  bool Init();

  // Zeroes the work buffers and filter histories and marks the next frame
  // as the first one; the utterance is unset until set_utterance.
  void Reset();
  // Declares the utterance started on the generator: num_frames frames, none
  // when 0.
  void set_utterance(unsigned num_frames);

  // Writes frame_shift samples of the next frame into out, band_ap holding
  // its NumBands() aperiodicities (dB, or linear with set_linear_ap). False,
  // out zero-filled, before Init or set_utterance, without frames, or past
  // the utterance's last frame. At the last frame the generator has no
  // look-ahead: that frame ends in the silence its generator leaves.
  bool GenerateFrame(const float* band_ap, float* out);

  void set_linear_ap(bool linear_ap) { linear_ap_ = linear_ap; }
  Impl* impl() { return impl_.get(); }
  const ApBands& bands() const { return bands_; }
  unsigned frame_shift() const { return frame_shift_; }
  unsigned frame_counter() const { return frame_counter_; }
  void set_frame_counter(unsigned counter) { frame_counter_ = counter; }
  // The filters of the last frame (taps 0 .. 16 are set).
  const std::vector<float>& pulse_filter() const { return pulse_filter_; }
  const std::vector<float>& noise_filter() const { return noise_filter_; }

 private:
  unsigned frame_shift_;
  int sample_rate_;
  ApBands bands_;
  bool initialised_ = false;
  bool has_utterance_ = false;
  unsigned buffer_size_ = 0;
  bool linear_ap_ = false;
  // Row b of the filter table.
  const float* (*filter_row_)(int b) = nullptr;
  std::vector<float> band_noise_weight_;
  std::vector<float> pulse_filter_;
  std::vector<float> noise_filter_;
  std::unique_ptr<Impl> impl_;
  unsigned frame_counter_ = 0;
  bool first_frame_ = true;
  unsigned num_frames_ = 0;
  unsigned frames_done_ = 0;
  std::vector<float> pulse_history_;
  std::vector<float> noise_history_;
  std::vector<float> pulse_buffer_;
  std::vector<float> noise_buffer_;
  std::vector<float> filtered_pulse_;
  std::vector<float> filtered_noise_;
};

class CosineExcitationImpl;
class CosineExcitationImplBuf;
class PulsesExcitationImpl;
extern template class MeEmbedded<CosineExcitationImpl>;
extern template class MeEmbedded<CosineExcitationImplBuf>;
extern template class MeEmbedded<PulsesExcitationImpl>;

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_ME_EMBEDDED_H_
