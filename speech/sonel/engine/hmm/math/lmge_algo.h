// LmgeAlgo: one minimum-generation-error update of the utterance's state
// models towards time-aligned natural tracks.
//
// Init accumulates, per stream key ("spectrum_natural_align",
// "me_natural_align"), state index and pdf id, the frame count n and the
// weighted errors e (1 - w) with e = generated - natural, and
// e (1 - w) (pdf mean - natural), over the frames of the frame mask (a
// frame outside the mask counts but adds no error). Update then moves each
// seen state's means by -error / n and its log precisions by
// -variance × error / n, and writes the new means and precisions of the
// static dimensions into the generated parameter streams, frame by frame.
//
// Tracks and streams are looked up by key: "spectrum" / "me" (generated) and
// "spectrum_natural_align" / "me_natural_align" (natural). A pair whose
// tracks are absent is skipped, except the spectral one. Failures return
// false after an ERROR line of the engine-core logger. Nothing is owned.
#ifndef SPEECH_SONEL_ENGINE_HMM_MATH_LMGE_ALGO_H_
#define SPEECH_SONEL_ENGINE_HMM_MATH_LMGE_ALGO_H_

#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/math/utterance_mge_weight.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/ling_arch/track.h"

namespace speech {
namespace sonel {
namespace hmm {

// The pdf of one frame: the state index within its model, the pdf id and the
// state's mean vector (static and dynamic).
struct LmgePdf {
  void clear() {
    state = 0;
    pdf = 0;
    mean.clear();
    name.clear();
  }
  int state = 0;
  int pdf = 0;
  std::vector<double> mean;
  std::string name;
};

// 0 for |x| >= 1e19, 1e37 for 0 <= x <= 1e-19, -1e37 for -1e-19 <= x < 0,
// else 1 / x.
double InvertVariance(double x);

class LmgeAlgo {
 public:
  // key -> state index -> pdf id -> one value per dimension.
  using ErrorMap = std::map<int, std::map<int, std::vector<double>>>;

  LmgeAlgo(const BitVector& frame_mask, const StringHashMap<Track*>& tracks,
           const StringHashMap<MlParameterStream*>& streams,
           const UtteranceMgeWeightTcCmp& weights);

  // pdf_lists: one LmgePdf per frame under "spectrum" and "me".
  bool Init(const StringHashMap<std::vector<LmgePdf>>& pdf_lists);
  // Updates the states of `utterance_hmm` and the streams.
  bool Update(UtteranceHmm* utterance_hmm);
  // The mean errors of a key (empty when never seen).
  const ErrorMap& delta_m(const std::string& key) const;

 private:
  void Error(const std::string& key, int dimension, const LmgePdf& pdf, const Track& generated,
             const Track& natural, int frame);
  bool UpdateStream(const std::string& key, int j, MultiSpaceState* state);
  bool UpdateModels(const std::string& key, const UtteranceHmm& utterance_hmm);
  int Dimension(const std::string& key) const;

  const BitVector& frame_mask_;
  const StringHashMap<Track*>& tracks_;
  const StringHashMap<MlParameterStream*>& streams_;
  const UtteranceMgeWeightTcCmp& weights_;
  StringHashMap<ErrorMap> mean_errors_;
  StringHashMap<ErrorMap> variance_errors_;
  StringHashMap<std::map<int, std::map<int, unsigned>>> counts_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_MATH_LMGE_ALGO_H_
