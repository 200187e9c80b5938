/*
 * Gives modules their default behaviour and keeps the map from module names to creators. The two
 * base Run overloads mirror each other: each converts the utterance, reaches the module's own
 * overload by virtual dispatch, and converts the result back. Registration objects fill the map
 * during static initialisation, and Manufacture looks names up in it later.
 */
#include "speech/sonel2/controller/tts_module.h"

#include <memory>

#include "speech/portable/compat/logging.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace sonel {
namespace {

// Constant-initialised, so registrations during static initialisation in
// any order find them ready.
TTSModuleFactory::Mapping* registry = nullptr;
bool registry_deleted = false;

}  // namespace

bool TTSModule::Setup(const ProjectFile* /*project*/) { return true; }

bool TTSModule::RunsOnSonel2Utterance() const { return true; }

bool TTSModule::Run(Utterance* utterance) const {
  // Stops a module that overrides neither overload: without the checks the two adapters would call
  // each other without end.
  CHECK(!RunsOnSonel2Utterance())
      << "If this module runs on the sonel2 utterance, this method must be "
      << "overridden.";
  tts::Utterance pipeline_form;
  if (!tts::ConvertFromSonel2Utterance(utterance->utterance_proto(), &pipeline_form,
                                       tts::Specification::NONE)) {
    return false;
  }
  // Goes through RunOnPipelineForm, not Run, so that an override of it also gets the unconverted
  // utterance.
  if (!RunOnPipelineForm(*utterance, &pipeline_form)) return false;
  return tts::ConvertToSonel2Utterance(pipeline_form, utterance->mutable_utterance_proto(),
                                       tts::Specification::NONE);
}

bool TTSModule::Run(tts::Utterance* utterance) const {
  CHECK(RunsOnSonel2Utterance())
      << "If this module runs on the the speech/tts utterance, this method "
      << "must be overridden.";
  UtteranceP converted;
  if (!tts::ConvertToSonel2Utterance(*utterance, &converted, tts::Specification::NONE)) {
    return false;
  }
  Utterance module_form(converted);
  if (!Run(&module_form)) return false;
  return tts::ConvertFromSonel2Utterance(module_form.utterance_proto(), utterance,
                                         tts::Specification::NONE);
}

bool TTSModule::RunOnPipelineForm(const Utterance& /*module_form*/,
                                  tts::Utterance* utterance) const {
  return Run(utterance);
}

bool TTSModule::LoadProtocolBuffer(const ProjectFile* project, const char* name,
                                   google::protobuf::MessageLite* message) const {
  return system_->LoadProtocolBuffer(*project, name, message);
}

TTSModuleFactory::TTSModuleFactory(const std::string& name, Creator creator) {
  Mapping* map = mapping();
  // emplace leaves an existing entry untouched. After the registry is deleted the map is null and
  // the registration is dropped silently.
  if (map != nullptr) map->emplace(name, creator);
}

TTSModuleFactory::~TTSModuleFactory() {
  // The first factory destroyed frees the map for all of them; later destructors delete a null
  // pointer, which does nothing.
  delete registry;
  registry = nullptr;
  registry_deleted = true;
}

TTSModuleFactory::Mapping* TTSModuleFactory::mapping() {
  // The flag tells a registry not yet created from one already deleted, as both leave the pointer
  // null. Without it a late lookup would allocate a new map.
  if (registry == nullptr && !registry_deleted) registry = new Mapping;
  return registry;
}

TTSModule* TTSModuleFactory::Manufacture(const std::string& name, const TTSSystem* system) {
  const Mapping* map = mapping();
  if (map == nullptr) return nullptr;
  const auto it = map->find(name);
  if (it == map->end()) return nullptr;
  return it->second(system);
}

}  // namespace sonel
}  // namespace speech
