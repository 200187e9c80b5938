/*
 * Keeps the previous frame's coefficients in c_ and, for the MLSA and cascade paths, works out the
 * next frame's in cc_ and the per-sample step in cinc_, all rows of one buffer laid out when the
 * first frame fixes m. FilterNextFrame checks the state, hands over to the lattice or the
 * MLSA/cascade loop, and turns a failure into a frame of zeros. Both loops pass their samples
 * through Output, which records non-finite values in a flag that FilterNextFrame reads afterwards.
 * Initialize must come first, since it sizes the buffer and picks the path.
 */
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

constexpr float kLspArrangeRatio = 1e-4f;
constexpr int kMaxFixedPointStaticOrder = 35;

}  // namespace

// Counts floats for the largest m allowed. The line spectral layout is three coefficient rows plus
// one delay row per stage: order 24 with stage 3 needs 25 * 6 = 150.
size_t MlsaVocoder::BufferSize(int order, unsigned stage, bool mel_cepstral) {
  const size_t m = static_cast<size_t>(order);
  const size_t lsp_size = (m + 1) * (stage + 3);
  if (!mel_cepstral) return lsp_size;
  // c, cc and cinc, then the MLSA delays.
  const size_t mlsa_size = 3 * (m + 1) + static_cast<size_t>(MlsaDelaySize(order, kPadeOrder));
  return std::max(mlsa_size, lsp_size);
}

bool MlsaVocoder::Initialize(const MlsaVocoderParams& params, int order, bool mlsa_allowed) {
  return Initialize(params, order, params.sample_rate, params.frame_period, params.stage,
                    mlsa_allowed);
}

// Checks the period and order before changing any member, but a later failure leaves the object
// partly set up. Any postfilter installed earlier is dropped, so SetPoleScalingPostfilter has to
// follow this call.
bool MlsaVocoder::Initialize(const MlsaVocoderParams& params, int order, int sample_rate,
                             int frame_period, unsigned stage, bool mlsa_allowed) {
  if (frame_period <= 0 || order < 1) {
    SONEL_ERROR("MlsaVocoder: invalid frame period %d or order %d", frame_period, order);
    return false;
  }
  fprd_ = frame_period;
  iprd_ = 1;
  pd_ = kPadeOrder;
  stage_ = stage;
  sample_rate_ = static_cast<float>(sample_rate);
  use_lsp_ = stage != 0;
  gamma_ = params.gamma;
  use_lattice_ = params.mcep_wlf;
  order_ = order;
  // No frame order is fixed yet; the first frame sets it, and with it the places of cc_, cinc_ and
  // d_.
  m_ = -1;
  if (stage == 0 && mlsa_allowed) {
    if (use_lattice_ &&
        !lattice_.Initialise(params.wlf_filter_order, params.wlf_conversion_fft_order)) {
      return false;
    }
  } else {
    use_lattice_ = false;
  }
  // Mel-cepstral frames always go through the MLSA filter, so its delays
  // are provided whether or not the voice type asks for it.
  buffer_.assign(BufferSize(order, stage, stage == 0), 0.0f);
  c_ = buffer_.data();
  cc_ = cinc_ = d_ = nullptr;
  first_frame_marker_ = -1;
  workspace_.Clear();
  if (use_lsp_) {
    bool fixed_point = params.fast_lsp2lpc;
    const int static_order = (order + 1) / 3;
    // The order is divided by three to get the static order: 104 gives 35 and keeps fixed point,
    // 107 gives 36 and falls back to floating point.
    if (fixed_point && static_order > kMaxFixedPointStaticOrder) {
      SONEL_WARN(
          "Fixed point LSP conversion cannot be used for static order of %d. Switching to "
          "floating point.",
          static_order);
      fixed_point = false;
    }
    converter_.Initialize();
    converter_.set_fixed_point(fixed_point);
  }
  pole_scaling_.reset();
  pole_scaling_data_ = nullptr;
  if (!equalizer_.Initialize(sample_rate_)) {
    SONEL_ERROR("error during equalizer initialization: sampling rate = %d", sample_rate);
    return false;
  }
  if (!output_stage_.Initialize(params.dynamic_range_compression_type, params.output_gain,
                                sample_rate_)) {
    SONEL_ERROR(
        "error during compressor initialization: algorithm = `%s`, gain = %f, sampling rate = "
        "%d",
        params.dynamic_range_compression_type.c_str(), params.output_gain, sample_rate);
    return false;
  }
  return true;
}

