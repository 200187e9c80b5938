// The pole-scaling postfilter's data and its whole-utterance form.
//
// PoleScalingMcepPostfilterPreProcessor reads a scale file (one strength rho
// per triphone and HMM state) and gives every frame of an utterance its rho;
// the vocoder's per-frame postfilter (PoleScalingPostfilter) or the
// whole-stream PoleScalingMcepPostfilter then scales the frames'
// mel-cepstra with it.
//
// Scale file: plain text; a line that does not begin with "{" is ignored.
// An entry line is "{", six characters that are not read, the triphone name
// up to the first " -", that blank, "-" and one more character, the decimal
// HMM state index, "}=" and the comma-separated values up to the first
// blank; only a state's first value is used. A negative index, or one of
// kMaxStateIndex or more, makes the line ignored; a value that does not
// read as a finite number counts as 0 and is logged.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_POLE_SCALING_MCEP_POSTFILTER_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_POLE_SCALING_MCEP_POSTFILTER_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/hmm/dsp/pole_scaling_postfilter.h"

namespace speech {
namespace sonel {
namespace hmm {

class PoleScalingMcepPostfilterPreProcessor {
 public:
  static constexpr long kMaxStateIndex = 64;

  // One model of an utterance: its HMM label and its states' durations in
  // frames.
  struct Model {
    std::string name;
    std::vector<unsigned> state_durations;
  };

  // LoadScaleFactorsFromFile(path).
  bool Initialise(const std::string& path);
  // Fills the scale table; false (with "failed to open scale file %s for
  // reading") only when the file cannot be opened.
  bool LoadScaleFactorsFromFile(const std::string& path);

  // The triphone name of an HMM label: from the second character up to the
  // first "=" (^k-a+t=... gives k-a+t, <p^k-a+t=o>... gives p^k-a+t); the
  // centre phone (between "-" and "+") goes to *centre when not null.
  std::string GetTriPhoneName(const std::string& model_name, std::string* centre) const;

  // One {rho} per frame of the models in order: 0 for models centred on
  // "sil", for a triphone without an entry (logged) and for a state without
  // a value.
  void Compute(const std::vector<Model>& models, std::vector<std::vector<float>>* per_frame) const;

  // The table: triphone -> per state -> values.
  const std::unordered_map<std::string, std::vector<std::vector<float>>>& scale_factors() const {
    return scale_factors_;
  }

 private:
  std::unordered_map<std::string, std::vector<std::vector<float>>> scale_factors_;
};

// The postfilter applied to a whole utterance's mel-cepstra at once.
class PoleScalingMcepPostfilter {
 public:
  // As PoleScalingPostfilter::Initialise.
  void Initialise(float scale, bool deemphasis, bool high_pass);
  bool ScaleFactorsFromRo(float rho, unsigned n, std::vector<float>* factors) const;

  // c[t][k] += F[k] weight for k = 1 .. n-1 of every frame, F the
  // de-emphasis cepstrum. False, changing nothing, when a frame has more
  // than 40 coefficients.
  bool AddMcepFilter(float weight, std::vector<std::vector<float>>* frames) const;

  // Filters frame u - 1 with the smoothed rho of per_frame[u] for u = 1 ..
  // N - 1 (N = per_frame.size()); the last frame is not filtered. A frame
  // without a value counts as rho 0. False, changing nothing, when a frame
  // has more than 40 coefficients.
  bool Apply(const std::vector<std::vector<float>>& per_frame,
             std::vector<std::vector<float>>* frames) const;

 private:
  PoleScalingPostfilter filter_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_POLE_SCALING_MCEP_POSTFILTER_H_
