// Spectral samplers of the harmonic vocoder: they turn a frame's raw
// vocoder parameters (mel-cepstrum or mel-LSP envelope, aperiodicities as
// band values, a dB curve or a mel-cepstrum) into one amplitude, phase and
// aperiodicity per harmonic, evaluating the envelope at the mel warper's
// warped harmonic frequencies, and normalise the result for synthesis.
//
// Randomness: every sampler holds FastMathFunctions, whose construction
// reseeds the generator that the owner passes in with 814; the random phase
// pulse is drawn from it by Initialize (and again by set_phase_dispersion).
#ifndef SPEECH_SONEL_ENGINE_VOCODER_SPECTRAL_SAMPLER_H_
#define SPEECH_SONEL_ENGINE_VOCODER_SPECTRAL_SAMPLER_H_

#include <vector>

#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/vocoder/corvane_params.pb.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"
#include "speech/sonel/engine/vocoder/speech_morpher.h"

namespace speech {
namespace sonel {

// Fewest mel-cepstral coefficients the envelope functors accept.
constexpr int kMinNumberMcep = 3;

// A fixed pattern of phases (cosine-table units, 2048 per cycle) drawn once
// and copied onto the harmonics of every frame.
template <typename T, typename MathFunctions>
class RandomPhasePulseGenerator {
 public:
  // (int)ceil(0.02 sample_rate) entries: entry 0 is 0, entry i is 2560 +
  // 1024 dispersion u_i with u_i uniform in [-1, 1]. False (logged) for no
  // entries or |dispersion| > 1.
  bool Initialize(T sample_rate, T phase_dispersion, const MathFunctions* math);
  // The first phases->size() entries of the pulse; false when the pulse is
  // shorter.
  bool GeneratePulse(std::vector<T>* phases) const;
  const std::vector<T>& pulse() const { return random_phase_pulse_; }

 private:
  std::vector<T> random_phase_pulse_;
};

// A per-harmonic functor: raw values and period t0 -> one value per
// harmonic of the mel warper's row t0.
template <typename T, typename MathFunctions>
class SpectralSamplerDspBase {
 public:
  virtual ~SpectralSamplerDspBase() = default;
  // Records the math functions, warper, sample rate and postfilter factor
  // (all borrowed). False (logged) for a sample rate that is not positive
  // or a negative postfilter factor.
  bool Initialize(const MathFunctions& math, const MelFrequencyWarper<T>* mel_warper,
                  T sample_rate, T postfilter_enhancement_factor);
  // The same with the vocoder's morpher (borrowed; none for no morphing).
  bool Initialize(const MathFunctions& math, const MelFrequencyWarper<T>* mel_warper,
                  T sample_rate, T postfilter_enhancement_factor, SpeechMorpher* speech_morphing);
  virtual bool operator()(const std::vector<T>& raw, int t0, std::vector<T>* out) = 0;

  // Envelopes without a phase model: each logs that there is none and
  // fails. PhaseModelsForMcep provides them for mel-cepstra.
  bool DeriveMinimumPhase(const std::vector<T>& raw, int t0, std::vector<T>* phases) const;
  bool DeriveMaximumPhase(const std::vector<T>& raw, int t0, std::vector<T>* phases) const;
  bool DerivePseudoMixedPhase(const std::vector<T>& raw, int t0, std::vector<T>* phases) const;

 protected:
  // The warper's row t0; null (logged) when the warper has no such period.
  const std::vector<T>* Harmonics(int t0) const;

  const MathFunctions* mathfun_ = nullptr;
  const MelFrequencyWarper<T>* mel_warper_ = nullptr;
  T sample_rate_ = 0;
  T postfilter_enhancement_factor_ = 0;
  SpeechMorpher* speech_morphing_ = nullptr;
};

// Phases of a mel-cepstral envelope under causality assumptions, in table
// units: -2048/(2 pi) sum_{k>=1} c_k sin(k w) for minimum phase, its
// negative for maximum phase, and for pseudo-mixed phase the minimum phase
// with the first coefficient's term reversed.
template <typename T, typename MathFunctions>
class PhaseModelsForMcep : public SpectralSamplerDspBase<T, MathFunctions> {
 public:
  bool DeriveMinimumPhase(const std::vector<T>& mcep, int t0, std::vector<T>* phases) const;
  bool DeriveMaximumPhase(const std::vector<T>& mcep, int t0, std::vector<T>* phases) const;
  bool DerivePseudoMixedPhase(const std::vector<T>& mcep, int t0, std::vector<T>* phases) const;

