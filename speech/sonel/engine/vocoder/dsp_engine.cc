/*
 * Turns two neighbouring frames into one pitch period of samples by summing cosines read from a
 * 2048-entry table. SynthesizePeriod picks a plan from the voicing of the two frames:
 * SynthesizeMatched overwrites the waveform with the sinusoids that run from left to right, then
 * SynthesizeDeath and SynthesizeBirth add the rest on top. Within the matched step the first
 * sinusoid must come before the others, because it fills modulation_, which they read. Initialize
 * has to run before synthesis, since the table holds zeros until then. Calls share scratch vectors
 * and period constants, so one engine cannot serve overlapping calls.
 */
#include "speech/sonel/engine/vocoder/dsp_engine.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {
namespace {

// The fade functions add into a waveform of exactly one period.
template <typename T>
bool CheckLength(const std::vector<T>& samples, int period) {
  // The local names waveform and t0 appear in the logged condition, which the tests match as text,
  // so renaming them changes the message.
  const std::vector<T>* waveform = &samples;
  const size_t t0 = static_cast<size_t>(period);
  SOFT_CHECK(waveform->size() == t0, false);
  return true;
}

}  // namespace

template <typename T>
bool InRange(const IndexRange& index, const SpeechFrame<T>& frame) {
  SOFT_CHECK_GE(index.start, 0, false);
  SOFT_CHECK_GE(index.end, 0, false);
  // Empty runs are refused too, so a caller with nothing to fade has to skip the fade call.
  SOFT_CHECK_LE(index.start, index.end, false);
  SOFT_CHECK_LT(index.end, frame.num_sinusoids, false);
  return true;
}

