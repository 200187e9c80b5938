// speech::sonel::TTSModule: one named engine-core text-processing step
// (tokenization, verbalization, pronunciation, ...), and
// speech::sonel::TTSModuleFactory, the registry that makes a module from its
// name.
//
// A module works on one of two utterance forms, which it declares with
// RunsOnSonel2Utterance(): the module-system utterance (the default) or the
// pipeline utterance. It overrides Run for that form; the other Run is an
// adapter that converts, runs and converts back (a conversion that fails
// makes it return false). Calling the adapter of the declared form is a
// programming error and aborts.
//
// A module registers itself once, at load time, beside its definition:
//
//   static TTSModuleFactory register_pronounce("pronounce",
//                                              &CreateTTSModule<PronounceModule>);
//
// The first registration of a name wins.
#ifndef SPEECH_SONEL2_CONTROLLER_TTS_MODULE_H_
#define SPEECH_SONEL2_CONTROLLER_TTS_MODULE_H_

#include <map>
#include <string>

#include "google/protobuf/message_lite.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace sonel {

class TTSSystem;

class TTSModule {
 public:
  // `system` (not owned) outlives the module.
  explicit TTSModule(const TTSSystem* system) : system_(system) {}
  TTSModule(const TTSModule&) = delete;
  TTSModule& operator=(const TTSModule&) = delete;
  virtual ~TTSModule() = default;

  // Loads the module's data; the base has none and succeeds.
  virtual bool Setup(const ProjectFile* project);
  // Runs on the module-system utterance. The base adapter converts to the
  // pipeline form and back around Run(tts::Utterance*).
  virtual bool Run(Utterance* utterance) const;
  // Runs on the pipeline utterance. The base adapter converts to the
  // module-system form and back around Run(Utterance*).
  virtual bool Run(tts::Utterance* utterance) const;
  // Runs a module of the pipeline form on `utterance`, the pipeline form of
  // `module_form` (whose items may be stale: only what the conversion does
  // not carry, such as its user lexicon, is read from it). The module runner
  // calls this; the base calls Run(utterance).
  virtual bool RunOnPipelineForm(const Utterance& module_form, tts::Utterance* utterance) const;
  // True (the base) when the module works on the module-system utterance.
  virtual bool RunsOnSonel2Utterance() const;

  // Reads the data file the project names under `name` (binary protobuf),
  // through the system.
  bool LoadProtocolBuffer(const ProjectFile* project, const char* name,
                          google::protobuf::MessageLite* message) const;

 protected:
  const TTSSystem* system() const { return system_; }

 private:
  const TTSSystem* system_;
};

class TTSModuleFactory {
 public:
  typedef TTSModule* (*Creator)(const TTSSystem* system);
  typedef std::map<std::string, Creator> Mapping;

  // Registers `creator` under `name` unless the name is taken.
  TTSModuleFactory(const std::string& name, Creator creator);
  // Deletes the whole registry: later lookups find no module.
  ~TTSModuleFactory();
  TTSModuleFactory(const TTSModuleFactory&) = delete;
  TTSModuleFactory& operator=(const TTSModuleFactory&) = delete;

  // The registry, created empty on first use; null after it was deleted.
  static Mapping* mapping();
  // A new module (owned by the caller) of the class registered under
  // `name`, or null when there is none.
  static TTSModule* Manufacture(const std::string& name, const TTSSystem* system);
};

// The creator of module class M.
template <typename M>
TTSModule* CreateTTSModule(const TTSSystem* system) {
  return new M(system);
}

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_CONTROLLER_TTS_MODULE_H_
