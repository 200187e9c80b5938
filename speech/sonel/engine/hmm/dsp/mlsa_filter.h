// MlsaFilter: the MLSA filter of mlsadf (sptk.h) with its Pade sections
// computed side by side.
//
// Within one sample the Pade sections of a stage do not depend on each
// other: each reads the previous sample's output of the section before. So
// the second stage's sections, each a chain of dependent multiply-adds along
// the coefficients, run together, one section per lane, with the same
// scalar operations in the same order per section and the outputs summed in
// mlsadf's order: every sample equals mlsadf's bit for bit. The lanes are
// 256-bit vectors where the processor has them (x86 with AVX2, chosen at
// run time), otherwise interleaved scalar chains (the portable path, also
// used on 32-bit ARM). No fused multiply-add is used on either path.
//
// Use: Reset with the order before the first sample of an utterance, then
// Filter every sample. A filter is used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_FILTER_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_FILTER_H_

#include <vector>

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

class MlsaFilter {
 public:
  MlsaFilter() = default;
  MlsaFilter(const MlsaFilter&) = delete;
  MlsaFilter& operator=(const MlsaFilter&) = delete;

  enum class Path {
    kFastest,   // vector lanes when the processor has them
    kPortable,  // interleaved scalar chains
  };

  // Sizes and zeroes the state for coefficients b[0..m] (m >= 1) and Pade
  // order pd (0 .. 5).
  void Reset(int m, int pd, Path path = Path::kFastest);

  // One sample through the filter of coefficients b[0..m] (b[0] unused, as
  // in mlsadf) with all-pass constant a: the value mlsadf(x, b, m, a, pd, d)
  // returns for the same history.
  float Filter(float x, const float* b, float a);

  // True when Filter runs in vector lanes.
  bool vectorized() const { return vector_; }

 private:
  // The second stage's sections of one sample on the portable path: per
  // lane j < pd, input in[j] (the previous sample's output of section j),
  // out[j] its output; e holds (m + 2) rows of 8 delays, row k for delay k
  // of every section.
  static void PortableSections(const float* in, const float* b, int m, float a, int pd,
                               float* e, float* out);

  int m_ = 0;
  int pd_ = 0;
  bool vector_ = false;
  // The vector path's inputs of the next sample, one per lane.
  alignas(32) float lanes_in_[8] = {};
  std::vector<float> first_;   // first stage: delays [0..pd], outputs [pd+1 .. 2pd+1]
  std::vector<float> second_;  // section outputs pt[0..pd], then the lanes' inputs
  std::vector<float> delays_;  // (m + 2) x kLanes, lane-major, from rows_
  float* rows_ = nullptr;      // the first row, on a 32-byte boundary
  const float* pade_ = nullptr;
};

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_MLSA_FILTER_H_
