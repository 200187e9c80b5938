/*
 * Drives a harmonic vocoder frame by frame from the smoothed parameter streams of a synthesis
 * state. Initialize picks one of three vocoder members by excitation type and configures it; the
 * later methods switch on the same type_. GenerateFirst primes the streams and resets the vocoder,
 * then GenerateNext advances the streams by one frame per call, so the calls must come in that
 * order. Both finish in PushAndSynthesizeIfPossible, which prepares the spectrum, exchanges
 * parameters for samples and advances frame_count_, the counter that GenerateNext uses to find its
 * next pdf.
 */
#include "speech/sonel/engine/hmm/embedded_synthesizer/corvane_synthesizer.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/vocoder_data.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace embedded {
namespace {

// The engine-log form of a failed step.
bool Fail(const char* text) {
  // Logs the text and returns false, so a caller can report and leave in a single return
  // statement. Nested failures log one line per level, the innermost first.
  compat::LogMessage("ERROR", false).stream() << text;
  compat::BreakpointOnError();
  return false;
}

// Lower limits for the line spectral parameters: the first for the gain in element 0, the second
// for the distance requested between neighbouring frequencies.
constexpr float kMinimumGain = 1e-15f;
constexpr float kMinimumLspGap = 1e-4f;

}  // namespace

// Copies the settings into one vocoder and stops at the first one it refuses. Settings made before
// that stay in place, so after a false result the vocoder is only partly configured. It is a
// template because the three vocoders are distinct types with the same set of accessors.
template <typename Instance>
bool CorvaneSynthesizer::SetParameters(const SynthParams& cfg, Instance* corvane) {
  if (!corvane->spectral_processor()->set_maximum_voiced_frequency(
          cfg.corvane_maximum_voiced_frequency)) {
    return Fail("Error: !(corvane->spectral_processor()->set_maximum_voiced_frequency( "
                "cfg.corvane_maximum_voiced_frequency))");
  }
  if (!corvane->spectral_processor()->set_aperiodicity_boost(cfg.corvane_aperiodicity_boost)) {
    return Fail("Error: !(corvane->spectral_processor()->set_aperiodicity_boost( "
                "cfg.corvane_aperiodicity_boost))");
  }
  if (!corvane->dsp_engine()->set_modulation_factor(cfg.corvane_modulation_factor)) {
    return Fail("Error: !(corvane->dsp_engine()->set_modulation_factor( "
                "cfg.corvane_modulation_factor))");
  }
  corvane->spectral_sampler()->set_unvoiced_scale(cfg.corvane_unvoiced_scale_factor);
  if (!corvane->spectral_sampler()->set_phase_dispersion(cfg.corvane_phase_dispersion)) {
    return Fail("Error: !(corvane->spectral_sampler()->set_phase_dispersion( "
                "cfg.corvane_phase_dispersion))");
  }
  if (!corvane->spectral_sampler()->set_postfilter_enhancement_factor(cfg.postfilter_coef)) {
    return Fail("Error: !(corvane->spectral_sampler()->set_postfilter_enhancement_factor(cfg.beta))");
  }
  // Duration factors of -6 and below are turned into a scaling factor for the vocoder, falling by
  // 0.1 per unit: -6 gives 0.5 and -8 gives 0.3. At -11 it reaches 0, and whether such a value is
  // accepted is up to the vocoder. Above -6 the vocoder keeps the factor it already has.
  if (cfg.dur_factor <= -6.0f) {
    const float duration_scaling_factor = 0.5f - (-6.0f - cfg.dur_factor) * 0.1f;
    if (!corvane->SetDurationScalingFactor(duration_scaling_factor)) {
      return Fail("Error: !(corvane->SetDurationScalingFactor(duration_scaling_factor))");
    }
  }
  return true;
}

