// The Lloyd-Max scalar quantizer with which the quantized pools build their
// codebooks, and the nearest-codeword lookup.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_SCALAR_QUANTIZER_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_SCALAR_QUANTIZER_H_

#include <vector>

namespace speech {
namespace sonel {
namespace hmm {
namespace scalar_quant {

// Trains a codebook of `levels` values on `samples`: starts from every
// (S / levels)-th sample (the first samples in turn when there are fewer
// samples than levels), then alternates nearest-codeword assignment (lowest
// index on ties) and level means (0 for an empty level) until the relative
// change of the mean absolute error drops below `tolerance` or more than
// `max_iterations` passes were made. With `verbose`, logs "Done. rmqe: %f"
// at INFO. False (after an ERROR line), with the codebook empty, when there
// are no samples or no levels.
bool lloyd_max(const std::vector<float>& samples, int levels, int max_iterations,
               float tolerance, std::vector<float>* codebook, bool verbose);

// The index of the codeword nearest to `value` (the lowest on ties), which
// is stored in *quantized; -1 for an empty codebook.
int lookup_code(const std::vector<float>& codebook, float value, float* quantized);

}  // namespace scalar_quant
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_SCALAR_QUANTIZER_H_
