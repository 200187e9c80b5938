// The per-voice tables of the corvane harmonic vocoder: the warped
// frequencies of every harmonic of every pitch period, and the cosine table
// of the power-normalising postfilter.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_CORVANE_PREREQUISITE_DATA_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_CORVANE_PREREQUISITE_DATA_H_

#include <vector>

#include "speech/sonel/engine/hmm/core/mel_frequency_warper.h"
#include "speech/sonel/engine/hmm/core/vocoder_prerequisite_data.h"

namespace speech {
namespace sonel {

// A spectrum_size x kNumPoints table: entry (m, k) = cos(m W(w_k, alpha))
// with w_k = (2k + 1) pi / (2 kNumPoints), for evaluating warped cepstra on
// kNumPoints frequencies. Rows are contiguous and 16-byte aligned.
template <typename T, int kNumPoints>
class FastMcepPowerNormalization {
 public:
  // Largest accepted spectrum size (exclusive).
  static constexpr int kMaxRows = 1 << 24;

  FastMcepPowerNormalization() = default;

  // Fills the table; false (with an ERROR line) for a spectrum size that is
  // not positive or not below kMaxRows.
  bool Initialize(int spectrum_size, float alpha);

  int rows() const { return rows_; }
  int cols() const { return kNumPoints; }
  // Row m (0 <= m < rows()), kNumPoints values.
  const T* row(int m) const { return table_.data() + static_cast<size_t>(m) * kNumPoints; }

 private:
  // Over-aligned storage: std::vector of 16-byte blocks.
  struct alignas(16) Block {
    T values[16 / sizeof(T)];
  };
  struct Storage {
    std::vector<Block> blocks;
    T* data() { return blocks.empty() ? nullptr : blocks[0].values; }
    const T* data() const { return blocks.empty() ? nullptr : blocks[0].values; }
  };
  int rows_ = 0;
  Storage table_;
};

template <typename T>
class CorvanePrerequisiteData : public hmm::VocoderPrerequisiteData {
 public:
  static constexpr int kPostfilterPoints = 128;

  CorvanePrerequisiteData() = default;

  // Builds the mel warper for the sample rate, then the postfilter table for
  // spectrum_size with the warper's factor; false (with an ERROR line) when
  // either fails.
  bool Initialize(float sample_rate, int spectrum_size) override;

  const MelFrequencyWarper<T>& mel_warper() const { return mel_warper_; }
  const FastMcepPowerNormalization<T, kPostfilterPoints>& postfilter() const {
    return postfilter_;
  }

 private:
  MelFrequencyWarper<T> mel_warper_;
  FastMcepPowerNormalization<T, kPostfilterPoints> postfilter_;
};

extern template class FastMcepPowerNormalization<float, 128>;
extern template class CorvanePrerequisiteData<float>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_CORVANE_PREREQUISITE_DATA_H_
