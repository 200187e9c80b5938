/*
 * Converts between descriptions of a spectral envelope (line spectral frequencies, generalised and
 * mel-cepstra, filter coefficients) and runs samples through the matching filters. A mel-cepstrum
 * becomes coefficients b in mc2b, may be sharpened by MlsaPostfilter, and then drives mlsadf,
 * whose two stages keep their state in the caller's array d between samples. mgc2mgc chains freqt,
 * gnorm, gc2gc and ignorm to change warping, order and gamma. Scratch memory and b2en's cosine
 * table live in the SptkWorkspace, so calls sharing one must not overlap.
 */
#include "speech/sonel/engine/hmm/dsp/sptk.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/dsp/lsp2lpc.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Pade coefficients of orders 0 to 5; row p starts at p (p + 1) / 2.
constexpr float kPade[21] = {
    1.0f,                                                    //
    1.0f, 0.0f,                                              //
    1.0f, 0.0f, 0.0f,                                        //
    1.0f, 0.0f, 0.0f, 0.0f,                                  //
    1.0f, 0.4999273f, 0.1067005f, 0.01170221f, 0.0005656279f,  //
    1.0f, 0.4999391f, 0.1107098f, 0.01369984f, 0.0009564853f, 0.00003041721f,
};

constexpr float kPi = 3.14159265358979323846f;


// Never shrinks or clears: a buffer may be longer than asked for and hold values of an earlier
// call. Take data() after this call, as a resize can move the memory.
void Grow(std::vector<float>* buffer, size_t size) {
  if (buffer->size() < size) buffer->resize(size);
}

// One FIR section of the second stage (coefficients b[2..m]), delays e[0..m+1].
float MlsaFir(float x, const float* b, int m, float a, float* e) {
  const float aa = 1 - a * a;
  e[0] = x;
  e[1] = aa * e[0] + a * e[1];
  // Update, output and the shift by one delay in one pass: the updated
  // e[i - 1] is carried in `previous` and stored one place up.
  float y = 0;
  float previous = e[1];
  // e[i + 1] is still last sample's value here while `previous` is already updated; the recursion
  // needs exactly this mix.
  for (int i = 2; i <= m; ++i) {
    const float current = e[i] + a * (e[i + 1] - previous);
    y += current * b[i];
    e[i] = previous;
    previous = current;
  }
  e[m + 1] = previous;
  return y;
}

// d holds pd sections of m + 2 delays, then pt[0..pd].
float MlsaSecondStage(float x, const float* b, int m, float a, int pd, const float* pade,
                      float* d) {
  float* pt = d + pd * (m + 2);
  // Runs downwards so that pt[i - 1] is still the previous sample's value; upwards, the new sample
  // would pass through all sections at once.
  for (int i = pd; i >= 1; --i) pt[i] = MlsaFir(pt[i - 1], b, m, a, d + (i - 1) * (m + 2));
  return MlsaCombineSections(x, pade, pd, pt);
}

}  // namespace

void SptkWorkspace::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<float>().swap(freqt);
  std::vector<float>().swap(b2en);
  b2en_order = -1;
  std::vector<float>().swap(gc2gc);
  std::vector<float>().swap(mgc2mgc);
}

// Row 5 starts at 15 and its six values end at index 20, the last of the table.
const float* PadeRow(int pd) { return kPade + pd * (pd + 1) / 2; }

// d[1..pd] are the section delays and pt[0..pd] lies behind them from d[pd + 1]. The loop descends
// for the same reason as in the second stage.
float MlsaFirstStage(float x, const float* b, float a, int pd, float* d) {
  const float* pade = PadeRow(pd);
  const float aa = 1 - a * a;
  float* pt = d + pd + 1;
  for (int i = pd; i >= 1; --i) {
    d[i] = aa * pt[i - 1] + a * d[i];
    pt[i] = d[i] * b[1];
  }
  return MlsaCombineSections(x, pade, pd, pt);
}

// Odd sections feed back with plus, even ones with minus, while `out` adds them all. With x = 1
// and weighted sections 0.5 and 0.1, pt[0] becomes 1.4 and the result is 0.6 + 1.4 = 2.
float MlsaCombineSections(float x, const float* pade, int pd, float* pt) {
  float out = 0;
  for (int i = pd; i >= 1; --i) {
    const float v = pt[i] * pade[i];
    x += (i & 1) ? v : -v;
    out += v;
  }
  pt[0] = x;
  return out + x;
}

// For m = 24 and pd = 5: 18 + 130 = 148 values, 12 for the first stage and 136 for the second.
int MlsaDelaySize(int m, int pd) { return 3 * (pd + 1) + pd * (m + 2); }

