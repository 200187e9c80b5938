/*
 * Keeps two process-wide function pointers, both null at first, behind setters that swap them and
 * getters that read them. Access takes no lock, so the installing has to be over before other
 * threads read.
 */
#include "speech/tts/engine/pipeline/specification/sonel2_specification_hooks.h"

namespace speech {
namespace tts {
namespace {

// Function-local, so that registrations from static initialisers of any
// translation unit find them constructed.
Sonel2SpecificationAdderFactory& AdderFactory() {
  static Sonel2SpecificationAdderFactory factory = nullptr;
  return factory;
}

Sonel2HmmLabelAdder& HmmLabelAdder() {
  static Sonel2HmmLabelAdder adder = nullptr;
  return adder;
}

}  // namespace

Sonel2SpecificationAdderFactory SetSonel2SpecificationAdderFactory(
    Sonel2SpecificationAdderFactory factory) {
  // Read before the overwrite, so that a caller can later reinstall what it replaced.
  const Sonel2SpecificationAdderFactory previous = AdderFactory();
  AdderFactory() = factory;
  return previous;
}

Sonel2HmmLabelAdder SetSonel2HmmLabelAdder(Sonel2HmmLabelAdder adder) {
  const Sonel2HmmLabelAdder previous = HmmLabelAdder();
  HmmLabelAdder() = adder;
  return previous;
}

std::unique_ptr<Sonel2SpecificationAdder> NewSonel2SpecificationAdder() {
  // Every call runs the factory again and passes ownership of the result to the caller.
  return AdderFactory() != nullptr ? AdderFactory()() : nullptr;
}

Sonel2HmmLabelAdder GetSonel2HmmLabelAdder() { return HmmLabelAdder(); }

}  // namespace tts
}  // namespace speech
