// The module "pronounce": the pipeline's Pronounce run on the pipeline form
// of the module-system utterance, without diagnostics, over the system's
// phonology and lexicon. Words no lexicon knows are pronounced by the
// grapheme-to-phoneme transducer the project names under "g2p_fst" (else
// "G2pFstFile"); without either they become "sil".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_MODULE_H_

#include <memory>

#include "speech/sonel2/controller/tts_module.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace sonel {

class PronounceModule : public TTSModule {
 public:
  explicit PronounceModule(const TTSSystem* system) : TTSModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 protected:
  // The project's transducer into *g2p (null when it names none). False
  // after "Couldn't open <key> [<file>]" or a failed load.
  bool LoadG2p(const ProjectFile* project, std::unique_ptr<tts::G2pFst>* g2p) const;

 private:
  std::unique_ptr<tts::G2pFst> g2p_;
  tts::Pronounce pronounce_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_MODULE_H_
