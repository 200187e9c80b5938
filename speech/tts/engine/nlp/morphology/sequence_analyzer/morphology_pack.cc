/*
 * Reads one language's morphology data from a resource into a pack, and writes such packs. Reader
 * and writer go through the parts in the same order, so a change to one needs the same change in
 * the other. Loading ends by checking that the model suite covers the attributes the configuration
 * names.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

// The parts start out empty rather than null, so the accessors, which dereference them, also work
// before Load.
MorphologyPack::MorphologyPack()
    : config_(new Config),
      lexicon_(new SuffixLexicon),
      models_(new grad_boost::ModelSuite) {}

MorphologyPack::~MorphologyPack() = default;

bool MorphologyPack::Load(FileResource* resource) {
  std::unique_ptr<Config> config(new Config);
  if (!config->Load(resource)) {
    LOG(ERROR) << "Failed to load configuration!";
    return false;
  }
  config_ = std::move(config);
  int32_t type = 0;
  if (resource->read(&type, sizeof(type), 1) != 1) {
    LOG(ERROR) << "Failed to read lexicon type!";
    return false;
  }
  if (type != kSuffixLexiconType) {
    LOG(ERROR) << "Unknown lexicon type: " << type;
    return false;
  }
  std::unique_ptr<SuffixLexicon> lexicon(new SuffixLexicon);
  if (!lexicon->Load(resource)) {
    LOG(ERROR) << "Failed to load suffix lexicon!";
    return false;
  }
  lexicon_ = std::move(lexicon);
  std::unique_ptr<grad_boost::ModelSuite> models(new grad_boost::ModelSuite);
  if (!models->Load(resource)) {
    LOG(ERROR) << "Failed to load models!";
    return false;
  }
  // Runs before the suite is kept. config_ already holds the new configuration, so both sides of
  // the check come from this resource.
  const std::string missing = MissingModel(*config_, *models);
  if (!missing.empty()) {
    LOG(ERROR) << "The pack has no model for attribute " << missing;
    return false;
  }
  models_ = std::move(models);
  return true;
}

// A name shorter than four characters compares unequal; position 0 is valid even in an empty
// string.
bool IsAffixName(const std::string& name) {
  return name.compare(0, 4, "PRE_") == 0 || name.compare(0, 4, "SUF_") == 0;
}

std::string MissingModel(const Config& config, const grad_boost::ModelSuite& models) {
  std::vector<std::string> names;
  config.GetAttributeNames(&names);
  // POS goes first so that it is the one reported when several models are missing.
  names.insert(names.begin(), "POS");
  for (const std::string& name : names) {
    if (IsAffixName(name) || models.models().count(name) > 0) continue;
    return name;
  }
  return "";
}

bool WriteMorphologyPack(const std::vector<std::string>& config_lines,
                         const SuffixLexicon& lexicon,
                         const std::map<std::string, grad_boost::ModelSpec>& models,
                         double max_rmse, FileResource* resource,
                         const std::vector<std::string>& extra_features) {
  Config config;
  if (!config.SetLines(config_lines) || !config.Save(resource)) {
    LOG(ERROR) << "Failed to write the configuration";
    return false;
  }
  const int32_t type = MorphologyPack::kSuffixLexiconType;
  // A failure here leaves the configuration already written in the resource.
  if (resource->write(&type, sizeof(type), 1) != 1 || !lexicon.Save(resource)) {
    LOG(ERROR) << "Failed to write the lexicon";
    return false;
  }
  return grad_boost::WriteModelSuite(models, max_rmse, resource, extra_features);
}

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
