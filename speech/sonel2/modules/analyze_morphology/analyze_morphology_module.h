// The module "analyze_morphology": the pipeline's morphology stage in its
// engine-core form, on the module-system utterance. Setup loads the pack
// named by the project key "morph_analyzer_pack", builds the analyzer of the
// system phonology's language over it, and loads the binary attribute map
// named by "morph_analyzer_attribute_map" (text-format maps are refused).
// A pack read from a memory-mapped file keeps that file open as long as the
// pack lives. List it after tokenization and classification.
//
// speech::sonel::AnalyzeMorphology is the algorithm: the same words,
// analyses and features as speech::tts::AnalyzeMorphology (its header
// tells the rules), on engine-core tokens.
#ifndef SPEECH_SONEL2_MODULES_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_MODULE_H_
#define SPEECH_SONEL2_MODULES_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_MODULE_H_

#include <memory>
#include <string>

#include "speech/sonel2/arch/utterance.h"
#include "speech/sonel2/controller/tts_module.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.h"

namespace speech {
namespace sonel {

class AnalyzeMorphology {
 public:
  AnalyzeMorphology() = default;
  ~AnalyzeMorphology();
  AnalyzeMorphology(const AnalyzeMorphology&) = delete;
  AnalyzeMorphology& operator=(const AnalyzeMorphology&) = delete;

  // With `owns`, destroying this object frees the map and the analyzer.
  void Init(const tts::nlp::morphology::PortableSequenceAnalyzer* analyzer,
            const tts::AttributeMap* attribute_map, const std::string& stress_mark, bool owns);
  bool Run(Utterance* utterance) const;

 private:
  const tts::nlp::morphology::PortableSequenceAnalyzer* analyzer_ = nullptr;
  const tts::AttributeMap* attribute_map_ = nullptr;
  bool owns_ = false;
  std::string stress_mark_;
};

class AnalyzeMorphologyModule : public TTSModule {
 public:
  explicit AnalyzeMorphologyModule(const TTSSystem* system) : TTSModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(Utterance* utterance) const override;
  using TTSModule::Run;

 private:
  bool SetupTagger(const ProjectFile& project);
  bool SetupAttrMapper(const ProjectFile& project);

  std::unique_ptr<tts::nlp::morphology::MorphologyPack> pack_;
  std::unique_ptr<tts::nlp::morphology::PortableSequenceAnalyzer> analyzer_;
  std::unique_ptr<tts::AttributeMap> attribute_map_;
  // Last, so that it goes first: it borrows from the members above.
  AnalyzeMorphology morphology_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_ANALYZE_MORPHOLOGY_ANALYZE_MORPHOLOGY_MODULE_H_
