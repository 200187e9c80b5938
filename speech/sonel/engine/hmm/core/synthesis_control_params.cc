/*
 * Turns a voice and a configuration tree into the settings that HMM synthesis runs with, and
 * checks them before an utterance is synthesized. The view functions convert one tree value to a
 * C++ type, and the Read functions store it in a field when its key is present, so a field
 * otherwise keeps its earlier value. The constructor layers member defaults, voice values and
 * configuration in that order, without checking. UpdateAndCheck then writes the utterance's
 * overrides into the same fields and runs Check over the result. ToMlsaVocoderParams hands over
 * the fields as they stand when it is called.
 */
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"

#include <cmath>
#include <cstdint>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {

// The texts are the lookup keys, so changing one makes existing configurations miss their setting
// without an error: an absent key just leaves the field alone. A constant's name need not match
// its text, as with kF0Weight and "lf0_gvweight". Check also prints some of these texts in its
// messages.
const char ParamNames::kUsePhoneAlignment[] = "use_phone_align";
const char ParamNames::kUvThreshold[] = "uv_threshold";
const char ParamNames::kCorvaneModulationFactor[] = "corvane_modulation_factor";
const char ParamNames::kDurationFactor[] = "dur_factor";
const char ParamNames::kSynthMethod[] = "synthesis_method";
const char ParamNames::kUseMcepWlf[] = "mcep_wlf";
const char ParamNames::kUseGv[] = "use_gv";
const char ParamNames::kWlfConvFftOrder[] = "wlf_conversion_fft_order";
const char ParamNames::kVerbose[] = "verbose";
const char ParamNames::kMultiplyF0[] = "multiply_f0";
const char ParamNames::kNumPostfilterIter[] = "num_pf_iter";
const char ParamNames::kGvMaxSteps[] = "gv_max_steps";
const char ParamNames::kCorvanePhaseDispersion[] = "corvane_phase_dispersion";
const char ParamNames::kVarscaleF0[] = "varscale_f0";
const char ParamNames::kCorvaneMaximumVoicedFrequency[] = "corvane_maximum_voiced_frequency";
const char ParamNames::kAddF0[] = "add_f0";
const char ParamNames::kCorvaneAperiodicityBoost[] = "corvane_aperiodicity_boost";
const char ParamNames::kMeWeight[] = "me_gvweight";
const char ParamNames::kGvStepSize[] = "gv_step_size";
const char ParamNames::kNumRLSDelayFrames[] = "num_rls_delay_frame";
const char ParamNames::kParameterWindow[] = "parameter_window";
const char ParamNames::kParameterWindowContext[] = "parameter_window_context";
const char ParamNames::kParameterFirstWindow[] = "parameter_first_window";
const char ParamNames::kOutputGain[] = "output_gain";
const char ParamNames::kUseLinearAperiodicity[] = "use_linear_ap";
const char ParamNames::kSaveGenParams[] = "save_gen_params";
const char ParamNames::kUseStateAlignment[] = "use_state_align";
const char ParamNames::kUnitType[] = "unit_type";
const char ParamNames::kF0Weight[] = "lf0_gvweight";
const char ParamNames::kCorvaneUnvoicedScaleFactor[] = "corvane_unvoiced_scale_factor";
const char ParamNames::kProcessSilences[] = "process_silences";
const char ParamNames::kDynamicRangeCompressionType[] = "dynamic_range_compression_type";
const char ParamNames::kTotalLengthSec[] = "total_length_secs";
const char ParamNames::kExcitationType[] = "excitation_type";
const char ParamNames::kCmllrAccurateCovDiag[] = "cmllr_accurate_cov_diag";
const char ParamNames::kSilsDur[] = "sils_duration";
const char ParamNames::kHybridType[] = "hybrid_type";
const char ParamNames::kWlfFilterOrder[] = "wlf_filter_order";
const char ParamNames::kAlpha[] = "alpha";
const char ParamNames::kApplyLowShelfEq[] = "apply_low_shelf_equalizer";
const char ParamNames::kFastLsp2Lpc[] = "fast_lsp2lpc";
const char ParamNames::kNoVocoder[] = "no_vocoder";
const char ParamNames::kPostfilter[] = "postfilter_coef";
const char ParamNames::kMcepWeight[] = "mcep_gvweight";

const char SynthParams::kHmmConfigSectionName[] = "hmms";

