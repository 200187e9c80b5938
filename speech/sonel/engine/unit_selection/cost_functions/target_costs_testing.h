// Cost weights for tests of the sets' target costs, as a parameter text.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_TESTING_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_TESTING_H_

#include <string>

#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

namespace speech {
namespace sonel {
namespace testing_util {

// Weights with distinct scales: the five flags 1, 2, 4, 8, 16 (in weight
// order), phon_pos scale 3 with default 5, and table i of scale i + 1 with
// default 10 and the cell "labial_velar" 7 on the poa tables.
inline std::string WeightsText() {
  std::string text = "join_function.join_add 1 ; join_function.unit.f0.scale 1 ; "
                     "join_function.unit.mfc.scale 1 ; join_function.unit.htkz.scale 1 ; "
                     "join_function.unit.duration.scale 1 ; join_function.unit.f0.sub.f0 1 ; "
                     "join_function.unit.f0.sub.obstruent_f0 1 ; "
                     "join_function.unit.mfc.sub.mfc 1 ; "
                     "join_function.unit.mfc.sub.obstruent_mfc 1 ;\n";
  const std::string m = "target_function.model.";
  for (int i = 0; i < kModelScales; ++i) {
    text += m + kModelScaleKeys[i] + ".scale " + std::to_string(1 << i) + " ;\n";
  }
  text += m + "joint+segment+this+phon_pos.scale 3 ; " + m +
          "joint+segment+this+phon_pos.sub.default 5 ;\n";
  for (int i = 0; i < kModelTables; ++i) {
    const std::string key = m + kModelTableKeys[i];
    text += key + ".scale " + std::to_string(i + 1) + " ; " + key + ".sub.default 10 ;\n";
    if (std::string(kModelTableKeys[i]).find("poa") != std::string::npos) {
      text += key + ".sub.labial_velar 7 ;\n";
    }
  }
  const std::string u = "target_function.unit.";
  const char* kUnit[] = {"f0", "vowel_f0", "sonorant_f0", "threshold_df0", "dur", "vowel_dur",
                         "threshold_ddur"};
  const char* kValues[] = {"2", "3", "5", "100", "7", "11", "0.1"};
  for (int i = 0; i < 7; ++i) text += u + kUnit[i] + ".scale " + kValues[i] + " ;\n";
  return text + "unit_scoring true ;\n";
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_TARGET_COSTS_TESTING_H_
