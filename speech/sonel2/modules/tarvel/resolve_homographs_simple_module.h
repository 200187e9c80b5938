// The module "classify_homographs_simple": ResolveHomographsSimple in its
// engine-core form, run on the pipeline form of the module-system
// utterance. Project key: "resolve_homographs_simple" (a binary
// HomographDefinitions file, required); the case converter follows the
// language of the system's phonology.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_HOMOGRAPHS_SIMPLE_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_HOMOGRAPHS_SIMPLE_MODULE_H_

#include <memory>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/sonel2/controller/tts_module.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

namespace speech {
namespace sonel {

class ResolveHomographsSimpleModule : public TTSModule {
 public:
  explicit ResolveHomographsSimpleModule(const TTSSystem* system) : TTSModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<tts::Utf8CaseConverter> converter_;
  tts::ResolveHomographsSimple resolver_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_HOMOGRAPHS_SIMPLE_MODULE_H_
