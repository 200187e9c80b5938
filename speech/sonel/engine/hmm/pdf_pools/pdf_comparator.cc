/*
 * Compares Gaussians within an absolute tolerance, mean before variance, and keeps pool records on
 * 4-byte boundaries. Writing and skipping derive the padding from the record's byte count in the
 * same way, so a reader lands where the writer stopped.
 */
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/pdf_pools/pool_io.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace pool_io {

bool PdfsAgree(const OneDimPdf& a, const OneDimPdf& b, float tolerance) {
  // A difference equal to the tolerance still agrees.
  if (std::fabs(a.mean - b.mean) > tolerance) {
    SONEL_ERROR("PDF mismatch for means: (this %f) vs (other %f) [tolerance: %f]", a.mean,
                b.mean, tolerance);
    return false;
  }
  if (std::fabs(a.variance - b.variance) > tolerance) {
    SONEL_ERROR("PDF mismatch for variances: (this %f) vs (other %f) [tolerance: %f]",
                a.variance, b.variance, tolerance);
    return false;
  }
  return true;
}

bool WritePadding(FileResource* file, uint64_t bytes) {
  // 86 bytes get 2 zeros, 84 get none.
  return stored_io::WriteZeros(file, stored_io::PaddingTo4(bytes));
}

bool SkipPadding(FileResource* file, uint64_t bytes) {
  return stored_io::Skip(file, stored_io::PaddingTo4(bytes));
}

}  // namespace pool_io
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
