#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {

UnitSelectionVoice::~UnitSelectionVoice() = default;

bool UnitSelectionVoice::Initialize(const TreeMap& config) {
  if (config.contains("unit_type")) {
    const std::string* type = config.GetVal("unit_type")->string_value();
    if (type != nullptr && *type == "diphone") diphone_ = true;
  }
  return attributes_.Init(config);
}
UnitSelectionSynthesisState::~UnitSelectionSynthesisState() = default;

}  // namespace sonel
}  // namespace speech
