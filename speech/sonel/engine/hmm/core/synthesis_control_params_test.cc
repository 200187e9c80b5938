// Tests of the synthesis parameters: defaults, configuration reads and
// every range check, with the per-utterance overrides.
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/test_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;
using testing_util::HeaderOnlyVoice;

// Returns void because the ASSERT macros need that. A failed parse ends this helper but not the
// calling test, which goes on with whatever the map holds; the streamed text shows which input was
// refused.
void Parse(const std::string& text, TreeMap* map) {
  ASSERT_TRUE(TreeMap::StringToTreeMap(text, map, nullptr)) << text;
}

// Builds the parameters through the real constructor. The stage is set on the voice first because
// the constructor reads it there to derive gamma.
SynthParams FromConfig(const std::string& text, unsigned gamma_stage = 0) {
  HeaderOnlyVoice voice;
  voice.set_gamma_stage(gamma_stage);
  TreeMap config;
  // Empty text leaves the tree without keys, which exercises the path with no "hmms" section.
  if (!text.empty()) Parse(text, &config);
  return SynthParams(voice, config);
}

TEST(SynthParamsTest, Defaults) {
  // No voice is involved here, so the sample rate and frame period are the member defaults and not
  // the 22050 and 110 that the test voice supplies.
  const SynthParams p;
  EXPECT_EQ(p.sample_rate, 16000);
  EXPECT_EQ(p.frame_period, 80);
  EXPECT_FLOAT_EQ(p.alpha, 0.42f);
  EXPECT_EQ(p.gamma_stage, 0u);
  EXPECT_EQ(p.gamma, 0);
  EXPECT_FLOAT_EQ(p.postfilter_coef, 0.4f);
  EXPECT_EQ(p.gv_max_steps, 25);
  EXPECT_FLOAT_EQ(p.lf0_gvweight, 0.7f);
  EXPECT_EQ(p.excitation_type, kExcitationPulse);
  EXPECT_EQ(p.wlf_conversion_fft_order, 256);
  EXPECT_EQ(p.dynamic_range_compression_type, "non");
  EXPECT_TRUE(p.fast_lsp2lpc);
  EXPECT_TRUE(p.phone_units);
  EXPECT_EQ(p.num_rls_delay_frame, 2);
  EXPECT_FLOAT_EQ(p.corvane_unvoiced_scale_factor, 1);
  // The defaults have to pass as a whole. The range rows below rely on this: with one value
  // changed, an error can be put down to that value.
  EXPECT_TRUE(p.Check());
  EXPECT_STREQ(SynthParams::kHmmConfigSectionName, "hmms");
}

TEST(SynthParamsTest, WithoutHmmsSectionOnlyVoiceAndUnitsAreRead) {
  // All four keys are at the top level. The two type keys take effect, whereas alpha and
  // output_gain come after the constructor's early return and are ignored.
  const SynthParams p = FromConfig(
      "alpha 0.3 ; output_gain 2 ; unit_type \"diphone\" ; hybrid_type \"tavrin\" ;", 3);
  EXPECT_EQ(p.sample_rate, 22050);
  EXPECT_EQ(p.frame_period, 110);
  // 0.53 comes from the voice; the default would be 0.42 and the configured, unread value 0.3.
  EXPECT_FLOAT_EQ(p.alpha, 0.53f);
  EXPECT_EQ(p.gamma_stage, 3u);
  // Stage 3 passes through SetMgc, giving -1/3.
  EXPECT_FLOAT_EQ(p.gamma, -1.0f / 3);
  EXPECT_FLOAT_EQ(p.output_gain, 1);
  EXPECT_FALSE(p.phone_units);
  EXPECT_TRUE(p.tavrin_hybrid);
}