 private:
  bool DerivePhaseUsingCausalityAssumptions(CorvaneParams::DeterministicPhaseModelType type,
                                            const std::vector<T>& mcep, int t0,
                                            std::vector<T>* phases) const;
};

// exp of the mel-cepstral envelope with the postfilter: the coefficients
// from c_2 on weighted by 1 + beta, then every amplitude scaled so that the
// frame keeps the energy of the plain envelope. Amplitudes whose exponent
// is below -30 are 0; a frame whose postfiltered amplitudes are all 0 stays
// all 0. With a morpher set, SampleWithMorphing runs instead.
template <typename T, typename MathFunctions>
class SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter
    : public PhaseModelsForMcep<T, MathFunctions> {
 public:
  bool operator()(const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes) override;
  // The envelope read at the source frequencies of the target's harmonics
  // (warped axis) plus the bias cepstrum, energy-matched to the plain
  // morphed envelope; harmonics within 1000 Hz of the source's Nyquist
  // frequency fade out, those beyond are 0. The bias must be as long as the
  // mel-cepstrum.
  bool SampleWithMorphing(const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes);
};

// exp of the plain mel-cepstral envelope (0 below an exponent of -30).
template <typename T, typename MathFunctions>
class SampleMcepSpectraAtHarmonicFrequencies : public PhaseModelsForMcep<T, MathFunctions> {
 public:
  bool operator()(const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes) override;
};

// The mel-LSP envelope: raw = linear gain g, then an even number p (2 ..
// 62) of LSP frequencies in radians; A = g / sqrt((P^2 + Q^2) 2^p).
template <typename T, typename MathFunctions>
class SampleMelLspSpectraAtHarmonicFrequencies : public SpectralSamplerDspBase<T, MathFunctions> {
 public:
  bool operator()(const std::vector<T>& lsp, int t0, std::vector<T>* amplitudes) override;
};

// A dB aperiodicity curve given at N equally spaced angular frequencies 0 ..
// pi, interpolated at the unwarped harmonic frequencies, as a linear value
// clamped to [0, 1].
template <typename T, typename MathFunctions>
class SampleDbAperiodicitiesAtHarmonicFrequencies
    : public SpectralSamplerDspBase<T, MathFunctions> {
 public:
  bool operator()(const std::vector<T>& aperiodicity, int t0, std::vector<T>* out) override;
};

// Band aperiodicities in dB (one per band of the sample rate's layout) as a
// piecewise-linear envelope, flat within bands with kTransitionHz-wide
// transitions centred on the band starts, read at the harmonics in Hz.
template <typename T, typename MathFunctions>
class SampleBandDbAperiodicitiesAtHarmonicFrequencies
    : public SpectralSamplerDspBase<T, MathFunctions> {
 public:
  static constexpr int kTransitionHz = 400;
  // With a morpher set, SampleWithMorphing runs instead.
  bool operator()(const std::vector<T>& band_aper, int t0, std::vector<T>* out) override;
  // The envelope (in radians) read at the source frequencies of the warped
  // target harmonics.
  bool SampleWithMorphing(const std::vector<T>& band_aper, int t0, std::vector<T>* out);

 private:
  std::vector<T> frequencies_;
  std::vector<T> aperiodicities_;
};

// The envelope points of the band functor: (0, e(v_0)); for every band b
// from 1 to K - 2, (start_b - kTransition/2, e(v_{b-1})) and (start_b +
// kTransition/2, e(v_b)); (fs/2, e(v_{K-2})), with e(v) = clamp(1.55
// 10^(v/20) - 0.014, 0, 1); abscissae in Hz, or in radians per sample when
// in_radians. False (logged) for no values, a rate without a band layout or
// a value count other than its band count.
template <typename T, typename MathFunctions, int kTransition>
bool ConstructBandApEnvelope(const MathFunctions& math, T sample_rate, bool in_radians,
                             const std::vector<T>& band_aper, std::vector<T>* frequencies,
                             std::vector<T>* aperiodicities);

// Mel-cepstral amplitudes and mel-cepstral aperiodicities (at most as many
// coefficients as the amplitudes) at the harmonics of row t0; the
// aperiodicities clamped to [0, 1].
template <typename T, typename MathFunctions>
bool SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
    const MathFunctions& math, const MelFrequencyWarper<T>* mel_warper,
    const std::vector<T>& amplitude_mcep, const std::vector<T>& aperiodicity_mcep, int t0,
    std::vector<T>* amplitudes, std::vector<T>* aperiodicities);

template <typename T, typename MathFunctions>
class SpectralSamplerBase {
 public:
  static constexpr float kPhaseDispersion = 0.25f;

  // The generator is reseeded with 814 here and must outlive the sampler.
  explicit SpectralSamplerBase(Rand48* random) : math_(random) {}
  virtual ~SpectralSamplerBase() = default;
  SpectralSamplerBase(const SpectralSamplerBase&) = delete;
  SpectralSamplerBase& operator=(const SpectralSamplerBase&) = delete;

