// Synthesis filters of the HMM vocoder, in samples per second: the vocoder's
// filters, and the bare MLSA filter beside today's scalar form and a
// direct-form baseline (see RunFilter). Also the size-dispatched FFT against
// the plain DFT.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_filter.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Frame 0 only supplies starting coefficients, so each iteration filters and counts kFrames - 1 =
// 99 frames.
constexpr int kFrames = 100;

// Slowly changing speech-like mel-cepstra.
std::vector<std::vector<float>> McepFrames(int m) {
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(m + 1));
  for (int f = 0; f < kFrames; ++f) {
    // The log gain swings between 0.3 and 0.7, one cycle in about 63 frames.
    frames[f][0] = 0.5f + 0.2f * std::sin(0.1f * f);
    for (int k = 1; k <= m; ++k) {
      frames[f][k] = 1.5f * std::pow(0.85f, static_cast<float>(k)) * std::cos(0.8f * k + 0.05f * f);
    }
  }
  return frames;
}

// Pulses at 125 Hz plus a little noise.
std::vector<float> Excitation(int samples, int sample_rate) {
  std::vector<float> x(samples);
  // Integer division: 256 samples at 32000 Hz, 128 at 16000. A rate below 125 would give 0 and
  // make the modulo below undefined.
  const int period = sample_rate / 125;
  uint32_t state = 1;
  for (int i = 0; i < samples; ++i) {
    // A linear congruential step that relies on unsigned wraparound. The fixed seed gives every
    // run and every filter form the same noise.
    state = state * 1664525u + 1013904223u;
    // The shift keeps the top 24 bits, which a float holds exactly, so the quotient lies in [0, 1)
    // and the noise in [-25, 25).
    x[i] = (i % period == 0 ? 3000.0f : 0.0f) + 50.0f * ((state >> 8) / 16777216.0f - 0.5f);
  }
  return x;
}

MlsaVocoderParams EnglishVoice() {
  MlsaVocoderParams params;
  params.sample_rate = 32000;
  params.frame_period = 160;
  params.alpha = 0.45f;
  return params;
}

// Times whole passes over the frames. The vocoder is built inside the timed loop, so set-up and
// the first frame count towards the time but not towards the items.
void RunVocoder(benchmark::State& state, MlsaVocoderParams params, int m,
                const std::vector<std::vector<float>>& frames) {
  const std::vector<float> excitation = Excitation(kFrames * params.frame_period,
                                                   params.sample_rate);
  std::vector<int16_t> out(params.frame_period);
  for (auto _ : state) {
    MlsaVocoder vocoder;
    // The order covers the statics and two dynamic windows: for m = 44 it is 3 * 45 - 1 = 134. The
    // filter calls take the static order m alone.
    vocoder.Initialize(params, 3 * (m + 1) - 1, true);
    std::vector<float> frame = frames[0];
    vocoder.FilterFirstFrame(params, frame.data(), m);
    for (int f = 1; f < kFrames; ++f) {
      // FilterNextFrame takes a mutable pointer, so it gets a fresh copy and the frames stay the
      // same for every iteration.
      frame = frames[f];
      vocoder.FilterNextFrame(params, frame.data(), m, out.data(),
                              excitation.data() + f * params.frame_period, true, true);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1) * params.frame_period);
}

void BM_MlsaOrder44At32kHz(benchmark::State& state) {
  RunVocoder(state, EnglishVoice(), 44, McepFrames(44));
}
BENCHMARK(BM_MlsaOrder44At32kHz);

// The bare MLSA filter at order m (range 0) and sample rate (range 1, frame
// period 5 ms), its coefficients moving every sample from frame to frame as
// the vocoder moves them, in three forms: today's scalar filter (mlsadf,
// one Pade section after the other), the sections side by side on the
// processor's vector width and on the portable path; and the direct-form
// baseline: per frame the impulse response (freqt to 512 cepstral
// coefficients, c2ir to 512 taps), convolved directly with the excitation.
float AlphaAt(int sample_rate) {
  return sample_rate <= 16000 ? 0.42f : sample_rate <= 32000 ? 0.45f : 0.55f;
}