TEST(SynthParamsTest, ReadsTheHmmsSectionAndTopLevelKeys) {
  // The text mixes section keys and top-level keys, and sets alpha in both places with different
  // values to show which one is used.
  const SynthParams p = FromConfig(
      "hmms.dur_factor 2 ; hmms.multiply_f0 1.5 ; hmms.use_gv true ; hmms.gv_max_steps 7 ;"
      "hmms.excitation_type \"corvane_mlsp_band_ap\" ; hmms.alpha 0.1 ; alpha 0.3 ;"
      "output_gain 2 ; apply_low_shelf_equalizer true ; fast_lsp2lpc false ;"
      "dynamic_range_compression_type \"adaptive\" ; hmms.num_rls_delay_frame 4 ;"
      "hmms.corvane_unvoiced_scale_factor -6 ; hmms.cmllr_accurate_cov_diag true ;");
  EXPECT_FLOAT_EQ(p.dur_factor, 2);
  EXPECT_FLOAT_EQ(p.multiply_f0, 1.5f);
  EXPECT_TRUE(p.use_gv);
  EXPECT_EQ(p.gv_max_steps, 7);
  EXPECT_EQ(p.excitation_type, kExcitationCorvaneMlspBandAp);
  EXPECT_FLOAT_EQ(p.alpha, 0.3f);  // the top-level key, not the section's
  EXPECT_FLOAT_EQ(p.output_gain, 2);
  EXPECT_TRUE(p.apply_low_shelf_equalizer);
  // The default is true, so this proves that the byte flag was read from the tree.
  EXPECT_FALSE(p.fast_lsp2lpc);
  EXPECT_EQ(p.dynamic_range_compression_type, "adaptive");
  EXPECT_EQ(p.num_rls_delay_frame, 4);
  // The configured -6 is in decibels: 10^(-6 / 20) is about 0.5012, inside the tolerance of 0.001.
  EXPECT_NEAR(p.corvane_unvoiced_scale_factor, 0.501f, 0.001f);
  EXPECT_TRUE(p.cmllr_accurate_cov_diag);

  // Samples the copied fields with values that differ from the member defaults, so a line missing
  // from the conversion would show for these four.
  const dsp::MlsaVocoderParams vocoder = p.ToMlsaVocoderParams();
  EXPECT_FLOAT_EQ(vocoder.alpha, 0.3f);
  EXPECT_EQ(vocoder.sample_rate, 22050);
  EXPECT_EQ(vocoder.dynamic_range_compression_type, "adaptive");
  EXPECT_FALSE(vocoder.fast_lsp2lpc);
}

TEST(SynthParamsTest, ExcitationTypeNames) {
  const struct {
    const char* text;
    ExcitationType type;
  } kCases[] = {
      {"ap_server", kExcitationApServer},
      {"ap_embedded", kExcitationApEmbedded},
      {"ap_embedded_pulses", kExcitationApEmbeddedPulses},
      {"corvane_mcep", kExcitationCorvaneMcep},
      {"corvane_mcep_band_ap", kExcitationCorvaneMcepBandAp},
      {"corvane_mlsp_band_ap", kExcitationCorvaneMlspBandAp},
      {"pulse", kExcitationPulse},
      {"anything", kExcitationPulse},
  };
  // The last two rows have no entry in the lookup table: "pulse" gets its type through the same
  // fallback as "anything".
  for (const auto& test : kCases) EXPECT_EQ(StringToExcitationType(test.text), test.type);
}