namespace {

// The float view of a value: integers are converted, other types read 0.
float FloatView(const Val* value) {
  // The null test has to come before type(). A key that is present with a null value therefore
  // reads as 0 and does not keep the default.
  if (value == nullptr) return 0;
  if (value->type() == Val::INT) return static_cast<float>(value->int_value());
  return value->float_value();
}

// The integer view: the low 32 bits of an integer; floats are truncated.
int IntView(const Val* value) {
  if (value == nullptr) return 0;
  if (value->type() == Val::FLOAT) return static_cast<int>(value->float_value());
  // The mask drops the high bits before narrowing, so 4294967297 (2^32 + 1) reads as 1 and is not
  // clamped to the largest int.
  return static_cast<int>(static_cast<uint32_t>(value->int_value() & 0xffffffff));
}

// A null value and a value without a string both give an empty string. Callers can compare the
// result directly, and an empty text simply matches none of the names they look for.
std::string StringView(const Val* value) {
  const std::string* text = value == nullptr ? nullptr : value->string_value();
  return text == nullptr ? std::string() : *text;
}

// The first byte of a scalar value, as the top-level flags are read.
bool FirstByteView(const Val* value) {
  if (value == nullptr) return false;
  switch (value->type()) {
    case Val::BOOL:
      return value->bool_value();
    case Val::INT:
      // Only the low byte counts: 1 and 257 read as true, but 256 (0x100) reads as false.
      return (value->int_value() & 0xff) != 0;
    default:
      // Floats and strings land here, so a present key of such a type turns its flag off, even one
      // whose default is true, such as fast_lsp2lpc.
      return false;
  }
}

// Readers of one present key into a field.
void ReadFloat(const TreeMap& map, const char* key, float* field) {
  // The presence test is what preserves defaults and voice values: without it an absent key would
  // overwrite the field. The other Read functions follow the same rule.
  if (map.contains(key)) *field = FloatView(map.GetVal(key));
}
void ReadInt(const TreeMap& map, const char* key, int* field) {
  if (map.contains(key)) *field = IntView(map.GetVal(key));
}
void ReadFlag(const TreeMap& map, const char* key, bool* field) {
  // The conversion is left to TreeMap::flag here, while ReadByteFlag applies FirstByteView. The
  // two are separate conversions, so swapping one reader for the other may change how a
  // non-boolean value is read.
  if (map.contains(key)) *field = map.flag(key);
}
void ReadByteFlag(const TreeMap& map, const char* key, bool* field) {
  if (map.contains(key)) *field = FirstByteView(map.GetVal(key));
}
void ReadString(const TreeMap& map, const char* key, std::string* field) {
  if (map.contains(key)) *field = StringView(map.GetVal(key));
}

// The nested map under `key`, or null.
const TreeMap* Section(const TreeMap& map, const char* key) {
  if (!map.contains(key)) return nullptr;
  const Val* value = map.GetVal(key);
  // Callers get the same null for a missing key, a null value and a value for which feats()
  // returns null, so one test covers these cases. The returned map is not copied and must not be
  // used after the tree it came from is gone.
  return value == nullptr ? nullptr : value->feats();
}

}  // namespace

// The match is exact and case-sensitive. Unmatched text, including an empty one, falls back to
// pulse excitation and is not reported, so a misspelled name never reaches Check as
// kExcitationUnknown.
ExcitationType StringToExcitationType(const std::string& text) {
  static const struct {
    const char* name;
    ExcitationType type;
  } kTypes[] = {
      {"ap_server", kExcitationApServer},
      {"ap_embedded", kExcitationApEmbedded},
      {"ap_embedded_pulses", kExcitationApEmbeddedPulses},
      {"corvane_mcep", kExcitationCorvaneMcep},
      {"corvane_mcep_band_ap", kExcitationCorvaneMcepBandAp},
      {"corvane_mlsp_band_ap", kExcitationCorvaneMlspBandAp},
  };
  // A new excitation name needs just a row in the table above, since the scan takes its length
  // from the array.
  for (const auto& entry : kTypes) {
    if (text == entry.name) return entry.type;
  }
  return kExcitationPulse;
}