void mc2b(const float* mc, float* b, int m, float a) {
  b[m] = mc[m];
  // Descending, because b[i + 1] must be final. With a = 0.5, mc = {1, 1, 1} gives b = {0.75, 0.5,
  // 1}.
  for (int i = m - 1; i >= 0; --i) b[i] = mc[i] - a * b[i + 1];
}

void b2mc(const float* b, float* mc, int m, float a) {
  // Carries the old b[i + 1], which an in-place call has already overwritten.
  float next = b[m];
  mc[m] = next;
  for (int i = m - 1; i >= 0; --i) {
    const float current = b[i];
    mc[i] = current + a * next;
    next = current;
  }
}

// nc counts values, not the order. c = {0, 0.5} gives h = 1, 0.5, 0.125.
void c2ir(const float* c, int nc, float* h, int len) {
  if (len <= 0) return;
  h[0] = std::exp(c[0]);
  for (int n = 1; n < len; ++n) {
    float d = 0;
    const int upper = std::min(n, nc - 1);
    for (int k = 1; k <= upper; ++k) d += k * c[k] * h[n - k];
    h[n] = d / n;
  }
}

void freqt(const float* c1, int m1, float* c2, int m2, float a, SptkWorkspace* ws) {
  Grow(&ws->freqt, 2 * (m2 + 1));
  float* d = ws->freqt.data();
  float* g = d + m2 + 1;
  std::fill(g, g + m2 + 1, 0.0f);
  const float b = 1 - a * a;
  // Takes c1 from the highest coefficient down, re-warping the sum so far at each step. c2 is
  // written after the last read of c1, which is what lets them overlap.
  for (int i = m1; i >= 0; --i) {
    std::copy(g, g + m2 + 1, d);
    g[0] = c1[i] + a * d[0];
    if (m2 >= 1) g[1] = b * d[0] + a * d[1];
    for (int j = 2; j <= m2; ++j) g[j] = d[j - 1] + a * (d[j] - g[j - 1]);
  }
  std::copy(g, g + m2 + 1, c2);
}

float b2en(const float* b, int m, float a, SptkWorkspace* ws) {
  // Table: per point i of the warped axis theta_i = pi i / N its trapezoid
  // weight times d(w)/d(theta) / N, then cos(k theta_i) for k = 1..m; after
  // the table room for the mel-cepstrum.
  const int row = m + 1;
  const size_t points = static_cast<size_t>(kEnergyIntervals + 1) * row;
  std::vector<float>& table = ws->b2en;
  // The table is rebuilt when order, constant or size differ; otherwise a call costs just the sum
  // below.
  if (ws->b2en_order != m || ws->b2en_alpha != a || table.size() != points + row) {
    table.assign(points + row, 0.0f);
    const double alpha = a;
    for (int i = 0; i <= kEnergyIntervals; ++i) {
      const double theta = M_PI * i / kEnergyIntervals;
      const double jacobian = (1 - alpha * alpha) / (1 + 2 * alpha * std::cos(theta) + alpha * alpha);
      const double end = i == 0 || i == kEnergyIntervals ? 0.5 : 1.0;
      float* entry = &table[static_cast<size_t>(i) * row];
      entry[0] = static_cast<float>(end * jacobian / kEnergyIntervals);
      for (int k = 1; k <= m; ++k) entry[k] = static_cast<float>(std::cos(k * theta));
    }
    ws->b2en_order = m;
    ws->b2en_alpha = a;
  }
  // The mel-cepstrum from b, then the sum.
  float* c = &table[points];
  b2mc(b, c, m, a);
  double energy = 0;
  for (int i = 0; i <= kEnergyIntervals; ++i) {
    const float* entry = &table[static_cast<size_t>(i) * row];
    float log_magnitude = c[0];
    for (int k = 1; k <= m; ++k) log_magnitude += c[k] * entry[k];
    // Twice the log magnitude gives the squared magnitude; c[0] = ln 2 alone yields an energy of
    // 4.
    energy += entry[0] * std::exp(2.0 * static_cast<double>(log_magnitude));
  }
  return static_cast<float>(energy);
}

// b[0] is not applied: the caller multiplies the input by exp(b[0]) for the gain.
float mlsadf(float x, const float* b, int m, float a, int pd, float* d) {
  x = MlsaFirstStage(x, b, a, pd, d);
  return MlsaSecondStage(x, b, m, a, pd, PadeRow(pd), d + 2 * (pd + 1));
}

