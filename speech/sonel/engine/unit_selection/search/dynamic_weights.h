// The weights of dynamic weighting: from a cost matrix M (R rows of F
// feature costs, row-major), the principal subspace of A = MᵀM / R and the
// weight vector w = V Vᵀ 1 of its K eigenvectors of the largest
// eigenvalues (K = -1: the fewest whose eigenvalues add up to more than
// `ratio` of their sum; all F when the ratio is never passed; K past F
// takes all F). P = V Vᵀ (F x F, row-major). With `clamp` negative weights
// become 0. False after an ERROR line when the eigen solver fails.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_DYNAMIC_WEIGHTS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_DYNAMIC_WEIGHTS_H_

#include <vector>

namespace speech {
namespace sonel {

bool ComputeDynamicWeightVector(const std::vector<float>& m, int rows, int features, int k,
                                float ratio, bool clamp, std::vector<float>* w,
                                std::vector<float>* p);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_DYNAMIC_WEIGHTS_H_
