// The distributions held by the pdf pools: one-dimensional Gaussians and
// the F0 pdfs with their voicing decision.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_H_

#include <vector>

namespace speech {
namespace sonel {

// One Gaussian of one dimension; 8 bytes in memory and in every stored
// pool (mean, then variance, little-endian floats).
struct OneDimPdf {
  float mean = 0;
  float variance = 0;
};
static_assert(sizeof(OneDimPdf) == 8, "OneDimPdf is stored as two floats");

namespace hmm {

// A multi-space F0 pdf: the Gaussians of the voiced space, whether the pdf
// is voiced, and the weight of the voiced space.
struct F0Pdf {
  std::vector<OneDimPdf> dimensions;
  bool voiced = false;
  float voiced_weight = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_H_
