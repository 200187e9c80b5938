// CodecApi: one codec with the sample count and rate last read or written,
// whose reads always return the file to where it was, so that many units can
// be read from one open composite file.
#ifndef SPEECH_SONEL_LIBS_IO_CODEC_API_H_
#define SPEECH_SONEL_LIBS_IO_CODEC_API_H_

#include <cstdint>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

template <class Codec>
class CodecApi {
 public:
  using FileResource = tts::FileResource;

  Codec& codec() { return codec_; }
  int num_samples() const { return num_samples_; }
  int sample_rate() const { return sample_rate_; }
  void set_num_samples(int num_samples) { num_samples_ = num_samples; }
  void set_sample_rate(int sample_rate) { sample_rate_ = sample_rate; }

  bool ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                     FileResource* file) {
    if (samples == nullptr) {
      SONEL_WARN("CodecApi::ReadAudioData: empty pointer was given");
      return false;
    }
    const int64_t position = file->Tell();
    const bool ok = codec_.ReadAudioData(first_sample, num_samples, samples, file);
    return RestorePosition(file, position) && ok;
  }

  bool ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file) {
    if (samples == nullptr) {
      SONEL_WARN("CodecApi::ReadAudioData: empty pointer was given");
      return false;
    }
    const int64_t position = file->Tell();
    const bool ok = codec_.ReadAudioContainer(size, samples, file);
    return RestorePosition(file, position) && ok;
  }

 private:
  static bool RestorePosition(FileResource* file, int64_t position) {
    if (!file->Seek(FileResource::FROM_START, position)) {
      SONEL_ERROR("CodecApi::ReadAudioData: error seeking the beginning of the audio container");
      return false;
    }
    return true;
  }

  int num_samples_ = 0;
  int sample_rate_ = 0;
  Codec codec_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_CODEC_API_H_