SynthParams::SynthParams(const HmmVoice& voice, const TreeMap& config) {
  // These two keys are read ahead of the section test below, which is why they work without an
  // "hmms" section. If the key is present, any text other than "tavrin" sets the field to false.
  if (config.contains(ParamNames::kHybridType)) {
    tavrin_hybrid = StringView(config.GetVal(ParamNames::kHybridType)) == "tavrin";
  }
  if (config.contains(ParamNames::kUnitType)) {
    // Without the key phone_units stays true; "phone" keeps it true, and another text such as
    // "diphone" makes it false.
    phone_units = StringView(config.GetVal(ParamNames::kUnitType)) == "phone";
  }
  // The voice's values replace the member defaults before the configuration is read. This order
  // lets a configured alpha win over the voice's frequency warping.
  sample_rate = static_cast<int>(voice.sample_rate());
  frame_period = static_cast<int>(voice.frame_period());
  alpha = voice.frequency_warping();
  SetMgc(voice.gamma_stage());

  const TreeMap* section = Section(config, kHmmConfigSectionName);
  // This return also skips the top-level keys read further down. A configuration holding just
  // "output_gain 2" leaves output_gain at 1, and alpha stays as the voice gave it.
  if (section == nullptr) return;
  const TreeMap& s = *section;
  ReadFloat(s, ParamNames::kDurationFactor, &dur_factor);
  ReadFloat(s, ParamNames::kMultiplyF0, &multiply_f0);
  ReadFloat(s, ParamNames::kAddF0, &add_f0);
  ReadFloat(s, ParamNames::kVarscaleF0, &varscale_f0);
  ReadFloat(s, ParamNames::kPostfilter, &postfilter_coef);
  ReadInt(s, ParamNames::kNumPostfilterIter, &num_pf_iter);
  ReadFloat(s, ParamNames::kUvThreshold, &uv_threshold);
  ReadFloat(s, ParamNames::kTotalLengthSec, &total_length_secs);
  ReadFlag(s, ParamNames::kUseStateAlignment, &use_state_align);
  ReadFlag(s, ParamNames::kUsePhoneAlignment, &use_phone_align);
  ReadFlag(s, ParamNames::kUseGv, &use_gv);
  ReadFloat(s, ParamNames::kMcepWeight, &mcep_gvweight);
  ReadFloat(s, ParamNames::kF0Weight, &lf0_gvweight);
  ReadFloat(s, ParamNames::kMeWeight, &me_gvweight);
  ReadInt(s, ParamNames::kGvMaxSteps, &gv_max_steps);
  ReadFloat(s, ParamNames::kGvStepSize, &gv_step_size);
  ReadFloat(s, ParamNames::kSilsDur, &sils_duration);
  ReadFlag(s, ParamNames::kSaveGenParams, &save_gen_params);
  ReadFlag(s, ParamNames::kNoVocoder, &no_vocoder);
  ReadFlag(s, ParamNames::kVerbose, &verbose);
  // The enum is assigned only if the key is present; otherwise the member default, pulse, stands.
  if (s.contains(ParamNames::kExcitationType)) {
    excitation_type = StringToExcitationType(StringView(s.GetVal(ParamNames::kExcitationType)));
  }
  ReadInt(s, ParamNames::kNumRLSDelayFrames, &num_rls_delay_frame);
  ReadInt(s, ParamNames::kParameterWindow, &parameter_window);
  ReadInt(s, ParamNames::kParameterWindowContext, &parameter_window_context);
  ReadInt(s, ParamNames::kParameterFirstWindow, &parameter_first_window);
  // This key is looked up in the whole configuration, not in the section, and so are output_gain,
  // the three byte flags and alpha below. The same key placed under "hmms" has no effect.
  ReadString(config, ParamNames::kDynamicRangeCompressionType, &dynamic_range_compression_type);
  ReadFlag(s, ParamNames::kProcessSilences, &process_silences);
  ReadFlag(s, ParamNames::kUseMcepWlf, &mcep_wlf);
  ReadInt(s, ParamNames::kWlfFilterOrder, &wlf_filter_order);
  ReadInt(s, ParamNames::kWlfConvFftOrder, &wlf_conversion_fft_order);
  ReadFloat(config, ParamNames::kOutputGain, &output_gain);
  ReadByteFlag(config, ParamNames::kApplyLowShelfEq, &apply_low_shelf_equalizer);
  ReadByteFlag(config, ParamNames::kUseLinearAperiodicity, &use_linear_ap);
  ReadByteFlag(config, ParamNames::kFastLsp2Lpc, &fast_lsp2lpc);
  // Overrides the value taken from the voice above, so this read must stay after that assignment.
  ReadFloat(config, ParamNames::kAlpha, &alpha);
  ReadFlag(s, ParamNames::kCmllrAccurateCovDiag, &cmllr_accurate_cov_diag);
  ReadFloat(s, ParamNames::kCorvaneModulationFactor, &corvane_modulation_factor);
  ReadFloat(s, ParamNames::kCorvaneAperiodicityBoost, &corvane_aperiodicity_boost);
  ReadFloat(s, ParamNames::kCorvaneMaximumVoicedFrequency, &corvane_maximum_voiced_frequency);
  if (s.contains(ParamNames::kCorvaneUnvoicedScaleFactor)) {
    const float decibels = FloatView(s.GetVal(ParamNames::kCorvaneUnvoicedScaleFactor));
    // Decibels of amplitude become a linear factor as 10^(dB / 20). For -6 the exponent is -0.3
    // and the factor about 0.501; 0 dB gives 1, the same as the default.
    const float exponent = 0.05f * decibels;
    corvane_unvoiced_scale_factor = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
  }
  ReadFloat(s, ParamNames::kCorvanePhaseDispersion, &corvane_phase_dispersion);
}

