/*
 * Re-synthesises a unit by cutting windowed frames around its pitchmarks and adding them up at new
 * pitchmarks, which changes duration, pitch, power and voice quality. Initialize has to come
 * first: it copies the unit's data and resets the factors, which the setters then replace with one
 * value per analysis pitchmark. VoiceTransformation decides which analysis pitchmark each
 * synthesis frame repeats, places the frames, overlap-adds them, then applies gain, end tapers and
 * any resampling. map_frames_, synthesis_pitchmarks_ and frames_ run in parallel, one entry per
 * synthesis frame, and tie these stages together. The unit itself changes only when
 * SetOutputToUnitAudio writes the result back.
 */
#include "speech/sonel/engine/unit_selection/dsp/psola.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/dsp/core/lpc.h"
#include "speech/sonel/engine/dsp/core/noise_synthesis.h"
#include "speech/sonel/engine/dsp/core/polyphase_resample.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

constexpr float kMinFactor = 0.2f;
constexpr float kMaxFactor = 10.0f;
constexpr float kFrequencyGrid = 100.0f;
constexpr float kGridStep = 0.005f;
// The limits act differently. More than 20000 frames or an analysis window above 2048 samples
// fails the transformation, 20 frames for one pitchmark just ends its repeats, and a noise stretch
// above 4096 samples or a run of more than 10 repeats falls back to repeated frames.
constexpr int kMaxSynthesisFrames = 20000;
constexpr int kMaxFramesPerPitchmark = 20;
constexpr int kMaxAnalysisWindow = 2048;
constexpr int kMaxNoiseLength = 4096;
constexpr int kMaxNoiseRun = 10;
constexpr int kNoiseOrder = 16;
constexpr int kNoiseFrames = 4;

// Halves go up, also below zero: -2.5 becomes -2, where std::round would give -3.
double Round(double x) { return std::floor(x + 0.5); }
float RoundHalfUp(float x) { return std::floor(x + 0.5f); }

// The values of `factors` at each pitchmark's time, the factors being
// samples every 5 ms from 0 (padded to 3 by the last value).
template <typename T>
bool FactorsAtPitchmarks(const std::vector<T>& factors, const std::vector<int>& pitchmarks,
                         int sample_rate, const char* name, std::vector<double>* out) {
  // The factors must not be empty, since the padding reads the last one; the callers deal with
  // lists of no or one value before they come here. Values 1 and 2 become 1, 2, 2 at 0, 5 and 10
  // ms.
  std::vector<float> values(factors.begin(), factors.end());
  while (values.size() < 3) values.push_back(values.back());
  std::vector<float> times(values.size());
  float t = 0.0f;
  for (float& time : times) {
    time = t;
    t += kGridStep;
  }
  InterpolatorBase<float, InterpolatorLinear<float>> interpolator;
  if (!interpolator.Initialize(times, values)) {
    SONEL_ERROR("Error: !(interpolator.Initialize( 0.0, 0.005, %s))", name);
    return false;
  }
  out->resize(pitchmarks.size());
  // With those values, a pitchmark at sample 120 of a 16000 Hz unit lies at 7.5 ms, midway between
  // two equal values of 2; one at sample 40 lies at 2.5 ms and gets 1.5.
  for (size_t i = 0; i < pitchmarks.size(); ++i) {
    (*out)[i] = interpolator.Interpolate(static_cast<float>(pitchmarks[i]) /
                                         static_cast<float>(sample_rate));
  }
  return true;
}

}  // namespace

// Later steps use the distances between marks as frame lengths, so each has to be more than 5
// samples: 100 and 105 are refused, 100 and 106 pass. The first mark must be at least 1, as the
// first frame reaches back to sample 0. In a signal of 701 samples the last mark may be at most
// 694.
bool Psola::ValidatePitchmarks(const std::vector<int>& pitchmarks) const {
  if (pitchmarks.empty()) {
    SONEL_ERROR("No pitchmarks are supplied!");
    return false;
  }
  if (pitchmarks[0] < 1) {
    SONEL_ERROR("Psola::ValidatePitchmarks: 1-rst pitchmark[%d] = %d, is negative", 0,
                pitchmarks[0]);
    return false;
  }
  for (size_t i = 1; i < pitchmarks.size(); ++i) {
    if (pitchmarks[i] - pitchmarks[i - 1] <= 5) {
      SONEL_ERROR(
          "Psola::ValidatePitchmarks: incorrect pitchmark ordering: (pitchmark[%d] = %d) < "
          "(pitchmark[%d] = %d)",
          static_cast<int>(i), pitchmarks[i], static_cast<int>(i - 1), pitchmarks[i - 1]);
      return false;
    }
  }
  const int last = static_cast<int>(pitchmarks.size()) - 1;
  if (static_cast<int>(input_.size()) - 1 - pitchmarks[last] <= 5) {
    SONEL_ERROR("Psola::ValidatePitchmarks: last pitchmark[%d] = %d, goes beyond end of signal",
                last, pitchmarks[last]);
    return false;
  }
  return true;
}

