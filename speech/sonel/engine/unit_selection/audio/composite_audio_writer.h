// Writes composite audio files (the layout of composite_audio.h) from
// recordings in memory: versions 1 to 4, every coding WaveIO writes (0
// linear 16-bit, 2 mu-law, 3 to 8 the compressed container at 16000 Hz),
// and the sample-rate codes. Version 4 carries the CRC-32 (IEEE, reflected,
// as zlib computes it) of every byte after the CRC field.
//
//   CompositeAudioOptions options;           // version 3, coding 0, 16 kHz
//   std::vector<CompositeAudioRecording> recordings = ...;
//   if (!WriteCompositeAudio(path, options, recordings)) ...
//
// Each recording's waveform is stored as a container of the coding (no
// RIFF header), then its pitchmarks, then one voicing byte per pitchmark.
// Failures (an unknown coding, version or rate code, a name that does not
// fit the version's field or is empty, pitchmarks and voicing of different
// lengths, offsets beyond 32 bits in version 1, a failed encoding or write)
// log at ERROR and return false; the file at `path` is then untouched.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_WRITER_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/libs/io/wave_coding_type.h"

namespace speech {
namespace sonel {

struct CompositeAudioRecording {
  std::string name;
  std::vector<int16_t> samples;
  std::vector<int32_t> pitchmarks;  // sample positions, ascending
  std::vector<uint8_t> voicing;     // one per pitchmark, 1 voiced
};

struct CompositeAudioOptions {
  int version = 3;
  WaveCodingType coding = 0;
  // 0 (16000 Hz), 1 8000, 2 48000, 3 44100 or 4 22050.
  int sample_rate_code = 0;
};

// The sample-rate code of `rate` (0 for 16000); -1 for a rate without one.
int CompositeAudioRateCode(int rate);
// CRC-32 of `size` bytes, continuing from `crc` (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

// The whole file into *bytes.
bool EncodeCompositeAudio(const CompositeAudioOptions& options,
                          const std::vector<CompositeAudioRecording>& recordings,
                          std::string* bytes);
// The file at `path`, through a temporary file beside it renamed on success.
bool WriteCompositeAudio(const std::string& path, const CompositeAudioOptions& options,
                         const std::vector<CompositeAudioRecording>& recordings);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_WRITER_H_
