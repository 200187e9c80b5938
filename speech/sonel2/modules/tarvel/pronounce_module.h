// The module "pronounce": the pipeline's Pronounce in the engine core's
// form, run on the pipeline form of the module-system utterance with that
// utterance's user lexicon, without diagnostics, over the system's
// phonology and lexicon. Words no lexicon knows are pronounced by the
// grapheme-to-phoneme transducer the project names under "g2p_fst" (else
// "G2pFstFile"); without either they become "sil".
//
// The base of the other pronunciation modules: a derived module hands its
// own algorithm to the constructor and keeps the transducer loading, the
// set-up of the algorithm with it and the runs.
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
  explicit PronounceModule(const TTSSystem* system);
  // The transducer, then the algorithm's set-up; false only when the
  // transducer cannot be loaded.
  bool Setup(const ProjectFile* project) override;
  // Runs without a user lexicon.
  bool Run(tts::Utterance* utterance) const override;
  bool RunOnPipelineForm(const Utterance& module_form, tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 protected:
  // Makes `algorithm` (a member of the derived module, which calls this
  // from its constructor) the one set up and run, in the engine core's form.
  void UseAlgorithm(tts::Pronounce* algorithm);

  // The project's transducer into *g2p (null when it names none). False
  // after "Couldn't open <key> [<file>]" or a failed load, *g2p (which
  // the algorithm may still use) then left as it was.
  bool LoadG2p(const ProjectFile* project, std::unique_ptr<tts::G2pFst>* g2p) const;

  // The transducer Setup loaded (null without one).
  const tts::G2pFst* g2p() const { return g2p_.get(); }
  std::unique_ptr<tts::G2pFst>* mutable_g2p() { return &g2p_; }

 private:
  std::unique_ptr<tts::G2pFst> g2p_;
  tts::Pronounce pronounce_;
  tts::Pronounce* algorithm_ = nullptr;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_MODULE_H_
