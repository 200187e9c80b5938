// speech::sonel::hmm::SynthParams: how HMM synthesis runs: the voice's
// signal parameters, prosody scaling, global-variance settings, the
// postfilter, excitation and vocoder options and the harmonic-vocoder
// (corvane) settings. Built once per synthesis state from the voice and the
// synthesizer configuration, whose section "hmms" holds most keys; before
// each utterance UpdateAndCheck takes the utterance's overrides and checks
// every value against its range.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_SYNTHESIS_CONTROL_PARAMS_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_SYNTHESIS_CONTROL_PARAMS_H_

#include <string>

#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"

namespace speech {
namespace sonel {

class LinguisticUtterance;
class TreeMap;

namespace hmm {

class HmmVoice;

// The configuration keys of the synthesis parameters.
struct ParamNames {
  static const char kUsePhoneAlignment[];     // "use_phone_align"
  static const char kUvThreshold[];           // "uv_threshold"
  static const char kCorvaneModulationFactor[];
  static const char kDurationFactor[];        // "dur_factor"
  static const char kSynthMethod[];           // "synthesis_method" (read elsewhere)
  static const char kUseMcepWlf[];            // "mcep_wlf"
  static const char kUseGv[];
  static const char kWlfConvFftOrder[];       // "wlf_conversion_fft_order"
  static const char kVerbose[];
  static const char kMultiplyF0[];
  static const char kNumPostfilterIter[];     // "num_pf_iter"
  static const char kGvMaxSteps[];
  static const char kCorvanePhaseDispersion[];
  static const char kVarscaleF0[];
  static const char kCorvaneMaximumVoicedFrequency[];
  static const char kAddF0[];
  static const char kCorvaneAperiodicityBoost[];
  static const char kMeWeight[];              // "me_gvweight"
  static const char kGvStepSize[];
  static const char kNumRLSDelayFrames[];     // "num_rls_delay_frame"
  static const char kParameterWindow[];       // "parameter_window"
  static const char kParameterWindowContext[];  // "parameter_window_context"
  static const char kParameterFirstWindow[];   // "parameter_first_window"
  static const char kOutputGain[];
  static const char kUseLinearAperiodicity[];  // "use_linear_ap"
  static const char kSaveGenParams[];
  static const char kUseStateAlignment[];     // "use_state_align"
  static const char kUnitType[];
  static const char kF0Weight[];              // "lf0_gvweight"
  static const char kCorvaneUnvoicedScaleFactor[];
  static const char kProcessSilences[];
  static const char kDynamicRangeCompressionType[];
  static const char kTotalLengthSec[];        // "total_length_secs"
  static const char kExcitationType[];
  static const char kCmllrAccurateCovDiag[];
  static const char kSilsDur[];               // "sils_duration"
  static const char kHybridType[];
  static const char kWlfFilterOrder[];
  static const char kAlpha[];
  static const char kApplyLowShelfEq[];       // "apply_low_shelf_equalizer"
  static const char kFastLsp2Lpc[];
  static const char kNoVocoder[];
  static const char kPostfilter[];            // "postfilter_coef"
  static const char kMcepWeight[];            // "mcep_gvweight"
};

// The excitation of the synthesis filter ("excitation_type").
enum ExcitationType : int {
  kExcitationApServer = 0,           // "ap_server"
  kExcitationApEmbedded = 1,         // "ap_embedded"
  kExcitationApEmbeddedPulses = 2,   // "ap_embedded_pulses"
  kExcitationPulse = 3,              // any other text; the default
  kExcitationUnknown = 4,
  kExcitationCorvaneMcep = 5,        // "corvane_mcep"
  kExcitationCorvaneMcepBandAp = 6,  // "corvane_mcep_band_ap"
  kExcitationCorvaneMlspBandAp = 7,  // "corvane_mlsp_band_ap"
};

// The excitation type an "excitation_type" text selects.
ExcitationType StringToExcitationType(const std::string& text);

struct SynthParams {
  static const char kHmmConfigSectionName[];  // "hmms"

  // The defaults.
  SynthParams() = default;
  // The defaults, then the voice's signal parameters and the configuration
  // (without an "hmms" section only "hybrid_type" and "unit_type" are
  // read). Nothing is checked here.
  SynthParams(const HmmVoice& voice, const TreeMap& config);

  // gamma_stage = stage; gamma = -1 / stage when the stage is not 0.
  void SetMgc(unsigned stage);

  // The range checks; false after an ERROR line naming the first value out
  // of range.
  bool Check() const;

  // Takes "output_gain", "dynamic_range_compression_type" and the "hmms"
  // section's "dur_factor", "multiply_f0" and "add_f0" from the utterance's
  // sentence controls where present, then Check().
  bool UpdateAndCheck(const LinguisticUtterance& utterance);

  // The settings of the MLSA vocoder.
  dsp::MlsaVocoderParams ToMlsaVocoderParams() const;

  int sample_rate = 16000;
  int frame_period = 80;
  float alpha = 0.42f;
  unsigned gamma_stage = 0;
  float gamma = 0;
  float dur_factor = 0;
  float multiply_f0 = 1;
  float add_f0 = 0;
  float varscale_f0 = 1;
  float postfilter_coef = 0.4f;
  float uv_threshold = 0.5f;
  float total_length_secs = 0;
  bool use_state_align = false;
  bool use_phone_align = false;
  bool use_gv = false;
  float mcep_gvweight = 1;
  float lf0_gvweight = 0.7f;
  float me_gvweight = 0.7f;
  int gv_max_steps = 25;
  float gv_step_size = 0.25f;
  float sils_duration = 200;
  bool tavrin_hybrid = false;
  bool phone_units = true;
  bool save_gen_params = false;
  bool no_vocoder = false;
  bool verbose = false;
  ExcitationType excitation_type = kExcitationPulse;
  bool mcep_wlf = false;
  int wlf_filter_order = 40;
  int wlf_conversion_fft_order = 256;
  bool process_silences = false;
  float output_gain = 1;
  bool apply_low_shelf_equalizer = false;
  std::string dynamic_range_compression_type = "non";
  bool use_linear_ap = false;
  bool fast_lsp2lpc = true;
  int num_pf_iter = 2;
  int num_rls_delay_frame = 2;
  // Buffered synthesis of the full voices generates the parameters window
  // by window: parameter_window frames at a time (0: the whole sentence at
  // once), each solved with parameter_window_context frames of the
  // sentence on either side and cross-faded over the context after it.
  // The first window is parameter_first_window frames (at most
  // parameter_window), so that the vocoder starts sooner.
  int parameter_window = 800;
  int parameter_window_context = 200;
  int parameter_first_window = 200;
  bool cmllr_accurate_cov_diag = false;
  float corvane_maximum_voiced_frequency = 5200;
  float corvane_aperiodicity_boost = 10;
  float corvane_modulation_factor = 0.5f;
  float corvane_unvoiced_scale_factor = 1;  // linear (configured in dB)
  float corvane_phase_dispersion = 0.25f;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_SYNTHESIS_CONTROL_PARAMS_H_