bool Psola::Initialize(const UnitAudio& unit) {
  initialized_ = true;
  sample_rate_ = static_cast<int>(unit.sampling_rate);
  input_.assign(unit.samples.begin(), unit.samples.end());
  max_amplitude_ = 32767.0;
  if (unit.pitchmarks.empty()) {
    SONEL_ERROR("No pitchmark information is available!");
    return false;
  }
  if (sample_rate_ <= 0) {
    SONEL_ERROR("Psola::Initialize: invalid sample rate %d", sample_rate_);
    return false;
  }
  if (!ValidatePitchmarks(unit.pitchmarks)) return false;
  // Voicing bits are looked up by pitchmark index throughout, so the two lists must have the same
  // length.
  if (unit.voicing.size() != unit.pitchmarks.size()) {
    SONEL_ERROR(
        "number of analysis pitchmarks (%d) and their corresponding voicing values (%d) should "
        "be equal",
        static_cast<int>(unit.pitchmarks.size()), static_cast<int>(unit.voicing.size()));
    return false;
  }
  analysis_pitchmarks_ = unit.pitchmarks;
  voicing_ = unit.voicing;
  mid_reference_ = unit.mid_frame_centre;
  // The factors are sized by analysis_pitchmarks_, which therefore has to be set before these
  // calls. As they overwrite whatever was there, the factor setters belong after Initialize.
  const std::vector<double> ones(1, 1.0);
  SetGenericScaleFactor(ones, "dur", false, &duration_factors_);
  SetGenericScaleFactor(ones, "f0", false, &pitch_factors_);
  SetGenericScaleFactor(ones, "power", false, &power_factors_);
  pulse_effects_.clear();
  return true;
}

// Accepts four forms: an empty list means 1 everywhere, one value serves all pitchmarks, a longer
// list on the time grid is interpolated at the pitchmarks, and otherwise there must be exactly one
// value per pitchmark. On failure *out keeps its old contents.
template <typename T>
bool Psola::SetGenericScaleFactor(const std::vector<T>& factors, const std::string& name,
                                  bool on_time_grid, std::vector<double>* out) const {
  const size_t n = analysis_pitchmarks_.size();
  if (factors.empty()) {
    out->assign(n, 1.0);
    return true;
  }
  if (factors.size() == 1) {
    out->assign(n, static_cast<double>(factors[0]));
    return true;
  }
  for (size_t i = 0; i < factors.size(); ++i) {
    const double f = static_cast<double>(factors[i]);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(f >= kMinFactor && f <= kMaxFactor)) {
      SONEL_ERROR("factor: %s[%d] = %f is out of bounds [%f, %f]", name.c_str(),
                  static_cast<int>(i), f, static_cast<double>(kMinFactor),
                  static_cast<double>(kMaxFactor));
      SONEL_ERROR("Incorrect factors `%s` were given to PSOLA", name.c_str());
      return false;
    }
  }
  if (on_time_grid) {
    return FactorsAtPitchmarks(factors, analysis_pitchmarks_, sample_rate_,
                               "input_scale_factor_copy", out);
  }
  if (factors.size() != n) {
    SONEL_ERROR(
        "Psola::SetGenericScaleFactor: invalid input_scale_factor length (%d); number of "
        "analysis frames = %d",
        static_cast<int>(factors.size()), static_cast<int>(n));
    return false;
  }
  out->assign(factors.begin(), factors.end());
  return true;
}

// The template bodies are in this source file, so these instantiations are what callers elsewhere
// link against; another element type needs a line of its own.
template bool Psola::SetGenericScaleFactor<float>(const std::vector<float>&, const std::string&,
                                                  bool, std::vector<double>*) const;
template bool Psola::SetGenericScaleFactor<double>(const std::vector<double>&,
                                                   const std::string&, bool,
                                                   std::vector<double>*) const;

