// Test and benchmark fixtures of the unit-selection search: a voice of set
// D or DI built in code from a few base types, models and units, its
// configuration, and utterances of named specifications. Test-only.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_SEARCH_TESTING_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_SEARCH_TESTING_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs_testing.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {
namespace testing_util {

// Phone units over the test phones; base-type join costs by manner: vowels
// ("none") 0.5, stops and fricatives 1, nasals 0.25, "sil" 0.
inline std::string SearchConfigText() {
  return std::string(VoicePhones()) +
         "\nfeatures.poa { \"labial\" \"velar\" } ;\nfeatures.manner { \"stop\" \"nasal\" } ;\n" +
         WeightsText() +
         "unit_type \"phone\" ; unit_scoring false ; target_distance_scale 1 ;\n"
         "join_function.base_type.none 0.5 ; join_function.base_type.stop 1 ;\n"
         "join_function.base_type.fricative 1 ; join_function.base_type.nasal 0.25 ;\n"
         "join_function.base_type.sil 0 ; join_function.base_type.approximant 0.5 ;\n"
         "join_function.base_type.lateral 0.5 ;\n";
}

struct FixtureUnit {
  int file = 0;
  int prev = -1;
  std::vector<float> mfc_first = std::vector<float>(13, 0.0f);
  std::vector<float> mfc_last = std::vector<float>(13, 0.0f);
  float f0_first = 100, f0_last = 100;
};

// Base types, then models (each over the units added after it), then the
// voice of either set.
class FixtureVoiceBuilder {
 public:
  int AddBaseType(const std::string& name) {
    base_types_.push_back(name);
    return static_cast<int>(base_types_.size()) - 1;
  }
  // A model of `base_type`; `stress` its "left+segment+this+stress" value.
  int AddModel(int base_type, const std::string& stress = "0") {
    models_.push_back({base_type, stress, {}});
    return static_cast<int>(models_.size()) - 1;
  }
  // A unit of the last model; its id.
  int AddUnit(const FixtureUnit& unit) {
    units_.push_back(unit);
    models_.back().units.push_back(static_cast<int>(units_.size()) - 1);
    return static_cast<int>(units_.size()) - 1;
  }
  // `count` units of one recording, each recorded after the one before.
  void AddChain(int count, int file) {
    for (int i = 0; i < count; ++i) {
      FixtureUnit u;
      u.file = file;
      u.prev = i == 0 ? -1 : static_cast<int>(units_.size()) - 1;
      AddUnit(u);
    }
  }

  // The voice, initialised with `config`; null on failure.
  template <typename Traits>
  std::unique_ptr<FastUnitSelectionVoice<Traits>> Build(const TreeMap& config) const {
    FlexibleUnitSelectionVoice flexible;
    if (!BuildFlexible(config, &flexible)) return nullptr;
    auto voice = std::make_unique<FastUnitSelectionVoice<Traits>>();
    if (!voice->FromFlexible(&flexible) || !voice->Initialize(config) ||
        !voice->Init(config, voice->attributes())) {
      return nullptr;
    }
    return voice;
  }

  // The build-time voice the synthesis voices are converted from, into an
  // empty `flexible`.
  bool BuildFlexible(const TreeMap& config, FlexibleUnitSelectionVoice* flexible) const {
    if (!flexible->Initialize(config)) return false;
    FlexibleVoiceBlocks* v = flexible->blocks();
    for (const std::string& name : base_types_) {
      FlexibleBaseType* b = v->base_types.AllocateNew(-1, name);
      b->characterisations.set_ac("frame_mfcstdv_first",
                                  AcousticCharacterisation::FromFrame(std::vector<float>(13, 1)));
      for (const char* key :
           {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first", "val_df0stdv_first"}) {
        b->characterisations.set_ac(key, AcousticCharacterisation::FromVal(1.0f));
      }
    }
    if (!v->models.Reserve(static_cast<int>(models_.size())) ||
        !v->units.Reserve(static_cast<int>(units_.size()))) {
      return false;
    }
    std::vector<int> model_of(units_.size(), 0);
    for (size_t m = 0; m < models_.size(); ++m) {
      FlexibleModel* model = v->models.AllocateNew();
      model->set_model_id(static_cast<int32_t>(m));
      model->set_base_type_id(models_[m].base_type);
      if (model->features() != nullptr) {
        model->features()->set_val("left+segment+this+stress", new Val(models_[m].stress));
      }
      for (int u : models_[m].units) {
        model->AddUnitId(u);
        model_of[u] = static_cast<int>(m);
      }
    }
    for (size_t i = 0; i < units_.size(); ++i) {
      const FixtureUnit& spec = units_[i];
      FlexibleUnit* u = v->units.AllocateNew();
      u->set_id(static_cast<int32_t>(i));
      u->set_model_id(static_cast<uint32_t>(model_of[i]));
      u->set_filename_index(static_cast<uint16_t>(spec.file));
      u->set_start_pm(static_cast<uint16_t>(1000 + 10 * i));
      u->set_prev_unit_id(spec.prev);
      const std::pair<const char*, float> values[] = {{"val_f0_first", spec.f0_first},
                                                      {"val_f0_last", spec.f0_last},
                                                      {"val_f0_leftmid", 100},
                                                      {"val_f0_rightmid", 100},
                                                      {"val_f0_mid", 100},
                                                      {"val_duration_left", 0.05f},
                                                      {"val_duration_right", 0.05f}};
      for (const auto& [key, value] : values) {
        u->characterisations.set_ac(key, AcousticCharacterisation::FromVal(value));
      }
      u->characterisations.set_ac("frame_mfc_first",
                                  AcousticCharacterisation::FromFrame(spec.mfc_first));
      u->characterisations.set_ac("frame_mfc_last",
                                  AcousticCharacterisation::FromFrame(spec.mfc_last));
    }
    return true;
  }

 private:
  struct Model {
    int base_type;
    std::string stress;
    std::vector<int> units;
  };
  std::vector<std::string> base_types_;
  std::vector<Model> models_;
  std::vector<FixtureUnit> units_;
};

// Appends specifications named `names` with "phone_num" i and an "mf" map
// of the given stress ("0" when `stress` is shorter).
inline void AppendSpecifications(const std::vector<std::string>& names,
                                 LinguisticUtterance* utterance,
                                 const std::vector<std::string>& stress = {}) {
  for (size_t i = 0; i < names.size(); ++i) {
    LinguisticItem* item = utterance->specifications()->Append();
    item->set("name", names[i]);
    item->set("phone_num", static_cast<int>(i));
    item->features().add("mf")->set_val("left+segment+this+stress",
                                        new Val(i < stress.size() ? stress[i] : "0"));
  }
}

// The unit id of an item's "path_<n>", or -1.
inline int PathUnit(const LinguisticItem& item, int n = 0) {
  const std::string key = "path_" + std::to_string(n);
  if (!item.contains(key) || item.GetVal(key)->feats() == nullptr) return -1;
  const TreeMap& path = *item.GetVal(key)->feats();
  return path.contains("unit_id") ? static_cast<int>(path.GetVal("unit_id")->int_value()) : -1;
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_SEARCH_TESTING_H_
