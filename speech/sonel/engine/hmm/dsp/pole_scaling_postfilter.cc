#include "speech/sonel/engine/hmm/dsp/pole_scaling_postfilter.h"

#include <cmath>

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr unsigned kN = PoleScalingPostfilter::kMaxDimension;

// The high-pass transform is project-chosen: B = I - K, where K applies an
// even low-pass kernel f to the even extension of the cepstrum,
//   K[i][j] = f(|i - j|) + f(i + j)  (i, j >= 1),  K[0][j] = f(j),
//   K[i][0] = 2 f(i),
// so column 0 holds twice row 0 and the block of rows and columns 1 .. 39 is
// symmetric, near 0.924 on the diagonal and small and negative off it,
// fading with the distance. f(0) .. f(11) are fitted to the entries the
// transform is known by (kept exactly below); beyond them f decays by 0.4
// per step.
constexpr float kKernel[12] = {0.07591f,  0.074485f, 0.070365f, 0.063895f,
                               0.055635f, 0.046275f, 0.036545f, 0.027165f,
                               0.018729f, 0.011693f, 0.00632f,  0.002655f};

// Known entries: (row, column, value).
struct Entry {
  unsigned row, column;
  float value;
};
constexpr Entry kKnownEntries[] = {
    {0, 0, 0.92409f},   {0, 1, -0.0745f},    {0, 2, -0.0704f},    {0, 3, -0.0639f},
    {0, 4, -0.0556f},   {1, 0, -0.1490f},    {2, 0, -0.1408f},    {3, 0, -0.1278f},
    {4, 0, -0.1112f},   {39, 39, 0.94639f},
    {1, 1, 0.85373f},   {1, 2, -0.13838f},   {1, 3, -0.126f},     {1, 4, -0.11017f},
    {1, 5, -0.092179f}, {1, 6, -0.073433f},  {1, 7, -0.055274f},  {1, 8, -0.038858f},
    {2, 1, -0.13838f},  {2, 2, 0.86846f},    {2, 3, -0.12076f},   {2, 4, -0.10691f},
    {2, 5, -0.091055f}, {2, 6, -0.074363f},  {2, 7, -0.057968f},  {2, 8, -0.042865f},
    {3, 1, -0.126f},    {3, 2, -0.12076f},   {3, 3, 0.88755f},    {3, 4, -0.10165f},
    {3, 5, -0.089094f}, {3, 6, -0.075591f},  {3, 7, -0.061955f},  {3, 8, -0.04893f},
};

double Kernel(unsigned k) {
  if (k < 12) return kKernel[k];
  return kKernel[11] * std::pow(0.4, static_cast<double>(k - 11));
}

std::array<float, kN * kN> MakeBMatrix() {
  std::array<float, kN * kN> b{};
  for (unsigned i = 0; i < kN; ++i) {
    for (unsigned j = 0; j < kN; ++j) {
      double k;
      if (i == 0) {
        k = Kernel(j);
      } else if (j == 0) {
        k = 2 * Kernel(i);
      } else {
        k = Kernel(i > j ? i - j : j - i) + Kernel(i + j);
      }
      b[i * kN + j] = static_cast<float>((i == j ? 1.0 : 0.0) - k);
    }
  }
  // The known entries, mirrored inside the symmetric block.
  for (const Entry& e : kKnownEntries) {
    b[e.row * kN + e.column] = e.value;
    if (e.row > 0 && e.column > 0) b[e.column * kN + e.row] = e.value;
  }
  return b;
}

}  // namespace

const float PoleScalingPostfilter::kMcepFilterCoefficients_[kN] = {
    -1.1891177f,    -1.3248258f,    -0.3211548f,    -0.27162585f,   -0.15979213f,
    -0.123912126f,  -0.09054668f,   -0.071263686f,  -0.05603929f,   -0.045214344f,
    -0.036766116f,  -0.030263232f,  -0.02509312f,   -0.02096144f,   -0.017610505f,
    -0.014872612f,  -0.012615868f,  -0.010743755f,  -0.009181129f,  -0.007870106f,
    -0.006765016f,  -0.0058296784f, -0.0050350768f, -0.0043577864f, -0.0037787438f,
    -0.0032823405f, -0.0028557174f, -0.0024882257f, -0.002171003f,  -0.0018966423f,
    -0.0016589264f, -0.0014526186f, -0.0012732928f, -0.0011171957f, -0.000981136f,
    -0.00086239266f, -0.00075863965f, -0.0006678843f, -0.0005884158f, -0.00037853065f,
};

const std::array<float, kN * kN> PoleScalingPostfilter::kBMatrix_ = MakeBMatrix();

void PoleScalingPostfilter::Initialise(float scale, bool deemphasis, bool high_pass) {
  scale_ = scale;
  deemphasis_ = deemphasis;
  high_pass_ = high_pass;
}

namespace {

// factors[k] = exp(rho s k), computed in double from the float product.
void Factors(float rho, float scale, unsigned n, float* factors) {
  const float product = rho * scale;
  for (unsigned k = 0; k < n; ++k) {
    factors[k] = static_cast<float>(std::exp(static_cast<double>(product) * k));
  }
}

}  // namespace

bool PoleScalingPostfilter::ScaleFactorsFromRo(float rho, unsigned n,
                                               std::vector<float>* factors) const {
  if (factors == nullptr || n > kN) return false;
  factors->resize(n);
  Factors(rho, scale_, n, factors->data());
  return true;
}

bool PoleScalingPostfilter::FilterFrame(float smoothed_rho, int order, float* mcep) const {
  if (order < 1 || order > static_cast<int>(kN)) return false;
  if (mcep == nullptr) return true;
  float factors[kN];
  Factors(smoothed_rho, scale_, order, factors);
  if (deemphasis_) {
    for (int i = 1; i < order; ++i) mcep[i] += kMcepFilterCoefficients_[i];
  }
  if (high_pass_) {
    float t[kN];
    for (int j = 1; j < order; ++j) t[j] = (factors[j] - 1) * mcep[j];
    for (int i = 1; i < order; ++i) {
      float sum = 0;
      for (int j = 1; j < order; ++j) sum += t[j] * kBMatrix_[i * kN + j];
      mcep[i] += sum;
    }
  } else {
    for (int i = 1; i < order; ++i) mcep[i] *= factors[i];
  }
  if (deemphasis_) {
    for (int i = 1; i < order; ++i) mcep[i] -= kMcepFilterCoefficients_[i];
  }
  return true;
}

bool PoleScalingPostfilter::ApplyToFrame(int order, const std::vector<float>& ro, float* mcep,
                                         std::vector<float>* ro_history) const {
  if (order < 1 || order > static_cast<int>(kN) || ro.empty() || ro_history == nullptr ||
      ro_history->size() != 2) {
    return false;
  }
  std::vector<float>& h = *ro_history;
  const float smoothed = static_cast<float>(0.7 * h[1] + 0.15 * h[0] + 0.15 * ro[0]);
  h[0] = h[1];
  h[1] = ro[0];
  return FilterFrame(smoothed, order, mcep);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