template <typename T>
bool Psola::SetPulseEffectFactors(const std::vector<T>& secpulse, const std::vector<T>& jitter,
                                  const std::vector<T>& shimmer, bool on_time_grid) {
  if (secpulse.empty() && jitter.empty() && shimmer.empty()) {
    pulse_effects_.clear();
    return true;
  }
  // The fixed seed makes the irregularities repeatable: the same tracks on the same pitchmarks
  // draw the same numbers.
  random_.Seed(814);
  const size_t n = analysis_pitchmarks_.size();
  pulse_effects_.assign(n, PulseEffect());
  struct Effect {
    const std::vector<T>& values;
    const char* name;
    double low, high;
  };
  // The order here differs from that of the parameters. The code below picks jitter, shimmer and
  // secpulse by the indices 0, 1 and 2, so the rows cannot be swapped on their own.
  const Effect effects[] = {{jitter, "jitter", 0.0, 0.5},
                            {shimmer, "shimmer", 0.0, 0.5},
                            {secpulse, "secpulse", -0.5, 0.5}};
  for (const Effect& e : effects) {
    for (T v : e.values) {
      if (!(v >= e.low && v <= e.high)) {
        SONEL_ERROR("SetPulseEffectFactors: `%s` is out of bounds", e.name);
        return false;
      }
    }
  }
  // One value per pitchmark of each effect.
  auto per_pitchmark = [&](const Effect& e, std::vector<double>* out) {
    if (e.values.empty()) {
      out->assign(n, 0.0);
      return true;
    }
    if (e.values.size() == 1) {
      out->assign(n, static_cast<double>(e.values[0]));
      return true;
    }
    if (on_time_grid) {
      return FactorsAtPitchmarks(e.values, analysis_pitchmarks_, sample_rate_, e.name, out);
    }
    if (e.values.size() != n) {
      SONEL_ERROR("SetPulseEffectFactors: `%s` has %d values for %d pitchmarks", e.name,
                  static_cast<int>(e.values.size()), static_cast<int>(n));
      return false;
    }
    out->assign(e.values.begin(), e.values.end());
    return true;
  };
  std::vector<double> values;
  // Jitter for all pitchmarks, then shimmer, then the secondary pulse: the
  // order of the draws after the seed.
  if (!per_pitchmark(effects[0], &values)) return false;
  for (size_t i = 0; i < n; ++i) {
    const double j = values[i];
    if (j != 0.0) {
      // The random part is limited to 0.01 and to half the value: a jitter of 0.2 varies by 0.01
      // times the noise sample, one of 0.01 by 0.005 times it. A jitter of 0 takes no draw.
      pulse_effects_[i].jitter = j + std::min(j / 2, 0.01) * UniformNoiseSample(&random_);
    }
  }
  if (!per_pitchmark(effects[1], &values)) return false;
  for (size_t i = 0; i < n; ++i) {
    const double s = values[i];
    // A shimmer of 0 passes this test too. It stays 0 but uses up a draw, which the secondary
    // pulse's later draws depend on.
    if (s < 1.0) {
      pulse_effects_[i].shimmer = s + std::min(s / 2, 0.01) * UniformNoiseSample(&random_);
    }
  }
  if (!per_pitchmark(effects[2], &values)) return false;
  for (size_t i = 0; i < n; ++i) {
    const double q = values[i];
    if (q != 0.0) {
      const double r = UniformNoiseSample(&random_);
      // The position is a share of the local synthesis period, negative meaning before the main
      // pulse. A value of 0.4 gives 0.2 plus up to a twentieth of the noise sample, -0.4 gives
      // -0.2 plus a tenth of it. The amplitude is drawn around 0.5.
      pulse_effects_[i].secondary_position = q < 0 ? q / 2 + r * 0.1 : q / 2 + r * 0.05;
      pulse_effects_[i].secondary_amplitude = 0.5 + UniformNoiseSample(&random_) * 0.1;
    }
  }
  return true;
}

template bool Psola::SetPulseEffectFactors<float>(const std::vector<float>&,
                                                  const std::vector<float>&,
                                                  const std::vector<float>&, bool);
template bool Psola::SetPulseEffectFactors<double>(const std::vector<double>&,
                                                   const std::vector<double>&,
                                                   const std::vector<double>&, bool);

// Needs the sample rate from Initialize. The factor is rounded so that the later resampling runs
// between whole multiples of 100 Hz: at 16000 Hz, 1.2 gives a = 133 and r = 160, hence 160 / 133,
// about 1.203. The value really used is returned. A factor out of range, or NaN, returns 1 and
// leaves the stored one alone.
float Psola::set_frequency_scaling_factor(float factor) {
  if (!(factor >= 0.5f && factor <= 1.5f)) {
    SONEL_ERROR("requested frequency scaling factors (%f) are out of range [0.5, 1.5].",
                static_cast<double>(factor));
    return 1.0f;
  }
  const double fs = sample_rate_;
  const double a = Round(fs / (kFrequencyGrid * factor));
  const double r = Round(fs / kFrequencyGrid);
  if (a <= 0) return 1.0f;
  frequency_scaling_factor_ = static_cast<float>((kFrequencyGrid * r) / (kFrequencyGrid * a));
  return frequency_scaling_factor_;
}

// Moves each mark but the last towards its successor. Going upwards, the successor has not moved
// yet, so the original distances count: with a fraction of 0.25, marks 100 and 200 give 125 for
// the first. Fractions from 0 to below 1 keep the marks in order.
void Psola::ShiftGCIs(float fraction) {
  for (size_t i = 0; i + 1 < analysis_pitchmarks_.size(); ++i) {
    analysis_pitchmarks_[i] += static_cast<int>(
        fraction * static_cast<float>(analysis_pitchmarks_[i + 1] - analysis_pitchmarks_[i]));
  }
}

// An index beyond either end takes the voicing of the end mark, which lets RepeatConstrains look
// two marks away without checks of its own.
bool Psola::voiced(int i) const {
  const int n = static_cast<int>(analysis_pitchmarks_.size());
  i = std::max(0, std::min(i, n - 1));
  return voicing_.test(i);
}

// Gives the synthesis length of the stretch that starts at pitchmark i; -1 stands for the one
// before the first mark, and n - 1 for the tail. Only voiced stretches are scaled: 160 samples at
// a pitch factor of 1.5 become 107, while an unvoiced 160 stays 160.
int Psola::ComputeSynthesisPitchPeriod(int i) const {
  const int n = static_cast<int>(analysis_pitchmarks_.size());
  const std::vector<int>& pm = analysis_pitchmarks_;
  int period;
  if (i < 0) {
    period = pm[0];
  } else if (i >= n - 1) {
    period = static_cast<int>(input_.size()) - 1 - pm[n - 1];
  } else {
    period = pm[i + 1] - pm[i];
  }
  const int k = std::max(0, std::min(i, n - 1));
  if (!voiced(k)) return period;
  return static_cast<int>(RoundHalfUp(static_cast<float>(
      period * frequency_scaling_factor_ / pitch_factors_[k])));
}

