// The pools of a standard HMM voice: plain float Gaussians, always read by
// copying.
//
// StandardPdfPool, regular form (mcp, me, supra_segmental):
//   uint32 D; N x uint32 counts; per state, per pdf: D float means, then D
//   float variances.
// Duration form (D is 1 and not stored; every state has P pdfs):
//   int32 P; per pdf: N float means (state 0 first), then N float
//   variances.
// StandardF0PdfPool, MSD form: uint32 D; N x uint32 counts; per state, pdf
//   and dimension: mean, variance, voiced weight w, unvoiced weight u
//   (w >= 0, u >= 0, 0.99 <= w + u <= 1.01).
// GTD form (D = 3): uint32 D; N x uint32 counts; per state and pdf: 3 means,
//   3 variances, one float (not read), one float x (voiced when x <= 0.5).
//
// N, the number of HMM states, comes from the caller, never from the
// record. Every count is checked against the bytes left in the file before
// anything is allocated.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_STANDARD_PDF_POOL_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_STANDARD_PDF_POOL_H_

#include <cstdint>
#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class StandardPdfPool {
 public:
  // Per state, per pdf, per dimension.
  typedef std::vector<std::vector<std::vector<OneDimPdf>>> States;

  StandardPdfPool() = default;

  // The regular or the duration form; false at the first failed read
  // ("Failed to read dimension", "Failed to read number of pdfs", "Failed to
  // read mean", "Failed to read variance" in the regular form).
  bool Load(tts::FileResource* file, uint32_t num_states, bool is_duration);
  // Writes the same form; false when a write fails, when the pool does not
  // hold `num_states` states, or (duration form) when the states hold
  // different numbers of pdfs.
  bool Save(tts::FileResource* file, uint32_t num_states, bool is_duration) const;

  // Same dimension, states and pdf counts, every mean and variance within
  // `tolerance`; the first difference is logged.
  bool Equal(const StandardPdfPool& other, float tolerance) const;

  uint32_t dimension() const { return dimension_; }
  void set_dimension(uint32_t dimension) { dimension_ = dimension; }
  uint32_t num_states() const { return static_cast<uint32_t>(states_.size()); }
  uint32_t num_pdfs(uint32_t state) const { return static_cast<uint32_t>(states_[state].size()); }
  // Pdf `index` (0-based) of `state`: `dimension()` Gaussians.
  const std::vector<OneDimPdf>& pdf(uint32_t state, uint32_t index) const {
    return states_[state][index];
  }
  const States& states() const { return states_; }
  States* mutable_states() { return &states_; }
  // Copies the Gaussians of pdf `index` (0-based) of `state` into `pdf`,
  // resized to the pool's dimension.
  void GetPdf(uint32_t state, uint32_t index, std::vector<OneDimPdf>* pdf) const {
    const std::vector<OneDimPdf>& source = states_[state][index];
    pdf->assign(source.begin(), source.end());
    pdf->resize(dimension_);
  }

 private:
  States states_;
  uint32_t dimension_ = 0;
};

class StandardF0PdfPool {
 public:
  // Per state, per pdf.
  typedef std::vector<std::vector<F0Pdf>> States;

  StandardF0PdfPool() = default;

  // The MSD form, or the GTD form when `is_gtd` ("hmm: Expecting GTD F0
  // distribution" when D is not 3). Weights out of range fail silently.
  bool Load(tts::FileResource* file, uint32_t num_states, bool is_gtd);
  // Writes the form that Load reads with the same flag. The MSD form stores
  // the voiced weight w and 1 - w (a weight that contradicts the voicing
  // flag, as for pdfs read in the GTD form, is written as 1 or 0); the GTD
  // form stores 1, 0 for a voiced pdf and 0, 1 for an unvoiced one.
  bool Save(tts::FileResource* file, uint32_t num_states, bool is_gtd) const;

  // Means and variances (not the voicing) as StandardPdfPool::Equal.
  bool Equal(const StandardF0PdfPool& other, float tolerance) const;

  uint32_t dimension() const { return dimension_; }
  void set_dimension(uint32_t dimension) { dimension_ = dimension; }
  uint32_t num_states() const { return static_cast<uint32_t>(states_.size()); }
  uint32_t num_pdfs(uint32_t state) const { return static_cast<uint32_t>(states_[state].size()); }
  const F0Pdf& pdf(uint32_t state, uint32_t index) const { return states_[state][index]; }
  const States& states() const { return states_; }
  States* mutable_states() { return &states_; }

 private:
  bool LoadAsMsd(tts::FileResource* file, const std::vector<uint32_t>& counts);
  bool LoadAsGtd(tts::FileResource* file, const std::vector<uint32_t>& counts);

  States states_;
  uint32_t dimension_ = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_STANDARD_PDF_POOL_H_
