// speech::tts::RewriteGrm (diagnostic name "rewrite_grm"): rewrites the raw
// text of a request before anything else. Every Say of the utterance's
// sentence that has text gets it replaced by the output of the grammar rule
// "REWRITE", with leading and trailing white space stripped; other markup is
// untouched. A text the grammar rejects stays as it was (WARNING "Failed to
// rewrite input: [<text>]"). With normalize_to_nfc the grammar reads the
// text's NFC form; when normalization fails, it reads the text as it came
// (WARNING "Failed to normalize input to NFC: [<text>]").
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_REWRITE_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_REWRITE_GRM_H_

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class RewriteGrm : public GrmAlgorithm {
 public:
  RewriteGrm();

  // Takes the manager (borrowed) and normalize_to_nfc; false when Init
  // fails (no manager, or no rule "REWRITE").
  virtual bool InitGrm(const TextnormParams& params, const GrmManager* manager);

  // Rewrites the texts of utterance->sentence in place; always true.
  bool Run(Utterance* utterance, bool diagnostics) const override;

 private:
  bool normalize_to_nfc_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_REWRITE_GRM_H_
