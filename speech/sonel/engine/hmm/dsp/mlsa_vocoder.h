// MlsaVocoder: turns frames of spectral parameters and excitation into
// 16-bit samples.
//
// A frame holds either a mel-cepstrum c[0..m] (voices without a gamma stage)
// or a gain and m line spectral pairs of a mel-generalised cepstrum with
// gamma = -1/stage. Per frame the vocoder postfilters the parameters,
// converts them into filter coefficients, moves the coefficients linearly
// from the previous frame's values to this frame's over the frame period and
// filters the excitation through the MLSA filter (mel-cepstra), the MGLSA
// cascade (line spectral pairs) or the warped lattice filter (mel-cepstra
// with "mcep_wlf"); then it optionally equalises each sample, limits it
// through the dynamic-range stage and stores it.
//
// Calling order: Initialize once, FilterFirstFrame with the first frame
// (which only sets the starting coefficients), then FilterNextFrame for each
// following frame, always with the same m. A vocoder is used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_VOCODER_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_VOCODER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"
#include "speech/sonel/engine/dsp/core/low_shelf_equalizer.h"
#include "speech/sonel/engine/hmm/dsp/lsp2lpc.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_filter.h"
#include "speech/sonel/engine/hmm/dsp/pole_scaling_postfilter.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"
#include "speech/sonel/engine/hmm/dsp/warped_lattice_filter.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

// The synthesis settings the vocoder reads (from the voice and its "hmms"
// configuration), with their defaults.
struct MlsaVocoderParams {
  int sample_rate = 16000;
  int frame_period = 80;
  float alpha = 0.42f;          // "alpha"
  unsigned stage = 0;           // gamma stage; 0: mel-cepstra
  float gamma = 0;              // -1/stage, or 0
  float postfilter_coef = 0.4f;  // "postfilter_coef"
  int num_pf_iter = 2;          // "num_pf_iter"
  float output_gain = 1;        // "output_gain"
  bool mcep_wlf = false;        // "mcep_wlf"
  int wlf_filter_order = 40;    // "wlf_filter_order"
  int wlf_conversion_fft_order = 256;  // "wlf_conversion_fft_order"
  bool fast_lsp2lpc = true;     // "fast_lsp2lpc"
  bool apply_low_shelf_equalizer = false;       // "apply_low_shelf_equalizer"
  std::string dynamic_range_compression_type = "non";  // "dynamic_range_compression_type"
};

class MlsaVocoder {
 public:
  MlsaVocoder() = default;
  MlsaVocoder(const MlsaVocoder&) = delete;
  MlsaVocoder& operator=(const MlsaVocoder&) = delete;

  // order: the voice's cepstral model dimension minus one (at least the
  // static order of the frames); mlsa_allowed: false for voice types that do
  // not use the MLSA filter. Logs and returns false when the equaliser, the
  // output stage or the lattice filter cannot be set up, or for a frame
  // period or order that is not positive.
  bool Initialize(const MlsaVocoderParams& params, int order, int sample_rate, int frame_period,
                  unsigned stage, bool mlsa_allowed);
  // The same with sample rate, frame period and stage from the parameters.
  bool Initialize(const MlsaVocoderParams& params, int order, bool mlsa_allowed);

  // Sets the starting coefficients from the first frame (m + 1 values, may
  // be modified in place); writes no samples. False for an m outside
  // 1 .. order (mel-cepstra need 2 or more for the postfilter) or a failing
  // postfilter.
  bool FilterFirstFrame(const MlsaVocoderParams& params, float* frame, int m);

  // Filters one frame period of excitation into out[0 .. frame_period-1].
  // frame: this frame's parameters (m + 1 values, may be modified). The
  // voiced flag is not used. With apply_gain the gain of the frame (and
  // "output_gain") scales the excitation. On failure (no first frame, a
  // different m, a failing postfilter, a filter output that is not finite)
  // it logs, writes zeros and returns false.
  bool FilterNextFrame(const MlsaVocoderParams& params, float* frame, int m, int16_t* out,
                       const float* excitation, bool voiced, bool apply_gain);

  // Applies the installed pole-scaling postfilter to coefficients[0..m]
  // with the per-frame value of frame index + 1; nothing when none is
  // installed or that frame has no value.
  bool ApplyPoleScalePostfilter(int m, float* coefficients);

  // Installs (or, with null, removes) the pole-scaling postfilter with its
  // per-frame values (not owned; one vector per frame) and resets the
  // two-value smoothing history.
  void SetPoleScalingPostfilter(std::unique_ptr<PoleScalingPostfilter> postfilter,
                                const std::vector<std::vector<float>>* per_frame);
  void set_frame_index(unsigned index) { frame_index_ = index; }
  unsigned frame_index() const { return frame_index_; }
  std::vector<float>* pole_scaling_history() { return &pole_scaling_history_; }

  // Zeroes the coefficients and delays for a new utterance of the same voice.
  void Reset(int order, bool mlsa_allowed);
  // Frees the buffers.
  void Clear();

  bool use_lsp() const { return use_lsp_; }
  bool use_lattice() const { return use_lattice_; }
  const Lsp2LpcConverter& converter() const { return converter_; }
  SptkWorkspace* workspace() { return &workspace_; }

 private:
  static size_t BufferSize(int order, unsigned stage, bool mel_cepstral);
  bool CheckFrameOrder(int m) const;
  // Target coefficients of a frame into cc.
  bool TargetCoefficients(const MlsaVocoderParams& params, float* frame, int m, float* cc);
  bool RunMlsaFilterOnExcitation(const MlsaVocoderParams& params, float* frame, int m,
                                 int16_t* out, const float* excitation, bool apply_gain);
  bool RunLatticeFilterOnExcitation(const MlsaVocoderParams& params, float* frame, int m,
                                    int16_t* out, const float* excitation, bool apply_gain);
  int16_t Output(const MlsaVocoderParams& params, float y);

  int fprd_ = 0;
  int iprd_ = 1;
  int pd_ = kPadeOrder;
  float first_frame_marker_ = -1;
  int order_ = 0;  // the order given to Initialize
  int m_ = -1;     // the static order fixed by the first frame
  std::vector<float> buffer_;
  float* c_ = nullptr;
  float* cc_ = nullptr;
  float* cinc_ = nullptr;
  float* d_ = nullptr;  // the MGLSA delays
  // The MLSA filter's delays, its sections side by side.
  MlsaFilter mlsa_filter_;
  SptkWorkspace workspace_;
  Lsp2LpcConverter converter_;
  float sample_rate_ = 0;
  unsigned stage_ = 0;
  float gamma_ = 0;
  unsigned frame_index_ = 0;
  const std::vector<std::vector<float>>* pole_scaling_data_ = nullptr;
  std::unique_ptr<PoleScalingPostfilter> pole_scaling_;
  std::vector<float> pole_scaling_history_;
  WarpedLatticeFilter lattice_;
  DynamicRangeCompression output_stage_;
  sonel::dsp::LowShelfEqualizer equalizer_;
  bool use_lsp_ = false;
  bool use_lattice_ = false;
  bool non_finite_output_ = false;  // in the frame being filtered
};

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_VOCODER_H_
