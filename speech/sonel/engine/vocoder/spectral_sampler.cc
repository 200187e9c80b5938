/*
 * Samples a frame's envelope parameters at the harmonics of its period and leaves amplitudes,
 * aperiodicities, phases and table-unit frequencies on the frame. Sample builds its functors anew
 * for each frame, runs them on the raw parameters, sets the phases and applies the gain last.
 * Harmonic frequencies come from a mel warper shared by pointer and indexed by the integer period
 * t0. Filled amplitudes mark a frame as sampled, so a second Sample call changes nothing.
 * Initialize has to come before Sample, since it sets the warper and draws the random phase pulse
 * that later frames copy.
 */
#include "speech/sonel/engine/vocoder/spectral_sampler.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"

namespace speech {
namespace sonel {
namespace {

// 2048 / (2 pi): radians to cosine-table units.
constexpr float kTableUnitsPerRadian = 325.9493f;
// Exponents below this give amplitude 0.
constexpr float kMinExponent = -30.0f;
// Divided by the sample rate this converts hertz to table units per sample: 2048 / 16000 = 0.128,
// so 100 Hz becomes 12.8.
constexpr int kTableUnitsPerCycle = 2048;

// Below the threshold the result is exactly 0 rather than a tiny number; exp(-30) is already about
// 1e-13. There is no upper limit, so a large exponent grows as std::exp does.
template <typename T>
T ExpOrZero(T x) {
  return x < kMinExponent ? T(0) : std::exp(x);
}

template <typename T>
T Clamp01(T x) {
  return std::min(T(1), std::max(T(0), x));
}

template <typename T>
using LinearInterpolator = sigmod::InterpolatorBase<T, sigmod::InterpolatorLinear<T>>;

// sum_{k>=1} c_k cos(k w) (cos w and cos 2w from the codebook, the rest by
// the three-term recurrence) split into the c_1 term and the rest, for
// kLanes angles at once: the recurrences of different angles are
// independent, so running them side by side hides their latency. Each
// lane computes exactly what a lone series would.
constexpr int kLanes = 4;

// Reads c[1] and c[2] unconditionally, so c needs at least three entries, and w, first and rest
// need kLanes entries each. c[0] is left to the caller. With w = 0 every cosine is 1, so c = {c0,
// 1, 2, 3} gives first = 1 and rest = 2 + 3 = 5.
template <typename T, typename MathFunctions>
void CosineSeries(const MathFunctions& math, const std::vector<T>& c, const T* w, T* first,
                  T* rest) {
  T two_cos[kLanes], previous[kLanes], current[kLanes], sum[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const T cos1 = math.Cos(w[l]);
    const T cos2 = math.Cos(2 * w[l]);
    two_cos[l] = 2 * cos1;
    first[l] = c[1] * cos1;
    sum[l] = c[2] * cos2;
    previous[l] = cos1;
    current[l] = cos2;
  }
  for (size_t k = 3; k < c.size(); ++k) {
    const T ck = c[k];
    for (int l = 0; l < kLanes; ++l) {
      // cos(k w) = 2 cos(w) cos((k - 1) w) - cos((k - 2) w). At k = 3 the inputs are cos 2w and
      // cos w from the set-up loop, and the shift below must follow the sum so that each step sees
      // the two preceding cosines.
      const T next = two_cos[l] * current[l] - previous[l];
      sum[l] += ck * next;
      previous[l] = current[l];
      current[l] = next;
    }
  }
  for (int l = 0; l < kLanes; ++l) rest[l] = sum[l];
}

// Calls visit(j, first_j, rest_j) for j = 0 .. count - 1 with the series of
// c at angle(j), computed kLanes angles at a time.
template <typename T, typename MathFunctions, typename Angle, typename Visit>
void ForEachCosineSeries(const MathFunctions& math, const std::vector<T>& c, size_t count,
                         Angle angle, Visit visit) {
  T w[kLanes], first[kLanes], rest[kLanes];
  for (size_t j0 = 0; j0 < count; j0 += kLanes) {
    const size_t lanes = std::min<size_t>(kLanes, count - j0);
    // A short last block is padded with angle 0, because CosineSeries works through every lane.
    // For count = 6 the second block has two real lanes; angle is not called beyond the count and
    // the padded results are never visited.
    for (size_t l = 0; l < kLanes; ++l) w[l] = l < lanes ? angle(j0 + l) : T(0);
    CosineSeries(math, c, w, first, rest);
    for (size_t l = 0; l < lanes; ++l) visit(j0 + l, first[l], rest[l]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Random phase pulse.

template <typename T, typename MathFunctions>
bool RandomPhasePulseGenerator<T, MathFunctions>::Initialize(T sample_rate, T phase_dispersion,
                                                             const MathFunctions* math) {
  // The pulse table covers 20 ms worth of entries, 320 at 16000 Hz. GeneratePulse refuses a frame
  // with more sinusoids than that.
  const int max_number_of_harmonics = static_cast<int>(std::ceil(sample_rate * 0.02f));
  SOFT_CHECK(max_number_of_harmonics > 0, false);
  using std::fabs;
  // A dispersion within [-1, 1] limits the noise to half a cycle (1024 units) either side of the
  // centre.
  SOFT_CHECK_LE(fabs(phase_dispersion), static_cast<T>(1.0), false);
  random_phase_pulse_.assign(max_number_of_harmonics, T(0));
  // Entry 0 keeps phase 0. The others scatter around 2560 units, which is one and a quarter
  // cycles: a dispersion of 0.5 puts them between 2048 and 3072. Each takes one number from the
  // generator behind math, so building the table advances it by 319 draws at 16000 Hz.
  for (int i = 1; i < max_number_of_harmonics; ++i) {
    random_phase_pulse_[i] = 2560 + phase_dispersion * 1024 * math->Uniform();
  }
  return true;
}

// The caller sizes phases, and that size decides how many entries are copied. Nothing is drawn
// here, so frames get the same phase at the same harmonic index until the table is rebuilt.
template <typename T, typename MathFunctions>
bool RandomPhasePulseGenerator<T, MathFunctions>::GeneratePulse(std::vector<T>* phases) const {
  SOFT_CHECK(phases->size() <= random_phase_pulse_.size(), false);
  std::copy(random_phase_pulse_.begin(), random_phase_pulse_.begin() + phases->size(),
            phases->begin());
  return true;
}

// ---------------------------------------------------------------------------
// Functors.

template <typename T, typename MathFunctions>
bool SpectralSamplerDspBase<T, MathFunctions>::Initialize(const MathFunctions& math,
                                                          const MelFrequencyWarper<T>* mel_warper,
                                                          T sample_rate,
                                                          T postfilter_enhancement_factor) {
  SOFT_CHECK_GT(sample_rate, 0, false);
  SOFT_CHECK_GE(postfilter_enhancement_factor, 0, false);
  SOFT_CHECK(mel_warper != nullptr, false);
  // Only pointers to math and the warper are kept; both must outlive the functor.
  mathfun_ = &math;
  mel_warper_ = mel_warper;
  sample_rate_ = sample_rate;
  postfilter_enhancement_factor_ = postfilter_enhancement_factor;
  // Cleared so that a functor set up again through this overload does not keep morphing with an
  // earlier morpher.
  speech_morphing_ = nullptr;
  return true;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerDspBase<T, MathFunctions>::Initialize(const MathFunctions& math,
                                                          const MelFrequencyWarper<T>* mel_warper,
                                                          T sample_rate,
                                                          T postfilter_enhancement_factor,
                                                          SpeechMorpher* speech_morphing) {
  // The four-argument overload resets the morpher, so it has to run before the assignment below. A
  // null morpher is accepted and selects the path without morphing.
  if (!Initialize(math, mel_warper, sample_rate, postfilter_enhancement_factor)) return false;
  speech_morphing_ = speech_morphing;
  return true;
}

// Looks up the frequencies for a period of t0 samples. Valid periods run from 1 to num_periods() -
// 1; anything else is logged and gives null, which callers turn into false. The vector belongs to
// the warper, and its size sets how many values each functor writes.
template <typename T, typename MathFunctions>
const std::vector<T>* SpectralSamplerDspBase<T, MathFunctions>::Harmonics(int t0) const {
  if (t0 <= 0 || t0 >= mel_warper_->num_periods()) {
    SONEL_ERROR("No warped harmonic frequencies for a period of %d samples (at most %d)", t0,
                mel_warper_->num_periods() - 1);
    return nullptr;
  }
  return &mel_warper_->harmonics(t0);
}

// GeneratePhasesAtGci names all three derivations for whichever spectral functor it is given, so
// each functor type needs them in order to compile. These base versions only fail, which makes the
// frame fail when a phase model is chosen that the functor does not provide.
template <typename T, typename MathFunctions>
bool SpectralSamplerDspBase<T, MathFunctions>::DeriveMinimumPhase(const std::vector<T>&, int,
                                                                  std::vector<T>*) const {
  constexpr bool kThereIsNoDefaultMinimumPhaseImplementation = false;
  SOFT_CHECK(kThereIsNoDefaultMinimumPhaseImplementation, false);
  return false;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerDspBase<T, MathFunctions>::DeriveMaximumPhase(const std::vector<T>&, int,
                                                                  std::vector<T>*) const {
  constexpr bool kThereIsNoDefaultMaximumPhaseImplementation = false;
  SOFT_CHECK(kThereIsNoDefaultMaximumPhaseImplementation, false);
  return false;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerDspBase<T, MathFunctions>::DerivePseudoMixedPhase(const std::vector<T>&, int,
                                                                      std::vector<T>*) const {
  constexpr bool kThereIsNoDefaultMixedPhaseImplementation = false;
  SOFT_CHECK(kThereIsNoDefaultMixedPhaseImplementation, false);
  return false;
}

// Builds the phase at each harmonic from the sine series sum c_k sin(k w) of the same coefficients
// that give the log amplitude as a cosine series. mcep[0] plays no part, since its sine term is 0.
// The result is in table units, not radians.
template <typename T, typename MathFunctions>
bool PhaseModelsForMcep<T, MathFunctions>::DerivePhaseUsingCausalityAssumptions(
    CorvaneParams::DeterministicPhaseModelType type, const std::vector<T>& mcep, int t0,
    std::vector<T>* phases) const {
  const int number_mcep = static_cast<int>(mcep.size());
  // The unconditional reads of mcep[1] and mcep[2] below rely on this check.
  SOFT_CHECK_GE(number_mcep, kMinNumberMcep, false);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  phases->resize(harmonics->size());
  const MathFunctions& math = *this->mathfun_;
  for (size_t j = 0; j < harmonics->size(); ++j) {
    const T w = (*harmonics)[j];
    const T sin1 = math.Sin(w);
    const T two_cos = 2 * math.Cos(w);
    T previous = sin1;
    T current = math.Sin(2 * w);
    T rest = mcep[2] * current;
    for (int k = 3; k < number_mcep; ++k) {
      // Sines obey the same recurrence as cosines: starting from sin w and sin 2w, the first pass
      // yields sin 3w.
      const T next = two_cos * current - previous;
      rest += mcep[k] * next;
      previous = current;
      current = next;
    }
    const T first = mcep[1] * sin1;
    // The models differ in sign alone. With first = 0.1 and rest = 0.2, minimum phase gives about
    // -97.8 units, maximum phase +97.8 and the mixed form -32.6.
    switch (type) {
      case CorvaneParams::MINIMUM:
        (*phases)[j] = -kTableUnitsPerRadian * (first + rest);
        break;
      case CorvaneParams::MAXIMUM:
        (*phases)[j] = kTableUnitsPerRadian * (first + rest);
        break;
      default:  // PSEUDO_MIXED: the first term with its sign reversed.
        (*phases)[j] = -kTableUnitsPerRadian * (rest - first);
        break;
    }
  }
  return true;
}

template <typename T, typename MathFunctions>
bool PhaseModelsForMcep<T, MathFunctions>::DeriveMinimumPhase(const std::vector<T>& mcep, int t0,
                                                              std::vector<T>* phases) const {
  return DerivePhaseUsingCausalityAssumptions(CorvaneParams::MINIMUM, mcep, t0, phases);
}

template <typename T, typename MathFunctions>
bool PhaseModelsForMcep<T, MathFunctions>::DeriveMaximumPhase(const std::vector<T>& mcep, int t0,
                                                              std::vector<T>* phases) const {
  return DerivePhaseUsingCausalityAssumptions(CorvaneParams::MAXIMUM, mcep, t0, phases);
}

template <typename T, typename MathFunctions>
bool PhaseModelsForMcep<T, MathFunctions>::DerivePseudoMixedPhase(const std::vector<T>& mcep,
                                                                  int t0,
                                                                  std::vector<T>* phases) const {
  return DerivePhaseUsingCausalityAssumptions(CorvaneParams::PSEUDO_MIXED, mcep, t0, phases);
}

// Enhances the envelope by weighting the terms from c_2 upwards with 1 + beta, while c_0 and c_1
// keep their weight, so level and overall tilt are not exaggerated. The change in energy this
// causes is then undone over the harmonics of the frame.
template <typename T, typename MathFunctions>
bool SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<T, MathFunctions>::operator()(
    const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes) {
  if (this->speech_morphing_ != nullptr) return SampleWithMorphing(mcep, t0, amplitudes);
  const int number_mcep = static_cast<int>(mcep.size());
  SOFT_CHECK_GE(number_mcep, kMinNumberMcep, false);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  const T beta = this->postfilter_enhancement_factor_;
  amplitudes->resize(harmonics->size());
  // Sums of squares are kept in double so that many small harmonics beside a few large ones are
  // not lost to float rounding.
  double plain_energy = 0;
  double filtered_energy = 0;
  ForEachCosineSeries(
      *this->mathfun_, mcep, harmonics->size(), [harmonics](size_t j) { return (*harmonics)[j]; },
      [&](size_t j, T first, T rest) {
        const T plain = ExpOrZero(mcep[0] + first + rest);
        // With beta = 0 this equals the plain amplitude and the factor below becomes 1.
        const T filtered = ExpOrZero(mcep[0] + first + (1 + beta) * rest);
        plain_energy += static_cast<double>(plain) * plain;
        filtered_energy += static_cast<double>(filtered) * filtered;
        (*amplitudes)[j] = filtered;
      });
  // An envelope that is 0 at every harmonic stays 0.
  const T factor =
      filtered_energy > 0 ? static_cast<T>(std::sqrt(plain_energy / filtered_energy)) : T(0);
  // Restores the plain energy: sums of 4 plain and 9 filtered give a factor of 2/3, and the scaled
  // squares add up to 4 again.
  for (T& a : *amplitudes) a *= factor;
  return true;
}

// Variant used when a morpher is set. The envelope is read at the source frequency that
// corresponds to each target harmonic, a bias series taken at the target harmonic is added in the
// log domain, and harmonics near or above the mapped Nyquist frequency are faded out.
template <typename T, typename MathFunctions>
bool SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<T, MathFunctions>::SampleWithMorphing(
    const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes) {
  const int number_mcep = static_cast<int>(mcep.size());
  SOFT_CHECK_GE(number_mcep, kMinNumberMcep, false);
  SpeechMorpher* morpher = this->speech_morphing_;
  const std::vector<float>& bias_mcep = morpher->bias_mcep();
  {
    // Shadows the int above with a size_t so that both sides of the comparison have the same type.
    // Unequal lengths are refused.
    const size_t number_mcep = mcep.size();
    SOFT_CHECK_EQ(number_mcep, bias_mcep.size(), false);
  }
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  const MathFunctions& math = *this->mathfun_;
  const T beta = this->postfilter_enhancement_factor_;
  const T fs = this->sample_rate_;
  // The image of the target's Nyquist frequency, converted from radians to hertz. If pi maps to
  // 0.875 pi at 16000 Hz, this is 7000 Hz.
  const T source_nyquist =
      morpher->TargetToSourceInRadians(static_cast<T>(M_PI)) * fs / static_cast<T>(2 * M_PI);
  amplitudes->resize(harmonics->size());
  double plain_energy = 0;
  double morphed_energy = 0;
  // The bias at the target's harmonics, then the envelope at their source
  // frequencies.
  ForEachCosineSeries(
      math, bias_mcep, harmonics->size(), [harmonics](size_t j) { return (*harmonics)[j]; },
      [&](size_t j, T first, T rest) { (*amplitudes)[j] = bias_mcep[0] + first + rest; });
  // The bias needs the target angles and the envelope the mapped ones, so two passes are made,
  // with amplitudes holding the bias in between.
  ForEachCosineSeries(
      math, mcep, harmonics->size(),
      [&](size_t j) { return morpher->TargetToSourceInMelRadians((*harmonics)[j]); },
      [&](size_t j, T first, T rest) {
        // Has to be read before this slot is overwritten with the final amplitude further down.
        const T bias = (*amplitudes)[j];
        const T plain = ExpOrZero(mcep[0] + first + rest);
        const T morphed = ExpOrZero(mcep[0] + first + (1 + beta) * rest + bias);
        plain_energy += static_cast<double>(plain) * plain;
        // Summed before the fade, so the factor makes up for the bias and the enhancement but does
        // not raise the remaining harmonics to replace the faded ones.
        morphed_energy += static_cast<double>(morphed) * morphed;
        const T h = static_cast<T>(j + 1) * fs / static_cast<T>(t0);
        T amplitude = 0;
        // Full level up to 1000 Hz below the limit, then a linear fade to 0 at the limit. With a
        // limit of 7000 Hz, a harmonic at 6500 Hz keeps half its amplitude and one at 7100 Hz gets
        // 0.
        if (h <= source_nyquist - 1000) {
          amplitude = morphed;
        } else if (h <= source_nyquist) {
          amplitude = (source_nyquist - h) * static_cast<T>(0.001) * morphed;
        }
        (*amplitudes)[j] = amplitude;
      });
  const T factor =
      morphed_energy > 0 ? static_cast<T>(std::sqrt(plain_energy / morphed_energy)) : T(0);
  for (T& a : *amplitudes) a *= factor;
  return true;
}

// The plain envelope exp(c_0 + sum c_k cos(k w)), with neither enhancement nor energy correction,
// so the level follows mcep[0] directly.
template <typename T, typename MathFunctions>
bool SampleMcepSpectraAtHarmonicFrequencies<T, MathFunctions>::operator()(
    const std::vector<T>& mcep, int t0, std::vector<T>* amplitudes) {
  const int number_mcep = static_cast<int>(mcep.size());
  SOFT_CHECK_GE(number_mcep, kMinNumberMcep, false);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  amplitudes->resize(harmonics->size());
  ForEachCosineSeries(
      *this->mathfun_, mcep, harmonics->size(), [harmonics](size_t j) { return (*harmonics)[j]; },
      [&](size_t j, T first, T rest) { (*amplitudes)[j] = ExpOrZero(mcep[0] + first + rest); });
  return true;
}

// Evaluates an all-pole envelope straight from line spectral frequencies: lsp[0] is the gain and
// the remaining entries are the frequencies in radians. The squared magnitude of the denominator
// is 2^order (p^2 + q^2), with the odd-numbered frequencies going into p and the even-numbered
// ones into q.
template <typename T, typename MathFunctions>
bool SampleMelLspSpectraAtHarmonicFrequencies<T, MathFunctions>::operator()(
    const std::vector<T>& lsp, int t0, std::vector<T>* amplitudes) {
  const int lsp_order = static_cast<int>(lsp.size()) - 1;
  SOFT_CHECK(lsp_order > 0, false);
  // cos_lsp holds 62 entries, so this limit and the array size have to change together.
  SOFT_CHECK(lsp_order <= 62, false);
  // The loop below consumes the frequencies in pairs; an odd order would read one entry past those
  // that were filled.
  SOFT_CHECK(lsp_order % 2 == 0, false);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  const MathFunctions& math = *this->mathfun_;
  const T gain = lsp[0];
  T cos_lsp[62];
  // These cosines do not depend on the harmonic, so they are computed once outside the harmonic
  // loop.
  for (int i = 0; i < lsp_order; ++i) cos_lsp[i] = math.Cos(lsp[i + 1]);
  const T scale = static_cast<T>(std::ldexp(1.0, lsp_order));
  amplitudes->resize(harmonics->size());
  for (size_t j = 0; j < harmonics->size(); ++j) {
    const T w = (*harmonics)[j];
    const T c = math.Cos(w);
    // The half-angle factors weight the two products: at w = 0 only p counts. For order 2 and l_1
    // = pi / 3, p = 1 - 0.5 = 0.5, and sqrt(0.25 * 4) = 1 leaves the amplitude at the gain.
    T p = math.Cos(w / 2);
    T q = math.Sin(w / 2);
    for (int i = 0; i < lsp_order; i += 2) {
      p *= c - cos_lsp[i];      // l_1, l_3, ...
      q *= c - cos_lsp[i + 1];  // l_2, l_4, ...
    }
    (*amplitudes)[j] = gain / std::sqrt((p * p + q * q) * scale);
  }
  return true;
}

// The raw values are decibels at evenly spaced points from 0 to pi. They are interpolated at the
// linear harmonic frequencies (j + 1) 2 pi / t0; the warper's list supplies only the number of
// harmonics.
template <typename T, typename MathFunctions>
bool SampleDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>::operator()(
    const std::vector<T>& raw, int t0, std::vector<T>* out) {
  const int aperiodicity_size = static_cast<int>(raw.size());
  SOFT_CHECK(aperiodicity_size > 0, false);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  out->resize(harmonics->size());
  const T step = static_cast<T>(2 * M_PI) / static_cast<T>(t0);
  // Handled apart because the grid spacing below divides by size - 1. A single value of -6 dB
  // gives about 0.5 everywhere.
  if (aperiodicity_size == 1) {
    // One value holds at every frequency.
    std::fill(out->begin(), out->end(), Clamp01(std::pow(T(10), raw[0] / 20)));
    return true;
  }
  // Five values, for example, lie pi / 4 apart, the last one at pi.
  const T sampling_interval = static_cast<T>(M_PI) / static_cast<T>(aperiodicity_size - 1);
  std::vector<T> x(aperiodicity_size);
  for (int i = 0; i < aperiodicity_size; ++i) x[i] = static_cast<T>(i) * sampling_interval;
  LinearInterpolator<T> interp;
  SOFT_CHECK(interp.Initialize(x, raw), false);
  interp.SetUniformGrid(0, sampling_interval);
  for (size_t j = 0; j < harmonics->size(); ++j) {
    // Interpolation happens in decibels, before the conversion: halfway between 0 and -20 dB the
    // result is 10^(-0.5), about 0.32, and not the linear mean 0.55.
    const T v = interp.Interpolate(static_cast<T>(j + 1) * step);
    (*out)[j] = Clamp01(std::pow(T(10), v / 20));
  }
  return true;
}

// Turns one decibel value per band into knots of a piecewise linear envelope: flat inside a band,
// with a ramp kTransition Hz wide centred on each boundary used. The knots increase only if
// neighbouring boundaries lie more than kTransition apart. Both output vectors are cleared first,
// so callers can reuse them from frame to frame.
template <typename T, typename MathFunctions, int kTransition>
bool ConstructBandApEnvelope(const MathFunctions& /*math*/, T sample_rate, bool in_radians,
                             const std::vector<T>& band_aper, std::vector<T>* frequencies,
                             std::vector<T>* aperiodicities) {
  SOFT_CHECK(band_aper.size() > 0, false);
  dsp::me::ApBands bands(static_cast<int>(sample_rate));
  SOFT_CHECK(bands.Init(false), false);
  SOFT_CHECK(bands.NumBands() == band_aper.size(), false);
  auto envelope = [&](int b) {
    // Decibels become linear values, which are then stretched and limited to [0, 1]: 0 dB gives
    // 1.536 and so 1, while -20 dB gives 0.155 - 0.014 = 0.141.
    return Clamp01(static_cast<T>(1.55) * std::pow(T(10), band_aper[b] / 20) -
                   static_cast<T>(0.014));
  };
  const int k = static_cast<int>(bands.NumBands());
  const T half = static_cast<T>(kTransition) / 2;
  frequencies->clear();
  aperiodicities->clear();
  frequencies->push_back(0);
  aperiodicities->push_back(envelope(0));
  // Two knots per boundary: the level of band b - 1 holds until 200 Hz before it (for a transition
  // of 400) and that of band b starts 200 Hz after it. Five bands give three boundaries and, with
  // both ends, eight knots.
  for (int b = 1; b <= k - 2; ++b) {
    const T start = static_cast<T>(bands.Start(b));
    frequencies->push_back(start - half);
    aperiodicities->push_back(envelope(b - 1));
    frequencies->push_back(start + half);
    aperiodicities->push_back(envelope(b));
  }
  frequencies->push_back(sample_rate / 2);
  // Repeats the last level placed, so the envelope is flat up to Nyquist. With one band the
  // maximum keeps the index at 0 and the whole envelope is flat.
  aperiodicities->push_back(envelope(std::max(0, k - 2)));
  if (in_radians) {
    // Only the knot positions are scaled: at 16000 Hz, 4000 Hz becomes pi / 2.
    const T radians_per_hz = static_cast<T>(2 * M_PI) / sample_rate;
    for (T& f : *frequencies) f *= radians_per_hz;
  }
  return true;
}

// The envelope already holds linear values, so it is interpolated without a further decibel
// conversion. The knot vectors are members that every call overwrites, which means one functor
// must not serve two calls at once.
template <typename T, typename MathFunctions>
bool SampleBandDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>::operator()(
    const std::vector<T>& band_aper, int t0, std::vector<T>* out) {
  if (this->speech_morphing_ != nullptr) return SampleWithMorphing(band_aper, t0, out);
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  SOFT_CHECK((ConstructBandApEnvelope<T, MathFunctions, 400>( *this->mathfun_, this->sample_rate_, false, band_aper, &frequencies_, &aperiodicities_)), false);
  LinearInterpolator<T> interp;
  SOFT_CHECK(interp.Initialize(frequencies_, aperiodicities_), false);
  // Computed from the integer period so that it agrees with the harmonics of t0: 16000 / 160 gives
  // 100 Hz and harmonics at 100, 200 and so on.
  const T f0 = this->sample_rate_ / static_cast<T>(t0);
  out->resize(harmonics->size());
  for (size_t j = 0; j < harmonics->size(); ++j) {
    (*out)[j] = interp.Interpolate(static_cast<T>(j + 1) * f0);
  }
  return true;
}

template <typename T, typename MathFunctions>
bool SampleBandDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>::SampleWithMorphing(
    const std::vector<T>& band_aper, int t0, std::vector<T>* out) {
  const std::vector<T>* harmonics = this->Harmonics(t0);
  if (harmonics == nullptr) return false;
  SOFT_CHECK((ConstructBandApEnvelope<T, MathFunctions, 400>( *this->mathfun_, this->sample_rate_, true, band_aper, &frequencies_, &aperiodicities_)), false);
  LinearInterpolator<T> interp;
  SOFT_CHECK(interp.Initialize(frequencies_, aperiodicities_), false);
  SpeechMorpher* morpher = this->speech_morphing_;
  out->resize(harmonics->size());
  for (size_t j = 0; j < harmonics->size(); ++j) {
    (*out)[j] = interp.Interpolate(morpher->TargetToSourceInRadians((*harmonics)[j]));
  }
  return true;
}

// Evaluates both cosine series in a single loop, so each cosine is looked up once and used twice.
// Unlike the other cepstral functors it accepts a single coefficient, because no index beyond 0 is
// read outside the loop.
template <typename T, typename MathFunctions>
bool SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
    const MathFunctions& math, const MelFrequencyWarper<T>* mel_warper,
    const std::vector<T>& amplitude_mcep, const std::vector<T>& aperiodicity_mcep, int t0,
    std::vector<T>* amplitudes, std::vector<T>* aperiodicities) {
  const int amplitude_size = static_cast<int>(amplitude_mcep.size());
  const int aperiodicity_size = static_cast<int>(aperiodicity_mcep.size());
  SOFT_CHECK_GT(amplitude_size, 0, false);
  SOFT_CHECK_GT(aperiodicity_size, 0, false);
  // The loop runs over the amplitude coefficients, so extra aperiodicity coefficients would be
  // dropped silently without this check.
  SOFT_CHECK_LE(aperiodicity_size, amplitude_size, false);
  SOFT_CHECK(t0 > 0 && t0 < mel_warper->num_periods(), false);
  const std::vector<T>& harmonics = mel_warper->harmonics(t0);
  amplitudes->resize(harmonics.size());
  aperiodicities->resize(harmonics.size());
  for (size_t j = 0; j < harmonics.size(); ++j) {
    const T w = harmonics[j];
    T amplitude = amplitude_mcep[0];
    T aperiodicity = aperiodicity_mcep[0];
    T angle = 0;
    for (int k = 1; k < amplitude_size; ++k) {
      // The angle grows by w per coefficient, so at index k it is k w and each cosine comes from
      // the codebook rather than from a recurrence.
      angle += w;
      const T cosine = math.Cos(angle);
      amplitude += amplitude_mcep[k] * cosine;
      // Past its own last coefficient the aperiodicity sum stays put. It is a log value: a sum of
      // -0.693 ends as 0.5, and a positive one is limited to 1.
      if (k < aperiodicity_size) aperiodicity += aperiodicity_mcep[k] * cosine;
    }
    (*amplitudes)[j] = ExpOrZero(amplitude);
    (*aperiodicities)[j] = Clamp01(ExpOrZero(aperiodicity));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Samplers.

template <typename T, typename MathFunctions>
bool SpectralSamplerBase<T, MathFunctions>::Initialize(
    const CorvanePrerequisiteData<T>* prerequisite_data, T sample_rate) {
  SOFT_CHECK(prerequisite_data != nullptr, false);
  sample_rate_ = sample_rate;
  table_units_per_hz_ = kTableUnitsPerCycle / sample_rate;
  // Scale and enhancement return to neutral here, whereas phase_model_ and speech_morphing_ are
  // not touched.
  unvoiced_scale_ = 1;
  postfilter_enhancement_factor_ = 0;
  // Points into the prerequisite data, which must therefore outlive the sampler.
  mel_warper_ = &prerequisite_data->mel_warper();
  phase_dispersion_ = kPhaseDispersion;
  // Must follow the assignments above, since the pulse is built from the sample rate and the
  // dispersion.
  SOFT_CHECK(random_phase_pulse_generator_.Initialize( sample_rate_, phase_dispersion_, &math_), false);
  return true;
}

// Rebuilds the whole pulse with fresh random numbers, so even setting the same nonzero value again
// gives different phases. The sample rate must already be set by Initialize.
template <typename T, typename MathFunctions>
bool SpectralSamplerBase<T, MathFunctions>::set_phase_dispersion(T phase_dispersion) {
  phase_dispersion_ = phase_dispersion;
  SOFT_CHECK(random_phase_pulse_generator_.Initialize( sample_rate_, phase_dispersion_, &math_), false);
  return true;
}

// Takes effect with the next frame sampled, because the functors are constructed per frame. At the
// upper limit of 10 the terms from c_2 on weigh 11 times as much.
template <typename T, typename MathFunctions>
bool SpectralSamplerBase<T, MathFunctions>::set_postfilter_enhancement_factor(T value) {
  SOFT_CHECK_GE(value, 0.0f, false);
  SOFT_CHECK_LE(value, 10.0f, false);
  postfilter_enhancement_factor_ = value;
  return true;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerBase<T, MathFunctions>::CheckFrame(const SpeechFrame<T>* frame) const {
  using std::fabs;
  SOFT_CHECK(mel_warper_ != nullptr, false);
  // f0_actual has to match a whole period, not just the wanted pitch: at 16000 Hz, 100 Hz fits t0
  // = 160, but 101 Hz gives 158.42 and fails against 158. An f0_actual of 0 fails too, as the
  // quotient is infinite.
  SOFT_CHECK(fabs(frame->t0 - sample_rate_ / frame->f0_actual) < 1e-2, false);
  return true;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerBase<T, MathFunctions>::NormalizeAmplitudesAndFrequencies(
    SpeechFrame<T>* frame) const {
  SOFT_CHECK(frame->amplitudes.size() == frame->frequencies.size(), false);
  // About (fs / 2) / f0 harmonics fit below Nyquist, so this divides by the square root of their
  // number and keeps the power from rising as the pitch falls. At 100 Hz and 16000 Hz that is 1 /
  // sqrt(80), about 0.112.
  T gain = std::sqrt(frame->f0_actual / (sample_rate_ * static_cast<T>(0.5)));
  if (frame->f0 == 0) gain *= unvoiced_scale_;
  for (T& a : frame->amplitudes) a *= gain;
  // Frequencies go from hertz to table units in place, so this must run once per frame; the early
  // return on filled amplitudes in the callers sees to that.
  const T units = kTableUnitsPerCycle / sample_rate_;
  for (T& f : frame->frequencies) f *= units;
  return true;
}

// Sets the starting phase of each harmonic by the chosen model. The derived models work on the raw
// spectral parameters through the spectral functor, while the random model copies the stored pulse
// and ignores the frame's content.
template <typename T, typename MathFunctions>
template <typename Spectral>
bool SpectralSamplerBase<T, MathFunctions>::GeneratePhasesAtGci(const Spectral& sampler,
                                                                SpeechFrame<T>* frame) const {
  // GeneratePulse takes its count from this size, and a model that matches no case below keeps
  // these zero phases.
  frame->phases.assign(frame->num_sinusoids, T(0));
  switch (phase_model_) {
    case CorvaneParams::UNKNOWN: {
      constexpr bool kUnknownPhaseModel = false;
      SOFT_CHECK(kUnknownPhaseModel, false);
      break;
    }
    case CorvaneParams::RANDOM:
      SOFT_CHECK(random_phase_pulse_generator_.GeneratePulse( &frame->phases), false);
      break;
    case CorvaneParams::MINIMUM:
      SOFT_CHECK(sampler.DeriveMinimumPhase( frame->raw_amplitudes, frame->t0, &frame->phases), false);
      break;
    case CorvaneParams::MAXIMUM:
      SOFT_CHECK(sampler.DeriveMaximumPhase( frame->raw_amplitudes, frame->t0, &frame->phases), false);
      break;
    case CorvaneParams::PSEUDO_MIXED:
      SOFT_CHECK(sampler.DerivePseudoMixedPhase( frame->raw_amplitudes, frame->t0, &frame->phases), false);
      break;
    default:
      break;
  }
  return true;
}

// Shared sequence for samplers whose spectrum and aperiodicity are computed by separate functors.
// The order matters: the period is checked before it indexes the warper, phases are derived while
// the spectral functor is still at hand, and the result is checked last.
template <typename T, typename MathFunctions>
template <typename Spectral, typename Aperiodic>
bool SpectralSamplerBase<T, MathFunctions>::DefaultSampler(SpeechFrame<T>* frame) {
  if (!frame->amplitudes.empty()) return true;
  if (!CheckFrame(frame)) return false;
  Spectral spectral_sampler;
  SOFT_CHECK(spectral_sampler.Initialize( math_, mel_warper(), sample_rate_, postfilter_enhancement_factor_, speech_morphing_), false);
  SOFT_CHECK(spectral_sampler(frame->raw_amplitudes, frame->t0, &frame->amplitudes), false);
  if (frame->f0 != 0) {
    Aperiodic aperiodicity_sampler;
    SOFT_CHECK(aperiodicity_sampler.Initialize( math_, mel_warper(), sample_rate_, postfilter_enhancement_factor_, speech_morphing_), false);
    SOFT_CHECK(aperiodicity_sampler( frame->raw_aperiodicities, frame->t0, &frame->aperiodicities), false);
  } else {
    // Unvoiced frames do not read raw_aperiodicities at all. The zeros are sized by num_sinusoids,
    // so the size check below also compares that count with the warper's harmonics.
    frame->aperiodicities.assign(frame->num_sinusoids, T(0));
  }
  SOFT_CHECK_EQ(frame->amplitudes.size(), frame->aperiodicities.size(), false);
  SOFT_CHECK(GeneratePhasesAtGci(spectral_sampler, frame), false);
  SOFT_CHECK(NormalizeAmplitudesAndFrequencies(frame), false);
  SOFT_CHECK(frame->Sanity(), false);
  return true;
}

template <typename T, typename MathFunctions>
bool SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<T, MathFunctions>::Sample(
    SpeechFrame<T>* frame) {
  // The template keyword is required because DefaultSampler is a member template of a base class
  // that depends on T.
  return this->template DefaultSampler<
      SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<T, MathFunctions>,
      SampleBandDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>>(frame);
}

template <typename T, typename MathFunctions>
bool SpectralSamplerForMelLspWithBandAperiodicities<T, MathFunctions>::Sample(
    SpeechFrame<T>* frame) {
  return this->template DefaultSampler<
      SampleMelLspSpectraAtHarmonicFrequencies<T, MathFunctions>,
      SampleBandDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>>(frame);
}

template <typename T, typename MathFunctions>
bool SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<T, MathFunctions>::Sample(
    SpeechFrame<T>* frame) {
  return this->template DefaultSampler<
      SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<T, MathFunctions>,
      SampleDbAperiodicitiesAtHarmonicFrequencies<T, MathFunctions>>(frame);
}

// Follows its own sequence instead of DefaultSampler because voiced frames get amplitudes and
// aperiodicities from one joint pass. It uses the random pulse whatever phase model is set, and
// its functor is initialised without a morpher.
template <typename T, typename MathFunctions>
bool SpectralSamplerForMcep<T, MathFunctions>::Sample(SpeechFrame<T>* frame) {
  if (!frame->amplitudes.empty()) return true;
  if (!this->CheckFrame(frame)) return false;
  SampleMcepSpectraAtHarmonicFrequencies<T, MathFunctions> spectral_sampler;
  SOFT_CHECK(spectral_sampler.Initialize( this->math_, this->mel_warper(), this->sample_rate(), this->postfilter_enhancement_factor()), false);
  // Without voicing there are no aperiodicities to compute, so the amplitude series alone is
  // enough.
  if (frame->f0 == 0) {
    SOFT_CHECK(spectral_sampler(frame->raw_amplitudes, frame->t0, &frame->amplitudes), false);
    frame->aperiodicities.assign(frame->num_sinusoids, T(0));
  } else {
    SOFT_CHECK(SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies( this->math_, this->mel_warper(), frame->raw_amplitudes, frame->raw_aperiodicities, frame->t0, &frame->amplitudes, &frame->aperiodicities), false);
  }
  frame->phases.assign(frame->num_sinusoids, T(0));
  SOFT_CHECK(this->random_phase_pulse_generator_.GeneratePulse( &frame->phases), false);
  SOFT_CHECK(this->NormalizeAmplitudesAndFrequencies(frame), false);
  SOFT_CHECK(frame->Sanity(), false);
  return true;
}

using Math = FastMathFunctions<float>;
// The template bodies live in this source file, so users can link only against the types
// instantiated here. A new scalar or math type needs its own set of lines.
template class RandomPhasePulseGenerator<float, Math>;
template class SpectralSamplerDspBase<float, Math>;
template class PhaseModelsForMcep<float, Math>;
template class SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math>;
template class SampleMcepSpectraAtHarmonicFrequencies<float, Math>;
template class SampleMelLspSpectraAtHarmonicFrequencies<float, Math>;
template class SampleDbAperiodicitiesAtHarmonicFrequencies<float, Math>;
template class SampleBandDbAperiodicitiesAtHarmonicFrequencies<float, Math>;
// The transition width is a template argument too, so a width other than 400 Hz needs another
// instantiation.
template bool ConstructBandApEnvelope<float, Math, 400>(const Math&, float, bool,
                                                        const std::vector<float>&,
                                                        std::vector<float>*, std::vector<float>*);
template bool SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies<float, Math>(
    const Math&, const MelFrequencyWarper<float>*, const std::vector<float>&,
    const std::vector<float>&, int, std::vector<float>*, std::vector<float>*);
template class SpectralSamplerBase<float, Math>;
template class SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math>;
template class SpectralSamplerForMelLspWithBandAperiodicities<float, Math>;
template class SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<float, Math>;
template class SpectralSamplerForMcep<float, Math>;

}  // namespace sonel
}  // namespace speech
