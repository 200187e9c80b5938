// Synthetic units for the tests and benchmarks of unit audio processing: a
// train of damped resonances, one per pitchmark, and measurements written
// from their definitions (autocorrelation pitch, RMS, the strongest DFT bin).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_UNIT_AUDIO_TESTING_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_UNIT_AUDIO_TESTING_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"

namespace speech {
namespace sonel {
namespace testing {

// A unit of `seconds` at `rate` Hz, cut from pulse to pulse: a pulse every
// rate/f0 samples from one period on, each a resonance at `formant` Hz
// decaying over a few milliseconds, the last about a period before the end;
// pitchmarks on the pulses, voiced unless `unvoiced_from` <= the
// pitchmark's time (then the stretch is white-ish noise, one pitchmark every
// 10 ms). Frame centres at the first, middle and last pitchmark.
inline void MakePulseTrainUnit(UnitAudio* unit, float f0 = 100.0f, float seconds = 0.5f,
                               float rate = 16000.0f, float formant = 800.0f,
                               float unvoiced_from = 1e9f) {
  const int n = static_cast<int>(seconds * rate);
  const double period = rate / f0;
  unit->sampling_rate = rate;
  unit->samples.assign(n, 0);
  unit->pitchmarks.clear();
  std::vector<bool> voiced;
  std::vector<double> signal(n, 0.0);
  uint32_t noise_state = 12345;
  // The unit ends about a period after its last pitchmark, as a unit cut
  // from pitchmark to pitchmark does.
  for (double p = period; p < n - period + 1; ) {
    const int mark = static_cast<int>(p);
    const bool is_voiced = mark / rate < unvoiced_from;
    unit->pitchmarks.push_back(mark);
    voiced.push_back(is_voiced);
    if (is_voiced) {
      for (int i = mark; i < n && i < mark + static_cast<int>(period); ++i) {
        const double t = (i - mark) / rate;
        signal[i] += 8000.0 * std::exp(-t * 600.0) * std::cos(2 * M_PI * formant * t);
      }
      p += period;
    } else {
      p += 0.01 * rate;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (i / rate >= unvoiced_from) {
      noise_state = noise_state * 1664525u + 1013904223u;
      signal[i] += (static_cast<double>(noise_state >> 16) / 65536.0 - 0.5) * 2000.0;
    }
    unit->samples[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, signal[i])));
  }
  unit->voicing = BitVector(static_cast<uint32_t>(voiced.size()), false);
  for (size_t i = 0; i < voiced.size(); ++i) {
    if (voiced[i]) unit->voicing.set(static_cast<uint32_t>(i));
  }
  unit->first_frame_centre = unit->pitchmarks.front();
  unit->mid_frame_centre = unit->pitchmarks[unit->pitchmarks.size() / 2];
  unit->last_frame_centre = unit->pitchmarks.back();
  unit->last_frame_end = n - 1;
  unit->unit_duration = n - 1 - unit->first_frame_centre;
}

// The f0 of samples [first, last) by the highest normalised autocorrelation
// over lags of 60 to 400 Hz, refined by a parabola through its neighbours.
inline double MeasureF0(const std::vector<int16_t>& x, int first, int last, float rate) {
  const int min_lag = static_cast<int>(rate / 400);
  const int max_lag = static_cast<int>(rate / 60);
  std::vector<double> r(max_lag + 2, 0.0);
  for (int lag = min_lag - 1; lag <= max_lag + 1; ++lag) {
    double sum = 0, e0 = 0, e1 = 0;
    for (int i = first; i + lag < last; ++i) {
      sum += static_cast<double>(x[i]) * x[i + lag];
      e0 += static_cast<double>(x[i]) * x[i];
      e1 += static_cast<double>(x[i + lag]) * x[i + lag];
    }
    r[lag] = e0 > 0 && e1 > 0 ? sum / std::sqrt(e0 * e1) : 0;
  }
  int best = min_lag;
  for (int lag = min_lag; lag <= max_lag; ++lag) {
    if (r[lag] > r[best]) best = lag;
  }
  const double a = r[best - 1], b = r[best], c = r[best + 1];
  const double denominator = a - 2 * b + c;
  const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
  return rate / (best + shift);
}

inline double Rms(const std::vector<int16_t>& x, int first, int last) {
  double sum = 0;
  for (int i = first; i < last; ++i) sum += static_cast<double>(x[i]) * x[i];
  return last > first ? std::sqrt(sum / (last - first)) : 0.0;
}

// The frequency (Hz, 5 Hz steps) of the largest DFT magnitude of [first,
// last) between low and high.
inline double PeakFrequency(const std::vector<int16_t>& x, int first, int last, float rate,
                            double low, double high) {
  double best_f = low, best = -1;
  for (double f = low; f <= high; f += 5.0) {
    double re = 0, im = 0;
    for (int i = first; i < last; ++i) {
      re += x[i] * std::cos(2 * M_PI * f * i / rate);
      im += x[i] * std::sin(2 * M_PI * f * i / rate);
    }
    const double m = re * re + im * im;
    if (m > best) {
      best = m;
      best_f = f;
    }
  }
  return best_f;
}

}  // namespace testing
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_UNIT_AUDIO_TESTING_H_
