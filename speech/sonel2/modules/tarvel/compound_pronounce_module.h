// The module "compound_pronounce": the pipeline's CompoundPronounce (a word
// no lexicon knows is tried as a compound of two known words before the
// transducer) in the engine core's form, set up and run as "pronounce".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_COMPOUND_PRONOUNCE_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_COMPOUND_PRONOUNCE_MODULE_H_

#include "speech/sonel2/modules/tarvel/pronounce_module.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce.h"

namespace speech {
namespace sonel {

class CompoundPronounceModule : public PronounceModule {
 public:
  explicit CompoundPronounceModule(const TTSSystem* system) : PronounceModule(system) {
    UseAlgorithm(&compound_);
  }

 private:
  tts::CompoundPronounce compound_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_COMPOUND_PRONOUNCE_MODULE_H_
