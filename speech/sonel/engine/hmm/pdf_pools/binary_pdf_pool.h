// The pools of a lossless binary HMM voice: float Gaussians in one array
// per state, used in place from a memory-mapped voice file.
//
// LosslessPdfPool record: uint16 D; N x uint16 counts; per state, pdf and
// dimension: float mean, float variance (2 + 2N + 8 x D x sum(counts)
// bytes).
// LosslessF0PdfPool record: the LosslessPdfPool record; zero bytes up to a
// multiple of 4 of its size; the BitVector record of the voicing bits.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_BINARY_PDF_POOL_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_BINARY_PDF_POOL_H_

#include <cstdint>
#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/packed_pool_data.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/sonel/engine/hmm/pdf_pools/voicing_storage.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class StandardF0PdfPool;
class StandardPdfPool;

class LosslessPdfPool {
 public:
  LosslessPdfPool() = default;

  // The record of `num_states` states (the flag is not used).
  bool Load(tts::FileResource* file, uint32_t num_states, bool flag);
  bool Save(tts::FileResource* file, uint32_t num_states, bool flag) const;
  // The record's size without padding.
  uint64_t EstimateSize() const { return data_.RecordSize(); }
  // Owned copies of the Gaussians of a standard pool; false when a count
  // does not fit 16 bits.
  bool CompressFrom(const StandardPdfPool& source);
  // Same ownership, shape and Gaussians within `tolerance`; the first
  // difference is logged.
  bool Equal(const LosslessPdfPool& other, float tolerance) const;

  bool owns_data() const { return data_.owns_data(); }
  uint32_t dimension() const { return data_.dimension(); }
  uint32_t num_states() const { return data_.num_states(); }
  uint32_t num_pdfs(uint32_t state) const { return data_.count(state); }
  const uint16_t* counts() const { return data_.counts(); }
  // The `dimension()` Gaussians of pdf `index` (0-based) of `state`.
  const OneDimPdf* pdf(uint32_t state, uint32_t index) const { return data_.items(state, index); }
  // Copies the Gaussians of pdf `index` of `state` into `pdf`, resized to
  // the pool's dimension.
  void GetPdf(uint32_t state, uint32_t index, std::vector<OneDimPdf>* pdf) const {
    const OneDimPdf* source = data_.items(state, index);
    pdf->assign(source, source + dimension());
  }
  PackedPoolData<OneDimPdf>* mutable_data() { return &data_; }

 private:
  PackedPoolData<OneDimPdf> data_;
};

class LosslessF0PdfPool {
 public:
  LosslessF0PdfPool() = default;

  bool Load(tts::FileResource* file, uint32_t num_states, bool flag);
  bool Save(tts::FileResource* file, uint32_t num_states, bool flag) const;
  // The padded pool record plus the voicing record.
  uint64_t EstimateSize() const;
  // The Gaussians and the voicing of a standard F0 pool; always true for
  // pools whose counts fit 16 bits.
  bool CompressFrom(const StandardF0PdfPool& source);
  bool Equal(const LosslessF0PdfPool& other, float tolerance) const;

  const LosslessPdfPool& pool() const { return pool_; }
  const VoicingStorage& voicing() const { return voicing_; }
  uint32_t dimension() const { return pool_.dimension(); }
  uint32_t num_states() const { return pool_.num_states(); }
  const OneDimPdf* pdf(uint32_t state, uint32_t index) const { return pool_.pdf(state, index); }
  bool voiced(uint32_t state, uint32_t index) const { return voicing_.voiced(state, index); }

 private:
  LosslessPdfPool pool_;
  VoicingStorage voicing_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_BINARY_PDF_POOL_H_
