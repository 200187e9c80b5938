// The module "chinese_pronounce": the pipeline's ChinesePronounce (words of
// Han characters the lexicon lacks read character by character, with the
// default readings of the project's "resolve_homographs_simple"
// definitions) run on the pipeline form of the module-system utterance,
// without diagnostics; the transducer as for "pronounce".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_

#include <memory>

#include "speech/sonel2/modules/tarvel/pronounce_module.h"
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

namespace speech {
namespace sonel {

class ChinesePronounceModule : public PronounceModule {
 public:
  explicit ChinesePronounceModule(const TTSSystem* system) : PronounceModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  using TTSModule::Run;

 private:
  std::unique_ptr<tts::G2pFst> chinese_g2p_;
  tts::ChinesePronounce chinese_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_