template <typename T>
bool InRange(int index, const SpeechFrame<T>& frame) {
  SOFT_CHECK_GE(index, 0, false);
  SOFT_CHECK_LT(index, frame.num_sinusoids, false);
  return true;
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::Initialize() {
  inverse_table_size_ = static_cast<T>(1.0 / kTableSize);
  // Puts the factor back to 0.5, so a call to set_modulation_factor takes effect only if it comes
  // after this one.
  modulation_factor_ = static_cast<T>(0.5);
  modulation_offset_ = static_cast<T>(1.5);
  table_step_ = static_cast<T>(6.283185307179586 / kTableSize);
  // One full cycle: entry 512 is a quarter turn (about 0) and entry 1024 half a turn (-1).
  for (int i = 0; i < kTableSize; ++i) {
    cos_table_[i] = std::cos(static_cast<float>(i) * static_cast<float>(table_step_));
  }
  work_.reserve(kWorkCapacity);
  modulation_.reserve(kWorkCapacity);
  return true;
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::set_modulation_factor(T value) {
  // NaN fails both comparisons and is refused like an out-of-range value. A refused value leaves
  // the old factor in place, and the offset stays 1.5 whatever the factor.
  SOFT_CHECK((value >= static_cast<T>(0.0)) & (value <= static_cast<T>(1.0)), false);
  modulation_factor_ = value;
  return true;
}

template <typename T, typename MathFunctions>
void DspEngine<T, MathFunctions>::MakeFadeOut(const SpeechFrame<T>& frame,
                                              SpeechFrame<T>* fadeout) const {
  *fadeout = frame;
  // Frequencies and aperiodicities stay as copied, so a track between the frame and this copy has
  // the same frequency at both ends and just ramps its amplitude to or from zero.
  std::fill(fadeout->amplitudes.begin(), fadeout->amplitudes.end(), T(0));
  for (T& phase : fadeout->phases) phase = 2048 + 1024 * math_.Uniform();
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::SynthesizePeriod(int t0, const SpeechFrame<T>& left,
                                                   const SpeechFrame<T>& right,
                                                   std::vector<T>* waveform) {
  // NaN differs from itself, so these two checks catch it; otherwise NaN != 0 would count as
  // voiced. They run before the waveform is touched.
  SOFT_CHECK_EQ(left.f0, left.f0, false);
  SOFT_CHECK_EQ(right.f0, right.f0, false);
  const bool left_voiced = left.f0 != 0;
  const bool right_voiced = right.f0 != 0;
  if (!left_voiced && right_voiced) {
    // The unvoiced sinusoids run down to zero against a silent copy of themselves while right's
    // harmonics fade in. The matched call comes first because it overwrites the waveform and the
    // fades add to it.
    MakeFadeOut(left, &fadeout_);
    const SpeechFrame<T>& fadeout = fadeout_;
    SOFT_CHECK(SynthesizeMatched( t0, left, fadeout, left.num_sinusoids - 1, waveform), false);
    const IndexRange birth{0, right.num_sinusoids - 1};
    SOFT_CHECK(SynthesizeBirth(t0, right, birth, waveform), false);
  } else if (!left_voiced && !right_voiced) {
    // Unvoiced sinusoids are paired by index, so the counts must agree.
    SOFT_CHECK_EQ(left.num_sinusoids, right.num_sinusoids, false);
    SOFT_CHECK(SynthesizeMatched( t0, left, right, left.num_sinusoids - 1, waveform), false);
  } else if (left_voiced && !right_voiced) {
    MakeFadeOut(right, &fadeout_);
    const SpeechFrame<T>& fadeout = fadeout_;
    // The silent copy takes the left place here, so right's sinusoids grow from zero.
    SOFT_CHECK(SynthesizeMatched( t0, fadeout, right, right.num_sinusoids - 1, waveform), false);
    const IndexRange death{0, left.num_sinusoids - 1};
    SOFT_CHECK(SynthesizeDeath(t0, left, death, waveform), false);
  } else {
    SOFT_CHECK(SynthesizeVoiced(t0, left, right, waveform), false);
  }
  return true;
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::SynthesizeVoiced(int t0, const SpeechFrame<T>& left,
                                                   const SpeechFrame<T>& right,
                                                   std::vector<T>* waveform) {
  const int d = right.num_sinusoids;
  const int e = left.num_sinusoids;
  int matched = -1;
  IndexRange death{0, e - 1};
  IndexRange birth{0, d - 1};
  bool dies = e > 0;
  bool born = d > 0;
  // The difference is measured against the right count, so direction matters: 50 then 66 gives
  // 16/66 = 0.24 and matches, while 66 then 50 gives 16/50 = 0.32 and does not. The d > 0 test
  // guards the division.
  if (d > 0 && std::fabs(static_cast<float>(d - e)) / static_cast<float>(d) <= 0.3f) {
    matched = std::min(d, e) - 1;
    // Equal counts of 66 would make both ranges {66, 65}, which InRange refuses; the flags skip
    // those calls. With 50 and 66, sinusoids 50 to 65 are born.
    dies = e > d;
    born = d > e;
    death = {d, e - 1};
    birth = {e, d - 1};
  }
  SOFT_CHECK(SynthesizeMatched(t0, left, right, matched, waveform), false);
  if (dies) SOFT_CHECK(SynthesizeDeath(t0, left, death, waveform), false);
  if (born) SOFT_CHECK(SynthesizeBirth(t0, right, birth, waveform), false);
  return true;
}

template <typename T, typename MathFunctions>
void DspEngine<T, MathFunctions>::SetPeriodConstants(int t0) {
  period_ = t0;
  inverse_period_ = static_cast<T>(1) / static_cast<T>(t0);
  inverse_period_squared_ = inverse_period_ * inverse_period_;
  // half_period_ is the exact middle, half_length_ the whole samples below it: a period of 161
  // gives 80.5 and 80.
  half_period_ = static_cast<T>(t0) / 2;
  half_length_ = t0 / 2;
  half_length_plus_one_ = half_length_ + 1;
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::SynthesizeMatched(int t0, const SpeechFrame<T>& left,
                                                    const SpeechFrame<T>& right, int matched,
                                                    std::vector<T>* waveform) {
  // Returns before the period constants and modulation_ are updated; the fades that may follow use
  // neither.
  if (matched == -1) {
    waveform->assign(t0, T(0));
    return true;
  }
  SOFT_CHECK(left.Sanity(), false);
  SOFT_CHECK(right.Sanity(), false);
  SOFT_CHECK(InRange(matched, left), false);
  SOFT_CHECK(InRange(matched, right), false);
  // Cleared after the checks, so a refused call leaves the waveform as it was.
  waveform->assign(t0, T(0));
  SetPeriodConstants(t0);
  SynthesizeFirstSinusoid(left, right, waveform);
  for (int k = 1; k <= matched; ++k) SynthesizeSinusoid(left, right, k, waveform);
  return true;
}

template <typename T, typename MathFunctions>
void DspEngine<T, MathFunctions>::ComputeSinusoidTrajectoryParameters(
    const SpeechFrame<T>& left, const SpeechFrame<T>& right, int k,
    Trajectory* trajectory) const {
  const double period = period_;
  const double h = half_period_;
  const double theta_l = left.phases[k];
  const double theta_r = right.phases[k];
  const double omega_l = left.frequencies[k];
  const double omega_r = right.frequencies[k];
  // Phases are known up to whole cycles, so this picks the count that brings the right phase
  // nearest to an advance at the mean frequency. With both phases 100, both frequencies 12.8 and a
  // period of 160, the advance is 2048, so cycles is 1 and the track ends at 2148.
  const double cycles = std::round((theta_l - theta_r + (omega_l + omega_r) * period / 2) / 2048);
  // Both ends shifted by whole cycles of the left phase keep the track
  // small in single precision.
  const double shift = 2048 * std::trunc(theta_l / 2048);
  const double start = theta_l - shift;
  const double end = theta_r + 2048 * cycles - shift;
  // The first half covers omega_l h + a h^2 and the second (omega_l + omega_r) h / 2 + a h^2;
  // setting their sum to end - start gives a. For the values above but a period of 161, a is -12.8
  // / 12960.5, about -0.001, and the second curvature is its opposite.
  const double a = (end - start - 1.5 * omega_l * h - 0.5 * omega_r * h) / (2 * h * h);
  const double mid_omega = omega_l + 2 * a * h;
  trajectory->theta = static_cast<T>(start);
  trajectory->omega = static_cast<T>(omega_l);
  trajectory->first_curvature = static_cast<T>(a);
  trajectory->mid_phase = static_cast<T>(start + omega_l * h + a * h * h);
  trajectory->mid_omega = static_cast<T>(mid_omega);
  trajectory->second_curvature = static_cast<T>((omega_r - mid_omega) / (2 * h));
  trajectory->amplitude = left.amplitudes[k];
  trajectory->amplitude_step = (right.amplitudes[k] - left.amplitudes[k]) * inverse_period_;
  trajectory->aperiodicity = left.aperiodicities[k];
  trajectory->aperiodicity_step =
      (right.aperiodicities[k] - left.aperiodicities[k]) * inverse_period_;
}

// Walks both halves in one loop, so indices arrive as 0, half, 1, half + 1 and so on, and the
// callback must not rely on their order. It receives the amplitude before the aperiodicity.
template <typename T, typename MathFunctions>
template <typename Sample>
void DspEngine<T, MathFunctions>::WalkTrajectory(const Trajectory& tr, Sample sample) const {
  const int half = half_length_;
  // First half: phase(t) at t = n + 1 by forward differences.
  const T a = tr.first_curvature;
  T p1 = tr.theta + tr.omega + a;
  // phase(t + 1) - phase(t) is omega + a (2t + 1), hence 3a at t = 1, and it grows by 2a per
  // sample.
  T d1 = tr.omega + 3 * a;
  const T dd1 = 2 * a;
  // Second half from the midpoint: s = t - T/2 for t = half + 1 ...
  const T b = tr.second_curvature;
  // 1 for an even period, 0.5 for an odd one, whose midpoint falls between two samples.
  const T s0 = static_cast<T>(half_length_plus_one_) - half_period_;
  T p2 = tr.mid_phase + tr.mid_omega * s0 + b * s0 * s0;
  T d2 = tr.mid_omega + b * (2 * s0 + 1);
  const T dd2 = 2 * b;
  T amp1 = tr.amplitude + tr.amplitude_step;
  T amp2 = tr.amplitude + tr.amplitude_step * static_cast<T>(half + 1);
  T ap1 = tr.aperiodicity + tr.aperiodicity_step;
  T ap2 = tr.aperiodicity + tr.aperiodicity_step * static_cast<T>(half + 1);
  for (int n = 0; n < half; ++n) {
    sample(n, TableCos(p1), amp1, ap1);
    sample(n + half, TableCos(p2), amp2, ap2);
    p1 += d1;
    d1 += dd1;
    p2 += d2;
    d2 += dd2;
    amp1 += tr.amplitude_step;
    amp2 += tr.amplitude_step;
    ap1 += tr.aperiodicity_step;
    ap2 += tr.aperiodicity_step;
  }
  // After the loop the second-half values already stand at t = T, so an odd period takes its last
  // sample from them.
  if (period_ & 1) sample(2 * half, TableCos(p2), amp2, ap2);
}

template <typename T, typename MathFunctions>
void DspEngine<T, MathFunctions>::SynthesizeFirstSinusoid(const SpeechFrame<T>& left,
                                                          const SpeechFrame<T>& right,
                                                          std::vector<T>* waveform) {
  Trajectory trajectory;
  ComputeSinusoidTrajectoryParameters(left, right, 0, &trajectory);
  waveform->resize(period_);
  modulation_.resize(period_);
  T* out = waveform->data();
  T* m = modulation_.data();
  const T factor = modulation_factor_;
  WalkTrajectory(trajectory, [out, m, factor](int n, T c, T amplitude, T) {
    out[n] = amplitude * c;
    // The envelope is 0 where the fundamental peaks and twice the factor at its trough. It depends
    // on the cosine alone, not on the fundamental's amplitude.
    m[n] = factor * (1 - c);
  });
}

template <typename T, typename MathFunctions>
void DspEngine<T, MathFunctions>::SynthesizeSinusoid(const SpeechFrame<T>& left,
                                                     const SpeechFrame<T>& right, int k,
                                                     std::vector<T>* waveform) {
  Trajectory trajectory;
  ComputeSinusoidTrajectoryParameters(left, right, k, &trajectory);
  T* out = waveform->data();
  const T* m = modulation_.data();
  const T offset = modulation_offset_;
  if (trajectory.aperiodicity == 0 && trajectory.aperiodicity_step == 0) {
    // No modulation (always so in unvoiced stretches): the same values
    // without reading the envelope.
    WalkTrajectory(trajectory, [out, offset](int n, T c, T amplitude, T) {
      out[n] += amplitude * c * offset;
    });
    return;
  }
  WalkTrajectory(trajectory, [out, m, offset](int n, T c, T amplitude, T aperiodicity) {
    out[n] += amplitude * c * (offset - aperiodicity * m[n]);
  });
}

template <typename T, typename MathFunctions>
T DspEngine<T, MathFunctions>::FadeGain(const SpeechFrame<T>& frame, int j, T c) const {
  if (j == 0) return 1;
  // c is taken at the frame's own instant and held for the whole fade, so the weight equals that
  // of a matched sinusoid at that end of the period.
  return modulation_offset_ - (1 - c) * modulation_factor_ * frame.aperiodicities[j];
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::SynthesizeBirth(int period, const SpeechFrame<T>& right,
                                                  const IndexRange& birth,
                                                  std::vector<T>* waveform) {
  SOFT_CHECK(right.Sanity(), false);
  SOFT_CHECK(InRange(birth, right), false);
  if (!CheckLength(*waveform, period)) return false;
  const int t0 = period;
  const int length = std::min(right.t0, t0);
  const T c = TableCos(right.phases[0]);
  // Summing into scratch first lets the window scale the new sinusoids without touching what the
  // waveform already holds.
  work_.assign(t0, T(0));
  T* work = work_.data() + (t0 - length);
  for (int j = birth.start; j <= birth.end; ++j) {
    const T gain = FadeGain(right, j, c) * right.amplitudes[j];
    const T frequency = right.frequencies[j];
    // Steps back by the fade length; the loop adds the frequency before reading, so the last
    // sample uses right.phases[j] itself.
    T phase = right.phases[j] - static_cast<T>(length) * frequency;
    // Dropping whole cycles keeps the single-precision phase small: -22428 becomes -1948.
    phase -= 2048 * std::trunc(phase / 2048);
    for (int k = 0; k < length; ++k) {
      phase += frequency;
      work[k] += gain * TableCos(phase);
    }
  }
  T* out = waveform->data() + (t0 - length);
  const T step = static_cast<T>(1024) / static_cast<T>(length);
  T w = 0;
  for (int k = 0; k < length; ++k) {
    w += step;
    // w climbs to about 1024, half the table, so the window rises from near 0 to 1.
    const T window = static_cast<T>(0.5) * (1 - cos_table_[static_cast<unsigned>(w) & 2047]);
    out[k] += work[k] * window;
  }
  return true;
}

template <typename T, typename MathFunctions>
bool DspEngine<T, MathFunctions>::SynthesizeDeath(int period, const SpeechFrame<T>& left,
                                                  const IndexRange& death,
                                                  std::vector<T>* waveform) {
  SOFT_CHECK(left.Sanity(), false);
  SOFT_CHECK(InRange(death, left), false);
  if (!CheckLength(*waveform, period)) return false;
  const int t0 = period;
  const int length = std::min(left.t0, t0);
  const T c = TableCos(left.phases[0]);
  work_.assign(t0, T(0));
  T* work = work_.data();
  for (int j = death.start; j <= death.end; ++j) {
    const T gain = FadeGain(left, j, c) * left.amplitudes[j];
    const T frequency = left.frequencies[j];
    T phase = left.phases[j];
    for (int k = 0; k < length; ++k) {
      phase += frequency;
      work[k] += gain * TableCos(phase);
    }
  }
  T* out = waveform->data();
  const T step = static_cast<T>(1024) / static_cast<T>(length);
  T w = 0;
  for (int k = 0; k < length; ++k) {
    w += step;
    const T window =
        static_cast<T>(0.5) * (1 - cos_table_[(1024 + static_cast<unsigned>(w)) & 2047]);
    out[k] += work[k] * window;
  }
  return true;
}

// The template bodies live here, so other sources can link just the types instantiated below;
// another sample type needs its own lines.
template bool InRange<float>(const IndexRange&, const SpeechFrame<float>&);
template bool InRange<float>(int, const SpeechFrame<float>&);
template class DspEngine<float, FastMathFunctions<float>>;

}  // namespace sonel
}  // namespace speech