float mglsadff(float x, const float* b, int m, float a, float* d) {
  float y = d[0] * b[1];
  for (int i = 1; i < m; ++i) {
    d[i] += a * (d[i + 1] - d[i - 1]);
    y += d[i] * b[i + 1];
  }
  x -= y;
  // Shifts from the top so that no delay is overwritten before it is copied; d[0] then takes in
  // the output x, making the section recursive.
  for (int i = m; i > 0; --i) d[i] = d[i - 1];
  d[0] = a * d[0] + (1 - a * a) * x;
  return x;
}

bool MlsaPostfilter(float* b, float beta, float a, int m, SptkWorkspace* ws, float* ratio) {
  const float enhancement_factor = beta;
  const int mcep_order = m;
  // Written as a negation so that a NaN beta is refused too.
  if (!(enhancement_factor >= 0.0f)) {
    SONEL_ERROR("Error: !(enhancement_factor >= 0.0f)");
    return false;
  }
  if (!(mcep_order > 1)) {
    SONEL_ERROR("Error: !(mcep_order > 1)");
    return false;
  }
  if (beta == 0) {
    if (ratio != nullptr) *ratio = 1;
    return true;
  }
  const float e1 = b2en(b, m, a, ws);
  // Must precede the loop, as it needs the unscaled b[2]. It cancels the growth of a b[2], so
  // mel-cepstrum value 1 stays put while those from 2 up are multiplied by 1 + beta.
  b[1] -= beta * a * b[2];
  for (int k = 2; k <= m; ++k) b[k] *= 1 + beta;
  const float e2 = b2en(b, m, a, ws);
  const float r = e1 / e2;
  if (ratio != nullptr) *ratio = r;
  // Energy goes with exp(2 b[0]), hence the half: r = 0.25 lowers b[0] by 0.693 and halves the
  // amplitude.
  b[0] += 0.5f * std::log(r);
  return true;
}

bool LSPPostfilter(const float* in, float* out, float beta, int iterations, int m) {
  // Runs before the range check, so out receives the copy even when beta is refused. out[0] is not
  // written.
  if (in != out) std::copy(in + 1, in + m + 1, out + 1);
  if (beta == 1.0f) return true;
  if (beta <= 0 || beta > 1) {
    SONEL_ERROR("Postfilter coef beta=%e is out of range (0 < beta <= 1.0)", beta);
    return false;
  }
  std::vector<float> before(out, out + m + 1);
  for (int it = 0; it < iterations; ++it) {
    // A pass reads the snapshot, so a moved value does not affect its neighbour until the next
    // pass.
    std::copy(out, out + m + 1, before.begin());
    for (int i = 2; i < m; ++i) {
      const float* l = before.data();
      const float d1 = beta * (l[i + 1] - l[i]);
      const float d2 = beta * (l[i] - l[i - 1]);
      const float denominator = d2 * d2 + d1 * d1;
      // Coinciding neighbours would divide by zero; such a value stays.
      if (denominator == 0) continue;
      // Pulls a value towards its nearer neighbour: 1.2 between 1.0 and 2.0 with beta 0.5 has d2 =
      // 0.1 and d1 = 0.4, and moves to about 1.129.
      out[i] = l[i - 1] + d2 +
               d2 * d2 * ((l[i + 1] - d1) - (l[i - 1] + d2)) / denominator;
    }
  }
  return true;
}