bool CorvaneSynthesizer::Initialize(const HmmVoice& voice, const SynthParams& cfg,
                                    ExcitationType type) {
  frame_count_ = 0;
  type_ = type;
  // Null when the voice's data is of another kind, which is tested below. No copy is made, so the
  // voice's data has to stay alive while this pointer is in use.
  prerequisite_data_ = dynamic_cast<const CorvanePrerequisiteData<float>*>(voice.vocoder_data());
  // The range test relies on the three corvane types being consecutive, with the plain
  // mel-cepstrum first and the line spectral one last. A type added between them would pass it and
  // land in the default case of the switch.
  if (type < kExcitationCorvaneMcep || type > kExcitationCorvaneMlspBandAp) {
    SONEL_ERROR("Unrecognized corvane synthesizer");
    return false;
  }
  if (prerequisite_data_ == nullptr) {
    SONEL_ERROR("The voice has no corvane prerequisite data");
    return false;
  }
  // The vocoders take a whole-number frame period, so a fractional part would be dropped here.
  const int period = static_cast<int>(voice.frame_period());
  const float rate = static_cast<float>(voice.sample_rate());
  switch (type) {
    case kExcitationCorvaneMcep:
      if (!CorvaneCreator(*prerequisite_data_, period, rate, &corvane_mcep_)) {
        return Fail("Error: !((CorvaneCreator<float, MathFunctions, SpectralSamplerForMcep<float, "
                    "MathFunctions> >( *prerequisite_data_, voice.GetFramePeriod(), "
                    "voice.GetSampleRate(), &corvane_mcep_)))");
      }
      if (!SetParameters(cfg, &corvane_mcep_)) return Fail("Error: !(SetParameters(cfg, &corvane_mcep_))");
      return true;
    case kExcitationCorvaneMcepBandAp:
      if (!CorvaneCreator(*prerequisite_data_, period, rate, &corvane_mcep_band_ap_)) {
        return Fail("Error: !((CorvaneCreator<float, MathFunctions, "
                    "SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter< float, "
                    "MathFunctions> >( *prerequisite_data_, voice.GetFramePeriod(), "
                    "voice.GetSampleRate(), &corvane_mcep_band_ap_)))");
      }
      if (!SetParameters(cfg, &corvane_mcep_band_ap_)) {
        return Fail("Error: !(SetParameters(cfg, &corvane_mcep_band_ap_))");
      }
      return true;
    // After the range test above, the line spectral type is the one left for this case.
    default:
      if (!CorvaneCreator(*prerequisite_data_, period, rate, &corvane_mlsp_band_ap_)) {
        return Fail("Error: !((CorvaneCreator<float, MathFunctions, "
                    "SpectralSamplerForMelLspWithBandAperiodicities< float, MathFunctions> >( "
                    "*prerequisite_data_, voice.GetFramePeriod(), voice.GetSampleRate(), "
                    "&corvane_mlsp_band_ap_)))");
      }
      if (!SetParameters(cfg, &corvane_mlsp_band_ap_)) {
        return Fail("Error: !(SetParameters(cfg, &corvane_mlsp_band_ap_))");
      }
      return true;
  }
}

// Asks the vocoder chosen by Initialize, since each of the three holds its own factor and the
// other two were not configured.
float CorvaneSynthesizer::duration_scaling_factor() const {
  switch (type_) {
    case kExcitationCorvaneMcep:
      return corvane_mcep_.duration_scaling_factor();
    case kExcitationCorvaneMcepBandAp:
      return corvane_mcep_band_ap_.duration_scaling_factor();
    default:
      return corvane_mlsp_band_ap_.duration_scaling_factor();
  }
}