// Filter must offer Reset(order) and Filter(sample, coefficients, alpha). All forms share this
// loop, so interpolation costs them the same and the difference between their figures comes from
// the filter.
template <typename Filter>
void RunFilter(benchmark::State& state, Filter* filter) {
  const int m = static_cast<int>(state.range(0));
  const int sample_rate = static_cast<int>(state.range(1));
  const int period = sample_rate / 200;
  const float alpha = AlphaAt(sample_rate);
  std::vector<std::vector<float>> frames = McepFrames(m);
  // Converted in place before the timed loop, so the cost of mc2b is not measured.
  for (std::vector<float>& frame : frames) mc2b(frame.data(), frame.data(), m, alpha);
  const std::vector<float> excitation = Excitation(kFrames * period, sample_rate);
  std::vector<float> b(m + 1), increment(m + 1), out(period);
  for (auto _ : state) {
    filter->Reset(m);
    b = frames[0];
    for (int f = 1; f < kFrames; ++f) {
      // The step starts from the b actually reached, not from frames[f - 1], so rounding errors of
      // the additions do not pile up over the frames.
      for (int i = 0; i <= m; ++i) increment[i] = (frames[f][i] - b[i]) / period;
      const float* x = excitation.data() + f * period;
      for (int s = 0; s < period; ++s) {
        out[s] = filter->Filter(x[s], b.data(), alpha);
        // Stepping after filtering means that the first sample of a frame still uses the
        // coefficients reached at the end of the one before.
        for (int i = 0; i <= m; ++i) b[i] += increment[i];
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1) * period);
}

struct ScalarMlsa {
  int m = 0;
  std::vector<float> delays;
  void Reset(int order) {
    m = order;
    // Sizes the delay line and clears it, so each iteration starts from silence. Later calls with
    // the same order reuse the memory.
    delays.assign(MlsaDelaySize(m, kPadeOrder), 0.0f);
  }
  float Filter(float x, const float* b, float a) {
    return mlsadf(x, b, m, a, kPadeOrder, delays.data());
  }
};

struct SideBySideMlsa {
  // Has no default: it must be set before Reset, which reads it.
  MlsaFilter::Path path;
  MlsaFilter filter;
  void Reset(int order) { filter.Reset(order, kPadeOrder, path); }
  float Filter(float x, const float* b, float a) { return filter.Filter(x, b, a); }
};

// Registers nine pairs, order first and rate second, the order in which range(0) and range(1) are
// read.
void OrdersAndRates(benchmark::internal::Benchmark* b) {
  for (int rate : {16000, 32000, 48000}) {
    for (int m : {24, 34, 44}) b->Args({m, rate});
  }
}

void BM_MlsaScalar(benchmark::State& state) {
  ScalarMlsa filter;
  RunFilter(state, &filter);
}
BENCHMARK(BM_MlsaScalar)->Apply(OrdersAndRates);

void BM_MlsaSideBySideVector(benchmark::State& state) {
  SideBySideMlsa filter;
  filter.path = MlsaFilter::Path::kFastest;
  // Passes the chosen path on so that vectorized() can be asked. The order 1 is a placeholder, as
  // RunFilter resets to the real order.
  filter.Reset(1);
  if (!filter.filter.vectorized()) state.SetLabel("no vector lanes: the portable path");
  RunFilter(state, &filter);
}
BENCHMARK(BM_MlsaSideBySideVector)->Apply(OrdersAndRates);

void BM_MlsaSideBySidePortable(benchmark::State& state) {
  SideBySideMlsa filter;
  filter.path = MlsaFilter::Path::kPortable;
  RunFilter(state, &filter);
}
BENCHMARK(BM_MlsaSideBySidePortable)->Apply(OrdersAndRates);

// The filter is fixed within a frame, without interpolation. Warping and the impulse response are
// computed inside the timed loop, as they are part of this method's cost for each frame.
void BM_DirectFormBaseline(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int sample_rate = static_cast<int>(state.range(1));
  const int period = sample_rate / 200;
  const float alpha = AlphaAt(sample_rate);
  constexpr int kTaps = 512;
  const std::vector<std::vector<float>> frames = McepFrames(m);
  const std::vector<float> excitation = Excitation(kFrames * period, sample_rate);
  SptkWorkspace ws;
  // The history holds the last 511 input samples followed by the current frame, so the oldest tap
  // of the first sample still has input to read.
  std::vector<float> cepstrum(kTaps), h(kTaps), history(kTaps - 1 + period);
  std::vector<int16_t> out(period);
  for (auto _ : state) {
    std::fill(history.begin(), history.end(), 0.0f);
    for (int f = 1; f < kFrames; ++f) {
      // The negative alpha undoes the mel warping and gives a cepstrum on the linear frequency
      // axis.
      freqt(frames[f].data(), m, cepstrum.data(), kTaps - 1, -alpha, &ws);
      c2ir(cepstrum.data(), kTaps, h.data(), kTaps);
      // Source and target overlap when the period is below 511 (80 at 16 kHz). A forward copy is
      // right here because the target starts before the source.
      std::copy(history.end() - (kTaps - 1), history.end(), history.begin());
      std::copy(excitation.begin() + f * period, excitation.begin() + (f + 1) * period,
                history.begin() + kTaps - 1);
      for (int s = 0; s < period; ++s) {
        // Points at the current sample. For s = 0 and k = 511, x[-k] is history[0], the first
        // element.
        const float* x = history.data() + kTaps - 1 + s;
        float y = 0;
        for (int k = 0; k < kTaps; ++k) y += h[k] * x[-k];
        // Limited before the cast, since converting a float outside the int16_t range is
        // undefined.
        out[s] = static_cast<int16_t>(std::max(-32767.0f, std::min(32767.0f, y)));
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1) * period);
}
BENCHMARK(BM_DirectFormBaseline)->Apply(OrdersAndRates);

// Same settings, frames and excitation as BM_MlsaOrder44At32kHz but with mcep_wlf on. The 44 is
// the order of the mel-cepstrum.
void BM_WarpedLatticeOrder40At32kHz(benchmark::State& state) {
  MlsaVocoderParams params = EnglishVoice();
  params.mcep_wlf = true;
  RunVocoder(state, params, 44, McepFrames(44));
}
BENCHMARK(BM_WarpedLatticeOrder40At32kHz);

// Line spectral pairs (static order 24, stage 3, 16 kHz), fixed and
// floating-point conversion.
void BM_MglsaStage3Order24At16kHz(benchmark::State& state) {
  MlsaVocoderParams params;
  params.stage = 3;
  params.gamma = -1.0f / 3;
  // Argument 1 selects the fixed-point conversion, 0 the floating-point one.
  params.fast_lsp2lpc = state.range(0) != 0;
  const int m = 24;
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(m + 1));
  for (int f = 0; f < kFrames; ++f) {
    frames[f][0] = 1.0f;
    for (int k = 1; k <= m; ++k) {
      // Neighbours are pi / 25, about 0.126, apart and the wobble changes a gap by at most about
      // 0.021, so the frequencies stay increasing and inside (0, pi).
      frames[f][k] = static_cast<float>(k * M_PI / (m + 1)) + 0.03f * std::sin(0.7f * k + 0.1f * f);
    }
  }
  RunVocoder(state, params, m, frames);
}
BENCHMARK(BM_MglsaStage3Order24At16kHz)->Arg(1)->Arg(0);

void BM_DispatchedFft(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  std::vector<sonel::dsp::djbfft::cmplx<float>> data(n), out(n);
  for (unsigned i = 0; i < n; ++i) data[i] = {std::sin(0.37f * i), std::cos(1.3f * i)};
  for (auto _ : state) {
    sonel::dsp::djbfft::FFT<float>(data.data(), n, out.data());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat memory as read and changed, so the transform is carried out in each
    // iteration.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DispatchedFft)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048);

// Takes the same input as BM_DispatchedFft but needs n * n complex multiply-adds, about a million
// for n = 1024.
void BM_PlainDft(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  std::vector<std::complex<float>> twiddle(n), in(n), out(n);
  for (unsigned k = 0; k < n; ++k) {
    twiddle[k] = std::polar(1.0f, static_cast<float>(-2 * M_PI * k / n));
    in[k] = {std::sin(0.37f * k), std::cos(1.3f * k)};
  }
  for (auto _ : state) {
    for (unsigned k = 0; k < n; ++k) {
      std::complex<float> sum = 0;
      // The mask is i * k modulo n and needs n to be a power of two: for n = 256, i = 200, k = 3,
      // 600 & 255 = 88.
      for (unsigned i = 0; i < n; ++i) sum += in[i] * twiddle[(i * k) & (n - 1)];
      out[k] = sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainDft)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048);

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

