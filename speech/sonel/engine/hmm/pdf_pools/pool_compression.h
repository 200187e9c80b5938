// Conversion of a standard voice's pools to the pools of another storage
// kind (voice compression): copies for standard targets, the same floats
// for lossless targets, and Lloyd-Max codebooks per dimension for the
// quantized targets (M mean and V variance codewords: 256 and 256 for
// 16-bit codes, 32 and 8 for 8-bit codes; at most 100 passes, relative
// tolerance 1e-6).
//
// Each conversion returns false, leaving the target empty, when the source
// has more states or pdfs per state than the 16-bit counts of the
// compressed forms hold.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_COMPRESSION_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_COMPRESSION_H_

#include <cstdint>

#include "speech/sonel/engine/hmm/pdf_pools/binary_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/quantized_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"

namespace speech {
namespace sonel {
namespace hmm {

bool CompressPool(const StandardPdfPool& source, StandardPdfPool* target);
bool CompressPool(const StandardF0PdfPool& source, StandardF0PdfPool* target);
bool CompressPool(const StandardPdfPool& source, LosslessPdfPool* target);
bool CompressPool(const StandardF0PdfPool& source, LosslessF0PdfPool* target);
// Logs the codebook sizes at INFO and, when a dimension has fewer values
// than codewords, "means: Too many clusters (%d) for the dataset of size
// %d" (and "vars: ...") as warnings; quantization goes on regardless.
template <typename T>
bool CompressPool(const StandardPdfPool& source, QuantizedPdfPool<T>* target);
template <typename T>
bool CompressPool(const StandardF0PdfPool& source, QuantizedF0PdfPool<T>* target);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_POOL_COMPRESSION_H_
