// Wave: the engine core's audio result, a handle on 16-bit samples and their
// sample rate (a WaveData) that the wave either owns or only refers to.
//
// A view (made from a WaveData, or by set_data) never writes into the data
// it refers to: every operation that changes samples (resize, ZeroFill,
// Amplify, Load) first makes the wave own a copy, leaving the referenced
// data untouched.
//
//   Wave wave(&voice_audio);   // a view
//   wave.Amplify(2.0f);        // now owns an amplified copy
//
// After Clear() the wave holds no data: it reads as empty, and set_data or
// copy_data gives it data again. One thread at a time.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_WAVE_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_WAVE_H_

#include <vector>

#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class Wave {
 public:
  // The clipping limits of Amplify.
  static constexpr short kMaxShort = 32766;
  static constexpr short kMinShort = -32767;

  // An empty wave owning its data (no samples, 16000 Hz).
  Wave();
  // A view of `data`, which must outlive the wave or its next set_data,
  // copy_data or change of samples.
  explicit Wave(const WaveData* data);
  Wave(const Wave&) = delete;
  Wave& operator=(const Wave&) = delete;
  ~Wave() { Clear(); }

  // The data, null after Clear().
  const WaveData* data() const { return data_; }
  bool owns_data() const { return owns_data_; }
  // The samples (empty without data) and the sample rate (0 without data).
  const std::vector<int16_t>& samples() const;
  int num_samples() const { return static_cast<int>(samples().size()); }
  int sample_rate() const { return data_ == nullptr ? 0 : data_->sample_rate(); }

  // Frees owned data; afterwards there is no data and owns_data() is true.
  void Clear();
  // Frees owned data, then refers to `data` without owning it.
  void set_data(const WaveData* data);
  // Frees owned data, then owns a copy of `data` (samples and rate).
  void copy_data(const WaveData& data);
  // Owns its data, then has `n` samples: the first ones kept, new ones zero
  // (a negative `n` counts as 0). The flag changes nothing.
  void resize(int n, bool zero_fill = true);
  // Owns its data, then sets every sample to 0.
  void ZeroFill();

  // Multiplies every sample by `gain` in single precision, clipping to
  // [kMinShort, kMaxShort] and truncating toward zero; owns its data
  // first. True when no sample clipped (a not-a-number product counts as a
  // clip and gives 0). A gain of exactly 1 changes nothing and is true,
  // even for the samples -32768 and 32767 outside the limits.
  bool Amplify(float gain);
  static bool AmplifyBuffer(float gain, short* samples, unsigned n);

  // Reads an audio file (WaveIO's formats) and owns its samples and rate.
  // False, the wave unchanged, when the file cannot be read.
  bool Load(tts::FileResource* f);
  // Writes the samples and rate as a 16-bit RIFF WAV file; false when
  // writing fails or there is no data.
  bool Save(tts::FileResource* f) const;

 private:
  // Makes the wave own its data, copying a referenced WaveData.
  WaveData* MutableData();

  const WaveData* data_;
  bool owns_data_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_WAVE_H_
