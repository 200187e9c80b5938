// The pools of a quantized HMM voice: per pdf and dimension one code T
// (uint16_t or uint8_t) that indexes a mean and a variance codebook of that
// dimension. 16-bit codes: mean = means[d * 256 + (c >> 8)], variance =
// variances[d * 256 + (c & 0xFF)]; 8-bit codes: means[d * 32 + (c >> 3)],
// variances[d * 8 + (c & 7)].
//
// QuantizedPdfPool<T> record: uint16 D; N x uint16 counts; the codes of
// state 0, 1, ... (pdf by pdf, dimension by dimension); zero bytes up to a
// multiple of 4 of 2 + 2N + sizeof(T) x D x sum(counts); D x M float mean
// codewords; D x V float variance codewords.
// QuantizedF0PdfPool<T> record: the QuantizedPdfPool<T> record, then the
// BitVector record of the voicing bits.
//
// From a memory-mapped file whose record starts 4-byte aligned the codes
// and codebooks are used in place (the file must outlive the pool).
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_QUANTIZED_PDF_POOL_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_QUANTIZED_PDF_POOL_H_

#include <cstdint>
#include <type_traits>
#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/packed_pool_data.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/sonel/engine/hmm/pdf_pools/voicing_storage.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

// Codebook sizes and code layout of a code type.
template <typename T>
struct QuantizationTraits;
template <>
struct QuantizationTraits<uint16_t> {
  static constexpr uint32_t kMeanLevels = 256;
  static constexpr uint32_t kVarianceLevels = 256;
  static constexpr int kVarianceBits = 8;
};
template <>
struct QuantizationTraits<uint8_t> {
  static constexpr uint32_t kMeanLevels = 32;
  static constexpr uint32_t kVarianceLevels = 8;
  static constexpr int kVarianceBits = 3;
};

template <typename T>
class QuantizedPdfPool {
 public:
  typedef QuantizationTraits<T> Traits;
  static constexpr uint32_t kMeanLevels = Traits::kMeanLevels;
  static constexpr uint32_t kVarianceLevels = Traits::kVarianceLevels;

  QuantizedPdfPool() = default;
  QuantizedPdfPool(const QuantizedPdfPool&) = delete;
  QuantizedPdfPool& operator=(const QuantizedPdfPool&) = delete;
  ~QuantizedPdfPool() { ClearCodebooks(); }

  // The code of a mean codeword m and a variance codeword v.
  static T MakeCode(uint32_t m, uint32_t v) {
    return static_cast<T>((m << Traits::kVarianceBits) | v);
  }

  // Owned copies: codes[s] holds counts[s] x D codes; the codebooks D x M
  // and D x V floats. False when the sizes do not match or a code names a
  // codeword outside its codebook.
  bool Assign(uint32_t dimension, const std::vector<uint32_t>& counts,
              const std::vector<std::vector<T>>& codes, const std::vector<float>& means,
              const std::vector<float>& variances);

  bool Load(tts::FileResource* file, uint32_t num_states, bool flag);
  bool Save(tts::FileResource* file, uint32_t num_states, bool flag) const;
  // The padded code part plus 4 x D x (M + V).
  uint64_t EstimateSize() const;
  // Same ownership and shape, equal codes, codewords within `tolerance`.
  bool Equal(const QuantizedPdfPool& other, float tolerance) const;

  bool owns_data() const { return data_.owns_data(); }
  uint32_t dimension() const { return data_.dimension(); }
  uint32_t num_states() const { return data_.num_states(); }
  uint32_t num_pdfs(uint32_t state) const { return data_.count(state); }
  const uint16_t* counts() const { return data_.counts(); }
  // The decoded Gaussian of dimension d of pdf `index` of `state`.
  OneDimPdf Get(uint32_t state, uint32_t index, uint32_t d) const {
    const T code = data_.items(state, index)[d];
    return {means_[d * kMeanLevels + (code >> Traits::kVarianceBits)],
            variances_[d * kVarianceLevels + (code & ((1u << Traits::kVarianceBits) - 1))]};
  }
  const T* codes(uint32_t state, uint32_t index) const { return data_.items(state, index); }
  // Decodes every dimension of pdf `index` of `state` into `pdf`, resized
  // to the pool's dimension.
  void GetPdf(uint32_t state, uint32_t index, std::vector<OneDimPdf>* pdf) const {
    pdf->resize(dimension());
    for (uint32_t d = 0; d < dimension(); ++d) (*pdf)[d] = Get(state, index, d);
  }

 private:
  void ClearCodebooks();

  PackedPoolData<T> data_;
  float* means_ = nullptr;
  float* variances_ = nullptr;
  bool owns_codebooks_ = true;
};

template <typename T>
class QuantizedF0PdfPool {
 public:
  QuantizedF0PdfPool() = default;

  // The pool and the voicing of `num_states` states: voiced[s][j] for pdf j
  // of state s.
  bool Assign(uint32_t dimension, const std::vector<uint32_t>& counts,
              const std::vector<std::vector<T>>& codes, const std::vector<float>& means,
              const std::vector<float>& variances, const std::vector<std::vector<bool>>& voiced);

  bool Load(tts::FileResource* file, uint32_t num_states, bool flag);
  bool Save(tts::FileResource* file, uint32_t num_states, bool flag) const;
  uint64_t EstimateSize() const { return pool_.EstimateSize() + voicing_.EstimateSize(); }
  bool Equal(const QuantizedF0PdfPool& other, float tolerance) const;

  const QuantizedPdfPool<T>& pool() const { return pool_; }
  const VoicingStorage& voicing() const { return voicing_; }
  uint32_t dimension() const { return pool_.dimension(); }
  uint32_t num_states() const { return pool_.num_states(); }
  bool voiced(uint32_t state, uint32_t index) const { return voicing_.voiced(state, index); }

 private:
  QuantizedPdfPool<T> pool_;
  VoicingStorage voicing_;
};

extern template class QuantizedPdfPool<uint16_t>;
extern template class QuantizedPdfPool<uint8_t>;
extern template class QuantizedF0PdfPool<uint16_t>;
extern template class QuantizedF0PdfPool<uint8_t>;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_QUANTIZED_PDF_POOL_H_