// Conditions the spectrum in place before it reaches the vocoder. Mel-cepstra pass through
// unchanged; line spectral frames get a gain floor, ordering and a postfilter.
bool CorvaneSynthesizer::ProcessSpectralParameters(const SynthParams& cfg, float /*f0*/,
                                                   std::vector<float>* raw) const {
  if (type_ != kExcitationCorvaneMlspBandAp) return true;
  // Element 0 is the gain and the rest are frequencies, so 25 values mean order 24. An empty frame
  // gives -1 and a frame holding just a gain gives 0; both are refused.
  const int lsp_order = static_cast<int>(raw->size()) - 1;
  if (!(lsp_order > 0)) return Fail("Error: !(lsp_order > 0)");
  float* lsp = raw->data();
  // Keeps the gain positive before the postfilter sees it.
  lsp[0] = std::max(lsp[0], kMinimumGain);
  // Smoothing works on each frequency separately and may leave neighbours crossed or too close, so
  // they are spaced out before the postfilter uses them.
  lsparrange(lsp + 1, lsp_order, kMinimumLspGap);
  if (!LSPPostfilter(lsp, lsp, cfg.postfilter_coef, cfg.num_pf_iter, lsp_order)) {
    return Fail("Error: !(LSPPostfilter( lsp, lsp, cfg.beta, cfg.num_pf_iter, lsp_order))");
  }
  // The postfilter moves the frequencies, so the spacing is applied a second time to its result.
  lsparrange(lsp + 1, lsp_order, kMinimumLspGap);
  return true;
}

// Starts an utterance. On success the first frame has been pushed, though it may not have produced
// samples yet; the state's status tells.
bool CorvaneSynthesizer::GenerateFirst(EmbeddedHmmSynthesisState* state,
                                       const std::vector<float>& initial_f0s, float* out) {
  // The first value is read at the end of this method, so an empty list has to be rejected up
  // front.
  if (initial_f0s.empty()) return Fail("Error: !(!initial_f0s.empty())");
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  // Handles the spectral and the aperiodicity stream alike, apart from the flag, which is false
  // for the spectrum and true for the aperiodicities.
  const SynthParams& params = state->params;
  for (auto [pdfs, gv_first, stream] :
       {std::make_tuple(&c.mcep_pdfs, false, &c.mcep_stream),
        std::make_tuple(&c.me_pdfs, true, &c.me_stream)}) {
    if (stream->windows == nullptr) continue;  // a stream the voice does not have
    if (!PrimeStream(params, *pdfs, gv_first, &c.voiced, stream)) return false;
  }
  // Resets the selected vocoder, so that nothing from an earlier utterance carries over into this
  // one.
  bool reset;
  switch (type_) {
    case kExcitationCorvaneMcep:
      reset = corvane_mcep_.ResetStream();
      break;
    case kExcitationCorvaneMcepBandAp:
      reset = corvane_mcep_band_ap_.ResetStream();
      break;
    case kExcitationCorvaneMlspBandAp:
      reset = corvane_mlsp_band_ap_.ResetStream();
      break;
    default:
      SONEL_ERROR("Wrong vocoder.");
      return false;
  }
  if (!reset) return false;
  // Zeroed before the push, which raises it to 1; the first GenerateNext therefore starts from 1.
  frame_count_ = 0;
  return PushAndSynthesizeIfPossible(c.mcep_stream, c.me_stream, initial_f0s[0], state, out);
}

bool CorvaneSynthesizer::GenerateNext(EmbeddedHmmSynthesisState* state, float f0, float* out) {
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  const SynthParams& params = state->params;
  for (auto [pdfs, gv_first, stream] :
       {std::make_tuple(&c.mcep_pdfs, false, &c.mcep_stream),
        std::make_tuple(&c.me_pdfs, true, &c.me_stream)}) {
    if (stream->windows == nullptr) continue;  // a stream the voice does not have
    // The streams read ahead of the frame being output by their lag. With a lag of 2, the first
    // call after GenerateFirst uses pdf 3, the next one pdf 4. Each stream has its own lag, so the
    // index is computed per stream.
    const size_t index = static_cast<size_t>(StreamLag(*stream)) + frame_count_;
    if (!AdvanceStream(params, *pdfs, index, gv_first, &c.voiced, stream)) return false;
  }
  return PushAndSynthesizeIfPossible(c.mcep_stream, c.me_stream, f0, state, out);
}

