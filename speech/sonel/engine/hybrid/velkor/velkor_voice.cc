#include "speech/sonel/engine/hybrid/velkor/velkor_voice.h"

#include <utility>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

VelkorVoice::VelkorVoice(bool diphone, std::vector<VelkorBaseType> base_types,
                         std::map<std::string, int32_t> phone_ids, VelkorData data,
                         const VelkorHmmModels* hmm)
    : diphone_(diphone),
      base_types_(std::move(base_types)),
      phone_ids_(std::move(phone_ids)),
      data_(std::move(data)),
      hmm_(hmm) {
  for (size_t i = 0; i < base_types_.size(); ++i) {
    index_.emplace(base_types_[i].name, static_cast<int>(i));  // the first of a name wins
  }
}

bool VelkorVoice::Check() const {
  if (base_types_.empty()) {
    SONEL_ERROR("The voice has no base types");
    return false;
  }
  if (data_.num_states != hmm_->num_states()) {
    SONEL_ERROR("Velkor data has %u states, the HMM voice %u", data_.num_states,
                hmm_->num_states());
    return false;
  }
  for (const VelkorStream& stream : data_.streams) {
    if (!hmm_->has_model_type(VelkorStreamModelType(stream.id))) {
      SONEL_ERROR("Velkor stream %d has no trees in the HMM voice", stream.id);
      return false;
    }
  }
  return true;
}

int VelkorVoice::FindBaseType(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

int32_t VelkorVoice::PhoneId(const std::string& name) const {
  auto it = phone_ids_.find(name);
  return it == phone_ids_.end() ? -1 : it->second;
}

}  // namespace sonel
}  // namespace speech
