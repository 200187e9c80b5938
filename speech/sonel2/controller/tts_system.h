// speech::sonel::TTSSystem: the module runner. From an engine-core project
// it loads the data shared by the modules (phonology, an optional
// unit-selection voice, a lexicon), makes and sets up the modules the
// project's "modules" value lists (names separated by spaces), and runs them
// in that order on one module-system utterance, converting to and from the
// pipeline utterance only where a module works on the other form.
//
//   TTSSystem system(&file_factory, &memory_factory);
//   if (!system.Setup("/data/project.txt", "/data")) ...
//   Utterance utterance;
//   utterance.AddInputText("Hello");
//   if (!system.Run(&utterance)) ...
//
// A name listed twice runs twice but is made and set up once; a second Setup
// appends to the run order. "sentence_boundary" is made and set up like any
// module but never run. A project without "modules" sets up no module.
// Failures are logged at error level and give false; what Setup loaded
// before a failure stays until destruction, and the caller discards the
// system. After Setup the system is only read; Run edits the utterance.
#ifndef SPEECH_SONEL2_CONTROLLER_TTS_SYSTEM_H_
#define SPEECH_SONEL2_CONTROLLER_TTS_SYSTEM_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "google/protobuf/message_lite.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel2/arch/unit_selection.pb.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/sonel2/controller/tts_module.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"

namespace speech {
namespace sonel {

class TTSSystem {
 public:
  // The factories (not owned) make the resources through which data files
  // are read; the memory factory is only handed out. A lexicon given here
  // (not owned) is used instead of the project's.
  TTSSystem(const FileResourceFactoryBase* file_factory,
            const FileResourceFactoryBase* memory_factory);
  TTSSystem(const FileResourceFactoryBase* file_factory,
            const FileResourceFactoryBase* memory_factory, const tts::Lexicon* lexicon);
  TTSSystem(const TTSSystem&) = delete;
  TTSSystem& operator=(const TTSSystem&) = delete;
  virtual ~TTSSystem();

  // Loads "phonology", "unit_selection_voice" and (without a lexicon from
  // the constructor) "lexicon" (an empty lexicon without it), then makes
  // and sets up each module of "modules".
  bool Setup(const ProjectFile& project);
  // Loads the project file at `project_path` (its file names relative to
  // `prefix` when that is not empty) and sets up from it.
  bool Setup(const std::string& project_path, const std::string& prefix);

  // Fills the utterance's user lexicon, then runs every module in order.
  bool Run(Utterance* utterance) const;
  // Runs only the named module on the module-system form, without
  // conversion or debug output; false for an unknown name.
  bool RunModule(const std::string& name, Utterance* utterance) const;

  // The module of that name, or null.
  const TTSModule* Module(const std::string& name) const;
  // The run order.
  const std::vector<std::string>& Modules() const { return module_names_; }

  const tts::Phonology& phonology() const { return phonology_; }
  const tts::Lexicon* lexicon() const { return lexicon_; }
  const FileResourceFactoryBase* file_factory() const { return file_factory_; }
  const FileResourceFactoryBase* memory_factory() const { return memory_factory_; }
  // The unit-selection voice and its base types by name (the last of a
  // repeated name); null unless the project names a voice.
  const Voice* unit_selection_voice() const { return unit_selection_voice_.get(); }
  const std::map<std::string, const BaseType2*>* base_types() const { return base_types_.get(); }

  // Modules whose output Run logs after they run.
  std::vector<std::string>* debug_modules() { return &debug_modules_; }
  void set_debug_modules(const std::vector<std::string>& names) { debug_modules_ = names; }
  // Which listings PrintDebug includes.
  void set_debug_streams(bool tokens, bool words, bool syllables, bool phonemes);
  // The token, word, syllable and phoneme listings whose flags are set.
  std::string PrintDebug(Utterance* utterance) const;

  // Reads the data file the project defines under `name` as binary
  // protobuf into `message`; false after an error line.
  bool LoadProtocolBuffer(const ProjectFile& project, const char* name,
                          google::protobuf::MessageLite* message) const;

  // Frees the modules, an owned lexicon, the voice and its base types.
  void Cleanup();

 private:
  std::vector<std::string> module_names_;
  std::map<std::string, TTSModule*> modules_;
  const tts::Lexicon* lexicon_ = nullptr;
  bool owns_lexicon_ = false;
  tts::Phonology phonology_;
  std::unique_ptr<Voice> unit_selection_voice_;
  std::unique_ptr<std::map<std::string, const BaseType2*>> base_types_;
  const FileResourceFactoryBase* file_factory_;
  const FileResourceFactoryBase* memory_factory_;
  std::vector<std::string> debug_modules_;
  bool debug_tokens_ = false;
  bool debug_words_ = false;
  bool debug_syllables_ = false;
  bool debug_phonemes_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_CONTROLLER_TTS_SYSTEM_H_
