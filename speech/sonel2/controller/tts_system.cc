/*
 * Turns a project into a set of ready modules and drives an utterance through them. Setup loads
 * the shared data first and the modules last, because a module receives this system and may read
 * that data while it sets itself up. module_names_ holds the run order, with repeats, while
 * modules_ owns one object for each name. Run walks the order and tracks which of the two
 * utterance forms is current, so that it converts only when the next module needs the other one.
 */
#include "speech/sonel2/controller/tts_system.h"

#include <algorithm>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"

namespace speech {
namespace sonel {
namespace {

// The pieces of `text` between single spaces, empty ones dropped.
std::vector<std::string> SplitAtSpaces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // For "a  b" the pieces are [0,1), the empty [2,2), which is dropped, and [3,4); start then
  // becomes 5, past the size 4, and the loop ends. An empty text takes one pass and yields
  // nothing.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

TTSSystem::TTSSystem(const FileResourceFactoryBase* file_factory,
                     const FileResourceFactoryBase* memory_factory)
    : TTSSystem(file_factory, memory_factory, nullptr) {}

TTSSystem::TTSSystem(const FileResourceFactoryBase* file_factory,
                     const FileResourceFactoryBase* memory_factory, const tts::Lexicon* lexicon)
    : lexicon_(lexicon), file_factory_(file_factory), memory_factory_(memory_factory) {}

TTSSystem::~TTSSystem() { Cleanup(); }

void TTSSystem::Cleanup() {
  // A lexicon passed to the constructor stays with the caller. Clearing the pointer and the flag
  // lets the destructor run after an explicit Cleanup without deleting twice.
  if (owns_lexicon_) delete lexicon_;
  lexicon_ = nullptr;
  owns_lexicon_ = false;
  for (auto& entry : modules_) delete entry.second;
  modules_.clear();
  module_names_.clear();
  unit_selection_voice_.reset();
  base_types_.reset();
}

bool TTSSystem::Setup(const std::string& project_path, const std::string& prefix) {
  std::unique_ptr<tts::FileResource> file(file_factory_ == nullptr ? nullptr
                                                                   : file_factory_->Create());
  if (file == nullptr ||
      !file->Get(project_path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Failed to open project file %s", project_path.c_str());
    return false;
  }
  ProjectFile project;
  if (!project.Load(file.get())) {
    SONEL_ERROR("Failed to open project file: %s", project_path.c_str());
    return false;
  }
  // Has to come before Setup(project), which resolves the data file names. An empty prefix leaves
  // the project's own setting alone.
  if (!prefix.empty()) project.set_prefix(prefix);
  return Setup(project);
}

bool TTSSystem::Setup(const ProjectFile& project) {
  // The phonology comes before the lexicon because Lexicon::Create takes it as an argument.
  if (project.contains("phonology")) {
    tts::PhonologyDefinitions definitions;
    if (!LoadProtocolBuffer(project, "phonology", &definitions)) {
      SONEL_ERROR("Failed to load phonology file: %s", "phonology");
      return false;
    }
    if (!phonology_.Setup(definitions)) {
      SONEL_ERROR("Failed to setup phonology file: %s", "phonology");
      return false;
    }
  }
  if (project.contains("unit_selection_voice")) {
    unit_selection_voice_.reset(new Voice);
    base_types_.reset(new std::map<std::string, const BaseType2*>);
    if (!LoadProtocolBuffer(project, "unit_selection_voice", unit_selection_voice_.get())) {
      SONEL_ERROR("Failed to load unit selection voice: %s",
                  project.get_full("unit_selection_voice").c_str());
      return false;
    }
    // The map stores pointers into the voice message, so the voice must stay alive and unmodified
    // while the map is in use. Assignment through operator[] makes a later entry replace an
    // earlier one of the same name.
    for (const BaseType2& base_type : unit_selection_voice_->base_type()) {
      (*base_types_)[base_type.name()] = &base_type;
    }
  }
  // A lexicon that is already there is kept, whether it came from the constructor or from an
  // earlier Setup; the project's entry is then not even opened.
  if (lexicon_ == nullptr) {
    if (project.contains("lexicon")) {
      lexicon_ = tts::Lexicon::Create(phonology_, project.get_full("lexicon"));
      if (lexicon_ == nullptr) return false;
    } else {
      lexicon_ = new tts::FlexibleLexicon;
    }
    owns_lexicon_ = true;
  }
  const char* listed = project.contains("modules") ? project.get("modules") : nullptr;
  for (const std::string& name : SplitAtSpaces(listed == nullptr ? "" : listed)) {
    // Added before the duplicate check, so a repeat extends the run order without making a second
    // module: "a b a" gives three names and two modules.
    module_names_.push_back(name);
    if (modules_.count(name) != 0) continue;
    TTSModule* module = TTSModuleFactory::Manufacture(name, this);
    if (module == nullptr) {
      SONEL_ERROR("Failed to manufacture module '%s'", name.c_str());
      return false;
    }
    // Stored before its Setup is called, so that Cleanup frees the module even when that Setup
    // fails.
    modules_[name] = module;
    if (!module->Setup(&project)) {
      SONEL_ERROR("Failed to Setup module '%s'", name.c_str());
      return false;
    }
  }
  return true;
}

bool TTSSystem::Run(Utterance* utterance) const {
  if (utterance == nullptr) {
    SONEL_ERROR("Found null Utterance object.");
    return false;
  }
  utterance->PopulateUserLexicon(phonology_);
  tts::Utterance pipeline_form;
  // True while pipeline_form holds the newest data and the caller's utterance is behind. For
  // modules of the forms module, pipeline, pipeline, module, one conversion runs before the second
  // module and one before the fourth, and none between the two pipeline modules.
  bool pipeline_current = false;
  for (const std::string& name : module_names_) {
    // Skipped before the form is examined, so this entry never causes a conversion.
    if (name == "sentence_boundary") continue;
    const auto it = modules_.find(name);
    if (it == modules_.end()) return false;
    const TTSModule* module = it->second;
    const bool module_form = module->RunsOnSonel2Utterance();
    if (module_form && pipeline_current) {
      if (!tts::ConvertToSonel2Utterance(pipeline_form, utterance->mutable_utterance_proto(),
                                         tts::Specification::NONE)) {
        return false;
      }
    } else if (!module_form && !pipeline_current) {
      if (!tts::ConvertFromSonel2Utterance(utterance->utterance_proto(), &pipeline_form,
                                           tts::Specification::NONE)) {
        return false;
      }
    }
    const bool ran = module_form ? module->Run(utterance)
                                 : module->RunOnPipelineForm(*utterance, &pipeline_form);
    if (!ran) return false;
    if (std::find(debug_modules_.begin(), debug_modules_.end(), name) != debug_modules_.end()) {
      Logger::Verbatim("Output of Module %s:\n%s", name.c_str(), PrintDebug(utterance).c_str());
    }
    // A module edits just the form it ran on, which leaves the other one out of date.
    pipeline_current = !module_form;
  }
  // When the last module worked on the pipeline form, its results must still be copied back. An
  // early false return skips this, so the caller's utterance then lacks the pipeline edits made
  // since the last conversion.
  if (pipeline_current) {
    return tts::ConvertToSonel2Utterance(pipeline_form, utterance->mutable_utterance_proto(),
                                         tts::Specification::NONE);
  }
  return true;
}

bool TTSSystem::RunModule(const std::string& name, Utterance* utterance) const {
  const auto it = modules_.find(name);
  if (it == modules_.end()) return false;
  // Virtual dispatch selects the overload: a module that overrides only the pipeline Run arrives
  // here through the base adapter. Unlike the full Run, this neither fills the user lexicon nor
  // skips "sentence_boundary".
  return it->second->Run(utterance);
}

const TTSModule* TTSSystem::Module(const std::string& name) const {
  const auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : it->second;
}

void TTSSystem::set_debug_streams(bool tokens, bool words, bool syllables, bool phonemes) {
  debug_tokens_ = tokens;
  debug_words_ = words;
  debug_syllables_ = syllables;
  debug_phonemes_ = phonemes;
}

std::string TTSSystem::PrintDebug(Utterance* utterance) const {
  if (utterance == nullptr) {
    SONEL_ERROR("Found null Utterance object.");
    return "";
  }
  std::string text;
  if (debug_tokens_) text += utterance->PrintTokens();
  if (debug_words_) text += utterance->PrintWords();
  if (debug_syllables_) text += utterance->PrintSyllables();
  if (debug_phonemes_) text += utterance->PrintPhonemes();
  return text;
}

bool TTSSystem::LoadProtocolBuffer(const ProjectFile& project, const char* name,
                                   google::protobuf::MessageLite* message) const {
  std::unique_ptr<tts::FileResource> file(file_factory_ == nullptr ? nullptr
                                                                   : file_factory_->Create());
  // A null factory takes the same error path as a file that cannot be opened, hence the null test
  // in the log arguments.
  if (file == nullptr || !project.Open(file.get(), name, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Couldn't open \"%s\" from \"%s\"", name,
                file == nullptr ? "" : file->filename().c_str());
    return false;
  }
  std::string data;
  // Only a negative result counts as a read failure; a read of zero bytes goes on to the parser.
  if (file->ReadToString(&data, -1) < 0) {
    SONEL_ERROR("Failed to read data from \"%s\"", file->filename().c_str());
    return false;
  }
  if (!message->ParseFromString(data)) {
    SONEL_ERROR("Failed to parse %s proto from \"%s\"", message->GetTypeName().c_str(),
                file->filename().c_str());
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
