// The level of a voice's audio on its way out of the library: the voice's
// gain (its catalog entry's gain=, which brings every voice's speech to one
// loudness, an RMS over speech of about -13 dBFS), then a look-ahead
// limiter that keeps every sample within kLimit, so that nothing clips.
//
// The limiter needs the next kLookAheadSeconds of audio to lower the gain
// smoothly before a peak: it hands the samples out that much later, and
// Flush hands out the rest at a request's end. Every sample that goes in
// comes out once (Process and Flush together return as many samples as
// they were given), so offsets counted in samples stay true.
//
//   OutputLevel level(voice.gain_db, voice.sample_rate);
//   std::vector<int16_t> out;
//   level.Process(chunk.data(), chunk.size(), &out);  // for each chunk
//   level.Flush(&out);                                // at the end
#ifndef API_OUTPUT_LEVEL_H_
#define API_OUTPUT_LEVEL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace speech {
namespace tts {

class OutputLevel {
 public:
  // The largest magnitude of a sample out of the limiter (about -0.8 dBFS).
  static constexpr double kLimit = 30000;
  static constexpr double kLookAheadSeconds = 0.0015;
  // How fast the gain comes back after a peak (time constant).
  static constexpr double kReleaseSeconds = 0.06;

  // gain_db: the voice's gain; sample_rate in Hz (> 0).
  OutputLevel(double gain_db, int sample_rate);

  // Applies the gain and the limiter to `count` samples of `in`, appending
  // the samples that leave the look-ahead to *out (`count` of them once
  // the look-ahead is full).
  void Process(const int16_t* in, size_t count, std::vector<int16_t>* out);
  // Appends the samples still held to *out; the next Process starts
  // afresh.
  void Flush(std::vector<int16_t>* out);
  // Drops the samples held (after a stop).
  void Reset();

  double gain() const { return gain_; }

 private:
  // One sample in (already scaled), and one out once the look-ahead is
  // full.
  void Push(double sample, std::vector<int16_t>* out);

  double gain_;
  double release_;        // the release's step per sample
  size_t length_;         // the look-ahead, in samples (>= 1)
  // Rings of `length_`: the scaled samples, the gain each asks for, and
  // the released minimum of those gains; `next_` is where the next sample
  // goes. Since the last Reset: `pushed_` samples went in, `taken_` of them
  // the caller's.
  std::vector<double> samples_, wanted_, released_;
  size_t next_ = 0;
  uint64_t pushed_ = 0;
  uint64_t taken_ = 0;
  double last_released_ = 1;
};

}  // namespace tts
}  // namespace speech

#endif  // API_OUTPUT_LEVEL_H_