  // Takes the voice's tables (borrowed; they must outlive the sampler),
  // resets the settings (unvoiced scale 1, postfilter factor 0, dispersion
  // 0.25) and draws the random phase pulse.
  bool Initialize(const CorvanePrerequisiteData<T>* prerequisite_data, T sample_rate);
  bool Initialize(const CorvanePrerequisiteData<T>& prerequisite_data, T sample_rate) {
    return Initialize(&prerequisite_data, sample_rate);
  }

  // Fills amplitudes, phases and aperiodicities of a frame initialised at
  // this sampler's rate, and converts its frequencies to table units per
  // sample. Does nothing for a frame that already has amplitudes.
  virtual bool Sample(SpeechFrame<T>* frame) = 0;

  // Regenerates the pulse with the new dispersion (|d| <= 1).
  bool set_phase_dispersion(T phase_dispersion);
  // 0 .. 10.
  bool set_postfilter_enhancement_factor(T value);
  void set_phase_model(CorvaneParams::DeterministicPhaseModelType model) { phase_model_ = model; }
  // Linear gain of unvoiced frames.
  void set_unvoiced_scale(T scale) { unvoiced_scale_ = scale; }
  // The vocoder's morpher (borrowed), or none for no morphing.
  void set_speech_morphing(SpeechMorpher* speech_morphing) { speech_morphing_ = speech_morphing; }
  SpeechMorpher* speech_morphing() const { return speech_morphing_; }

  T sample_rate() const { return sample_rate_; }
  T postfilter_enhancement_factor() const { return postfilter_enhancement_factor_; }
  T phase_dispersion() const { return phase_dispersion_; }
  CorvaneParams::DeterministicPhaseModelType phase_model() const { return phase_model_; }
  const MelFrequencyWarper<T>* mel_warper() const { return mel_warper_; }
  const RandomPhasePulseGenerator<T, MathFunctions>& random_phase_pulse_generator() const {
    return random_phase_pulse_generator_;
  }

 protected:
  // The sampler road shared by three samplers: spectral functor S,
  // aperiodicity functor P, phases by the phase model, normalisation.
  template <typename Spectral, typename Aperiodic>
  bool DefaultSampler(SpeechFrame<T>* frame);
  template <typename Spectral>
  bool GeneratePhasesAtGci(const Spectral& sampler, SpeechFrame<T>* frame) const;
  // Amplitudes times sqrt(f0_actual / (fs / 2)) (and the unvoiced scale for
  // unvoiced frames); frequencies from Hz to table units per sample.
  bool NormalizeAmplitudesAndFrequencies(SpeechFrame<T>* frame) const;
  // The period check of every sampler: t0 agrees with f0_actual.
  bool CheckFrame(const SpeechFrame<T>* frame) const;

  MathFunctions math_;
  RandomPhasePulseGenerator<T, MathFunctions> random_phase_pulse_generator_;
  CorvaneParams::DeterministicPhaseModelType phase_model_ = CorvaneParams::RANDOM;
  T sample_rate_ = 0;
  T table_units_per_hz_ = 0;
  T unvoiced_scale_ = 1;
  T postfilter_enhancement_factor_ = 0;
  T phase_dispersion_ = kPhaseDispersion;
  const MelFrequencyWarper<T>* mel_warper_ = nullptr;
  SpeechMorpher* speech_morphing_ = nullptr;
};

// Mel-cepstrum with postfilter, band aperiodicities in dB.
template <typename T, typename MathFunctions>
class SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter
    : public SpectralSamplerBase<T, MathFunctions> {
 public:
  using SpectralSamplerBase<T, MathFunctions>::SpectralSamplerBase;
  bool Sample(SpeechFrame<T>* frame) override;
};

// Mel-LSP, band aperiodicities in dB; random phases only.
template <typename T, typename MathFunctions>
class SpectralSamplerForMelLspWithBandAperiodicities
    : public SpectralSamplerBase<T, MathFunctions> {
 public:
  using SpectralSamplerBase<T, MathFunctions>::SpectralSamplerBase;
  bool Sample(SpeechFrame<T>* frame) override;
};

// Mel-cepstrum with postfilter, an aperiodicity curve in dB.
template <typename T, typename MathFunctions>
class SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter
    : public SpectralSamplerBase<T, MathFunctions> {
 public:
  using SpectralSamplerBase<T, MathFunctions>::SpectralSamplerBase;
  bool Sample(SpeechFrame<T>* frame) override;
};

// Plain mel-cepstrum and mel-cepstral aperiodicities, random phases (the
// embedded HMM road).
template <typename T, typename MathFunctions>
class SpectralSamplerForMcep : public SpectralSamplerBase<T, MathFunctions> {
 public:
  using SpectralSamplerBase<T, MathFunctions>::SpectralSamplerBase;
  bool Sample(SpeechFrame<T>* frame) override;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_SPECTRAL_SAMPLER_H_
