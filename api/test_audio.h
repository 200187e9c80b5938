// Measures of speech audio for the C API's tests, each from its
// definition: seconds of speech, the RMS over speech, and the f0 an
// autocorrelation pitch tracker finds.
#ifndef API_TEST_AUDIO_H_
#define API_TEST_AUDIO_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace speech {
namespace tts {
namespace test_audio {

// Appends the audio to the std::vector<int16_t> that `user` points to.
inline int Take(const int16_t* samples, size_t count, void* user) {
  auto* all = static_cast<std::vector<int16_t>*>(user);
  all->insert(all->end(), samples, samples + count);
  return 0;
}

// Seconds of speech: 10 ms frames whose RMS is above -40 dBFS.
inline double SpeechSeconds(const std::vector<int16_t>& samples, int rate) {
  const size_t frame = rate / 100;
  int frames = 0;
  for (size_t k = 0; k + frame <= samples.size(); k += frame) {
    double sum = 0;
    for (size_t j = k; j < k + frame; ++j) sum += double(samples[j]) * samples[j];
    frames += std::sqrt(sum / frame) > 32768 * 0.01;
  }
  return frames * 0.01;
}

// The RMS over speech: of the 20 ms frames within 30 dB of the loudest.
inline double SpeechRms(const std::vector<int16_t>& samples, int rate) {
  const size_t frame = rate / 50;
  std::vector<double> energies;
  for (size_t k = 0; k + frame <= samples.size(); k += frame) {
    double sum = 0;
    for (size_t j = k; j < k + frame; ++j) sum += double(samples[j]) * samples[j];
    energies.push_back(sum / frame);
  }
  if (energies.empty()) return 0;
  const double top = *std::max_element(energies.begin(), energies.end());
  double sum = 0;
  int count = 0;
  for (double e : energies) {
    if (e > top * 1e-3) {
      sum += e;
      ++count;
    }
  }
  return std::sqrt(sum / count);
}

// The f0 of each voiced 40 ms frame (10 ms apart) in Hz, tracked at about
// 8 kHz (the mean of each `rate / 8000` samples): the shortest lag whose
// normalized autocorrelation comes within 0.9 of the highest between 50
// and 400 Hz (not a multiple of the period), refined by the parabola
// through it and its neighbours, for frames above -35 dBFS whose peak
// correlation passes 0.6.
inline std::vector<double> TrackF0(const std::vector<int16_t>& samples, int rate) {
  const size_t step = std::max(1, rate / 8000);
  std::vector<double> x;
  for (size_t k = 0; k + step <= samples.size(); k += step) {
    double sum = 0;
    for (size_t j = k; j < k + step; ++j) sum += samples[j];
    x.push_back(sum / step);
  }
  const double fs = static_cast<double>(rate) / step;
  const size_t frame = static_cast<size_t>(fs / 25), hop = static_cast<size_t>(fs / 100);
  const size_t shortest = static_cast<size_t>(fs / 400), longest = static_cast<size_t>(fs / 50);
  std::vector<double> f0, r(longest + 2, 0.0);
  for (size_t start = 0; start + frame + longest + 1 <= x.size(); start += hop) {
    const double* a = x.data() + start;
    double energy = 0;
    for (size_t k = 0; k < frame; ++k) energy += a[k] * a[k];
    if (std::sqrt(energy / frame) < 32768 * 0.0178) continue;
    double best = 0;
    for (size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
      double cross = 0, shifted = 0;
      for (size_t k = 0; k < frame; ++k) {
        cross += a[k] * a[k + lag];
        shifted += a[k + lag] * a[k + lag];
      }
      r[lag] = cross / std::sqrt(energy * shifted + 1e-9);
      if (lag >= shortest && lag <= longest) best = std::max(best, r[lag]);
    }
    if (best <= 0.6) continue;
    size_t lag = shortest;
    while (r[lag] < 0.9 * best) ++lag;
    // Up the slope to the local peak.
    while (lag < longest && r[lag + 1] > r[lag]) ++lag;
    const double denominator = r[lag - 1] - 2 * r[lag] + r[lag + 1];
    const double offset = denominator < 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0;
    f0.push_back(fs / (lag + offset));
  }
  return f0;
}

struct Spread {
  double median = 0;     // Hz
  double semitones = 0;  // from the 10th to the 90th percentile
};

// Percentiles rather than a deviation: the tracker's rare octave errors
// and the frames it misses at the lowest pitches move them little.
inline Spread Measure(std::vector<double> f0) {
  Spread spread;
  if (f0.size() < 20) return spread;
  std::sort(f0.begin(), f0.end());
  spread.median = f0[f0.size() / 2];
  spread.semitones = 12 * std::log2(f0[f0.size() * 9 / 10] / f0[f0.size() / 10]);
  return spread;
}

}  // namespace test_audio
}  // namespace tts
}  // namespace speech

#endif  // API_TEST_AUDIO_H_