void SynthParams::SetMgc(unsigned stage) {
  gamma_stage = stage;
  // Stage 3 gives gamma -1/3. For stage 0 the division is skipped and gamma keeps its previous
  // value, which is 0 on a newly built object.
  if (stage != 0) gamma = -1.0f / static_cast<float>(stage);
}

// Runs in two passes: first the settings that merely have to be finite, then a chain of range
// tests. Both stop at the first failure, so one call logs at most one error, and the order of the
// tests decides which message appears when several values are bad. No field is changed.
bool SynthParams::Check() const {
  // Comparisons with NaN are false: a value is inside only when it
  // compares inside.
  auto outside = [](float value, float low, float high) { return !(value >= low && value <= high); };
  // Written as a negated comparison so that NaN counts as negative too; value < 0 would let it
  // through.
  auto negative = [](float value) { return !(value >= 0.0f); };
  // The settings that have no range of their own but must be numbers.
  const struct {
    const char* name;
    float value;
  } kFinite[] = {{ParamNames::kVarscaleF0, varscale_f0},
                 {ParamNames::kGvStepSize, gv_step_size},
                 {ParamNames::kMcepWeight, mcep_gvweight},
                 {ParamNames::kF0Weight, lf0_gvweight},
                 {ParamNames::kMeWeight, me_gvweight},
                 {ParamNames::kSilsDur, sils_duration},
                 {ParamNames::kAlpha, alpha},
                 {ParamNames::kCorvaneModulationFactor, corvane_modulation_factor},
                 {ParamNames::kCorvaneAperiodicityBoost, corvane_aperiodicity_boost},
                 {ParamNames::kCorvaneMaximumVoicedFrequency, corvane_maximum_voiced_frequency},
                 {ParamNames::kCorvaneUnvoicedScaleFactor, corvane_unvoiced_scale_factor},
                 {ParamNames::kCorvanePhaseDispersion, corvane_phase_dispersion}};
  // Fields with a closed range, such as dur_factor or output_gain, are not in the table, because
  // the outside test already rejects NaN and infinities for them.
  for (const auto& setting : kFinite) {
    if (!std::isfinite(setting.value)) {
      SONEL_ERROR("invalid %s (not a finite number)", setting.name);
      return false;
    }
  }
  const char* failure = nullptr;
  // The bounds are inclusive: 7 passes and 7.01 fails.
  if (outside(dur_factor, -7.0f, 7.0f)) {
    failure = "invalid scaling duration factor (should be in [-7.0; 7.0])";
  } else if (outside(multiply_f0, 0.0f, 5.0f)) {
    failure = "invalid f0 multiplication factor (should be in [0.0; 5.0])";
  } else if (outside(add_f0, 0.0f, 100.0f)) {
    failure = "invalid f0 addition factor (should be in [0.0; 100.0])";
  } else if (outside(postfilter_coef, -0.8f, 0.8f)) {
    // This tests the wider range first, so 0.9 gets this message while -0.8 passes here and is
    // caught by the next branch. A coefficient of 0 passes both and is refused only when
    // gamma_stage is not 0.
    failure = "invalid postfilter coefficient (should be in [-0.8; 0.8])";
  } else if (negative(postfilter_coef)) {
    // The postfilters take no negative coefficient.
    failure = "invalid postfilter coefficient (should not be negative)";
  } else if (gamma_stage != 0 && postfilter_coef <= 0.0f) {
    // The line-spectral postfilter needs a coefficient in (0, 1].
    failure = "invalid postfilter coefficient for a line spectral voice (should be in (0.0; 0.8])";
  } else if (outside(uv_threshold, 0.0f, 1.0f)) {
    failure = "invalid voiced thresholding (should be in [0.0; 1.0])";
  } else if (outside(total_length_secs, 0.0f, 30.0f)) {
    // 0, the default, is a valid length.
    failure = "invalid duration (max duration is 30 seconds)";
  } else if (gv_max_steps <= 0) {
    failure = "invalid max number of GV steps (> 0)";
  } else if (negative(gv_step_size)) {
    failure = "negative GV step size";
  } else if (negative(mcep_gvweight)) {
    failure = "negative MCEP GV weight size";
  } else if (negative(lf0_gvweight)) {
    failure = "negative F0 GV weight size";
  } else if (negative(me_gvweight)) {
    failure = "negative ME GV weight size";
  } else if (excitation_type == kExcitationUnknown) {
    // Reached only when the field was set directly, as StringToExcitationType does not return this
    // value.
    failure = "unknown excitation type";
  } else if (wlf_conversion_fft_order != 64 && wlf_conversion_fft_order != 128 &&
             wlf_conversion_fft_order != 256 && wlf_conversion_fft_order != 512) {
    failure = "invalid warped lattice filter conversion FFT order";
  } else if (outside(output_gain, -10.0f, 10.0f)) {
    failure = "output_gain out of range";
  } else if (num_pf_iter < 1 || num_pf_iter > 5) {
    failure = "Number of postfilter iterations should be in between 1 and 5";
  } else if (num_rls_delay_frame <= 0) {
    failure = "Number of RLS delay frames should be larger than 0";
  } else if (parameter_window < 0 || parameter_window_context < 0) {
    // Zero is allowed for both of these, unlike the first window below, which needs at least one
    // frame.
    failure = "Parameter window and its context should not be negative";
  } else if (parameter_first_window <= 0) {
    failure = "The first parameter window should be longer than 0";
  }
  if (failure == nullptr) return true;
  // The text goes through "%s" as an argument, so a percent sign in a message would be printed and
  // not taken as a format.
  SONEL_ERROR("%s", failure);
  return false;
}

