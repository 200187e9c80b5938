/*
 * Gathers base types, phone ids, Velkor data and an HMM voice into one object for lookups by name.
 * MakeVelkorVoice() copies what it needs out of a loaded DI voice and passes it to the
 * constructor, which builds the name index. Construction does not validate anything, so Check()
 * has to be called before the parts are used together.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_voice.h"

#include <cstring>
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
  // Reads the member, not the parameter, which has been moved from by now.
  for (size_t i = 0; i < base_types_.size(); ++i) {
    index_.emplace(base_types_[i].name, static_cast<int>(i));  // the first of a name wins
  }
}

bool VelkorVoice::Check() const {
  if (base_types_.empty()) {
    SONEL_ERROR("The voice has no base types");
    return false;
  }
  // hmm_ is dereferenced from here on, so it must not be null.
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

VelkorVoice MakeVelkorVoice(const FastUnitSelectionVoice<DIVoiceTraits>& voice,
                            const LinguisticAttributes& attributes, VelkorData data,
                            const VelkorHmmModels* hmm) {
  const MappedVoice<DIVoiceTraits>& records = voice.records();
  const int prev = ModelFeatureIndex("left+segment+prev+name");
  const int next = ModelFeatureIndex("right+segment+next+name");
  // Code 255 becomes -1, the value VelkorModel uses for no phone; any other code is the phone id
  // itself, so 7 stays 7.
  auto phone = [](uint8_t code) { return code == 255 ? -1 : static_cast<int32_t>(code); };
  std::vector<VelkorBaseType> base_types(records.base_types().size());
  for (uint32_t b = 0; b < records.base_types().size(); ++b) {
    const IOBaseTypeDI& record = records.base_types().at(b);
    // The stored name is a fixed field that may fill all its bytes without a terminating zero, so
    // the length is bounded.
    base_types[b].name.assign(record.name, strnlen(record.name, kBaseTypeNameBytes));
    for (int32_t m : records.models_of(b)) {
      const IOModelDI& model = records.models().at(static_cast<uint32_t>(m));
      base_types[b].models.push_back({model.head.model_id, model.head.unit_count,
                                      phone(model.codes[prev]), phone(model.codes[next])});
    }
  }
  std::map<std::string, int32_t> phone_ids;
  const std::vector<std::string>& names = attributes.phone_mapping().names();
  // A phone's id is its position in the mapping; the model codes must use the same numbering for
  // contexts to compare.
  for (size_t i = 0; i < names.size(); ++i) phone_ids.emplace(names[i], static_cast<int32_t>(i));
  return VelkorVoice(voice.diphone(), std::move(base_types), std::move(phone_ids),
                     std::move(data), hmm);
}

}  // namespace sonel
}  // namespace speech