// One row per range check: the configuration (or utterance overrides) that
// sets one value, and the error expected (none: the value passes).
TEST(SynthParamsTest, RangeChecks) {
  // Rows sit on both sides of a limit where it matters, such as add_f0 100 and 101. Errors are
  // matched as substrings, so a row may give just part of a message. The rows that test a
  // configured output_gain also set hmms.verbose, because the constructor reads output_gain only
  // when the section exists.
  const struct {
    const char* config;
    const char* controls;  // sentence controls of the utterance
    unsigned gamma_stage;
    const char* error;     // null: passes
  } kCases[] = {
      {"hmms.dur_factor 7 ;", "", 0, nullptr},
      {"hmms.dur_factor -7 ;", "", 0, nullptr},
      {"hmms.dur_factor 7.01 ;", "", 0, "invalid scaling duration factor"},
      {"hmms.multiply_f0 5.5 ;", "", 0, "invalid f0 multiplication factor"},
      {"hmms.multiply_f0 -0.1 ;", "", 0, "invalid f0 multiplication factor"},
      {"hmms.add_f0 100 ;", "", 0, nullptr},
      {"hmms.add_f0 101 ;", "", 0, "invalid f0 addition factor"},
      {"hmms.postfilter_coef 0.9 ;", "", 0, "invalid postfilter coefficient (should be in [-0.8; 0.8])"},
      {"hmms.postfilter_coef -0.8 ;", "", 0, "invalid postfilter coefficient (should not be negative)"},
      {"hmms.postfilter_coef 0 ;", "", 0, nullptr},
      {"hmms.postfilter_coef 0 ;", "", 2, "line spectral voice"},
      {"hmms.postfilter_coef 0.8 ;", "", 2, nullptr},
      {"hmms.uv_threshold 1.5 ;", "", 0, "invalid voiced thresholding"},
      {"hmms.total_length_secs 31 ;", "", 0, "invalid duration (max duration is 30 seconds)"},
      {"hmms.gv_max_steps 0 ;", "", 0, "invalid max number of GV steps (> 0)"},
      {"hmms.gv_step_size -1 ;", "", 0, "negative GV step size"},
      {"hmms.mcep_gvweight -1 ;", "", 0, "negative MCEP GV weight size"},
      {"hmms.lf0_gvweight -1 ;", "", 0, "negative F0 GV weight size"},
      {"hmms.me_gvweight -1 ;", "", 0, "negative ME GV weight size"},
      {"hmms.wlf_conversion_fft_order 512 ;", "", 0, nullptr},
      {"hmms.wlf_conversion_fft_order 1024 ;", "", 0, "invalid warped lattice filter conversion FFT order"},
      {"hmms.verbose false ; output_gain 11 ;", "", 0, "output_gain out of range"},
      {"hmms.num_pf_iter 6 ;", "", 0, "Number of postfilter iterations should be in between 1 and 5"},
      {"hmms.num_pf_iter 0 ;", "", 0, "Number of postfilter iterations"},
      {"hmms.num_rls_delay_frame 0 ;", "", 0, "Number of RLS delay frames should be larger than 0"},
      // Settings that are not numbers never pass a range.
      {"hmms.mcep_gvweight nan ;", "", 0, "invalid mcep_gvweight (not a finite number)"},
      {"hmms.lf0_gvweight inf ;", "", 0, "invalid lf0_gvweight (not a finite number)"},
      {"hmms.varscale_f0 nan ;", "", 0, "invalid varscale_f0 (not a finite number)"},
      {"hmms.dur_factor nan ;", "", 0, "invalid scaling duration factor"},
      {"hmms.uv_threshold nan ;", "", 0, "invalid voiced thresholding"},
      {"hmms.postfilter_coef nan ;", "", 0, "invalid postfilter coefficient"},
      {"hmms.verbose false ; output_gain nan ;", "", 0, "output_gain out of range"},
      {"", "hmms.multiply_f0 nan ;", 0, "invalid f0 multiplication factor"},
      // Per-utterance overrides.
      {"", "hmms.multiply_f0 6 ;", 0, "invalid f0 multiplication factor"},
      {"", "hmms.dur_factor -8 ;", 0, "invalid scaling duration factor"},
      {"", "hmms.add_f0 50 ; hmms.multiply_f0 2 ; hmms.dur_factor 1 ;", 0, nullptr},
      {"", "output_gain -11 ;", 0, "output_gain out of range"},
      {"hmms.multiply_f0 6 ;", "hmms.multiply_f0 2 ;", 0, nullptr},
  };
  for (const auto& test : kCases) {
    // Names the row in a failure message, since all rows share the same expectations below.
    SCOPED_TRACE(std::string(test.config) + " | " + test.controls);
    // Each row gets new parameters, because UpdateAndCheck keeps overrides in the object and they
    // would leak into the next row.
    SynthParams p = FromConfig(test.config, test.gamma_stage);
    LinguisticUtterance utterance;
    // Rows without controls leave the utterance's map untouched, so the check then sees the
    // configured values alone.
    if (*test.controls != '\0') Parse(test.controls, utterance.mutable_sentence_controls());
    // Created after construction and parsing and just before the call, so that the text searched
    // below comes from UpdateAndCheck.
    ScopedSonelLog log;
    // A null error means that the row must pass; any other row must both return false and log its
    // text.
    EXPECT_EQ(p.UpdateAndCheck(utterance), test.error == nullptr);
    if (test.error != nullptr) {
      EXPECT_TRUE(log.Has(test.error)) << log.Text();
    }
  }
  // The configuration never gives the unknown excitation type; set directly.
  SynthParams p;
  // Check is called directly here, as no utterance override touches the excitation type and the
  // other fields hold their passing defaults.
  p.excitation_type = kExcitationUnknown;
  ScopedSonelLog log;
  EXPECT_FALSE(p.Check());
  EXPECT_TRUE(log.Has("unknown excitation type"));
}

TEST(SynthParamsTest, UtteranceOverridesOutputSettings) {
  SynthParams p = FromConfig("hmms.use_gv true ;");
  LinguisticUtterance utterance;
  // Puts two keys at the top level and one in the section, covering both places that
  // UpdateAndCheck reads.
  Parse("output_gain 3 ; dynamic_range_compression_type \"linear\" ; hmms.add_f0 5 ;",
        utterance.mutable_sentence_controls());
  // Fatal on failure, because the values below are meant to be those of an accepted utterance.
  ASSERT_TRUE(p.UpdateAndCheck(utterance));
  // The configuration set none of these three, so the values can only have come from the sentence
  // controls.
  EXPECT_FLOAT_EQ(p.output_gain, 3);
  EXPECT_EQ(p.dynamic_range_compression_type, "linear");
  EXPECT_FLOAT_EQ(p.add_f0, 5);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
