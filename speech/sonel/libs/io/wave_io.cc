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

bool WaveIO::Initialize(WaveCodingType coding_type) {
  coding_type_ = coding_type;
  switch (SideOf()) {
    case Side::kRiff:
      return initialized_ = riff_.codec().Initialize(coding_type);
    case Side::kIsac:
      return initialized_ = isac_.codec().Initialize(coding_type);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:WaveIO: unknown coding type %d", coding_type);
  return initialized_ = false;
}

bool WaveIO::WriteHeader(int sample_rate, int num_samples, FileResource* file) {
  switch (SideOf()) {
    case Side::kRiff:
      riff_.set_sample_rate(sample_rate);
      riff_.set_num_samples(num_samples);
      return riff_.codec().WriteHeader(sample_rate, num_samples, file);
    case Side::kIsac:
      isac_.set_sample_rate(sample_rate);
      isac_.set_num_samples(num_samples);
      return isac_.codec().WriteHeader(sample_rate, num_samples, file);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:WriteHeader: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::WriteAudioData(const std::vector<short>& samples, FileResource* file) {
  switch (SideOf()) {
    case Side::kRiff:
      return riff_.codec().WriteAudioData(samples, file);
    case Side::kIsac:
      return isac_.codec().WriteAudioData(samples, file);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:WriteAudioData: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::UpdateHeaderWaveLength(FileResource* file, int num_samples) {
  switch (SideOf()) {
    case Side::kRiff:
      riff_.set_num_samples(num_samples);
      return riff_.codec().UpdateHeaderWaveLength(file, static_cast<unsigned>(num_samples));
    case Side::kIsac:
      isac_.set_num_samples(num_samples);
      return isac_.codec().UpdateHeaderWaveLength(file, num_samples);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:UpdateHeaderWaveLength: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::Save(const std::vector<short>& samples, int sample_rate, FileResource* file) {
  return WriteHeader(sample_rate, static_cast<int>(samples.size()), file) &&
         WriteAudioData(samples, file);
}

bool WaveIO::ReadHeader(FileResource* file, int* num_samples, int* sample_rate) {
  int samples = 0, rate = 0;
  bool ok = false;
  switch (SideOf()) {
    case Side::kRiff:
      ok = riff_.codec().ReadHeader(file, &samples, &rate);
      riff_.set_num_samples(samples);
      riff_.set_sample_rate(rate);
      break;
    case Side::kIsac:
      ok = isac_.codec().ReadHeader(file, &samples, &rate);
      isac_.set_num_samples(samples);
      isac_.set_sample_rate(rate);
      break;
    case Side::kUnknown:
      SONEL_ERROR("WaveIO:ReadHeader: unknown coding type %d", coding_type_);
      return false;
  }
  if (!ok) return false;
  *num_samples = samples;
  *sample_rate = rate;
  return true;
}

bool WaveIO::ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                           FileResource* file) {
  switch (SideOf()) {
    case Side::kRiff:
      return riff_.ReadAudioData(first_sample, num_samples, samples, file);
    case Side::kIsac:
      return isac_.ReadAudioData(first_sample, num_samples, samples, file);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:ReadAudioData: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file) {
  switch (SideOf()) {
    case Side::kRiff:
      return riff_.ReadAudioContainer(size, samples, file);
    case Side::kIsac:
      return isac_.ReadAudioContainer(size, samples, file);
    case Side::kUnknown:
      break;
  }
  SONEL_ERROR("WaveIO:ReadAudioData: unknown coding type %d", coding_type_);
  return false;
}

bool WaveIO::Load(FileResource* file, std::vector<short>* samples, int* sample_rate) {
  int num_samples = 0;
  if (!ReadHeader(file, &num_samples, sample_rate)) return false;
  samples->resize(num_samples);
  // A count of 0 would make the container read every frame it can find.
  if (num_samples == 0) return true;
  return ReadAudioData(0, num_samples, samples, file);
}

}  // namespace sonel
}  // namespace speech