// With voicing 1 1 1 0 0, every mark but the first has a mark of the other kind within two places
// and must not be repeated.
bool Psola::RepeatConstrains(int i) const {
  if (!constrain_repeats_) return false;
  const bool v = voiced(i);
  for (int d = -2; d <= 2; ++d) {
    if (d != 0 && voiced(i + d) != v) return true;
  }
  return false;
}

bool Psola::ComputeSynthesisPitchMarks() {
  const std::vector<int>& pm = analysis_pitchmarks_;
  const int n = static_cast<int>(pm.size());
  const double ff = frequency_scaling_factor_;
  map_frames_.clear();
  // t: where analysis pitchmark j belongs in synthesis time, the scaled
  // distances from sample 0 summed (each stretch by the factor at its
  // start). Every pitchmark gets the frames that bring its synthesis
  // pitchmark nearest to t (none when the previous one is already there);
  // a pitchmark near a voicing change is never repeated, and the time it
  // would have gained goes to the pitchmarks after it, so a unit is scaled
  // as a whole. (Stretches near voicing changes that kept their length in
  // the budget, and frame counts rounded down, left a unit lengthened by
  // 1.5 about 5 ms short.)
  double t = Round(ff * duration_factors_[0] * pm[0]);
  // s is the place of the newest synthesis frame and t the place where the current pitchmark
  // should be. The first frame takes pitchmark 0 whatever the factors are, which is why count
  // starts at 1.
  double s = ComputeSynthesisPitchPeriod(-1);
  map_frames_.push_back(0);
  int count = 1;  // frames of the current pitchmark
  for (int j = 0; j < n; ++j) {
    if (j > 0) t += Round(ff * duration_factors_[j - 1] * (pm[j] - pm[j - 1]));
    int period = ComputeSynthesisPitchPeriod(j - 1);
    // A voicing onset's frames take the period the map lays out for them
    // (the voiced period after the onset when the pitch changes much, not
    // the unvoiced one before it), so that the budget counts what is laid
    // out; otherwise every onset under a pitch change shortened the rest of
    // the unit (f0_scale 1.5 shortened speech by about 1.5 %).
    if (j > 0 && j + 1 < n && !voicing_.test(j - 1) && voicing_.test(j) && voicing_.test(j + 1)) {
      const double ratio = pitch_factors_[j] / ff;
      if (ratio < 0.85 || ratio > 1.2) {
        period = static_cast<int>(
            RoundHalfUp(static_cast<float>((pm[j + 1] - pm[j]) * ff / pitch_factors_[j])));
      }
    }
    // The last pitchmark may repeat whatever the voicing near it: nothing
    // after it can take up the time the constrained ones before it left.
    const bool constrained = RepeatConstrains(j) && j + 1 < n;
    while (count < kMaxFramesPerPitchmark && s + period < t + 0.5 * period &&
           (count == 0 || !constrained)) {
      // Take periods of 100 and a duration factor of 1.5: t runs 150, 300, 450, 600. Pitchmark 0
      // keeps its one frame at 100, pitchmark 1 gets frames at 200 and 300, pitchmark 2 one at
      // 400, pitchmark 3 two at 500 and 600. With a factor of 0.5, pitchmarks whose place is
      // already reached get none.
      map_frames_.push_back(j);
      s += period;
      ++count;
      if (static_cast<int>(map_frames_.size()) > kMaxSynthesisFrames) return false;
    }
    count = 0;
  }
  // The last frame has to carry the last pitchmark, even if that one got no frame above, because
  // the unit's tail is copied with it.
  map_frames_.back() = n - 1;
  ComputeSynthesisPitchmarksFromMap();
  // A period rounded down to 0 would put two frames on the same sample; the transformation fails
  // instead.
  for (size_t k = 1; k < synthesis_pitchmarks_.size(); ++k) {
    if (synthesis_pitchmarks_[k] <= synthesis_pitchmarks_[k - 1]) return false;
  }
  return synthesis_pitchmarks_[0] > 0;
}

