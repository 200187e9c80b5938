// The engine-core pieces that the module-system specification stage drives
// but that live with unit selection and HMM synthesis: the specification
// step (speech::sonel::AddSpecification) and the HMM labelling of a
// module-system utterance. Each is reached through a hook that its owner
// installs at load time:
//
//   const Sonel2SpecificationAdderRegistration kRegistration(&NewMyAdder);
//
// speech/sonel2/modules/add_specification installs both: the engine core's
// AddSpecification and HmmLabelGenerator's module-system Add.
// Without an installed specification step, building a
// Sonel2AddSpecificationResource fails ("Failed to initialize
// specification"); without an HMM labeller, the stage fails on HMM feature
// sets ("Failed to add HMM features!"). Hooks are installed before any
// pipeline is built and only read afterwards.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_SPECIFICATION_HOOKS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_SPECIFICATION_HOOKS_H_

#include <memory>

#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/hmm/labels/hmm_features.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/utterance/features.pb.h"

namespace speech {
namespace tts {

// Adds the specification stream, with the feature data of its feature set,
// to a module-system utterance.
class Sonel2SpecificationAdder {
 public:
  virtual ~Sonel2SpecificationAdder() = default;
  // Diphone units instead of phones; set before Setup.
  virtual void set_diphone_mode(bool diphone) = 0;
  // Keeps what it needs of `phonology` and `feature_set`; false on failure.
  virtual bool Setup(const Phonology& phonology, const FeatureSet& feature_set) = 0;
  // Adds the specifications to `utterance`; false after logging why.
  virtual bool Run(sonel::Utterance* utterance, bool use_central_state_mid) const = 0;
};

using Sonel2SpecificationAdderFactory = std::unique_ptr<Sonel2SpecificationAdder> (*)();

// Adds the HMM label features of `hmm_features` to a module-system
// utterance; false after logging why.
using Sonel2HmmLabelAdder = bool (*)(const HmmFeatures& hmm_features,
                                     sonel::Utterance* utterance);

// Install a hook (null removes it) and return the previous one.
Sonel2SpecificationAdderFactory SetSonel2SpecificationAdderFactory(
    Sonel2SpecificationAdderFactory factory);
Sonel2HmmLabelAdder SetSonel2HmmLabelAdder(Sonel2HmmLabelAdder adder);

// A new specification step, or null when none is installed.
std::unique_ptr<Sonel2SpecificationAdder> NewSonel2SpecificationAdder();
// The installed HMM labeller, or null.
Sonel2HmmLabelAdder GetSonel2HmmLabelAdder();

// Installs a hook from a static initialiser.
struct Sonel2SpecificationAdderRegistration {
  explicit Sonel2SpecificationAdderRegistration(Sonel2SpecificationAdderFactory factory) {
    SetSonel2SpecificationAdderFactory(factory);
  }
};
struct Sonel2HmmLabelAdderRegistration {
  explicit Sonel2HmmLabelAdderRegistration(Sonel2HmmLabelAdder adder) {
    SetSonel2HmmLabelAdder(adder);
  }
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_SPECIFICATION_HOOKS_H_