// Guards the buffer layout: m may not exceed the order the buffer was sized for, and once a first
// frame has placed the rows m + 1 apart, another m would read across them. An empty buffer, as
// after Clear, is refused too.
bool MlsaVocoder::CheckFrameOrder(int m) const {
  if (buffer_.empty() || m < 1 || m > order_) {
    SONEL_ERROR("MlsaVocoder: frame order %d outside 1 .. %d", m, order_);
    return false;
  }
  if (m_ >= 0 && m != m_) {
    SONEL_ERROR("MlsaVocoder: frame order %d differs from the first frame's %d", m, m_);
    return false;
  }
  return true;
}

bool MlsaVocoder::ApplyPoleScalePostfilter(int m, float* coefficients) {
  if (pole_scaling_ == nullptr || pole_scaling_data_ == nullptr) return true;
  // The entry used is one ahead of the frame index. With 10 entries, index 8 uses entry 9, while
  // index 9 leaves the coefficients as they are and still succeeds.
  if (static_cast<size_t>(frame_index_) + 1 >= pole_scaling_data_->size()) return true;
  return pole_scaling_->ApplyToFrame(m + 1, (*pole_scaling_data_)[frame_index_ + 1],
                                     coefficients, &pole_scaling_history_);
}

void MlsaVocoder::SetPoleScalingPostfilter(std::unique_ptr<PoleScalingPostfilter> postfilter,
                                           const std::vector<std::vector<float>>* per_frame) {
  pole_scaling_ = std::move(postfilter);
  // The values are borrowed, so the caller must keep them alive while the postfilter is installed.
  pole_scaling_data_ = pole_scaling_ != nullptr ? per_frame : nullptr;
  pole_scaling_history_.assign(2, 0.0f);
}

bool MlsaVocoder::TargetCoefficients(const MlsaVocoderParams& params, float* frame, int m,
                                     float* cc) {
  const float alpha = params.alpha;
  if (!use_lsp_) {
    if (!ApplyPoleScalePostfilter(m, frame)) {
      SONEL_ERROR("Failed to apply the pole-scaling postfilter.");
      return false;
    }
    mc2b(frame, cc, m, alpha);
    return MlsaPostfilter(cc, params.postfilter_coef, alpha, m, &workspace_);
  }
  // frame[0] is the gain, so the pairs start one element later.
  lsparrange(frame + 1, m, kLspArrangeRatio);
  if (!LSPPostfilter(frame, frame, params.postfilter_coef, params.num_pf_iter, m)) {
    SONEL_ERROR("Failed to perform LSP postfiltering.");
    return false;
  }
  lsp2mgc(frame, cc, m, alpha, static_cast<int>(stage_), &converter_);
  // Pole scaling runs here on the converted cepstrum, not on the line spectral pairs, and must
  // come before mc2b changes the coefficients' form.
  if (!ApplyPoleScalePostfilter(m, cc)) {
    SONEL_ERROR("Failed to apply the pole-scaling postfilter.");
    return false;
  }
  mc2b(cc, cc, m, alpha);
  gnorm(cc, cc, m, gamma_);
  // cc[0] is left out because the cascade path multiplies the excitation by it directly as a
  // linear gain.
  for (int i = 1; i <= m; ++i) cc[i] *= gamma_;
  return true;
}

