/*
 * Manages who owns a block of samples: data_ may be borrowed or allocated here, and owns_data_
 * decides whether Clear() deletes it. The calls that edit samples go through MutableData(), which
 * swaps a borrowed or absent block for an owned one first.
 */
#include "speech/sonel/engine/ling_arch/wave.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/libs/io/wave_io.h"

namespace speech {
namespace sonel {

Wave::Wave() : data_(new WaveData), owns_data_(true) {}

Wave::Wave(const WaveData* data) : data_(data), owns_data_(false) {}

const std::vector<int16_t>& Wave::samples() const {
  // Shared empty vector, so that a reference can be returned when there is no data.
  static const std::vector<int16_t> kNone;
  return data_ == nullptr ? kNone : data_->samples();
}

void Wave::Clear() {
  if (owns_data_) delete data_;
  data_ = nullptr;
  owns_data_ = true;
}

void Wave::set_data(const WaveData* data) {
  Clear();
  data_ = data;
  // Must follow Clear(), which leaves the flag true; otherwise borrowed data would be deleted
  // later.
  owns_data_ = false;
}

void Wave::copy_data(const WaveData& data) {
  // Copied before freeing, in case `data` is the wave's own.
  WaveData* copy = new WaveData(data);
  Clear();
  data_ = copy;
  owns_data_ = true;
}

WaveData* Wave::MutableData() {
  if (data_ == nullptr) {
    data_ = new WaveData;
    owns_data_ = true;
  } else if (!owns_data_) {
    data_ = new WaveData(*data_);
    owns_data_ = true;
  }
  return const_cast<WaveData*>(data_);
}

void Wave::resize(int n, bool /*zero_fill*/) {
  MutableData()->samples().resize(n < 0 ? 0 : n, 0);
}

void Wave::ZeroFill() {
  std::vector<int16_t>& samples = MutableData()->samples();
  std::fill(samples.begin(), samples.end(), 0);
}

bool Wave::AmplifyBuffer(float gain, short* samples, unsigned n) {
  bool clean = true;
  for (unsigned i = 0; i < n; ++i) {
    float v = samples[i] * gain;
    // A NaN product, such as an infinite gain on a 0 sample, fails both comparisons and reaches
    // the isnan branch.
    if (v > kMaxShort) {
      v = kMaxShort;
      clean = false;
    } else if (v < kMinShort) {
      v = kMinShort;
      clean = false;
    } else if (std::isnan(v)) {
      v = 0.0f;
      clean = false;
    }
    samples[i] = static_cast<short>(v);
  }
  return clean;
}

bool Wave::Amplify(float gain) {
  if (data_ == nullptr) return true;
  if (gain == 1.0f) return true;
  std::vector<int16_t>& samples = MutableData()->samples();
  return AmplifyBuffer(gain, samples.data(), static_cast<unsigned>(samples.size()));
}

bool Wave::Load(tts::FileResource* f) {
  std::vector<short> samples;
  int sample_rate = 0;
  WaveIO wave_io;
  // Reading goes into locals, so a failure returns before the wave is touched.
  if (f == nullptr || !wave_io.Load(f, &samples, &sample_rate)) return false;
  WaveData* data = MutableData();
  data->samples().swap(samples);
  data->set_sample_rate(sample_rate);
  return true;
}

bool Wave::Save(tts::FileResource* f) const {
  if (data_ == nullptr || f == nullptr) return false;
  WaveIO wave_io;
  return wave_io.Save(data_->samples(), data_->sample_rate(), f);
}

}  // namespace sonel
}  // namespace speech