// Turns the map into positions by adding one period per frame. A step between unvoiced marks keeps
// its input length, a step that starts at a voiced mark is scaled by that mark's pitch factor, and
// an onset may take the period after it. Repeats of pitchmark 0 reuse the first period.
void Psola::ComputeSynthesisPitchmarksFromMap() {
  const std::vector<int>& pm = analysis_pitchmarks_;
  const int n = static_cast<int>(pm.size());
  const int frames = static_cast<int>(map_frames_.size());
  const double ff = frequency_scaling_factor_;
  auto q = [&](int x, int i) { return x * ff / pitch_factors_[i]; };
  auto rhu = [](double x) { return static_cast<int>(RoundHalfUp(static_cast<float>(x))); };
  synthesis_pitchmarks_.assign(frames, 0);
  synthesis_pitchmarks_[0] = static_cast<int>(Round(q(pm[0], 0)));
  int last_period = synthesis_pitchmarks_[0];
  int r = 0;
  int w = 0;
  for (int k = 1; k < frames; ++k) {
    const int a = map_frames_[k];
    if (a == map_frames_[k - 1]) {
      ++r;
    } else {
      r = 0;
      w = 0;
    }
    int period;
    if (a == 0) {
      period = last_period;
    } else {
      const int d0 = pm[a] - pm[a - 1];
      const bool has_next = a + 1 < n;
      const int d1 = has_next ? pm[a + 1] - pm[a] : 0;
      const bool v0 = voicing_.test(a - 1);
      const bool v1 = voicing_.test(a);
      const bool next_voiced = has_next && voicing_.test(a + 1);
      if (!v0 && !v1) {
        period = d0;
      } else if (!v0 && v1) {
        // This choice has to match the onset case in ComputeSynthesisPitchMarks, or its time
        // budget would count other periods than those laid out here. With a pitch factor of 1.5,
        // d0 = 80 and d1 = 120, the onset gets 120 / 1.5 = 80.
        const double ratio = pitch_factors_[a] / ff;
        period = (ratio < 0.85 || ratio > 1.2) && next_voiced ? rhu(q(d1, a)) : d0;
      } else if (v0 && !v1) {
        period = rhu(q(d0, a - 1));
      } else {
        period = rhu(q(d0, a - 1));
        // Repeats inside voiced speech glide from the period before the mark to the one after it,
        // provided the two differ by less than a quarter. With d0 = 100, d1 = 120, factors of 1
        // and a run of four frames, the three repeats get 105, 110 and 115. next_voiced implies a
        // next mark, so d1 is not 0 in the division.
        if (r >= 1 && next_voiced && std::fabs(1.0 - static_cast<double>(d0) / d1) < 0.25) {
          if (w == 0) {
            // The run from the frame before the first repeat.
            const int limit = std::min(k - 1 + 10, frames - 3);
            w = 1;
            for (int i = k; i <= limit && map_frames_[i] == a; ++i) ++w;
          }
          const double tt = static_cast<double>(r) / w;
          period = static_cast<int>(
              Round(tt * Round(q(d1, a)) + (1.0 - tt) * Round(q(d0, a - 1))));
        }
      }
    }
    last_period = period;
    synthesis_pitchmarks_[k] = synthesis_pitchmarks_[k - 1] + period;
  }
}

bool Psola::ValidateMapSanity() const {
  const int n = static_cast<int>(analysis_pitchmarks_.size());
  for (int a : map_frames_) {
    if (a < 0 || a >= n) {
      SONEL_ERROR("Psola::ValidateMapSanity: `map_frames_` (= %d) index is out of bounds [0, %d)",
                  a, n);
      return false;
    }
  }
  return true;
}

bool Psola::ComputePsolaParams() {
  const std::vector<int>& pm = analysis_pitchmarks_;
  const std::vector<int>& spm = synthesis_pitchmarks_;
  const int n = static_cast<int>(pm.size());
  const int frames = static_cast<int>(spm.size());
  const int length = static_cast<int>(input_.size());
  // For each frame this collects how far it reaches on both sides in the input and in the output.
  // Window later uses the smaller of the two, and OverLapAdd uses the power.
  frames_.assign(frames, FrameWinParam());
  for (int k = 0; k < frames; ++k) {
    FrameWinParam& f = frames_[k];
    const int a = map_frames_[k];
    f.frame = k;
    f.analysis_left = a == 0 ? pm[0] : pm[a] - pm[a - 1];
    f.analysis_right = a == n - 1 ? length - 1 - pm[a] : pm[a + 1] - pm[a];
    f.synthesis_left = k == 0 ? spm[0] : spm[k] - spm[k - 1];
    // The stretch after the last pitchmark is the unit's end: copied whole
    // under the flat outer window (only a frequency scaling stretches it).
    f.synthesis_right = k == frames - 1 ? static_cast<int>(Round(frequency_scaling_factor_ *
                                                                 (length - 1 - pm[n - 1])))
                                        : spm[k + 1] - spm[k];
    if (f.analysis_left == 0) f.analysis_left = f.analysis_right;
    if (f.analysis_right == 0) f.analysis_right = f.analysis_left;
    if (f.analysis_left == 0) {
      f.analysis_left = f.synthesis_left;
      f.analysis_right = f.synthesis_right;
    }
    const int ta = f.analysis_left + f.analysis_right;
    if (ta > kMaxAnalysisWindow) {
      SONEL_WARN("analysis window is too big (Ta = %d)", ta);
      return false;
    }
    // Windowed power of the analysis frame.
    double sum = 0, norm = 0;
    // Dividing by the summed weights makes this a weighted root mean square, so frames of
    // different lengths can be compared. The loop leaves out both outermost offsets, where the
    // window is 0.
    for (int o = -f.analysis_left + 1; o < f.analysis_right; ++o) {
      const int i = pm[a] + o;
      if (i < 0 || i >= length) continue;
      const double wv = o < 0 ? 0.5 * (1 + std::cos(M_PI * o / f.analysis_left))
                              : 0.5 * (1 + std::cos(M_PI * o / f.analysis_right));
      sum += wv * input_[i] * input_[i];
      norm += wv;
    }
    f.power = norm > 0 ? std::sqrt(sum / norm) : 0.0;
  }
  return true;
}

