/*
 * Loads the morphology pack and the attribute map that the project names and lends them, as plain
 * pointers, to the algorithm object that Run calls. Setup works in a fixed order: the pack, the
 * analyzer over it, the map, and last Init with the finished parts. A step that fails ends Setup
 * before Init, after a log line for the cause and a second one for the stage. Run only forwards
 * the utterance, so it needs an earlier successful Setup.
 */
#include "speech/sonel2/modules/analyze_morphology/analyze_morphology_module.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"

namespace speech {
namespace sonel {

bool AnalyzeMorphologyModule::Setup(const ProjectFile* project) {
  if (!SetupTagger(*project)) {
    SONEL_ERROR("Failed to initialize tagger!");
    return false;
  }
  if (!SetupAttrMapper(*project)) {
    SONEL_ERROR("Failed to initialize attribute mapper!");
    return false;
  }
  // The false keeps ownership with the unique_ptr members; with true the analyzer and the map
  // would be freed twice.
  morphology_.Init(analyzer_.get(), attribute_map_.get(),
                   system()->phonology().definitions().spelling_stress_mark(), false);
  return true;
}

bool AnalyzeMorphologyModule::SetupTagger(const ProjectFile& project) {
  const char kKey[] = "morph_analyzer_pack";
  if (!project.contains(kKey)) {
    SONEL_ERROR("Expected morphology pack in \"%s\"", kKey);
    return false;
  }
  const std::string path = project.get_full(kKey);
  std::unique_ptr<tts::FileResource> file(system()->file_factory()->Create());
  SONEL_INFO("Loading morph pack from \"%s\"...", path.c_str());
  if (!file->Get(path, tts::FileResource::READ, static_cast<tts::FileResource::Hint>(0))) {
    SONEL_ERROR("Could not open pack!");
    return false;
  }
  auto pack = std::make_unique<tts::nlp::morphology::MorphologyPack>();
  if (!pack->Load(file.get())) {
    SONEL_ERROR("Failed to load morphology pack!");
    return false;
  }
  // The parts of a pack read from a mapped file point into its bytes: the
  // file stays open with the pack. Any other file is closed on return.
  if (file->is_memory_mapped()) pack->KeepFile(std::move(file));
  // The earlier analyzer reads the earlier pack: both go together.
  analyzer_.reset();
  pack_ = std::move(pack);
  const std::string& language = system()->phonology().language();
  SONEL_DEBUG("Setting up morphology for \"%s\" ...", language.c_str());
  auto analyzer = std::make_unique<tts::nlp::morphology::PortableSequenceAnalyzer>();
  // The analyzer gets a plain pointer to the pack, so pack_ is assigned first; it is also declared
  // first, and so destroyed after the analyzer.
  if (!analyzer->Init(language, pack_.get())) {
    SONEL_ERROR("Failed to initialize morphology analyzer!");
    return false;
  }
  analyzer_ = std::move(analyzer);
  return true;
}

bool AnalyzeMorphologyModule::SetupAttrMapper(const ProjectFile& project) {
  const char kKey[] = "morph_analyzer_attribute_map";
  if (!project.contains(kKey)) {
    SONEL_ERROR("Expected morphology attribute map in \"%s\"", kKey);
    return false;
  }
  attribute_map_ = std::make_unique<tts::AttributeMap>();
  const std::string path = project.get_full(kKey);
  std::unique_ptr<tts::FileResource> file(system()->file_factory()->Create());
  if (!file->Get(path, tts::FileResource::READ, static_cast<tts::FileResource::Hint>(0))) {
    SONEL_ERROR("Failed to open attribute map file!");
    return false;
  }
  return attribute_map_->Load(file.get());
}

bool AnalyzeMorphologyModule::Run(Utterance* utterance) const {
  return morphology_.Run(utterance);
}

// Constructed at static initialization; the string is the name a project writes in its "modules"
// line.
static TTSModuleFactory register_analyze_morphology(
    "analyze_morphology", &CreateTTSModule<AnalyzeMorphologyModule>);

}  // namespace sonel
}  // namespace speech