// Overrides are stored before the check and stay in the object, also when it fails. A later
// utterance without the key therefore starts from the value stored last.
bool SynthParams::UpdateAndCheck(const LinguisticUtterance& utterance) {
  const TreeMap& controls = utterance.sentence_controls();
  // Unlike in the constructor, the two top-level keys are read whether or not the controls have an
  // "hmms" section.
  ReadFloat(controls, ParamNames::kOutputGain, &output_gain);
  ReadString(controls, ParamNames::kDynamicRangeCompressionType, &dynamic_range_compression_type);
  const TreeMap* section = Section(controls, kHmmConfigSectionName);
  if (section != nullptr) {
    ReadFloat(*section, ParamNames::kDurationFactor, &dur_factor);
    ReadFloat(*section, ParamNames::kMultiplyF0, &multiply_f0);
    ReadFloat(*section, ParamNames::kAddF0, &add_f0);
  }
  // Covers the configured values as well as the overrides, since the constructor checks nothing.
  // An override can also mend a configured value: multiply_f0 6 in the configuration passes once
  // the utterance sets 2.
  return Check();
}

// Call this after UpdateAndCheck if the result is to carry the utterance's output_gain and
// compression type. The prosody, excitation and corvane settings are not passed on, and
// gamma_stage goes into the field called stage.
dsp::MlsaVocoderParams SynthParams::ToMlsaVocoderParams() const {
  dsp::MlsaVocoderParams out;
  out.sample_rate = sample_rate;
  out.frame_period = frame_period;
  out.alpha = alpha;
  out.stage = gamma_stage;
  out.gamma = gamma;
  out.postfilter_coef = postfilter_coef;
  out.num_pf_iter = num_pf_iter;
  out.output_gain = output_gain;
  out.mcep_wlf = mcep_wlf;
  out.wlf_filter_order = wlf_filter_order;
  out.wlf_conversion_fft_order = wlf_conversion_fft_order;
  out.fast_lsp2lpc = fast_lsp2lpc;
  out.apply_low_shelf_equalizer = apply_low_shelf_equalizer;
  out.dynamic_range_compression_type = dynamic_range_compression_type;
  return out;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