// Each side is half a Hann window as long as the shorter of its input and output stretch. Where
// two neighbouring frames share the same length on their common side, their weights add up to 1,
// for instance 0.5 and 0.5 halfway, so unmodified speech comes through at its own level. The first
// frame's left side and the last frame's right side have no partner and stay at 1.
double Psola::Window(int k, int o) const {
  const FrameWinParam& f = frames_[k];
  const int frames = static_cast<int>(frames_.size());
  if (o <= 0) {
    const int l = std::min(f.analysis_left, f.synthesis_left);
    if (k == 0) return -o <= l ? 1.0 : 0.0;  // flat outer side
    return -o < l ? 0.5 * (1 + std::cos(M_PI * o / l)) : 0.0;
  }
  const int l = std::min(f.analysis_right, f.synthesis_right);
  if (k == frames - 1) return o <= l ? 1.0 : 0.0;
  return o < l ? 0.5 * (1 + std::cos(M_PI * o / l)) : 0.0;
}

void Psola::AddFrame(int k, double gain) {
  const FrameWinParam& f = frames_[k];
  const int frames = static_cast<int>(frames_.size());
  const int a = map_frames_[k];
  const int centre_in = analysis_pitchmarks_[a];
  int centre_out = synthesis_pitchmarks_[k];
  const int in_length = static_cast<int>(input_.size());
  const int out_length = static_cast<int>(output_.size());
  double scale = gain;
  const PulseEffect* effect =
      pulse_effects_.empty() ? nullptr : &pulse_effects_[static_cast<size_t>(a)];
  int secondary_offset = 0;
  double secondary_gain = 0.0;
  // The position tests come first because the map is then read at k - 1 and k + 1. Effects are
  // limited to frames with voiced neighbours on both sides.
  if (effect != nullptr && k > 0 && k < frames - 1 && voicing_.test(a) &&
      voicing_.test(map_frames_[k - 1]) && voicing_.test(map_frames_[k + 1])) {
    const double half = 0.5 * (synthesis_pitchmarks_[k + 1] - synthesis_pitchmarks_[k - 1]);
    double shimmer_scale = 1.0;
    // Only every second frame is moved and weakened, which makes neighbouring periods differ. With
    // half = 100, a jitter of 0.1 moves the frame 10 samples earlier, and a shimmer of 0.2 leaves
    // 0.8 of its gain.
    if (k % 2 == 1) {
      centre_out -= static_cast<int>(Round(effect->jitter * half));
      shimmer_scale = 1.0 - effect->shimmer;
      scale *= shimmer_scale;
    }
    if (effect->secondary_position != 0.0 && effect->secondary_amplitude > 0.0) {
      secondary_offset = static_cast<int>(Round(effect->secondary_position * half));
      secondary_gain = gain * effect->secondary_amplitude * shimmer_scale;
    }
  }
  const int left = std::min(f.analysis_left, f.synthesis_left);
  const int right = std::min(f.analysis_right, f.synthesis_right);
  // Both end offsets are included, since the flat outer sides still have weight 1 there. The
  // secondary pulse is the same windowed frame added again, shifted from the already jittered
  // position.
  for (int o = -left; o <= right; ++o) {
    const int i = centre_in + o;
    if (i < 0 || i >= in_length) continue;
    const double v = Window(k, o) * input_[i];
    const int j = centre_out + o;
    if (j >= 0 && j < out_length) output_[j] += scale * v;
    if (secondary_gain != 0.0) {
      const int j2 = j + secondary_offset;
      if (j2 >= 0 && j2 < out_length) output_[j2] += secondary_gain * v;
    }
  }
}