// Takes the current output of both streams as one frame. A true result means that the frame was
// accepted, not that out was written, so callers must also look at the status.
bool CorvaneSynthesizer::PushAndSynthesizeIfPossible(const RlsMlParameterStream& spectral,
                                                     const RlsMlParameterStream& aperiodicity,
                                                     float f0, EmbeddedHmmSynthesisState* state,
                                                     float* out) {
  // Stands in for the second parameter vector of PushFrameParameters, which none of the three
  // vocoders is given here.
  static const std::vector<float> kEmpty;
  // Works on copies, because the spectral processing changes values in place and the streams' own
  // output must stay as the smoothing left it.
  raw_amplitudes_ = spectral.output;
  raw_aperiodicities_ = aperiodicity.output;
  if (!ProcessSpectralParameters(state->params, f0, &raw_amplitudes_)) {
    return Fail("Error: !(ProcessSpectralParameters(synth_cfg, f0, &raw_amplitudes))");
  }
  waveform_.clear();
  // One frame's parameters into the vocoder `name`, and its waveform out.
  const auto push_and_pull = [&](auto& vocoder, const std::string& name) {
    if (!vocoder.PushFrameParameters(raw_amplitudes_, kEmpty, raw_aperiodicities_, f0)) {
      return Fail(("Error: !(" + name +
                   ".PushFrameParameters( raw_amplitudes, kEmpty, raw_aperiodicities, f0))")
                      .c_str());
    }
    // A successful pull may still leave the waveform empty; that case is handled after the switch
    // and is not an error.
    if (!vocoder.PullFrameWaveform(&waveform_)) {
      return Fail(("Error: !(" + name + ".PullFrameWaveform(&waveform))").c_str());
    }
    return true;
  };
  switch (type_) {
    case kExcitationCorvaneMcep:
      if (!push_and_pull(corvane_mcep_, "corvane_mcep_")) return false;
      break;
    case kExcitationCorvaneMcepBandAp:
      if (!push_and_pull(corvane_mcep_band_ap_, "corvane_mcep_band_ap_")) return false;
      break;
    case kExcitationCorvaneMlspBandAp:
      if (!push_and_pull(corvane_mlsp_band_ap_, "corvane_mlsp_band_ap_")) return false;
      break;
    default:
      SONEL_ERROR("Unrecognized type of Corvane vocoder.");
      break;
  }
  if (!waveform_.empty()) {
    // The whole waveform is copied without a length check, so out must have room for as many
    // samples as the vocoder delivers for a frame.
    std::copy(waveform_.begin(), waveform_.end(), out);
    state->set_status(SYNTHESIS_RUNNING);
  } else {
    // No samples came out for this frame: out is left as it was, and a special status value tells
    // the caller to go on with the next frame.
    state->set_status(static_cast<SynthesisStatus>(kCorvaneNoSamplesStatus));
  }
  // Counted even when no samples came out, because the streams have used up a frame of pdfs and
  // the index in GenerateNext must keep pace with them.
  ++frame_count_;
  return true;
}

// The template's definition lives in this source file, so the three vocoder types are instantiated
// explicitly for users that see just its declaration. A further vocoder type used elsewhere would
// need its own line here.
template bool CorvaneSynthesizer::SetParameters(const SynthParams&,
                                                CorvaneSynthesizer::McepVocoder*);
template bool CorvaneSynthesizer::SetParameters(const SynthParams&,
                                                CorvaneSynthesizer::McepBandApVocoder*);
template bool CorvaneSynthesizer::SetParameters(const SynthParams&,
                                                CorvaneSynthesizer::MlspBandApVocoder*);

}  // namespace embedded
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
