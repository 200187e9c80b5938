// ProsodyTransplanter: moves prosody targets (durations and F0) between the
// units chosen by unit selection and the parametric (HMM) predictions on
// the specifications of a linguistic utterance, or takes them from a
// reference utterance with phone times and an F0 track ("copycat").
//
// Feature maps of a specification (floats unless stated):
//   path_0: what unit selection wrote for the unit on its best path:
//           val_duration_all (phone units), val_duration_left and
//           val_duration_right (diphone halves), val_f0_first,
//           val_f0_leftmid, val_f0_mid, val_f0_rightmid, val_f0_last (Hz);
//   uf:     the parametric prediction (duration, f0_first ... f0_last, read)
//           and the targets written here (val_duration, val_duration_left,
//           val_duration_right, val_mid, val_end, val_f0_start, val_f0_first
//           ... val_f0_last; name, a string);
//   morph:  bools f0 and duration: which transplanted values to impose.
// Values are added or replaced; nothing else of the utterance changes.
//
// Every operation checks what it reads before it writes anything: a missing
// map, key or time fails the call with an ERROR line ("Feature '<key>' not
// defined!") and leaves the utterance unchanged. Stateless; one thread at a
// time per utterance.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_PROSODY_TRANSPLANTER_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_PROSODY_TRANSPLANTER_H_

#include <string>

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"

namespace speech {
namespace sonel {

class ProsodyTransplanter {
 public:
  ProsodyTransplanter() = default;

  // When the first specification has path_0 (unit selection has run):
  // ProsodyUsel2HmmPhone (phone_units) or ProsodyUsel2HmmDiphone. Otherwise
  // ProsodyHmm2UselDiphone for diphone units, and for phone units false
  // after "Transplant prosody for phones voice doesn't exist". False after
  // "Specification is empty!" without specifications.
  bool Transplant(LinguisticUtterance* utt, bool phone_units,
                  const std::string& copycat_type) const;

  // Targets from `reference` (phonemes with "end", and "start" for
  // diphones) and the F0 values in channel 0 of `f0`, sampled at the frame
  // nearest each time. unit_type "phone": specification i takes phoneme i
  // (the first and last specifications get 35 ms); "diphone":
  // specification i takes the diphone from the middle of phoneme i to the
  // middle of phoneme i + 1, negative F0 read as 100 Hz; any other type
  // changes nothing and succeeds. False after an ERROR line when the
  // specification counts differ ("The same utterance length must be
  // chosen: target length = %d original length = %d"), the reference has
  // too few phonemes, a time is missing, or `f0` has no frame or channel.
  bool CopyCat(LinguisticUtterance* utt, const Track& f0, const LinguisticUtterance& reference,
               const std::string& unit_type) const;

  // uf.val_duration = path_0.val_duration_all and uf.val_f0_* = path_0's,
  // then the morph flags for copycat_type: "all" both, "dur" duration,
  // "f0" f0, anything else neither.
  bool ProsodyUsel2HmmPhone(LinguisticUtterance* utt, const std::string& copycat_type) const;
  // The same with uf.val_duration = val_duration_left + val_duration_right.
  bool ProsodyUsel2HmmDiphone(LinguisticUtterance* utt, const std::string& copycat_type) const;
  // uf.name = the specification's "name"; uf.val_duration_left and
  // val_duration_right = half of uf.duration; uf.val_f0_* = uf.f0_*. The
  // morph flags are not touched; copycat_type is not used.
  bool ProsodyHmm2UselDiphone(LinguisticUtterance* utt, const std::string& copycat_type) const;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_PROSODY_TRANSPLANTER_H_
