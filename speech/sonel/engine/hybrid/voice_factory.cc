/*
 * Picks a voice class from four text parameters and initializes it. Make() reads the parameters
 * and either creates an uninitialized voice or logs why it refuses; Manufacture() then runs
 * Initialize() and hands the voice out only if that succeeds.
 */
#include "speech/sonel/engine/hybrid/voice_factory.h"

#include <memory>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {
namespace {

// The required text under `key`; false after an ERROR line.
bool RequiredText(const TreeMap& config, const char* key, std::string* value) {
  const Val* val = config.GetVal(key);
  // Silent here, because GetVal() logs the missing key itself.
  if (val == nullptr) return false;
  if (val->string_value() == nullptr) {
    SONEL_ERROR("Feature '%s' is no text", key);
    return false;
  }
  *value = *val->string_value();
  return true;
}

// The synthesis voice of `set`, or null.
UnitSelectionVoice* FastVoice(const std::string& set) {
  if (set == "D") return new DUnitSelectionVoice;
  if (set == "DI") return new DIUnitSelectionVoice;
  return nullptr;
}

UnitSelectionVoice* Make(const TreeMap& config, bool fast) {
  std::string synthesis, target, set, prosody;
  // All four are read before any choice is made, so a missing prosody_method refuses even a
  // configuration that would not use it. Reading stops at the first failure.
  if (!RequiredText(config, "synthesis_method", &synthesis) ||
      !RequiredText(config, "target_cost_method", &target) ||
      !RequiredText(config, "cost_function_set", &set) ||
      !RequiredText(config, "prosody_method", &prosody)) {
    return nullptr;
  }
  static const char kVelkor[] = "Velkor is currently not supported on Android!";
  // Only the target cost method counts for the flexible voice: "hmm" with "manhattan" and an
  // unknown set still gives one.
  if (!fast) {
    if (target == "manhattan") return new FlexibleUnitSelectionVoice;
    if (target == "velkor") {
      SONEL_ERROR("%s", kVelkor);
    } else {
      SONEL_ERROR("Unsupported flexible target cost method \"%s\"", target.c_str());
    }
    return nullptr;
  }
  if (synthesis == "unit_selection") {
    if (target == "manhattan") {
      UnitSelectionVoice* voice = FastVoice(set);
      if (voice == nullptr) SONEL_ERROR("Feature set '%s' unsupported for Manhattan", set.c_str());
      return voice;
    }
    if (target == "velkor") {
      SONEL_ERROR("%s", kVelkor);
    } else {
      SONEL_ERROR("Target cost method '%s' unsupported", target.c_str());
    }
    return nullptr;
  }
  // The target cost method is not looked at in this branch; the prosody method decides instead.
  if (synthesis == "hmm") {
    if (prosody != "unit_selection") {
      SONEL_ERROR("Invalid prosody method '%s' for HMM", prosody.c_str());
      return nullptr;
    }
    UnitSelectionVoice* voice = FastVoice(set);
    if (voice == nullptr) SONEL_ERROR("Feature set '%s' unsupported for Pimlo", set.c_str());
    return voice;
  }
  if (synthesis == "tavrin") {
    SONEL_ERROR("%s", kVelkor);
  } else {
    SONEL_ERROR("Synthesis method '%s' unsupported", synthesis.c_str());
  }
  return nullptr;
}

}  // namespace

UnitSelectionVoice* VoiceFactory::Manufacture(const TreeMap& config, bool fast) {
  // Holds the voice until Initialize() has passed, so a failing one is deleted on return;
  // release() then gives it to the caller.
  std::unique_ptr<UnitSelectionVoice> voice(Make(config, fast));
  if (voice == nullptr) return nullptr;
  if (!voice->Initialize(config)) {
    SONEL_ERROR("Failed to initialize unit selection voice!");
    return nullptr;
  }
  return voice.release();
}

}  // namespace sonel
}  // namespace speech