bool MlsaVocoder::FilterFirstFrame(const MlsaVocoderParams& params, float* frame, int m) {
  if (!CheckFrameOrder(m)) return false;
  // Runs once per layout: a further first frame replaces the coefficients but keeps the rows and
  // the filter delays. With m = 24 the rows start at floats 0, 25, 50 and 75.
  if (first_frame_marker_ < 0) {
    first_frame_marker_ = 1;
    m_ = m;
    cc_ = c_ + (m + 1);
    cinc_ = cc_ + (m + 1);
    d_ = cinc_ + (m + 1);
    mlsa_filter_.Reset(m, pd_);
  }
  if (use_lattice_) {
    // The lattice works on the postfiltered mel-cepstrum itself, as every
    // following frame does.
    if (!ApplyPoleScalePostfilter(m, frame)) return false;
    std::copy(frame, frame + m + 1, c_);
    if (!MlsaPostfilter(c_, params.postfilter_coef, params.alpha, m, &workspace_)) return false;
    lattice_.set_gain(lattice_.McepToReflection(c_, m));
    // Starting at the target means the next frame interpolates from this frame's reflection
    // coefficients rather than from older ones.
    lattice_.current() = lattice_.target();
    return true;
  }
  return TargetCoefficients(params, frame, m, c_);
}

// The finite check sits after the equaliser and before Compress, so it also catches an overflow in
// the equaliser. The final cast drops the fraction: 12.9 becomes 12.
int16_t MlsaVocoder::Output(const MlsaVocoderParams& params, float y) {
  if (params.apply_low_shelf_equalizer) y = equalizer_.Process(y);
  // A filter whose state overflowed stays non-finite for good, and the
  // output stage would hide that as silence.
  if (!std::isfinite(y)) non_finite_output_ = true;
  y = output_stage_.Compress(y);
  return static_cast<int16_t>(y);
}

bool MlsaVocoder::RunMlsaFilterOnExcitation(const MlsaVocoderParams& params, float* frame,
                                            int m, int16_t* out, const float* excitation,
                                            bool apply_gain) {
  if (!TargetCoefficients(params, frame, m, cc_)) return false;
  const float ratio = static_cast<float>(iprd_) / static_cast<float>(fprd_);
  // A coefficient going from 0 to 0.8 over 80 samples gets a step of 0.01.
  for (int i = 0; i <= m; ++i) cinc_[i] = (cc_[i] - c_[i]) * ratio;
  const float alpha = params.alpha;
  // With iprd_ at 1 the counter starts at 1, so the coefficients move after each sample. The first
  // sample still uses the previous frame's values, and the last is one step short of the target.
  int counter = (iprd_ + 1) / 2;
  for (int s = 0; s < fprd_; ++s) {
    float x = excitation[s];
    float y;
    if (!use_lsp_) {
      // c_[0] is a log gain here, hence the exponential; zero samples between pulses skip its
      // cost.
      if (x != 0 && apply_gain) x *= params.output_gain * std::exp(c_[0]);
      y = mlsa_filter_.Filter(x, c_, alpha);
    } else {
      x = params.output_gain * c_[0] * x;
      // Each stage filters the output of the one before and owns a separate row of m + 1 delays.
      for (unsigned k = 0; k < stage_; ++k) x = mglsadff(x, c_, m, alpha, d_ + k * (m + 1));
      y = x;
    }
    out[s] = Output(params, y);
    if (--counter == 0) {
      for (int i = 0; i <= m; ++i) c_[i] += cinc_[i];
      counter = iprd_;
    }
  }
  // Lands exactly on the target, so rounding in the repeated additions does not carry over into
  // the next frame.
  std::copy(cc_, cc_ + m + 1, c_);
  return true;
}

