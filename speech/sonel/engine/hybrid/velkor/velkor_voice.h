// VelkorVoice: what the Velkor target cost reads of a unit-selection voice
// scored through its HMM voice: the base types with their models (id, unit
// count, phone ids of the previous and next context), the diphone flag and
// phone map, the Velkor data (velkor_data.h) and the HMM voice's trees and
// duration pools (VelkorHmmModels).
// MakeVelkorVoice builds one from a loaded DI voice: its base types in
// stored order with their selectable models, each model's previous and next
// context phones from its coded "left+segment+prev+name" and
// "right+segment+next+name", the phone map of its attributes.
//
// The cost scores each specification's own "hmm_label" over all N states,
// whatever the voice's unit type. A diphone a-b is described by the label
// of its right phone b (its HMM model, all N states): the diphone holds
// b's first half, and b's full-context label names a as its left
// neighbour, so the label tells the left half's phone too. The Velkor data
// of a diphone model is built from that same right-phone label.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_VOICE_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_VOICE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {

struct VelkorModel {
  int32_t id = 0;
  uint16_t unit_count = 0;
  int32_t prev_phone = -1;
  int32_t next_phone = -1;
};

struct VelkorBaseType {
  std::string name;
  std::vector<VelkorModel> models;
};

class VelkorVoice {
 public:
  // `hmm` is not owned and must outlive the voice.
  VelkorVoice(bool diphone, std::vector<VelkorBaseType> base_types,
              std::map<std::string, int32_t> phone_ids, VelkorData data,
              const VelkorHmmModels* hmm);

  // False after an ERROR line when the voice has no base types, the data's
  // state count differs from the HMM voice's, or a stored stream's model
  // type is not in the HMM voice.
  bool Check() const;

  bool diphone() const { return diphone_; }
  // The base type named `name` (a binary search by name), or -1.
  int FindBaseType(const std::string& name) const;
  const std::vector<VelkorBaseType>& base_types() const { return base_types_; }
  // The phone id of `name`, or -1.
  int32_t PhoneId(const std::string& name) const;
  const VelkorData& data() const { return data_; }
  const VelkorHmmModels& hmm() const { return *hmm_; }
  bool supra_segmental() const { return hmm_->has_model_type(4); }

 private:
  bool diphone_;
  std::vector<VelkorBaseType> base_types_;  // stored order; index_ sorts by name
  std::map<std::string, int> index_;
  std::map<std::string, int32_t> phone_ids_;
  VelkorData data_;
  const VelkorHmmModels* hmm_;
};

// The Velkor voice of `voice` (loaded, not owned) with `data` over `hmm`;
// `hmm` must outlive it. Check() tells whether the three fit.
VelkorVoice MakeVelkorVoice(const FastUnitSelectionVoice<DIVoiceTraits>& voice,
                            const LinguisticAttributes& attributes, VelkorData data,
                            const VelkorHmmModels* hmm);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_VOICE_H_
