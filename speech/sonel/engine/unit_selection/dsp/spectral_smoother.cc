/*
 * Decides at each join which of two units to change, then bends that unit's edge towards its
 * neighbour's spectrum. The pair decision runs cheap tests on cost, phones and voicing first and
 * measures envelopes last, storing them in the units' start_joint and end_joint.
 * ApplySpectralJointSmoothing only reads those stored envelopes, so the decision has to come
 * before it; a side whose envelope is empty is left unfiltered. The filter is designed from the
 * log difference of two envelopes, as reflection coefficients plus a gain, and applied to a local
 * waveform that goes back into the unit at the end.
 */
#include "speech/sonel/engine/unit_selection/dsp/spectral_smoother.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/dsp/core/lpc.h"
#include "speech/sonel/engine/dsp/core/spectral_envelope.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"

namespace speech {
namespace sonel {
namespace {

// "selected" -> key of the unit's specification; false when absent.
bool SelectionValue(const UnitAudio& unit, const char* key, float* value) {
  const TreeMap* spec = unit.specification;
  if (spec == nullptr || !spec->contains("selected")) return false;
  const TreeMap* selected = spec->GetVal("selected")->feats();
  if (selected == nullptr || !selected->contains(key)) return false;
  const Val* v = selected->GetVal(key);
  // Integer values are accepted too, so a cost stored as 3 reads as 3.0; another type counts as
  // absent and leaves *value as it was.
  if (v->type() == Val::FLOAT) {
    *value = v->float_value();
  } else if (v->type() == Val::INT) {
    *value = static_cast<float>(v->int_value());
  } else {
    return false;
  }
  return true;
}

// The curve through (x, y) at every bin 0 .. n - 1.
std::vector<float> Curve(const std::vector<float>& x, const std::vector<float>& y, int n) {
  std::vector<float> out(n, 0.0f);
  sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> curve;
  // Points that the interpolator rejects give a curve of zeros, which as a band weight means no
  // correction.
  if (!curve.Initialize(x, y)) return out;
  for (int k = 0; k < n; ++k) out[k] = curve.Interpolate(static_cast<float>(k));
  return out;
}

// M is the number of bins below Nyquist and must be known at compile time, so callers branch on
// the size. The magnitude holds M + 1 values, and the caller sizes a to order + 1 and k to order
// beforehand. The return value is the filter gain.
template <unsigned M>
float Durbin(const std::vector<float>& magnitude, int order, std::vector<float>* a,
             std::vector<float>* k) {
  return sigmod::Spectrum2AutoRegressive<float, M, float>::DurbinRecursion(
      magnitude.data(), static_cast<unsigned>(order), a->data(), k->data());
}

}  // namespace

SpectralSmoother::SpectralSmoother(const TreeMap* config, const LinguisticAttributes* attributes,
                                   const bool* verbose, const int* frames)
    : attributes_(attributes), verbose_(verbose), frames_(frames), config_(config) {}

// Without attributes every phone class tests false; the "voiced" test in the pair decision then
// fails and no join is smoothed.
bool SpectralSmoother::Is(const std::string& phone, const char* feature) const {
  return attributes_ != nullptr && attributes_->InList(phone, feature, false);
}

void SpectralSmoother::SpectralJointSmoothingDecision(const std::vector<UnitAudio*>& queue,
                                                      bool* smooth_left, bool* smooth_right) {
  if (config_ == nullptr || !config_->dot_contains("joint_smoothing.use_spectral_joint_smoothing") ||
      !config_->flag("joint_smoothing.use_spectral_joint_smoothing") || queue.size() != 3) {
    *smooth_left = *smooth_right = false;
    return;
  }
  // On this path the flags are only ever raised, so the caller must set them to false beforehand.
  // The pair result names the side to change: 2 for the first pair is the start of queue[1], 1 for
  // the second pair is its end.
  if (SpectralJointSmoothingDecision(queue[0], queue[1]) == 2) *smooth_left = true;
  if (SpectralJointSmoothingDecision(queue[1], queue[2]) == 1) *smooth_right = true;
}

int SpectralSmoother::SpectralJointSmoothingDecision(UnitAudio* left, UnitAudio* right) {
  if (left == nullptr || right == nullptr) return 0;
  float join_cost = 0;
  if (!SelectionValue(*right, "join_cost", &join_cost)) {
    SONEL_WARN("join cost expected but not found");
    return 0;
  }
  // The threshold is 0, so a join that cost nothing is left alone. The negated test also turns
  // away a NaN cost.
  if (!(join_cost > kDefaultSmoothingJoinCostThreshold)) return 0;
  std::string a0, a1, b0, b1;
  if (!ExtractPhonemeFromUnitAudio(*left, true, &a0) ||
      !ExtractPhonemeFromUnitAudio(*left, false, &a1) ||
      !ExtractPhonemeFromUnitAudio(*right, true, &b0) ||
      !ExtractPhonemeFromUnitAudio(*right, false, &b1)) {
    return 0;
  }
  // The joined sound is judged by the left unit's last phone, a1; a0 and b1 are its neighbours on
  // either side.
  if (!Is(a1, "voiced")) return 0;
  if (Is(a1, "stop") && (Is(a0, "stop") || Is(b1, "stop"))) return 0;
  // A voiced stop gets through only between two vowels: vowel-stop joined to stop-vowel passes,
  // nasal-stop joined to stop-vowel does not.
  if (Is(a1, "stop") && !(Is(a0, "vowel") && Is(b1, "vowel"))) return 0;
  if (Is(a1, "affricate") || Is(a1, "fricative")) return 0;
  if (!IsUnitTransitionVoiced(*left, *right)) return 0;
  // The left unit is measured at its end and the right one at its start. This comes after the
  // cheap tests because it composes and analyses a waveform, and its results are what the filter
  // design later reads.
  if (!ComputeUnitAudioSpectralEnvelope(false, left) ||
      !ComputeUnitAudioSpectralEnvelope(true, right)) {
    return 0;
  }
  int r = JointSmoothingReferenceUnitDecisionFromSpectra(*left, *right);
  if (verbose()) SONEL_DEBUG("JointSmoothingReferenceUnitDecisionFromSpectra: reference = %d", r);
  // 4 means that the spectra give no clear winner, so the target costs decide. A 0 from either
  // step falls through to no smoothing.
  if (r == 4) {
    r = JointSmoothingReferenceUnitDecisionFromTargetCost(*left, *right);
    if (verbose()) {
      SONEL_DEBUG("JointSmoothingReferenceUnitDecisionFromTargetCost: reference = %d", r);
    }
  }
  // The reference stays as it is and the other unit is changed, so the numbers swap: reference 1
  // (left) returns 2, smooth the right unit's start.
  if (r == 1) return 2;
  if (r == 2) return 1;
  return 0;
}

// Looks at the left unit's last five pitchmarks, or all of them if there are fewer, and at the
// right unit's first five without its very last. With four marks on the right, marks 0 to 2 are
// tested. One unvoiced mark is enough to refuse.
bool SpectralSmoother::IsUnitTransitionVoiced(const UnitAudio& left, const UnitAudio& right) {
  const int nl = static_cast<int>(left.voicing.size());
  const int nr = static_cast<int>(right.voicing.size());
  if (nl == 0 || nr == 0) return false;
  for (int i = std::max(0, nl - 5); i < nl; ++i) {
    if (!left.voicing.test(i)) return false;
  }
  for (int i = 0; i < std::min(5, nr - 1); ++i) {
    if (!right.voicing.test(i)) return false;
  }
  return true;
}

bool SpectralSmoother::ComputeUnitAudioSpectralEnvelope(bool left_side, UnitAudio* unit) const {
  JointDescription& joint = left_side ? unit->start_joint : unit->end_joint;
  // A non-empty envelope marks this side as done. The cached value is not refreshed if the samples
  // change later.
  if (!joint.envelope.empty()) return true;
  std::string name = "UNKNOWN";
  if (unit->specification_item != nullptr) unit->specification_item->GetString("name", &name);
  if (verbose()) {
    SONEL_DEBUG("ComputeUnitAudioSpectralEnvelope: %s: computing %s side", name.c_str(),
                left_side ? "left" : "right");
  }
  const float rate = unit->sampling_rate;
  // The distance from the unit's edge to its nearest frame centre stands in for the pitch period
  // there.
  const int period = left_side ? unit->first_frame_centre
                               : static_cast<int>(unit->samples.size()) + 1 -
                                     unit->last_frame_centre;
  // Three periods, but at most 30 ms: at 16 kHz a period of 100 samples gives 300, while a period
  // of 200 would give 600 and is cut to 480.
  const int window = std::min(static_cast<int>(std::floor(3.0f * period + 0.5f)),
                              static_cast<int>(kMinimumSpectralAnalysisWindowSize * rate));
  std::vector<float> wave;
  ComposeWaveformFromUnitAudio(*unit, &wave);
  const int length = static_cast<int>(wave.size());
  // The window lies against the outer edge of the composed waveform, on the side of the join. A
  // waveform too short for it makes first negative or last too large, and the test below refuses
  // it.
  const int first = left_side ? 0 : length - 1 - window;
  const int last = left_side ? window : length - 1;
  if (period <= 0 || first < 0 || last >= length ||
      !sigmod::ComputeSeevocSpectralEnvelope(wave, first, last, static_cast<float>(period), rate,
                                             &joint.gain, &joint.envelope)) {
    // Emptying the envelope keeps a half-written result from passing as cached, so a later call
    // tries again.
    joint.envelope.clear();
    SONEL_WARN(
        "ComputeUnitAudioSpectralEnvelope: problem occurred during the computation of the "
        "spectral envelope of the %s side of the unit audio",
        left_side ? "left" : "right");
    return false;
  }
  return true;
}

int SpectralSmoother::JointSmoothingReferenceUnitDecisionFromSpectra(
    const UnitAudio& left, const UnitAudio& right) const {
  const std::vector<float>& a = left.end_joint.envelope;
  const std::vector<float>& b = right.start_joint.envelope;
  // Bins are compared one to one, so the sizes must match, and both powers must be positive for
  // the log of their ratio below.
  if (a.size() != b.size() || a.empty() || !(left.end_joint.gain > 0) ||
      !(right.start_joint.gain > 0)) {
    if (verbose()) {
      SONEL_DEBUG(
          "JointSmoothingReferenceUnitDecisionFromSpectra: pre-computed spectral envelopes "
          "should have the same sizes (%d != %d)",
          static_cast<int>(a.size()), static_cast<int>(b.size()));
    }
    return 0;
  }
  // Half the log of the power ratio is a log amplitude. Adding it to the left envelope brings both
  // sides to the same level, so that only the spectral shape is compared.
  const double d = 0.5 * std::log(right.start_joint.gain / left.end_joint.gain);
  const double m = static_cast<double>(a.size());
  const double nyquist = left.sampling_rate / 2.0;
  // The comparison runs from 1500 Hz to 4500 Hz, or to 500 Hz below Nyquist if that is lower. With
  // 512 bins at 16 kHz these are bins 96 up to, but not including, 288.
  const int first = static_cast<int>(std::floor(1500.0 * m / nyquist + 0.5));
  const int last = std::min(static_cast<int>(std::floor(
                                std::min(nyquist - 500.0, 4500.0) * m / nyquist + 0.5)),
                            static_cast<int>(a.size()));
  double positive = 0, negative = 0;
  for (int k = first; k < last; ++k) {
    const double diff = a[k] + d - b[k];
    if (diff > 0) {
      positive += diff;
    } else {
      negative -= diff;
    }
  }
  // Identical envelopes or an empty band leave nothing to compare; returning here also avoids
  // dividing by zero.
  if (positive + negative <= 0) return 4;
  const double ratio = positive / (positive + negative);
  if (verbose()) SONEL_DEBUG("JointSmoothingReferenceUnitDecisionFromSpectra: sum_ratio = %f", ratio);
  // The unit with less energy in the band becomes the reference. If the left one lies above the
  // right by 7 in sum and below it by 3, the ratio is 0.7 and the right unit is the reference;
  // between 0.35 and 0.65 it stays undecided.
  if (ratio >= 0.65) return 2;
  if (ratio <= 0.35) return 1;
  return 4;
}

int SpectralSmoother::JointSmoothingReferenceUnitDecisionFromTargetCost(
    const UnitAudio& left, const UnitAudio& right) const {
  float right_cost = 0, left_cost = 0;
  if (!SelectionValue(right, "target_cost", &right_cost) ||
      !SelectionValue(left, "target_cost", &left_cost)) {
    SONEL_WARN("Target cost expected but not found");
    return 0;
  }
  // The unit that fits its target worse is the one to change. Equal costs make the right unit the
  // reference, so the left unit's end is smoothed.
  return left_cost >= right_cost ? 2 : 1;
}

bool SpectralSmoother::ComputeCorrectiveFilterLogSpectrum(const std::vector<float>& reference,
                                                          const std::vector<float>& current,
                                                          float sample_rate, bool nasal,
                                                          std::vector<float>* out) {
  if (reference.size() != current.size() || reference.empty()) {
    SONEL_WARN("reference & current log-spectral envelopes must have equal size (%d != %d)",
               static_cast<int>(reference.size()), static_cast<int>(current.size()));
    return false;
  }
  const int m = static_cast<int>(reference.size());
  // Bins per hertz. With 512 bins at 16 kHz it is 0.064, so the band weight rises from bin 0 to
  // 6.4, holds 1 up to bin 448 and is back at 0 at bin 480.
  const float s = m / (sample_rate / 2);
  const std::vector<float> band =
      Curve({0, 100 * s, 2000 * s, 7000 * s, 7500 * s}, {0, 1, 1, 1, 0}, m);
  // The weight moves from full correction to cutting only: between 1500 and 2500 Hz for nasals,
  // between 3800 and 4500 Hz for other phones.
  const std::vector<float> blend = nasal ? Curve({0, 1500 * s, 2500 * s}, {0, 0, 1}, m)
                                         : Curve({0, 3800 * s, 4500 * s}, {0, 0, 1}, m);
  // One value more than the envelopes have, because the recursion wants the Nyquist bin as well;
  // it repeats the last computed one.
  out->assign(m + 1, 0.0f);
  for (int k = 0; k < m; ++k) {
    // At low frequencies the correction is the whole difference, at high ones it can only lower.
    // With ref 2 and cur 1 it is +1 where blend is 0, 0.5 at the middle and 0 where blend is 1;
    // with ref 1 and cur 2 it is -1 throughout, before the band weight.
    const float ref = reference[k], cur = current[k];
    (*out)[k] = ((1 - blend[k]) * (ref - cur) + blend[k] * (std::min(ref, cur) - cur)) * band[k];
  }
  (*out)[m] = (*out)[m - 1];
  return true;
}

bool SpectralSmoother::ComputeCorrectiveFilter(const std::vector<float>& reference,
                                               const std::vector<float>& current,
                                               float sample_rate, int order, bool nasal,
                                               std::vector<float>* reflection, float* gain) {
  std::vector<float> log_spectrum;
  if (!ComputeCorrectiveFilterLogSpectrum(reference, current, sample_rate, nasal,
                                          &log_spectrum)) {
    return false;
  }
  // The envelopes are natural logs, so exp turns the correction into a magnitude response, which
  // is smoothed before the all-pole fit.
  for (float& v : log_spectrum) v = std::exp(v);
  std::vector<float> magnitude;
  if (!sigmod::RunningSumFilter(log_spectrum, 7, &magnitude)) return false;
  const int m = static_cast<int>(reference.size());
  // Durbin is instantiated for these two sizes only.
  if (m != 512 && m != 1024) {
    SONEL_WARN("ComputeCorrectiveFilter: FFT size %d is not supported", 2 * m);
    return false;
  }
  if (static_cast<int>(magnitude.size()) != m + 1) {
    SONEL_WARN("Incorrect spectrum size: %d", static_cast<int>(magnitude.size()));
    return false;
  }
  std::vector<float> a(order + 1), k(order);
  // The gain of a flat unit spectrum sets the scale, so that no correction
  // means gain 1 whatever the transform's normalisation.
  const std::vector<float> flat(m + 1, 1.0f);
  std::vector<float> a_flat(order + 1), k_flat(order);
  float g, g_flat;
  if (m == 512) {
    g = Durbin<512>(magnitude, order, &a, &k);
    g_flat = Durbin<512>(flat, order, &a_flat, &k_flat);
  } else {
    g = Durbin<1024>(magnitude, order, &a, &k);
    g_flat = Durbin<1024>(flat, order, &a_flat, &k_flat);
  }
  for (float v : k) {
    // An all-pole lattice is stable when each reflection coefficient is below 1 in magnitude.
    // Written as a negation, the test also catches NaN.
    if (!(std::fabs(v) < 1.0f)) {
      SONEL_WARN("ComputeCorrectiveFilter: estimated filter is unstable");
      return false;
    }
  }
  // The outputs are assigned only after this last check, so a failure leaves the caller's
  // reflection and gain as they were.
  if (!(g_flat > 0) || !(g > 0)) return false;
  *reflection = k;
  *gain = g / g_flat;
  return true;
}

bool SpectralSmoother::ApplySpectralJointSmoothing(bool smooth_left, bool smooth_right,
                                                   const std::vector<UnitAudio*>& queue,
                                                   UnitAudio* unit) {
  if (unit == nullptr || queue.size() != 3) return false;
  const int n = static_cast<int>(unit->samples.size());
  const float fs = unit->sampling_rate;
  // A unit of 20 ms or less is not an error: it returns true with its samples unchanged. At 16
  // kHz, 320 samples are too few and 321 are enough.
  if (!(fs > 0) || !(n / fs > kMinUnitDurationForSpectralJointSmoothing)) return true;
  std::vector<float> wave;
  ComposeWaveformFromUnitAudio(*unit, &wave);
  const int longest_glide = static_cast<int>(std::floor(kMinSpectralSmoothingDurationInSecs * fs));
  const int before = static_cast<int>(unit->leading_extra_samples.size());
  const int after = static_cast<int>(unit->trailing_extra_samples.size());
  const int length = static_cast<int>(wave.size());
  const int order = kSpectralSmoothingArFilterOrder;
  const std::vector<float> zeros(order, 0.0f);
  std::vector<float> state, k;
  float gain = 1;
  std::string phone;
  // The gain step g from this unit's joint `own` to the neighbour's joint,
  // and into k and gain the corrective filter from `own` (scaled by g) to
  // it; false after a warning when the filter cannot be computed.
  auto corrective_filter = [&](const JointDescription& neighbour, const JointDescription& own,
                               bool at_start, float* g) {
    *g = std::sqrt(neighbour.gain / own.gain);
    // The envelope is shifted by log g because the waveform is ramped to that gain before
    // filtering; otherwise the filter would correct the level a second time. Powers 4 and 1 give g
    // = 2 and a shift of 0.69.
    std::vector<float> current = own.envelope;
    for (float& v : current) v += std::log(*g);
    const bool nasal = ExtractPhonemeFromUnitAudio(*unit, at_start, &phone) && Is(phone, "nasal");
    if (!ComputeCorrectiveFilter(neighbour.envelope, current, fs, order, nasal, &k, &gain)) {
      SONEL_WARN(
          "ApplySpectralJointSmoothing: Error occurred during the computation of the "
          "corrective filter");
      return false;
    }
    return true;
  };
  // The samples over which the filter glides in, of a smoothed span.
  auto glide_over = [longest_glide](int span) {
    // Three quarters of a long span, but at least 30 ms, and no more than the span itself. At 16
    // kHz a span of 1000 gives 750, 500 gives 480 and 350 gives 350.
    return std::max(3 * span / 4, std::min(span, longest_glide));
  };
  UnitAudio* next = queue[2];
  if (smooth_right && next != nullptr) {
    // Filtering starts at the middle frame centre, or at 65 % of the unit if that comes first.
    // With n = 1000, a centre at 700 and 100 extra samples on each side, s is 650, i is 750 and r
    // is 450.
    const int s = std::min(static_cast<int>(std::floor(0.65 * n)), unit->mid_frame_centre);
    const int i = before + s;
    const int r = length - i;
    if (r / fs > kMinSmoothedDurationForSpectralJointSmoothing && r > after &&
        IsUnitTransitionVoiced(*unit, *next) && !next->start_joint.envelope.empty() &&
        !unit->end_joint.envelope.empty() && unit->end_joint.gain > 0) {
      float g;
      if (!corrective_filter(next->start_joint, unit->end_joint, false, &g)) return false;
      std::vector<float> ramped;
      // The gain ramp covers the whole waveform, from 1 at the start to g at the join, so the
      // level changes gradually; the filter itself acts only from i on.
      sigmod::ScaleGainLinear(wave, 0, length - 1, 1.0f, g, &ramped);
      const int tail = r - after;
      const int glide = glide_over(tail);
      std::vector<float> out = ramped;
      // Starts from zero coefficients and gain 1, which passes the signal through, and moves to
      // the full filter, so no step is heard at i. In the example above tail and glide are both
      // 350.
      bool ok = glide > 0 && sigmod::FilterSegmentWithLattice(ramped, i, i + glide - 1, 1.0f, gain,
                                                              zeros, k, &state, &out);
      // The full filter is then held to the end, trailing extra samples included: 100 samples in
      // the example. It takes over the state of the glide, so the order of the two calls matters.
      // Nothing is left to hold when glide equals r.
      if (ok && glide < r) {
        ok = sigmod::FilterSegmentWithLattice(ramped, i + glide, i + r - 1, gain, gain, k, k,
                                              &state, &out);
      }
      if (!ok) {
        SONEL_WARN("ApplySpectralJointSmoothing: Error occurred during right-side filtering");
        return false;
      }
      // The left side below works on this result, so a unit smoothed at both ends carries both
      // ramps and both filters.
      wave.swap(out);
      if (verbose()) SONEL_DEBUG("SpectralSmoothing: Right");
    }
  }
  UnitAudio* previous = queue[0];
  if (smooth_left && previous != nullptr) {
    // Mirror image of the right side: the span ends at the middle frame centre, or at 35 % of the
    // unit if that is later.
    const int s = std::max(static_cast<int>(std::floor(0.35 * n)), unit->mid_frame_centre);
    const int e = before + s;
    if ((e + 1) / fs > kMinSmoothedDurationForSpectralJointSmoothing && e < length &&
        IsUnitTransitionVoiced(*previous, *unit) && !previous->end_joint.envelope.empty() &&
        !unit->start_joint.envelope.empty() && unit->start_joint.gain > 0) {
      float g;
      if (!corrective_filter(previous->end_joint, unit->start_joint, true, &g)) return false;
      std::vector<float> ramped;
      sigmod::ScaleGainLinear(wave, 0, length - 1, g, 1.0f, &ramped);
      const int head = s + 1;
      const int glide = glide_over(head);
      // The full filter is held first and then glides out, ending at e. With before 100 and s
      // 1000, head is 1001 and glide 750, so 0 to 350 is held and 351 to 1100 glides. Without
      // leading samples and with a glide over the whole head this is -1, and the hold is skipped.
      const int held_end = before + head - glide - 1;
      std::vector<float> out = ramped;
      bool ok = true;
      if (held_end >= 0) {
        ok = sigmod::FilterSegmentWithLattice(ramped, 0, held_end, gain, gain, k, k, &state, &out);
      }
      if (ok) {
        ok = sigmod::FilterSegmentWithLattice(ramped, held_end + 1, e, gain, 1.0f, k, zeros,
                                              &state, &out);
      }
      if (!ok) {
        SONEL_WARN("ApplySpectralJointSmoothing: Error occurred during left-side filtering");
        return false;
      }
      wave.swap(out);
      if (verbose()) SONEL_DEBUG("SpectralSmoothing: Left");
    }
  }
  // The unit is written only here; the failure returns above leave it untouched even when the
  // right side had already been filtered.
  return DecomposeWaveformToUnitAudio(wave, unit);
}

}  // namespace sonel
}  // namespace speech
