/*
 * Computes KL divergences between HMM state Gaussians and lays the results out as lookup matrices.
 * Plain Gaussians and two-space ones, which add a voiced weight, each have a one-way and a
 * symmetric form; a prepared variant of the two-space symmetric form suits scoring many pairs from
 * one pool. Unusable input gives -1 rather than an error, matching the stored convention that a
 * negative value means no divergence. The matrix builders take any divergence as a callback on
 * list positions.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_divergence.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace speech {
namespace sonel {
namespace {

bool Usable(const DiagonalGaussian& a, const DiagonalGaussian& b) {
  if (a.mean.size() != a.variance.size() || b.mean.size() != b.variance.size() ||
      a.mean.size() != b.mean.size()) {
    return false;
  }
  for (const DiagonalGaussian* g : {&a, &b}) {
    for (size_t d = 0; d < g->mean.size(); ++d) {
      // Written as !(v > 0) so that a NaN variance fails too.
      if (!(g->variance[d] > 0) || !std::isfinite(g->variance[d]) || !std::isfinite(g->mean[d])) {
        return false;
      }
    }
  }
  return true;
}

// Clamping keeps both ln w and ln(1 - w) finite: a weight of 1 becomes 0.999999. A weight that is
// not finite gives -1, which callers test for.
double Weight(float w) {
  if (!std::isfinite(w)) return -1.0;
  return std::min(std::max(static_cast<double>(w), 1e-6), 1.0 - 1e-6);
}

}  // namespace

double KlDivergence(const TwoSpaceGaussian& a, const TwoSpaceGaussian& b) {
  const double wa = Weight(a.voiced_weight), wb = Weight(b.voiced_weight);
  const double kl = KlDivergence(a.voiced, b.voiced);
  if (wa < 0 || wb < 0 || kl < 0) return -1.0;
  // The Gaussian term counts in proportion to wa. With equal Gaussians, wa = 0.5 and wb = 0.25
  // this gives 0.5 ln 2 + 0.5 ln(2/3), about 0.144.
  return wa * std::log(wa / wb) + (1 - wa) * std::log((1 - wa) / (1 - wb)) + wa * kl;
}

double SymmetricKlDivergence(const TwoSpaceGaussian& a, const TwoSpaceGaussian& b) {
  const double ab = KlDivergence(a, b), ba = KlDivergence(b, a);
  return ab < 0 || ba < 0 ? -1.0 : ab + ba;
}

// Takes the logarithms and reciprocals once per pdf, so scoring a pair needs neither. Unusable
// pdfs keep their place, so positions still match the input.
TwoSpaceSymmetricKl::TwoSpaceSymmetricKl(const std::vector<TwoSpaceGaussian>& pdfs)
    : pdfs_(pdfs.size()) {
  for (size_t i = 0; i < pdfs.size(); ++i) {
    const TwoSpaceGaussian& g = pdfs[i];
    Prepared& p = pdfs_[i];
    p.w = Weight(g.voiced_weight);
    // Comparing a Gaussian with itself checks its own sizes and values; whether two pdfs have
    // equal dimensions is left to the pair call.
    p.usable = p.w >= 0 && Usable(g.voiced, g.voiced);
    if (!p.usable) continue;
    p.log_w = std::log(p.w);
    p.log_unvoiced = std::log(1 - p.w);
    for (size_t d = 0; d < g.voiced.mean.size(); ++d) {
      const double v = g.voiced.variance[d];
      p.mean.push_back(g.voiced.mean[d]);
      p.variance.push_back(v);
      p.inverse.push_back(1.0 / v);
      p.log_variance.push_back(std::log(v));
    }
  }
}

// (wa - wb)(ln wa - ln wb) + (wb - wa)(ln(1 - wa) - ln(1 - wb))
//   + wa KL(Ga || Gb) + wb KL(Gb || Ga), the Gaussian terms summed per
// dimension as 1/2 [(wa - wb)(ln vb - ln va) + wa va/vb + wb vb/va
//   + (ma - mb)^2 (wa/vb + wb/va) - wa - wb].
double TwoSpaceSymmetricKl::operator()(size_t i, size_t j) const {
  const Prepared& a = pdfs_[i];
  const Prepared& b = pdfs_[j];
  if (!a.usable || !b.usable || a.mean.size() != b.mean.size()) return -1.0;
  const double dw = a.w - b.w;
  double gaussian = 0;
  for (size_t d = 0; d < a.mean.size(); ++d) {
    const double diff = a.mean[d] - b.mean[d];
    gaussian += dw * (b.log_variance[d] - a.log_variance[d]) + a.w * a.variance[d] * b.inverse[d] +
                b.w * b.variance[d] * a.inverse[d] + diff * diff * (a.w * b.inverse[d] + b.w * a.inverse[d]) -
                a.w - b.w;
  }
  return dw * (a.log_w - b.log_w) - dw * (a.log_unvoiced - b.log_unvoiced) + 0.5 * gaussian;
}

double KlDivergence(const DiagonalGaussian& a, const DiagonalGaussian& b) {
  if (!Usable(a, b)) return -1.0;
  double sum = 0;
  for (size_t d = 0; d < a.mean.size(); ++d) {
    const double va = a.variance[d], vb = b.variance[d];
    const double diff = static_cast<double>(a.mean[d]) - b.mean[d];
    sum += std::log(vb / va) + va / vb + diff * diff / vb - 1.0;
  }
  return 0.5 * sum;
}

// The log terms of the two directions cancel, so none are computed. Variances 1 and 2 with means 1
// apart give 0.5 x (0.5 + 2 - 2 + 1.5) = 1.
double SymmetricKlDivergence(const DiagonalGaussian& a, const DiagonalGaussian& b) {
  if (!Usable(a, b)) return -1.0;
  double sum = 0;
  for (size_t d = 0; d < a.mean.size(); ++d) {
    const double va = a.variance[d], vb = b.variance[d];
    const double diff = static_cast<double>(a.mean[d]) - b.mean[d];
    sum += va / vb + vb / va - 2.0 + diff * diff * (1.0 / va + 1.0 / vb);
  }
  return 0.5 * sum;
}

// Pairs are pushed in the order PackedSymmetricIndex expects: (0, 1), (0, 2), (1, 2), then the
// diagonal for n = 3. Just i < j is asked for, so the divergence has to be symmetric. pdfs must
// already be strictly ascending, as this is not checked here.
VelkorDivergenceMatrix PackSymmetricMatrix(std::vector<uint32_t> pdfs,
                                           const std::function<float(size_t, size_t)>& divergence,
                                           float diagonal) {
  VelkorDivergenceMatrix m;
  m.pdfs = std::move(pdfs);
  m.packed = true;
  const size_t n = m.pdfs.size();
  m.values.reserve(n * (n > 0 ? n - 1 : 0) / 2 + 1);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) m.values.push_back(divergence(i, j));
  }
  m.values.push_back(diagonal);
  return m;
}

// Calls the divergence for both directions and for the diagonal, so it may be asymmetric; its
// first argument is the row, as in At.
VelkorDivergenceMatrix FullMatrix(std::vector<uint32_t> pdfs,
                                  const std::function<float(size_t, size_t)>& divergence) {
  VelkorDivergenceMatrix m;
  m.pdfs = std::move(pdfs);
  m.packed = false;
  const size_t n = m.pdfs.size();
  m.values.reserve(n * n);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) m.values.push_back(divergence(i, j));
  }
  return m;
}

}  // namespace sonel
}  // namespace speech
