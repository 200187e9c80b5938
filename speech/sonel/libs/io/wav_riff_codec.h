// WavRiffCodec: single-channel audio in RIFF WAV files, with linear 16-bit
// samples (coding 0) or 8-bit mu-law samples (coding 2).
//
// Linear files are standard 16-bit PCM WAV. Mu-law files are written as
// standard mu-law WAV (format tag 7, 8 bits, one byte per sample) with the
// usual 16-bit scale. Two older forms are still read: mu-law bytes behind a
// header that claims 16-bit PCM (sample count half the data bytes, samples on
// the 14-bit scale of stored voices), and header-less mu-law unit audio,
// which is on that 14-bit scale too.
//
// Every operation returns false after an error line on a bad or truncated
// file; nothing reads outside the file or allocates more than it holds.
#ifndef SPEECH_SONEL_LIBS_IO_WAV_RIFF_CODEC_H_
#define SPEECH_SONEL_LIBS_IO_WAV_RIFF_CODEC_H_

#include <string>
#include <vector>

#include "speech/sonel/libs/io/ulaw_codec.h"
#include "speech/sonel/libs/io/wave_coding_type.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class WavRiffCodec {
 public:
  using FileResource = tts::FileResource;

  // Accepts codings 0, 1 and 2.
  bool Initialize(WaveCodingType coding_type);
  // The 44-byte header for `num_samples` samples.
  bool WriteHeader(int sample_rate, int num_samples, FileResource* file);
  // Rewrites the two length fields of a header written before.
  bool UpdateHeaderWaveLength(FileResource* file, unsigned num_samples);
  // Positions the file at the first sample.
  bool ReadHeader(FileResource* file, int* num_samples, int* sample_rate);
  bool WriteAudioData(const std::vector<short>& samples, FileResource* file);
  // Skips `first_sample` samples from the current position, then reads
  // `num_samples` into *samples.
  bool ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                     FileResource* file);
  // The whole stretch of `size` bytes at the current position.
  bool ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file);

  bool ReadChunk(FileResource* file, std::string* id);
  bool CheckChunk(FileResource* file, const char* id);

 private:
  int BytesPerSample() const { return coding_type_ == kWaveCodingLinear16 ? 2 : 1; }
  short DecodeUlaw(unsigned char code) const;
  unsigned char EncodeUlaw(short sample) const;

  WaveCodingType coding_type_ = kWaveCodingLinear16;
  // Mu-law samples on the standard 16-bit scale (a standard mu-law header
  // was written or read) rather than the 14-bit scale of stored voices.
  bool standard_ulaw_ = false;
  UlawCodec ulaw_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_WAV_RIFF_CODEC_H_
