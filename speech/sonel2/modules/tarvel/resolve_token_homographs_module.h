// The module "resolve_token_homographs": ResolveTokenHomographs in its
// engine-core form, run on the pipeline form of the module-system
// utterance. Project keys (both required, checked before anything is read):
// "homograph_definitions_proto" (binary HomographDefinitions) and
// "homograph_mapping_grammar" (the grammar archive). The module owns the
// grammar and a case converter for the language of the system's phonology
// (made at set-up; resolution does not read it).
#ifndef SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_

#include <memory>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

namespace speech {
namespace sonel {

class ResolveTokenHomographsModule : public FstModule {
 public:
  explicit ResolveTokenHomographsModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<GrmManager> manager_;
  std::unique_ptr<tts::Utf8CaseConverter> converter_;
  tts::ResolveTokenHomographs resolver_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_RESOLVE_TOKEN_HOMOGRAPHS_MODULE_H_