void lsparrange(float* l, int n, float r) {
  if (n <= 0) return;
  const float delta = static_cast<float>(static_cast<double>(r) * M_PI / n);
  // A last value this low is taken as a collapsed vector and replaced by an even grid, for n = 4:
  // 0, pi/4, pi/2, 3 pi/4.
  if (l[n - 1] < 0.1f) {
    l[0] = 0;
    for (int i = 1; i < n; ++i) l[i] = i * (kPi / n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (l[i] < 0) l[i] = -l[i];
    if (l[i] > kPi) l[i] = 2 * kPi - l[i];
  }
  // One pass, not a full sort; pairs still reversed have a negative gap and are exchanged in the
  // loop below.
  for (int i = 1; i < n; ++i) {
    if (l[i] < l[i - 1]) std::swap(l[i], l[i - 1]);
  }
  // Widening one gap can narrow the one before it, hence repeated passes, capped at 100.
  for (int iteration = 0; iteration < 100; ++iteration) {
    bool changed = false;
    for (int i = 1; i < n; ++i) {
      const float gap = l[i] - l[i - 1];
      if (delta - gap > 1e-15f) {
        const float previous = l[i - 1];
        l[i - 1] = l[i] - delta;
        l[i] = previous + delta;
        changed = true;
      }
    }
    if (l[0] < delta && l[n - 1] != l[0]) {
      // Squeezes the values towards the fixed last one so that l[0] lands on delta.
      const float t = (l[n - 1] - delta) / (l[n - 1] - l[0]);
      for (int k = 0; k < n - 1; ++k) l[k] = (1 - t) * l[n - 1] + t * l[k];
      changed = true;
    }
    if (l[n - 1] + delta > 2 * kPi && l[n - 1] != l[0]) {
      const float t = (2 * kPi - l[0] - delta) / (l[n - 1] - l[0]);
      for (int k = 1; k < n; ++k) l[k] = (1 - t) * l[0] + t * l[k];
      continue;
    }
    if (!changed) break;
  }
}

// For g = -0.5 and c1[0] = 0.8, k = 0.6 and the gain is 0.6^-2 = 2.78; ignorm turns that back into
// 0.8. c2[0] is written last, after k is taken, so in-place calls work.
void gnorm(const float* c1, float* c2, int m, float g) {
  if (g != 0) {
    const float k = 1 + g * c1[0];
    for (int i = m; i >= 1; --i) c2[i] = c1[i] / k;
    c2[0] = std::pow(k, 1 / g);
  } else {
    for (int i = m; i >= 1; --i) c2[i] = c1[i];
    c2[0] = std::exp(c1[0]);
  }
}

void ignorm(const float* c1, float* c2, int m, float g) {
  if (g != 0) {
    // The power is taken of the magnitude and the sign put back, since a negative base with a
    // fractional exponent gives NaN.
    const float magnitude = std::pow(std::fabs(c1[0]), g);
    const float k = c1[0] < 0 ? -magnitude : magnitude;
    for (int i = m; i >= 1; --i) c2[i] = k * c1[i];
    c2[0] = static_cast<float>((static_cast<double>(k) - 1) / g);
  } else {
    for (int i = m; i >= 1; --i) c2[i] = c1[i];
    c2[0] = std::log(c1[0]);
  }
}

void lsp2mgc(const float* lsp, float* mgc, int m, float a, int stage,
             Lsp2LpcConverter* converter) {
  (void)a;
  converter->Convert(lsp + 1, mgc, m);
  // Set after Convert, so the gain stands whatever was written there; the floor of 0.01 keeps the
  // power in ignorm finite.
  mgc[0] = lsp[0] > 0 ? lsp[0] : 0.01f;
  if (stage != 0) {
    const float gamma = -1.0f / stage;
    ignorm(mgc, mgc, m, gamma);
    for (int i = m; i >= 1; --i) mgc[i] *= -stage;
  }
}

bool gc2gc(const float* c1, int m1, float g1, float* c2, int m2, float g2, SptkWorkspace* ws) {
  Grow(&ws->gc2gc, m1 + 1);
  float* ca = ws->gc2gc.data();
  // The copy allows c2 to be c1, as mgc2mgc calls it.
  std::copy(c1, c1 + m1 + 1, ca);
  c2[0] = ca[0];
  for (int i = 1; i <= m2; ++i) {
    float ss1 = 0, ss2 = 0;
    const int upper = std::min(m1, i - 1);
    for (int k = 1; k <= upper; ++k) {
      const int mk = i - k;
      const float cc = ca[k] * c2[mk];
      ss2 += k * cc;
      ss1 += mk * cc;
    }
    // Uses c2[1..i-1], already converted, so i must ascend. From {c0, 0.5} with g1 = 0 to g2 = -1:
    // c2[1] = 0.5, c2[2] = -0.25 / 2 = -0.125.
    c2[i] = (i <= m1 ? ca[i] : 0.0f) + (g2 * ss2 - g1 * ss1) / i;
  }
  return true;
}

bool mgc2mgc(const float* c1, int m1, float a1, float g1, float* c2, int m2, float a2, float g2,
             SptkWorkspace* ws) {
  if (a1 == a2) {
    Grow(&ws->mgc2mgc, m1 + 1);
    float* copy = ws->mgc2mgc.data();
    gnorm(c1, copy, m1, g1);
    gc2gc(copy, m1, g1, c2, m2, g2, ws);
  } else {
    // The single constant that takes warping a1 to a2: 0.42 to 0 needs -0.42. Warping comes before
    // gnorm, as it changes the gain term c[0].
    const float a = (a2 - a1) / (1 - a1 * a2);
    freqt(c1, m1, c2, m2, a, ws);
    gnorm(c2, c2, m2, g1);
    gc2gc(c2, m2, g1, c2, m2, g2, ws);
  }
  ignorm(c2, c2, m2, g2);
  return true;
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
