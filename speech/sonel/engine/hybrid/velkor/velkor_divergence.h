// The divergences a Velkor voice stores between the pdfs of one stream and
// state (diagonal Gaussians, one mean and variance per dimension), and the
// matrices made of them.
//   KL(a || b)    = 1/2 sum_d [ ln(vb/va) + va/vb + (ma - mb)^2 / vb - 1 ]
//   symmetric KL  = KL(a || b) + KL(b || a)
//                 = 1/2 sum_d [ va/vb + vb/va - 2 + (ma - mb)^2 (1/va + 1/vb) ]
// A variance that is not positive (or not finite) gives -1, the stored
// "no divergence".
// Log-f0 pdfs are two-space (multi-space) distributions: voiced with weight
// w and then the Gaussian, unvoiced with weight 1 - w. Over the two disjoint
// spaces
//   KL(a || b)    = wa ln(wa/wb) + (1-wa) ln((1-wa)/(1-wb)) + wa KL(Ga || Gb)
// with the weights kept inside [1e-6, 1 - 1e-6] (a pdf that is never voiced
// still has a Gaussian, which then weighs almost nothing).
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DIVERGENCE_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DIVERGENCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"

namespace speech {
namespace sonel {

struct DiagonalGaussian {
  std::vector<float> mean;
  std::vector<float> variance;
};

// -1 also when the two differ in dimension.
double KlDivergence(const DiagonalGaussian& a, const DiagonalGaussian& b);
double SymmetricKlDivergence(const DiagonalGaussian& a, const DiagonalGaussian& b);

struct TwoSpaceGaussian {
  float voiced_weight = 0;
  DiagonalGaussian voiced;
};
double KlDivergence(const TwoSpaceGaussian& a, const TwoSpaceGaussian& b);
double SymmetricKlDivergence(const TwoSpaceGaussian& a, const TwoSpaceGaussian& b);

// SymmetricKlDivergence of every pair of `pdfs` for a matrix: the
// logarithms of each pdf's weights and variances are taken once, since a
// whole pool has a million pairs and more.
class TwoSpaceSymmetricKl {
 public:
  explicit TwoSpaceSymmetricKl(const std::vector<TwoSpaceGaussian>& pdfs);
  double operator()(size_t i, size_t j) const;

 private:
  struct Prepared {
    bool usable = false;
    double w = 0, log_w = 0, log_unvoiced = 0;
    std::vector<double> mean, variance, inverse, log_variance;
  };
  std::vector<Prepared> pdfs_;
};

// A packed symmetric matrix over `pdfs` (strictly ascending) with
// divergence(i, j) for rows i < j and `diagonal` in the extra slot.
VelkorDivergenceMatrix PackSymmetricMatrix(std::vector<uint32_t> pdfs,
                                           const std::function<float(size_t, size_t)>& divergence,
                                           float diagonal);
// A full matrix over `pdfs` with divergence(i, j) in every cell.
VelkorDivergenceMatrix FullMatrix(std::vector<uint32_t> pdfs,
                                  const std::function<float(size_t, size_t)>& divergence);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DIVERGENCE_H_