// Fills the room of repeated unvoiced frames with synthetic noise between the frames on either
// side, both of which must exist. Each failure returns before anything is added to output_, so the
// caller can still use plain repeats.
bool Psola::AddNoiseRun(int first, int last) {
  const int before = first - 1;
  const int after = last + 1;
  const std::vector<int>& spm = synthesis_pitchmarks_;
  const int length = spm[after] - spm[before] + 1;
  if (length > kMaxNoiseLength) {
    SONEL_WARN("OverLapAdd: noise frame is longer than maximum");
    return false;
  }
  const int a0 = analysis_pitchmarks_[map_frames_[before]];
  const int a1 = analysis_pitchmarks_[map_frames_[after]];
  int analysis_centres[kNoiseFrames];
  std::vector<int> synthesis_centres(kNoiseFrames);
  for (int f = 0; f < kNoiseFrames; ++f) {
    // Four centres are spread evenly over the input stretch and four over the output stretch, so
    // the noise follows the same course in the new length. From 1000 to 1300 they are 1000, 1100,
    // 1200 and 1300.
    analysis_centres[f] = a0 + (a1 - a0) * f / (kNoiseFrames - 1);
    synthesis_centres[f] = spm[before] + (spm[after] - spm[before]) * f / (kNoiseFrames - 1);
  }
  const int window = static_cast<int>(0.02 * sample_rate_);
  std::vector<double> gains(kNoiseFrames), reflection(kNoiseFrames * kNoiseOrder);
  if (!AnalyseNoise(input_.data(), analysis_centres, static_cast<int>(input_.size()), window,
                    kNoiseOrder, kNoiseFrames, nullptr, gains.data(), reflection.data())) {
    return false;
  }
  std::vector<double> noise;
  if (!SynthesiseNoise(length, synthesis_centres, reflection.data(), gains, sample_rate_,
                       kNoiseOrder, kNoiseFrames, &noise)) {
    return false;
  }
  const int out_length = static_cast<int>(output_.size());
  for (int i = 0; i < length; ++i) {
    const int j = spm[before] + i;
    if (j < 0 || j >= out_length) continue;
    // What the two bounding frames leave uncovered.
    const double fade = (1.0 - Window(before, i)) * (1.0 - Window(after, j - spm[after]));
    output_[j] += 0.9 * fade * noise[i];
  }
  return true;
}

bool Psola::OverLapAdd() {
  if (!ValidateMapSanity()) {
    SONEL_ERROR("OverLapAdd: incorrect mapping");
    return false;
  }
  if (!ComputePsolaParams()) return false;
  const int frames = static_cast<int>(map_frames_.size());
  const int n = static_cast<int>(analysis_pitchmarks_.size());
  // The stretch after the last mark is a distance, hence the added 1: 701 samples with a last mark
  // at 600 and unchanged timing give 600 + 100 + 1 = 701 again.
  const int out_length =
      synthesis_pitchmarks_.back() + frames_.back().synthesis_right + 1;
  output_.assign(std::max(out_length, 1), 0.0);
  int k = 0;
  while (k < frames) {
    const int a = map_frames_[k];
    // The run of frames that repeat pitchmark a after frame k.
    int last = k;
    while (last + 1 < frames && map_frames_[last + 1] == a) ++last;
    if (last == k) {
      AddFrame(k, 1.0);
      ++k;
      continue;
    }
    AddFrame(k, 1.0);
    const int first_repeat = k + 1;
    const int run_end = std::min(last, first_repeat + kMaxNoiseRun - 1);
    // Copies of one unvoiced frame at even distances turn noise into something periodic, so such
    // runs try noise first. This needs unvoiced marks on both sides, at most 10 repeats and a
    // following frame that is not the last one.
    const bool unvoiced_stretch = a != 0 && a + 1 < n && !voicing_.test(a - 1) &&
                                  !voicing_.test(a) && !voicing_.test(a + 1);
    if (unvoiced_stretch && run_end == last && last < frames - 2 &&
        AddNoiseRun(first_repeat, last)) {
      k = run_end + 1;
      continue;
    }
    // Repeats whose gain glides towards the power of the frame after the run.
    const int w = last - k + 1;
    // If the frame's power is 1000 and that of the frame after the run 500, the single repeat of a
    // run of two gets a gain of 0.75. A silent frame keeps a gain of 1, which avoids dividing by
    // zero.
    const double p_first = frames_[k].power;
    const double p_after = last + 1 < frames ? frames_[last + 1].power : p_first;
    for (int v = 1; v < w; ++v) {
      const double t = static_cast<double>(v) / w;
      const double gain = p_first > 0 ? (t * p_after + (1 - t) * p_first) / p_first : 1.0;
      AddFrame(k + v, gain);
    }
    k = last + 1;
  }
  return true;
}

void Psola::TaperEnds() {
  if (!taper_ends_ || frames_.empty() || output_.empty()) return;
  const int n = static_cast<int>(output_.size());
  const FrameWinParam& first = frames_.front();
  const FrameWinParam& last = frames_.back();
  const int fade_in = std::min(first.analysis_left, first.synthesis_left);
  // With the first mark at 150 and a fade of 100, samples 0 to 49 are cleared and the ramp runs
  // from 50 up to the mark. The fade is at most the mark's own position, so start does not go
  // below 0.
  int start = synthesis_pitchmarks_.front() - fade_in;
  if (start < 0) {
    SONEL_ERROR("start_offset = %d < 0", start);
    start = 0;
  }
  for (int i = 0; i < start && i < n; ++i) output_[i] = 0;
  for (int j = 0; j < fade_in && start + j < n; ++j) {
    output_[start + j] *= static_cast<double>(j) / fade_in;
  }
  const int fade_out = std::min(last.analysis_right, last.synthesis_right);
  const int end = synthesis_pitchmarks_.back();
  // The fall starts at full level on the last mark; whatever lies beyond fade_out is set to 0.
  for (int j = 0; end + j < n; ++j) {
    output_[end + j] *= j < fade_out ? 1.0 - static_cast<double>(j) / fade_out : 0.0;
  }
}

