// speech::sonel::RewriteGrm: rewrites the text of every `say` of the
// module-system utterance's input sentence with the grammar's "REWRITE"
// rule (after NFC normalization when the parameters ask for it); a text the
// rule rejects stays as it was, with a warning.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_H_
#define SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_H_

#include "speech/sonel2/modules/tarvel/grm_algorithm.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"

namespace speech {
namespace sonel {

class RewriteGrm : public GrmAlgorithm {
 public:
  // Takes the manager (owned unless `shared`); false when Init fails.
  virtual bool InitGrm(const tts::TextnormParams& params, const GrmManager* manager, bool shared);
  // Always true.
  bool Run(Utterance* utterance) const override;

 private:
  bool normalize_to_nfc_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_REWRITE_GRM_H_
