/*
 * Routes each operation to the RIFF codec or the compressed-container codec according to the
 * coding type. Most calls go through WithCodec, which picks the wrapped codec and reports an
 * unknown type; the contained read makes the choice itself, because the two sides need different
 * bounds checks. Header calls also record sample rate and count in the wrapper. On the RIFF side a
 * header call must come before the sample calls, as it sets the position and the mu-law scale.
 */
#include "speech/sonel/libs/io/wave_io.h"

namespace speech {
namespace sonel {

WaveIO::WaveIO(WaveCodingType coding_type) { initialized_ = Initialize(coding_type); }

WaveIO::Side WaveIO::SideOf() const {
  if (coding_type_ >= kWaveCodingLinear16 && coding_type_ <= kWaveCodingUlaw8) return Side::kRiff;
  if (coding_type_ >= kWaveCodingIsacFirst && coding_type_ <= kWaveCodingIsacLast) {
    return Side::kIsac;
  }
  return Side::kUnknown;
}

// The body is compiled for both wrappers, so a codec method used in one must exist in both codecs
// with compatible arguments.
template <typename Body>
bool WaveIO::WithCodec(const char* method, Body body) {
  switch (SideOf()) {
    case Side::kRiff:
      return body(riff_);
    case Side::kIsac:
      return body(isac_);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:%s: unknown coding type %d", method, coding_type_);
  return false;
}

bool WaveIO::Initialize(WaveCodingType coding_type) {
  // Stored first because SideOf reads it. An unknown type stays stored too, so later calls on the
  // object fail in WithCodec with that number.
  coding_type_ = coding_type;
  return initialized_ = WithCodec(
             "WaveIO", [&](auto& api) { return api.codec().Initialize(coding_type); });
}

bool WaveIO::WriteHeader(int sample_rate, int num_samples, FileResource* file) {
  return WithCodec("WriteHeader", [&](auto& api) {
    api.set_sample_rate(sample_rate);
    api.set_num_samples(num_samples);
    return api.codec().WriteHeader(sample_rate, num_samples, file);
  });
}

bool WaveIO::WriteAudioData(const std::vector<short>& samples, FileResource* file) {
  return WithCodec("WriteAudioData",
                   [&](auto& api) { return api.codec().WriteAudioData(samples, file); });
}

bool WaveIO::UpdateHeaderWaveLength(FileResource* file, int num_samples) {
  return WithCodec("UpdateHeaderWaveLength", [&](auto& api) {
    api.set_num_samples(num_samples);
    return api.codec().UpdateHeaderWaveLength(file, num_samples);
  });
}

bool WaveIO::Save(const std::vector<short>& samples, int sample_rate, FileResource* file) {
  // The header goes first since, for mu-law, it switches the encoder to the 16-bit scale. If it
  // fails, no samples are written.
  return WriteHeader(sample_rate, static_cast<int>(samples.size()), file) &&
         WriteAudioData(samples, file);
}

bool WaveIO::ReadHeader(FileResource* file, int* num_samples, int* sample_rate) {
  // Local results keep the caller's outputs untouched when the header is bad.
  int samples = 0, rate = 0;
  const bool ok = WithCodec("ReadHeader", [&](auto& api) {
    const bool read = api.codec().ReadHeader(file, &samples, &rate);
    api.set_num_samples(samples);
    api.set_sample_rate(rate);
    return read;
  });
  if (!ok) return false;
  *num_samples = samples;
  *sample_rate = rate;
  return true;
}

bool WaveIO::ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                           FileResource* file) {
  return WithCodec("ReadAudioData", [&](auto& api) {
    return api.ReadAudioData(first_sample, num_samples, samples, file);
  });
}

bool WaveIO::ReadContainedAudioData(int first_sample, int num_samples, int container_bytes,
                                    std::vector<short>* samples, FileResource* file) {
  switch (SideOf()) {
    case Side::kRiff: {
      const int64_t bytes_per_sample = coding_type_ == kWaveCodingLinear16 ? 2 : 1;
      // The end of the range is computed in 64 bits. With linear samples and a 200-byte container,
      // 10 samples from sample 95 end at byte 210 and are refused, while 5 end exactly at 200 and
      // pass.
      if (first_sample < 0 || num_samples < 0 ||
          (static_cast<int64_t>(first_sample) + num_samples) * bytes_per_sample > container_bytes) {
        SONEL_ERROR("WaveIO::ReadSamples: %d samples from sample %d lie beyond a container of %d "
                    "bytes", num_samples, first_sample, container_bytes);
        return false;
      }
      return ReadAudioData(first_sample, num_samples, samples, file);
    }
    case Side::kIsac: {
      // Unlike the RIFF side, a count of 0 is refused here.
      if (samples == nullptr || num_samples < 1 || container_bytes < 1) {
        SONEL_ERROR("WaveIO::ReadSamples: invalid range of %d samples", num_samples);
        return false;
      }
      const int64_t position = file->Tell();
      const bool ok = isac_.codec().SecureReadAudioData(first_sample, num_samples, container_bytes,
                                                        samples, file);
      // Seek stands before ok so that the position is restored after a failed decode too.
      return file->Seek(FileResource::FROM_START, position) && ok;
    }
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:ReadAudioData: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file) {
  return WithCodec("ReadAudioData",
                   [&](auto& api) { return api.ReadAudioContainer(size, samples, file); });
}

bool WaveIO::Load(FileResource* file, std::vector<short>* samples, int* sample_rate) {
  int num_samples = 0;
  if (!ReadHeader(file, &num_samples, sample_rate)) return false;
  // Done before the early return, so an empty file also clears what the vector held before.
  samples->resize(num_samples);
  // A count of 0 would make the container read every frame it can find.
  if (num_samples == 0) return true;
  return ReadAudioData(0, num_samples, samples, file);
}

}  // namespace sonel
}  // namespace speech
