// hmm::Lmge: minimum-generation-error refinement of an utterance's
// generated mel-cepstra and mixed-excitation parameters against natural
// tracks of the same utterance.
//
// The natural tracks come with the utterance: its sentence controls hold a
// map "lmge" whose entries "spectrum" and "me" point (VOID values, not
// owned) at the natural Tracks. The configuration's "lmge" map holds the
// weight scales "s_l", "s_m", "s_u", "iterations" (default 3),
// "swop_frame_shift" (samples; the frame shift is that over the top-level
// "engine_sample_rate"), "cepstral_warping" ("time" aligns the natural
// tracks to the generated ones by dynamic time warping) and "use_join_cost".
//
// The converter fills pdfs() with one Pdf per frame of each stream, calls
// Init with its generated streams, then Update. Each iteration copies the
// streams into tracks, builds the join weights from the segments' "uf"
// "val_duration", aligns (or takes the natural tracks as they are), moves
// the state models (LmgeAlgo) and regenerates the streams. The diagnostics
// get one row per spectral dimension with one value per iteration: the
// mean over the states of that iteration's accumulated mean error.
//
// Failures return false after an ERROR line of the engine-core logger; the
// streams then hold the parameters of the last completed iteration.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LMGE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LMGE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/math/lmge_algo.h"
#include "speech/sonel/engine/hmm/math/utterance_mge_weight.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"

namespace speech {
namespace sonel {
namespace hmm {

class Lmge {
 public:
  using Pdf = LmgePdf;
  struct Ids {
    static const char kSpectrumId[];
    static const char kMeId[];
    static const char kSpectrumNaturalAlignId[];
    static const char kMeNaturalAlignId[];
  };

  // `config` and `utterance` must outlive the object; `diphone` when the
  // configuration's "unit_type" is "diphone".
  Lmge(const TreeMap& config, const LinguisticUtterance& utterance, bool diphone);
  ~Lmge();

  // One Pdf per frame under Ids::kSpectrumId and Ids::kMeId.
  StringHashMap<std::vector<Pdf>>* mutable_pdfs() { return &pdfs_; }

  // `me` may be null. False after an ERROR line when the utterance has no
  // natural spectrum track or the frame shift is unusable.
  bool Init(MlParameterStream* spectrum, MlParameterStream* me);
  // Runs the iterations (see above); `diags` may be null.
  bool Update(const BitVector& voicing, UtteranceHmm* utterance_hmm,
              const MlParameterGenerator& generator, LmgeDiags* diags);

  // The track `name` (created on first use) = the stream's static rows.
  bool ToTrack(const MlParameterStream& stream, const std::string& name);
  // Aligns the natural tracks to the generated ones when "cepstral_warping"
  // is "time"; true at once otherwise.
  bool Align();

  const Track* track(const std::string& name) const;

 private:
  Track* MutableTrack(const std::string& name);
  // The natural tracks, unaligned, under their "_natural_align" names.
  void CopyNatural();

  StringHashMap<std::vector<Pdf>> pdfs_;
  const TreeMap& config_;
  const TreeMap* lmge_config_ = nullptr;
  const LinguisticUtterance& utterance_;
  StringHashMap<const Track*> natural_;
  std::map<std::string, std::unique_ptr<Track>> owned_tracks_;
  StringHashMap<Track*> tracks_;
  std::vector<double> scales_;
  bool diphone_;
  std::unique_ptr<UtteranceMgeWeightTcCmp> weights_;
  int iterations_ = 3;
  StringHashMap<MlParameterStream*> streams_;
  float frame_shift_ = 0.0f;
  const Track* natural_spectrum_ = nullptr;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_LMGE_H_
