// Synthesis filters of the HMM vocoder, in samples per second, beside a
// direct-form baseline: each frame's minimum-phase impulse response (512
// taps, from the mel-cepstrum by frequency warping and the cepstrum to
// impulse response recursion) convolved directly with the excitation. Also
// the size-dispatched FFT against the plain DFT.
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

constexpr int kFrames = 100;

// Slowly changing speech-like mel-cepstra.
std::vector<std::vector<float>> McepFrames(int m) {
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(m + 1));
  for (int f = 0; f < kFrames; ++f) {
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
  const int period = sample_rate / 125;
  uint32_t state = 1;
  for (int i = 0; i < samples; ++i) {
    state = state * 1664525u + 1013904223u;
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

void RunVocoder(benchmark::State& state, MlsaVocoderParams params, int m,
                const std::vector<std::vector<float>>& frames) {
  const std::vector<float> excitation = Excitation(kFrames * params.frame_period,
                                                   params.sample_rate);
  std::vector<int16_t> out(params.frame_period);
  for (auto _ : state) {
    MlsaVocoder vocoder;
    vocoder.Initialize(params, 3 * (m + 1) - 1, true);
    std::vector<float> frame = frames[0];
    vocoder.FilterFirstFrame(params, frame.data(), m);
    for (int f = 1; f < kFrames; ++f) {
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

// The baseline: per frame freqt (alpha -> 0, 512 coefficients) and c2ir
// (512 taps), then a direct convolution with the excitation.
void BM_DirectFormBaselineOrder44At32kHz(benchmark::State& state) {
  const MlsaVocoderParams params = EnglishVoice();
  const int m = 44;
  constexpr int kTaps = 512;
  const std::vector<std::vector<float>> frames = McepFrames(m);
  const std::vector<float> excitation = Excitation(kFrames * params.frame_period,
                                                   params.sample_rate);
  SptkWorkspace ws;
  std::vector<float> cepstrum(kTaps), h(kTaps), history(kTaps - 1 + params.frame_period);
  std::vector<int16_t> out(params.frame_period);
  for (auto _ : state) {
    std::fill(history.begin(), history.end(), 0.0f);
    for (int f = 1; f < kFrames; ++f) {
      freqt(frames[f].data(), m, cepstrum.data(), kTaps - 1, -params.alpha, &ws);
      c2ir(cepstrum.data(), kTaps, h.data(), kTaps);
      std::copy(history.end() - (kTaps - 1), history.end(), history.begin());
      std::copy(excitation.begin() + f * params.frame_period,
                excitation.begin() + (f + 1) * params.frame_period, history.begin() + kTaps - 1);
      for (int s = 0; s < params.frame_period; ++s) {
        const float* x = history.data() + kTaps - 1 + s;
        float y = 0;
        for (int k = 0; k < kTaps; ++k) y += h[k] * x[-k];
        out[s] = static_cast<int16_t>(std::max(-32767.0f, std::min(32767.0f, y)));
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1) * params.frame_period);
}
BENCHMARK(BM_DirectFormBaselineOrder44At32kHz);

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
  params.fast_lsp2lpc = state.range(0) != 0;
  const int m = 24;
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(m + 1));
  for (int f = 0; f < kFrames; ++f) {
    frames[f][0] = 1.0f;
    for (int k = 1; k <= m; ++k) {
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
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DispatchedFft)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048);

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