bool MlsaVocoder::RunLatticeFilterOnExcitation(const MlsaVocoderParams& params, float* frame,
                                               int m, int16_t* out, const float* excitation,
                                               bool apply_gain) {
  if (!ApplyPoleScalePostfilter(m, frame)) return false;
  std::copy(frame, frame + m + 1, cc_);
  if (!MlsaPostfilter(cc_, params.postfilter_coef, params.alpha, m, &workspace_)) return false;
  // Must run before the increments are computed, because it refreshes the target vector they are
  // taken from.
  double target_gain = lattice_.McepToReflection(cc_, m);
  if (apply_gain) target_gain *= params.output_gain;
  const float ratio = static_cast<float>(iprd_) / static_cast<float>(fprd_);
  std::vector<float>& target = lattice_.target();
  // These are references, so the additions in the loop move the lattice's own coefficients.
  std::vector<float>& current = lattice_.current();
  std::vector<float>& increment = lattice_.increment();
  for (size_t i = 0; i < target.size(); ++i) increment[i] = (target[i] - current[i]) * ratio;
  const double gain_increment = (target_gain - lattice_.gain()) * ratio;
  for (int s = 0; s < fprd_; ++s) {
    const float x = excitation[s] * lattice_.gain();
    const float y = lattice_.Step(x, params.alpha);
    out[s] = Output(params, y);
    for (size_t i = 0; i < current.size(); ++i) current[i] += increment[i];
    lattice_.set_gain(static_cast<float>(lattice_.gain() + gain_increment));
  }
  std::copy(cc_, cc_ + m + 1, c_);
  current = target;
  lattice_.set_gain(static_cast<float>(target_gain));
  return true;
}

bool MlsaVocoder::FilterNextFrame(const MlsaVocoderParams& params, float* frame, int m,
                                  int16_t* out, const float* excitation, bool voiced,
                                  bool apply_gain) {
  (void)voiced;
  bool ok = fprd_ > 0 && CheckFrameOrder(m);
  if (ok && first_frame_marker_ < 0) {
    SONEL_ERROR("MlsaVocoder: FilterNextFrame before FilterFirstFrame");
    ok = false;
  }
  if (ok) {
    // Cleared per frame, so an error reported for one frame is not blamed on the next.
    non_finite_output_ = false;
    ok = use_lattice_ ? RunLatticeFilterOnExcitation(params, frame, m, out, excitation, apply_gain)
                      : RunMlsaFilterOnExcitation(params, frame, m, out, excitation, apply_gain);
    if (ok && non_finite_output_) {
      SONEL_ERROR("MlsaVocoder: the filter output is not finite (spectral parameters out of range)");
      ok = false;
    }
  }
  // Overwrites samples already written when the failure shows up late. Before Initialize the
  // period is 0 and nothing is written.
  if (!ok) std::fill(out, out + std::max(fprd_, 0), int16_t{0});
  return ok;
}

void MlsaVocoder::Reset(int order, bool mlsa_allowed) {
  (void)mlsa_allowed;
  // An order below 1 means keep the current one.
  if (order < 1) order = order_;
  order_ = order;
  buffer_.assign(BufferSize(order, stage_, stage_ == 0), 0.0f);
  c_ = buffer_.data();
  // The buffer may have moved, so the row pointers are derived again. If the known m still fits,
  // the first-frame marker stays set and FilterNextFrame is accepted at once, ramping up from zero
  // coefficients; otherwise a new first frame is required.
  if (m_ >= 0 && m_ <= order) {
    cc_ = c_ + (m_ + 1);
    cinc_ = cc_ + (m_ + 1);
    d_ = cinc_ + (m_ + 1);
    mlsa_filter_.Reset(m_, pd_);
  } else {
    m_ = -1;
    first_frame_marker_ = -1;
    cc_ = cinc_ = d_ = nullptr;
  }
  if (use_lattice_) lattice_.Reset();
  // The postfilter does not survive a reset and has to be installed again for the next utterance.
  pole_scaling_data_ = nullptr;
  pole_scaling_.reset();
}

void MlsaVocoder::Clear() {
  workspace_.Clear();
  // Swapping with an empty vector gives the memory back, which clear() would not promise. Frames
  // are then refused until Initialize or Reset sizes the buffer again.
  std::vector<float>().swap(buffer_);
  c_ = cc_ = cinc_ = d_ = nullptr;
  m_ = -1;
  first_frame_marker_ = -1;
  pole_scaling_.reset();
  pole_scaling_data_ = nullptr;
  converter_.Reset();
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
