// speech::sonel::hmm::HmmDebugger: text traces of one synthesized
// utterance: the state durations and voicing of its models (as text or
// into HmmDiagsProto), and a full report of the synthesis parameters and,
// per state, the chosen pdfs, times and decision-tree paths.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DEBUGGER_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DEBUGGER_H_

#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class HmmDebugger {
 public:
  // Nothing is owned; `diags` may be null (Trace then fails).
  HmmDebugger(const UtteranceHmm& models, const SynthParams& params, int num_states,
              const HmmDiags* diags)
      : models_(models), params_(params), num_states_(num_states), diags_(diags) {}

  // Per model a line "<name> <states>" with " %3d %d" (frames, voiced) per
  // state. False when a write fails.
  bool TraceDurs(tts::FileResource* file) const;
  // Per model an HmmModel with its name and per state its frames and
  // voicing.
  bool TraceDurs(HmmDiagsProto* proto) const;
  // The parameters, then per model and state the pdfs, the times, the
  // voicing and the F0 and spectrum tree paths. False after the ERROR
  // "HMM Diagnostics: incorrect number of models!" when the diagnostics do
  // not hold one record per model for both "f0" and "mcp".
  bool Trace(tts::FileResource* file) const;

 private:
  const UtteranceHmm& models_;
  const SynthParams& params_;
  int num_states_;
  const HmmDiags* diags_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DEBUGGER_H_
