// The module "chinese_pronounce": the pipeline's ChinesePronounce (words of
// Han characters the lexicon lacks read character by character, with the
// default readings of the project's "resolve_homographs_simple"
// definitions) in the engine core's form, run as "pronounce" runs; the
// transducer (for the other words) as for "pronounce".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_

#include "speech/sonel2/modules/tarvel/pronounce_module.h"
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

namespace speech {
namespace sonel {

class ChinesePronounceModule : public PronounceModule {
 public:
  explicit ChinesePronounceModule(const TTSSystem* system) : PronounceModule(system) {
    UseAlgorithm(&chinese_);
  }
  // "Couldn't find definition of "resolve_homographs_simple" in project
  // file.", "Failed to load homographs!" or a transducer that cannot be
  // loaded fail.
  bool Setup(const ProjectFile* project) override;

 private:
  tts::ChinesePronounce chinese_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_CHINESE_PRONOUNCE_MODULE_H_
