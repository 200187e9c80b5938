// speech::tts::nlp::morphology::MorphologyPack: everything the analyzer of
// one language needs, read from one data file in this order:
//   1. the configuration (a dictionary of configuration lines, config.h);
//   2. int32 lexicon type, native byte order (1 = suffix lexicon, the only
//      type);
//   3. the suffix lexicon (suffix_lexicon.h);
//   4. the model suite (model_suite.h).
// Each member is replaced only when its part loads; a failure leaves the
// parts loaded earlier in place. The pack is read-only after loading and
// must outlive every analyzer built on it (and, when the file resource is
// memory-mapped, the resource's bytes must outlive the pack).
#ifndef SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_MORPHOLOGY_PACK_H_
#define SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_MORPHOLOGY_PACK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nlp/morphology/config.h"
#include "speech/tts/engine/learning/grad_boost/model_suite.h"
#include "speech/tts/engine/learning/grad_boost/model_writer.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

class MorphologyPack {
 public:
  static constexpr int32_t kSuffixLexiconType = 1;

  MorphologyPack();
  ~MorphologyPack();
  MorphologyPack(const MorphologyPack&) = delete;
  MorphologyPack& operator=(const MorphologyPack&) = delete;

  // Reads the four parts; false after an ERROR line ("Failed to load
  // configuration!", "Failed to read lexicon type!", "Unknown lexicon type: "
  // and the number, "Failed to load suffix lexicon!", "Failed to load
  // models!", or "The pack has no model for attribute " and the name of
  // the first model the configuration needs that the suite lacks, see
  // MissingModel).
  bool Load(FileResource* resource);

  const Config& config() const { return *config_; }
  const MorphologicalLexicon& lexicon() const { return *lexicon_; }
  const grad_boost::ModelSuite& models() const { return *models_; }

  // Keeps the file the pack was loaded from open for as long as the pack
  // lives (a memory-mapped file whose bytes the parts point into).
  void KeepFile(std::unique_ptr<FileResource> file) { file_ = std::move(file); }

 private:
  // Declared first, so that it is closed after the parts that point into it.
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<MorphologicalLexicon> lexicon_;
  std::unique_ptr<grad_boost::ModelSuite> models_;
};

// Attributes of the lexicon's affixes ("PRE_...", "SUF_..."): the lexicon
// gives them, no model predicts them.
bool IsAffixName(const std::string& name);

// The first model the analyzer needs that `models` lacks: "POS", then every
// attribute a part of speech of `config` lists (affixes aside), by name;
// empty when the suite has them all.
std::string MissingModel(const Config& config, const grad_boost::ModelSuite& models);

// Writes a pack: the configuration lines, the lexicon (type 1) and the
// models (model_writer.h, with `extra_features` in the feature dictionary).
// False after an ERROR line.
bool WriteMorphologyPack(const std::vector<std::string>& config_lines,
                         const SuffixLexicon& lexicon,
                         const std::map<std::string, grad_boost::ModelSpec>& models,
                         double max_rmse, FileResource* resource,
                         const std::vector<std::string>& extra_features = {});

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_MORPHOLOGY_PACK_H_