void Psola::ScaleSignal() {
  const int frames = static_cast<int>(synthesis_pitchmarks_.size());
  std::vector<double> x(frames), y(frames);
  for (int k = 0; k < frames; ++k) {
    x[k] = synthesis_pitchmarks_[k];
    // Power factors are given per analysis pitchmark, so the map carries them to the synthesis
    // marks, and the gain runs linearly in between. It multiplies the samples directly: a factor
    // of 2 doubles the amplitude.
    y[k] = power_factors_[map_frames_[k]];
  }
  InterpolatorBase<double, InterpolatorLinear<double>> gain;
  const bool ok = gain.Initialize(x, y);
  double peak = 0;
  for (size_t i = 0; i < output_.size(); ++i) {
    output_[i] *= ok ? gain.Interpolate(static_cast<double>(i)) : y[0];
    peak = std::max(peak, std::fabs(output_[i]));
  }
  const double limit = 0.999 * max_amplitude_;
  // The whole unit is scaled down by one number, so its shape is kept, where clamping would
  // flatten the peaks. A peak at twice the limit halves all samples.
  if (peak > limit) {
    const double s = limit / peak;
    for (double& v : output_) v *= s;
  }
}

bool Psola::VoiceTransformation() {
  if (!initialized_ || analysis_pitchmarks_.empty()) {
    SONEL_ERROR("Psola::VoiceTransformation: not initialised");
    return false;
  }
  double estimate = 0;
  for (size_t i = 0; i < analysis_pitchmarks_.size(); ++i) {
    // A rough count made before any work: 5000 voiced pitchmarks with duration factor 3 and pitch
    // factor 1.5 would need 22500 frames and are refused.
    estimate += duration_factors_[i] * (voicing_.test(i) ? pitch_factors_[i] : 1.0);
  }
  if (std::ceil(estimate) > kMaxSynthesisFrames) {
    SONEL_ERROR("Too many output synthesis frames");
    return false;
  }
  if (!ComputeSynthesisPitchMarks()) {
    SONEL_ERROR("error occurred during computation of synthesis pitchmarks");
    return false;
  }
  if (!OverLapAdd()) {
    SONEL_WARN("error occurred during overlap-add");
    return false;
  }
  // Gain and tapers use the synthesis marks and frame lengths, which fit output_ only until the
  // resampling below changes its length.
  ScaleSignal();
  TaperEnds();
  // Up to here the signal was laid out longer by the frequency factor. Resampling, say from 16000
  // to 13300 Hz, undoes that in length and pitch, but as the result is still played at the
  // original rate, its spectrum is moved up by 160 / 133. The marks are divided by the same factor
  // and kept inside the signal.
  if (frequency_scaling_factor_ != 1.0f) {
    const double fs = sample_rate_;
    PolyphaseResample resampler(false);
    if (!resampler.SetSamplingRates(
            kFrequencyGrid * Round(fs / kFrequencyGrid),
            kFrequencyGrid * Round(fs / (kFrequencyGrid * frequency_scaling_factor_)))) {
      return false;
    }
    std::vector<double> resampled;
    if (!resampler.ProcessWaveFloatingArithmetic(output_, &resampled)) return false;
    output_.swap(resampled);
    const int length = static_cast<int>(output_.size());
    for (int& p : synthesis_pitchmarks_) {
      p = static_cast<int>(RoundHalfUp(static_cast<float>(p) / frequency_scaling_factor_));
      p = std::min(p, length - 1);
    }
  }
  return true;
}

// Call this after a successful VoiceTransformation, since it reads the first and last synthesis
// mark without testing for an empty list.
void Psola::SetOutputToUnitAudio(UnitAudio* unit) const {
  const int n = static_cast<int>(output_.size());
  unit->samples.resize(n);
  for (int i = 0; i < n; ++i) {
    // Rounded values are clamped before the cast, as a double outside the range of int16_t has no
    // defined conversion.
    const double v = std::max(-32768.0, std::min(32767.0, Round(output_[i])));
    unit->samples[i] = static_cast<int16_t>(v);
  }
  unit->sampling_rate = static_cast<float>(sample_rate_);
  unit->first_frame_centre = synthesis_pitchmarks_.front();
  unit->last_frame_centre = synthesis_pitchmarks_.back();
  unit->pitchmarks = synthesis_pitchmarks_;
  const int frames = static_cast<int>(map_frames_.size());
  unit->voicing = BitVector(frames, false);
  std::vector<int> analysis(frames);
  for (int k = 0; k < frames; ++k) {
    // Each frame takes the voicing and the input position of the pitchmark it was cut from.
    // Repeated frames therefore enter the same analysis time several times, paired with different
    // synthesis times.
    if (voicing_.test(map_frames_[k])) unit->voicing.set(k);
    analysis[k] = analysis_pitchmarks_[map_frames_[k]];
  }
  unit->time_warper.reset(new TimeWarper(analysis, synthesis_pitchmarks_));
  // The unit's middle moves with the new timing through the warper; if that is not valid, the
  // input position is kept.
  unit->mid_frame_centre =
      unit->time_warper->valid()
          ? static_cast<int>(unit->time_warper->AnalysisToSynthesis(
                static_cast<float>(mid_reference_)))
          : mid_reference_;
  unit->last_frame_end = n - 1;
  unit->unit_duration = n + 1 - synthesis_pitchmarks_.front();
}

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
