// The fixed band-pass filters of the band-mixed excitation and the 33-tap
// FIR step that applies a mix of them.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_ME_BANDPASS_FILTERS_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_ME_BANDPASS_FILTERS_H_

#include <vector>

namespace speech {
namespace sonel {
namespace dsp {
namespace me {

// One linear-phase band-pass FIR of 33 taps per aperiodicity band (the
// bands of ApBands at 16000 and 22050 Hz): symmetric about tap 16, taps 0
// and 32 zero, gain 1 inside the band and about 0.5 at its edges. The rows
// of a table add up to a unit impulse at tap 16, so weights w_b and 1 - w_b
// split a signal into two parts that sum back to it (delayed by 16
// samples). Tables are built once, on first use, and only read afterwards.
struct MeBandpassFilters {
  static constexpr int kFilter16kBands = 5;
  static constexpr int kFilter16kDim = 33;
  static constexpr int kFilter22kBands = 7;
  static constexpr int kFilter22kDim = 33;

  // Row b (0 .. kFilter16kBands - 1) of the 16000 Hz table.
  static const float* filter_16k(int b);
  // Row b (0 .. kFilter22kBands - 1) of the 22050 Hz table.
  static const float* filter_22k(int b);
};

// The symmetric 33-tap FIR step with history: keeps the last 33 samples of
// *history (33 zeros when it is new), appends input[0 .. count-1] after them
// (so *history then holds count + 33 samples) and writes, for j < count,
//   output[j] = taps[16] h[j + 17] + sum_{k=1..15} taps[k] (h[j+1+k] + h[j+33-k]),
// h being the history: the filter of taps 0 .. 16 mirrored about tap 16,
// delaying by 16 samples. Taps 0 and 17 .. 32 are not read.
void FilterWithHistory(std::vector<float>* history, const float* input, unsigned count,
                       const float* taps, float* output);

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_ME_BANDPASS_FILTERS_H_
