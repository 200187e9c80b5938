// Mel-cepstral routines of the HMM vocoder, in single precision.
//
// Conventions: a cepstrum of order m has m + 1 values c[0..m]; "b" are the
// MLSA filter coefficients of a mel-cepstrum (mc2b), alpha the all-pass
// constant of the warped frequency axis, gamma the generalised-cepstrum
// parameter (-1/stage, or 0 for plain cepstra). Routines that need scratch
// memory take an SptkWorkspace, which grows on demand and keeps its memory
// for later calls (one workspace per vocoder, used by one thread).
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_SPTK_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_SPTK_H_

#include <vector>

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

class Lsp2LpcConverter;

// Scratch buffers of freqt, gc2gc and mgc2mgc, and b2en's table (kept for
// the order and all-pass constant it was made for).
struct SptkWorkspace {
  std::vector<float> freqt;
  std::vector<float> b2en;
  int b2en_order = -1;
  float b2en_alpha = 0;
  std::vector<float> gc2gc;
  std::vector<float> mgc2mgc;
  void Clear();
};

// Intervals of the warped frequency axis b2en integrates over.
constexpr int kEnergyIntervals = 256;
// Order of the fifth-order Pade approximation of the MLSA filter.
constexpr int kPadeOrder = 5;

// Number of delay values mlsadf needs for order m and Pade order pd:
// 3 (pd + 1) + pd (m + 2).
int MlsaDelaySize(int m, int pd);

// Mel-cepstrum to MLSA coefficients: b[m] = mc[m], b[i] = mc[i] - a b[i+1].
// mc and b may be the same array.
void mc2b(const float* mc, float* b, int m, float a);
// The inverse: mc[m] = b[m], mc[i] = b[i] + a b[i+1] (b[i+1] as it was).
// b and mc may be the same array.
void b2mc(const float* b, float* mc, int m, float a);

// Minimum-phase impulse response h[0..len-1] of the cepstrum c[0..nc-1]:
// h[0] = exp(c[0]), h[n] = (1/n) sum_{k=1..min(n, nc-1)} k c[k] h[n-k].
void c2ir(const float* c, int nc, float* h, int len);

// All-pass frequency transformation of the cepstrum c1 (order m1) into c2
// (order m2) with constant a. c1 and c2 may overlap.
void freqt(const float* c1, int m1, float* c2, int m2, float a, SptkWorkspace* ws);

// Energy of the whole impulse response of the MLSA coefficients b (order
// m): the mean of |H(w)|^2 over [0, pi], integrated on the warped axis
// (where log |H| is the mel-cepstrum's cosine series) by the trapezoidal
// rule over kEnergyIntervals intervals. A truncated impulse response would
// miss the long tails of sharp resonances, and the postfilter, which
// sharpens them, would then raise the frame's energy instead of keeping it.
float b2en(const float* b, int m, float a, SptkWorkspace* ws);

// One sample through the MLSA filter of coefficients b (order m) with Pade
// order pd (0 .. 5); d holds MlsaDelaySize(m, pd) values of state.
float mlsadf(float x, const float* b, int m, float a, int pd, float* d);

// mlsadf's parts, shared with MlsaFilter (mlsa_filter.h): the Pade
// coefficients of order pd (pd + 1 values); the first stage (coefficient
// b[1], delays d[0..2 pd + 1]); and the sum of a stage's section outputs
// pt[1..pd], taken in the order pd down to 1, into the stage's input x, which
// then becomes pt[0]: the stage's output.
const float* PadeRow(int pd);
float MlsaFirstStage(float x, const float* b, float a, int pd, float* d);
float MlsaCombineSections(float x, const float* pade, int pd, float* pt);

// One sample through one generalised-cepstral section of the MGLSA filter
// (coefficients b[1..m], delays d[0..m]).
float mglsadff(float x, const float* b, int m, float a, float* d);

// Formant enhancement of MLSA coefficients b (order m) in place with factor
// beta; the energy is kept by adjusting b[0]. beta = 0 changes nothing.
// Logs "Error: !(enhancement_factor >= 0.0f)" or "Error: !(mcep_order > 1)"
// and returns false, leaving b unchanged, for beta < 0 or m <= 1. ratio, when
// not null, receives the energy ratio before/after.
bool MlsaPostfilter(float* b, float beta, float a, int m, SptkWorkspace* ws,
                    float* ratio = nullptr);

// Postfilter of a line spectral vector (gain in [0], frequencies in [1..m]):
// copies in[1..m] to out[1..m] and, for 0 < beta < 1, narrows the formant
// bandwidths in `iterations` passes. beta = 1 changes nothing. beta <= 0 or
// beta > 1 logs the range error and returns false.
bool LSPPostfilter(const float* in, float* out, float beta, int iterations, int m);

// Makes the n line spectral frequencies l[0..n-1] ascending inside (0, pi)
// with gaps of at least r pi / n.
void lsparrange(float* l, int n, float r);

// Gain normalisation of a generalised cepstrum and its inverse; c1 and c2 may
// be the same array.
void gnorm(const float* c1, float* c2, int m, float g);
void ignorm(const float* c1, float* c2, int m, float g);

// Gain and m line spectral pairs lsp[0..m] to a mel-generalised cepstrum
// mgc[0..m] of the given stage (gamma = -1/stage).
void lsp2mgc(const float* lsp, float* mgc, int m, float a, int stage,
             Lsp2LpcConverter* converter);

// Generalised-cepstrum conversion from (m1, g1) to (m2, g2); and the
// mel-generalised conversion from (m1, a1, g1) to (m2, a2, g2). c1 is left
// unchanged. Always true.
bool gc2gc(const float* c1, int m1, float g1, float* c2, int m2, float g2, SptkWorkspace* ws);
bool mgc2mgc(const float* c1, int m1, float a1, float g1, float* c2, int m2, float a2, float g2,
             SptkWorkspace* ws);

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_SPTK_H_
