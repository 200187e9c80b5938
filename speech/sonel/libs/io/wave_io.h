// WaveIO: reads and writes single-channel 16-bit audio as RIFF WAV (linear
// or mu-law samples) or in the compressed-unit container, chosen by a
// WaveCodingType (0 to 2: RIFF, 3 to 8: container). Every operation returns
// false after an error line; reads leave the file where they found it.
//
//   WaveIO wave_io(kWaveCodingLinear16);
//   wave_io.Save(samples, 16000, file);
//   wave_io.Load(file, &samples, &sample_rate);
#ifndef SPEECH_SONEL_LIBS_IO_WAVE_IO_H_
#define SPEECH_SONEL_LIBS_IO_WAVE_IO_H_

#include <vector>

#include "speech/sonel/libs/io/codec_api.h"
#include "speech/sonel/libs/io/isac_codec.h"
#include "speech/sonel/libs/io/wav_riff_codec.h"
#include "speech/sonel/libs/io/wave_coding_type.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class WaveIO {
 public:
  using FileResource = tts::FileResource;

  // Initialize(coding_type); check initialized() for the outcome.
  explicit WaveIO(WaveCodingType coding_type = kWaveCodingLinear16);

  // Selects the coding and initialises its codec; false for an unknown type.
  bool Initialize(WaveCodingType coding_type);
  bool initialized() const { return initialized_; }
  WaveCodingType coding_type() const { return coding_type_; }

  bool WriteHeader(int sample_rate, int num_samples, FileResource* file);
  bool WriteAudioData(const std::vector<short>& samples, FileResource* file);
  bool UpdateHeaderWaveLength(FileResource* file, int num_samples);
  // The header, then the samples.
  bool Save(const std::vector<short>& samples, int sample_rate, FileResource* file);
  bool ReadHeader(FileResource* file, int* num_samples, int* sample_rate);
  bool ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                     FileResource* file);
  // ReadAudioData confined to a container of `container_bytes` bytes that
  // starts at the current position: a stretch that does not lie wholly
  // inside it fails, so a read never runs into whatever follows the
  // container in the same file.
  bool ReadContainedAudioData(int first_sample, int num_samples, int container_bytes,
                              std::vector<short>* samples, FileResource* file);
  // A stretch of `size` bytes of samples or container frames.
  bool ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file);
  // The header, then every sample.
  bool Load(FileResource* file, std::vector<short>* samples, int* sample_rate);

 private:
  enum class Side { kRiff, kIsac, kUnknown };
  Side SideOf() const;
  // body(codec) for the codec of the coding type; for an unknown type false,
  // after the line "WaveIO:<method>: unknown coding type <type>".
  template <typename Body>
  bool WithCodec(const char* method, Body body);

  CodecApi<WavRiffCodec> riff_;
  CodecApi<IsacCodec> isac_;
  WaveCodingType coding_type_ = kWaveCodingLinear16;
  bool initialized_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_WAVE_IO_H_
